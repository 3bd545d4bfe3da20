#include <cstdlib>

#include "process_environment.h"

namespace zefocli {

void SetProcessVariable(const char* name, const std::string& value) { ::setenv(name, value.c_str(), 1); }

}  // namespace zefocli
