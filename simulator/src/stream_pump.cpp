#include "stream_pump.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace zefosim {

int pollTimeout(std::optional<ScaleEngine::Clock::time_point> due) {
  if (!due) return -1;
  const auto left = *due - ScaleEngine::Clock::now();
  if (left <= ScaleEngine::Clock::duration::zero()) return 0;
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

namespace {

bool isSocket(int fd) {
  struct stat status {};
  return ::fstat(fd, &status) == 0 && S_ISSOCK(status.st_mode);
}

}  // namespace

void pumpStream(int fd, ScaleEngine& engine, PendingWrite& pending, const ServiceThread& thread, const ReceiveLog& log,
                int watchFd) {
  // A peer that hung up must cost an error, not a SIGPIPE for the whole process.
  const bool socket = isSocket(fd);
  std::vector<char> input(64 * 1024);
  std::string& output = pending.output;
  std::size_t& written = pending.written;
  while (!thread.stopRequested()) {
    if (written == output.size()) {
      output.clear();
      written = 0;
      engine.takeWrite(ScaleEngine::Clock::now(), output);
    }
    if (written < output.size()) {
      const auto* data = output.data() + written;
      const auto size = output.size() - written;
      const auto n = socket ? ::send(fd, data, size, MSG_NOSIGNAL) : ::write(fd, data, size);
      if (n > 0) {
        written += static_cast<std::size_t>(n);
        continue;
      }
      if (n < 0 && errno != EAGAIN && errno != EINTR) return;
    }
    const bool stuck = written < output.size();
    pollfd fds[3] = {
        {thread.wakeFd(), POLLIN, 0}, {fd, static_cast<short>(stuck ? POLLOUT : POLLIN), 0}, {watchFd, POLLIN, 0}};
    if (::poll(fds, watchFd < 0 ? 2 : 3, stuck ? -1 : pollTimeout(engine.nextDue())) < 0 && errno != EINTR) return;
    if (fds[1].revents & POLLIN) {
      const auto n = ::read(fd, input.data(), input.size());
      if (n == 0) return;
      if (n < 0 && errno != EAGAIN && errno != EINTR) return;
      if (n > 0) {
        const std::string_view bytes(input.data(), static_cast<std::size_t>(n));
        log(bytes);
        engine.receive(bytes, ScaleEngine::Clock::now());
      }
    } else if (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) {
      return;
    }
    if (fds[2].revents & POLLIN) return;
  }
}

}  // namespace zefosim
