#include <winsock2.h>

#include <mutex>

#include "platform/winsock_use.h"

namespace zefo {
namespace {

std::mutex startMutex;  // guards holders
int holders = 0;

}  // namespace

WinsockUse::WinsockUse() {
  std::lock_guard lock(startMutex);
  if (holders == 0) {
    WSADATA data{};
    if (::WSAStartup(MAKEWORD(2, 2), &data) != 0) return;
  }
  ++holders;
  started_ = true;
}

WinsockUse::~WinsockUse() {
  if (!started_) return;
  std::lock_guard lock(startMutex);
  if (--holders == 0) ::WSACleanup();
}

}  // namespace zefo
