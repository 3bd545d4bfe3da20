#include <netdb.h>

#include "host_lookup_session.h"

namespace zefocli {

LookupSession::LookupSession() = default;
LookupSession::~LookupSession() = default;

std::string LookupErrorText(int error) { return ::gai_strerror(error); }

}  // namespace zefocli
