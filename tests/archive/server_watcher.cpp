#include "server_watcher.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace {

// Reads its standard input to its end, then runs its arguments and removes
// the folder named first. The folder and the command come as arguments,
// never as part of the script.
constexpr const char* kScript = "while read -r _; do :; done; \"$@\"; rm -rf -- \"$0\"";

void CloseQuietly(int fd) {
  if (fd >= 0) close(fd);
}

}  // namespace

ServerWatcher::ServerWatcher(const QString& folder, const QStringList& stopCommand) {
  int ends[2];
  // Close-on-exec on both ends: no other child (the server, pg_ctl, helper
  // programs) holds the pipe open after this program has gone.
  if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("no pipe for the server's watcher");
  std::vector<std::string> arguments{"/bin/sh", "-c", kScript, folder.toStdString()};
  for (const QString& word : stopCommand) arguments.push_back(word.toStdString());
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  // The reading end becomes the shell's standard input (dup2 clears its
  // close-on-exec); its output goes nowhere, the test's output stays clean.
  posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  // A process group of its own: a signal to the test's group spares it.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  const int spawned = posix_spawn(&shell_, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  CloseQuietly(ends[0]);
  if (spawned != 0) {
    CloseQuietly(ends[1]);
    throw std::runtime_error("cannot start the server's watcher: " + std::to_string(spawned));
  }
  pipeWriteEnd_ = ends[1];
}

ServerWatcher::~ServerWatcher() {
  CloseQuietly(pipeWriteEnd_);
  int status = 0;
  while (waitpid(shell_, &status, 0) < 0 && errno == EINTR) {
  }
}
