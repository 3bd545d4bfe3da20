#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/serial_line.h"

namespace zefo {
namespace {

LineFailure FailureOf(LineFailure::Kind kind, int error) { return {kind, std::strerror(error)}; }

LineFailure OpenFailure(int error) {
  switch (error) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
      return FailureOf(LineFailure::Kind::kNotFound, error);
    case EACCES:
    case EPERM:
      return FailureOf(LineFailure::Kind::kAccessDenied, error);
    case EBUSY:
    case EWOULDBLOCK:
      return FailureOf(LineFailure::Kind::kInUse, error);
    default:
      return FailureOf(LineFailure::Kind::kOther, error);
  }
}

// Errors that mean the device itself is no longer there (a USB converter
// pulled out, the other side of a pseudo-terminal closed).
bool MeansGone(int error) { return error == EIO || error == ENXIO || error == ENODEV || error == EBADF; }

speed_t SpeedOf(int baudRate) {
  switch (baudRate) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    default: return B9600;
  }
}

int PollTimeout(std::chrono::milliseconds timeout) {
  return static_cast<int>(std::clamp<std::int64_t>(timeout.count(), 0, 60'000));
}

class PosixSerialLine final : public SerialLine {
 public:
  PosixSerialLine(int fd, int wakeFd, const termios& saved) : fd_(fd), wakeFd_(wakeFd), saved_(saved) {}
  PosixSerialLine(const PosixSerialLine&) = delete;
  PosixSerialLine& operator=(const PosixSerialLine&) = delete;

  ~PosixSerialLine() override {
    // The device may be gone already; each step is worth trying anyway.
    ::tcsetattr(fd_, TCSANOW, &saved_);
    ::ioctl(fd_, TIOCNXCL);
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
    ::close(wakeFd_);
  }

  bool Configure(const LineSettings& settings) override {
    termios line{};
    if (::tcgetattr(fd_, &line) != 0) return false;
    line.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF |
                                           IXANY | INPCK);
    line.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    line.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    line.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    line.c_cflag |= CLOCAL | CREAD | (settings.dataBits == 7 ? CS7 : CS8);
    if (settings.parity == 'E') line.c_cflag |= PARENB;
    if (settings.parity == 'O') line.c_cflag |= PARENB | PARODD;
    line.c_cc[VMIN] = 0;
    line.c_cc[VTIME] = 0;
    ::cfsetispeed(&line, SpeedOf(settings.baudRate));
    ::cfsetospeed(&line, SpeedOf(settings.baudRate));
    const bool applied = ::tcsetattr(fd_, TCSANOW, &line) == 0;
    // Many converters and all pseudo-terminals have no modem lines.
    int modemLines = TIOCM_DTR | TIOCM_RTS;
    ::ioctl(fd_, TIOCMBIS, &modemLines);
    return applied;
  }

  LineRead WaitAndRead(char* buffer, std::size_t capacity, std::chrono::milliseconds timeout) override {
    pollfd watched[2] = {{fd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    const int ready = ::poll(watched, 2, PollTimeout(timeout));
    if (ready < 0) {
      const int error = errno;
      if (error == EINTR) return {};
      return {LineRead::Event::kGone, 0, FailureOf(LineFailure::Kind::kGone, error)};
    }
    if (watched[1].revents != 0) return {LineRead::Event::kWoken, 0, {}};
    if (ready == 0) return {};
    if ((watched[0].revents & POLLIN) != 0) {
      const ssize_t got = ::read(fd_, buffer, capacity);
      if (got > 0) return {LineRead::Event::kData, static_cast<std::size_t>(got), {}};
      const int error = errno;
      if (got < 0 && (error == EAGAIN || error == EINTR)) return {};
      // Readable but nothing to read: the line was hung up.
      if (got == 0) return {LineRead::Event::kGone, 0, {LineFailure::Kind::kGone, "the device hung up"}};
      if (!MeansGone(error)) return {LineRead::Event::kGone, 0, FailureOf(LineFailure::Kind::kOther, error)};
      return {LineRead::Event::kGone, 0, FailureOf(LineFailure::Kind::kGone, error)};
    }
    return {LineRead::Event::kGone, 0, {LineFailure::Kind::kGone, HangUpWords(watched[0].revents)}};
  }

  void Wake() override {
    const std::uint64_t one = 1;
    // A full counter still reads as woken; nothing to do about a failure.
    [[maybe_unused]] const auto written = ::write(wakeFd_, &one, sizeof one);
  }

  bool WaitForWake(std::chrono::milliseconds timeout) override {
    pollfd watched{wakeFd_, POLLIN, 0};
    return ::poll(&watched, 1, PollTimeout(timeout)) > 0;
  }

  LineFailure WriteAll(std::string_view bytes, Clock::time_point deadline) override {
    while (!bytes.empty()) {
      const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
      if (written > 0) {
        bytes.remove_prefix(static_cast<std::size_t>(written));
        continue;
      }
      const int error = errno;
      if (written < 0 && error == EINTR) continue;
      if (written < 0 && error != EAGAIN) {
        return FailureOf(MeansGone(error) ? LineFailure::Kind::kGone : LineFailure::Kind::kOther, error);
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) return FailureOf(LineFailure::Kind::kTimedOut, ETIMEDOUT);
      pollfd watched{fd_, POLLOUT, 0};
      if (::poll(&watched, 1, PollTimeout(left) + 1) > 0 && (watched.revents & POLLOUT) == 0) {
        return {LineFailure::Kind::kGone, HangUpWords(watched.revents)};
      }
    }
    return {};
  }

 private:
  static std::string HangUpWords(short events) {
    if ((events & POLLNVAL) != 0) return "the device was closed";
    if ((events & POLLERR) != 0) return "the device reported an error";
    return "the device hung up";
  }

  const int fd_;
  const int wakeFd_;
  const termios saved_;
};

}  // namespace

std::unique_ptr<SerialLine> SerialLine::Open(const std::string& path, LineFailure& failure) {
  failure = {};
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    failure = OpenFailure(errno);
    return nullptr;
  }
  // TIOCEXCL keeps other users out, but not root; the lock keeps out every
  // program that asks for it, root's too.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    failure = OpenFailure(errno);
    ::close(fd);
    return nullptr;
  }
  termios saved{};
  if (::tcgetattr(fd, &saved) != 0) {
    failure = FailureOf(LineFailure::Kind::kOther, errno);
    ::close(fd);
    return nullptr;
  }
  ::ioctl(fd, TIOCEXCL);
  const int wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wakeFd < 0) {
    failure = FailureOf(LineFailure::Kind::kOther, errno);
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<PosixSerialLine>(fd, wakeFd, saved);
}

}  // namespace zefo
