#ifndef ZEFO_TOOLS_CLI_HOST_LOOKUP_SESSION_H
#define ZEFO_TOOLS_CLI_HOST_LOOKUP_SESSION_H

#include <string>

namespace zefocli {

// What the system needs around a lookup (Winsock on Windows, nothing
// elsewhere), held for its length.
class LookupSession {
 public:
  LookupSession();
  ~LookupSession();
  LookupSession(const LookupSession&) = delete;
  LookupSession& operator=(const LookupSession&) = delete;

 private:
  bool started_ = false;
};

// The system's words for a getaddrinfo error.
std::string LookupErrorText(int error);

}  // namespace zefocli

#endif
