#ifndef ZEFO_TESTS_ETHERNET_PARAMETER_ANSWER_H
#define ZEFO_TESTS_ETHERNET_PARAMETER_ANSWER_H

#include <string>

#include "transports/ethernet.h"

namespace zefo::testing {

// A parameter's answer as text; "<none>" where the transport gave none, so a
// failed expectation prints something readable instead of crashing.
inline std::string AnswerText(const char* answer) { return answer == nullptr ? "<none>" : answer; }

inline std::string Parameter(CEthernet& transport, const char* name) {
  return AnswerText(transport.GetParameter(name));
}

}  // namespace zefo::testing

#endif
