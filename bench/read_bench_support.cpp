#include "read_bench_support.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>

namespace zefobench {
namespace {

// The library's callbacks carry no context.
std::mutex doneMutex;  // guards finalStatus and listenerCpuSeconds
std::condition_variable doneChanged;
int finalStatus = -1;
double listenerCpuSeconds = 0;

void OnProgress(double) {}

// Runs on the listener thread, which ends soon after the last status.
void OnStatus(int status) {
  if (status != kAlibiListingComplete && status != kAlibiFailed) return;
  {
    std::lock_guard lock(doneMutex);
    finalStatus = status;
    listenerCpuSeconds = ThreadCpuSeconds();
  }
  doneChanged.notify_all();
}

}  // namespace

double Seconds(Clock::duration elapsed) { return std::chrono::duration<double>(elapsed).count(); }

double ThreadCpuSeconds() {
  timespec used{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
  return static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) * 1e-9;
}

double NamedThreadCpuSeconds(const std::string& name) {
  long ticks = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::string threadName;
    std::getline(std::ifstream(task.path() / "comm"), threadName);
    if (threadName.rfind(name.substr(0, 15), 0) != 0) continue;
    std::ifstream statFile(task.path() / "stat");
    std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
    // After the name: the state is field 3, utime field 14, stime field 15.
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    for (int index = 3; index <= 15 && fields >> field; ++index) {
      if (index >= 14) ticks += std::stol(field);
    }
  }
  return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

ListingClient::ListingClient(int fd) : fd_(fd) {
  if (fd_ < 0) throw std::runtime_error("no connection for the minimal client");
}

ListingClient::~ListingClient() { ::close(fd_); }

std::uint64_t ListingClient::ReadListing() {
  Write("Salibiprn\r\n");
  for (int header = 0; header < 5; ++header) NextLine();
  std::uint64_t records = 0;
  for (;;) {
    Write("Salibinext\r\n");
    if (NextLine().find("Malibiprn") != std::string::npos) return records;
    ++records;
  }
}

void ListingClient::Write(const std::string& text) {
  ssize_t written = ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL);
  if (written < 0 && errno == ENOTSOCK) written = ::write(fd_, text.data(), text.size());
  if (written != static_cast<ssize_t>(text.size())) throw std::runtime_error("short write");
}

std::string ListingClient::NextLine() {
  for (;;) {
    const auto end = pending_.find("\r\n");
    if (end != std::string::npos) {
      std::string line = pending_.substr(0, end + 2);
      pending_.erase(0, end + 2);
      return line;
    }
    pollfd watched{fd_, POLLIN, 0};
    if (::poll(&watched, 1, 2000) <= 0) throw std::runtime_error("the scale went silent");
    char chunk[4096];
    const ssize_t got = ::read(fd_, chunk, sizeof chunk);
    if (got <= 0) throw std::runtime_error("read failed");
    pending_.append(chunk, static_cast<std::size_t>(got));
  }
}

LibraryRead ReadThroughLibrary(zefo::CZEFOScale& scale) {
  {
    std::lock_guard lock(doneMutex);
    finalStatus = -1;
  }
  scale.ReadAlibi(OnProgress, OnStatus);
  std::unique_lock lock(doneMutex);
  doneChanged.wait(lock, [] { return finalStatus != -1; });
  if (finalStatus != kAlibiListingComplete) throw std::runtime_error("the library's read failed");
  LibraryRead read;
  read.listenerCpuSeconds = listenerCpuSeconds;
  lock.unlock();
  read.records = scale.GetAlibiRecordCount();
  return read;
}

}  // namespace zefobench
