#include <fcntl.h>
#include <stdlib.h>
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
  thread_.start("sim-pty", [this] { serve(); });
}

void PtyEndpoint::serve() {
  const ReceiveLog log(verbose_, "pty " + path_);
  while (!thread_.stopRequested()) {
    const auto engine = makeEngine_();
    pumpStream(master_.get(), *engine, thread_, log);
    // Only an error on the master ends a pump here; try again shortly.
    thread_.pause(50);
  }
}

}  // namespace zefosim
