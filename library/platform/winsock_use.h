#ifndef ZEFO_PLATFORM_WINSOCK_USE_H
#define ZEFO_PLATFORM_WINSOCK_USE_H

namespace zefo {

// Holds Winsock 2.2 started for as long as the object lives. The first
// holder in the process starts it and the last one cleans it up, so that a
// program using the library's sockets next to its own Winsock calls is not
// disturbed.
class WinsockUse {
 public:
  WinsockUse();
  ~WinsockUse();
  WinsockUse(const WinsockUse&) = delete;
  WinsockUse& operator=(const WinsockUse&) = delete;

  // False when Winsock could not be started; sockets will then fail with
  // the system's own reason.
  bool Started() const { return started_; }

 private:
  bool started_ = false;
};

}  // namespace zefo

#endif
