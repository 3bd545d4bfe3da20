#include <fcntl.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <termios.h>

#include <cerrno>

#include "endpoints.h"
#include "stream_pump.h"
#include "system_error.h"

namespace zefosim {

PtyEndpoint::PtyEndpoint(EngineFactory makeEngine, bool verbose)
    : master_(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC)), makeEngine_(std::move(makeEngine)), verbose_(verbose) {
  if (!master_.valid()) throw systemError("pty", "posix_openpt", errno);
  if (::grantpt(master_.get()) != 0) throw systemError("pty", "grantpt", errno);
  if (::unlockpt(master_.get()) != 0) throw systemError("pty", "unlockpt", errno);
  char name[128];
  if (::ptsname_r(master_.get(), name, sizeof name) != 0) throw systemError("pty", "ptsname", errno);
  path_ = name;
  const int flags = ::fcntl(master_.get(), F_GETFL);
  if (flags < 0 || ::fcntl(master_.get(), F_SETFL, flags | O_NONBLOCK) != 0) {
    throw systemError(path_, "O_NONBLOCK", errno);
  }
  slave_.reset(::open(path_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!slave_.valid()) throw systemError(path_, "open", errno);
  termios settings{};
  if (::tcgetattr(slave_.get(), &settings) != 0) throw systemError(path_, "tcgetattr", errno);
  ::cfmakeraw(&settings);
  if (::tcsetattr(slave_.get(), TCSANOW, &settings) != 0) throw systemError(path_, "tcsetattr", errno);
  openWatch_.reset(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  if (!openWatch_.valid()) throw systemError(path_, "inotify_init1", errno);
  if (::inotify_add_watch(openWatch_.get(), path_.c_str(), IN_OPEN | IN_CLOSE) < 0) {
    throw systemError(path_, "inotify_add_watch", errno);
  }
  thread_.start("sim-pty", [this] { serve(); });
}

void PtyEndpoint::serve() {
  const ReceiveLog log(verbose_, "pty " + path_);
  int clients = 0;
  auto engine = makeEngine_();
  engine->setLineRate([this] { return lineRate(); });
  PendingWrite pending;
  while (!thread_.stopRequested()) {
    pumpStream(master_.get(), *engine, pending, thread_, log, openWatch_.get());
    if (lastClientGone(clients)) {
      forgetLastClient();
      engine = makeEngine_();
      engine->setLineRate([this] { return lineRate(); });
      pending = {};
    }
  }
}

bool PtyEndpoint::lastClientGone(int& clients) {
  bool closed = false;
  alignas(inotify_event) char events[4096];
  for (auto n = ::read(openWatch_.get(), events, sizeof events); n > 0;
       n = ::read(openWatch_.get(), events, sizeof events)) {
    for (std::size_t at = 0; at < static_cast<std::size_t>(n);) {
      const auto* event = reinterpret_cast<const inotify_event*>(events + at);
      if (event->mask & IN_OPEN) ++clients;
      if (event->mask & IN_CLOSE) {
        clients = clients > 0 ? clients - 1 : 0;
        closed = true;
      }
      at += sizeof(inotify_event) + event->len;
    }
  }
  return closed && clients == 0;
}

int PtyEndpoint::lineRate() const {
  // Both ends of a pseudo-terminal share one setting: the client's.
  termios settings{};
  if (::tcgetattr(slave_.get(), &settings) != 0) return 0;
  switch (::cfgetospeed(&settings)) {
    case B1200:
      return 1200;
    case B2400:
      return 2400;
    case B4800:
      return 4800;
    case B9600:
      return 9600;
    case B19200:
      return 19200;
    case B38400:
      return 38400;
    case B57600:
      return 57600;
    case B115200:
      return 115200;
    default:
      return 0;
  }
}

void PtyEndpoint::forgetLastClient() {
  ::tcflush(slave_.get(), TCIFLUSH);  // replies the client left unread
  ::ioctl(slave_.get(), TIOCNXCL);
}

}  // namespace zefosim
