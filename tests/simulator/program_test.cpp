#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "io_helpers.h"

extern char** environ;

namespace zefosim::testing {
namespace {

// zefoscale-sim started for one test; stopped with SIGTERM when it goes.
class SimProcess {
 public:
  explicit SimProcess(std::vector<std::string> arguments) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    arguments.insert(arguments.begin(), ZEFOSCALE_SIM);
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    const int failed = posix_spawn(&pid_, ZEFOSCALE_SIM, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    output_ = out[0];
    if (failed != 0) throw std::runtime_error("cannot start " ZEFOSCALE_SIM);
    readUntilReady();
  }

  ~SimProcess() {
    if (pid_ > 0) terminate();
    ::close(output_);
  }

  // Stops the program and returns its exit status.
  int terminate() {
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = 0;
    return status;
  }

  // The text after "<kind> " on the line that starts with kind.
  std::string endpoint(const std::string& kind) const {
    for (const auto& line : lines_) {
      if (line.starts_with(kind + " ")) return line.substr(kind.size() + 1);
    }
    return {};
  }

 private:
  void readUntilReady() {
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd p{output_, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      char buffer[512];
      const auto n = ::read(output_, buffer, sizeof buffer);
      if (n <= 0) break;
      text.append(buffer, static_cast<std::size_t>(n));
      for (auto end = text.find('\n'); end != std::string::npos; end = text.find('\n')) {
        lines_.push_back(text.substr(0, end));
        text.erase(0, end + 1);
        if (lines_.back() == "ready") return;
      }
    }
    throw std::runtime_error("zefoscale-sim did not get ready");
  }

  pid_t pid_ = 0;
  int output_ = -1;
  std::vector<std::string> lines_;
};

// What a plain client sees: "Salibiprn" then "Salibinext" four times.
void expectThreeRecordListing(int fd) {
  writeAll(fd, "Salibiprn\r\n");
  auto lines = readLines(fd, 5);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_TRUE(lines[0].starts_with("Type:"));
  EXPECT_EQ(lines[3], "Records:3\r\n");
  EXPECT_EQ(lines[4], "REC_ID;TIME;NUM;USER_ID;PROD_ID;NET;GROSS;TARE;UNIT;STB\r\n");
  for (const char* expected : {"3;", "2;", "1;", "Malibiprn\r\n"}) {
    writeAll(fd, "Salibinext\r\n");
    lines = readLines(fd, 1);
    ASSERT_EQ(lines.size(), 1u) << "no answer where " << expected << " was due";
    EXPECT_TRUE(lines[0].starts_with(expected)) << lines[0];
  }
}

TEST(Program, ListsThreeRecordsOverTcpAndEndsCleanlyOnSigterm) {
  SimProcess sim({"--tcp", "127.0.0.1:0", "--records", "3"});
  const auto address = sim.endpoint("tcp");
  ASSERT_TRUE(address.starts_with("127.0.0.1:")) << address;
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<std::uint16_t>(std::stoi(address.substr(10))));
  inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
  expectThreeRecordListing(fd);
  ::close(fd);
  const int status = sim.terminate();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(Program, ListsThreeRecordsOverAPseudoTerminal) {
  SimProcess sim({"--pty", "--records", "3"});
  const auto path = sim.endpoint("pty");
  ASSERT_TRUE(path.starts_with("/dev/")) << path;
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(fd, 0) << path;
  termios settings{};
  ::tcgetattr(fd, &settings);
  ::cfmakeraw(&settings);
  ::tcsetattr(fd, TCSANOW, &settings);
  expectThreeRecordListing(fd);
  ::close(fd);
}

TEST(Program, TwoModulesAnswerOnTheirOwnAddresses) {
  const std::string firstAddress = loopbackAddressOfThisRun(0), secondAddress = loopbackAddressOfThisRun(1);
  SimProcess first({"--module", firstAddress});
  SimProcess second({"--module", secondAddress});
  EXPECT_EQ(first.endpoint("module"), firstAddress + ":65535");
  EXPECT_EQ(second.endpoint("module"), secondAddress + ":65535");
  EXPECT_EQ(udpExchange(firstAddress, 65535, "L"), "A");
  EXPECT_EQ(udpExchange(secondAddress, 65535, "L"), "A");
}

TEST(Program, RefusesAnUnknownOption) { EXPECT_THROW(SimProcess({"--no-such-option"}), std::runtime_error); }

}  // namespace
}  // namespace zefosim::testing
