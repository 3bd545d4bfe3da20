#include <pthread.h>

#include "platform/named_thread.h"

namespace zefo {

void SetCurrentThreadName(const std::string& name) {
  pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
}

}  // namespace zefo
