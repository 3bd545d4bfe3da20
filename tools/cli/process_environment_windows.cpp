#include <windows.h>

#include <cstdlib>

#include "process_environment.h"

namespace zefocli {

// Both copies: the C runtime's, which getenv reads, and the system's.
void SetProcessVariable(const char* name, const std::string& value) {
  ::_putenv_s(name, value.c_str());
  ::SetEnvironmentVariableA(name, value.c_str());
}

}  // namespace zefocli
