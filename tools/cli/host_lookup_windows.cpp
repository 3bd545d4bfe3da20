#include <winsock2.h>
#include <ws2tcpip.h>

#include "host_lookup_session.h"

namespace zefocli {

LookupSession::LookupSession() {
  WSADATA data{};
  started_ = ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

LookupSession::~LookupSession() {
  if (started_) ::WSACleanup();
}

std::string LookupErrorText(int error) { return ::gai_strerrorA(error); }

}  // namespace zefocli
