#ifndef ZEFO_TOOLS_CLI_PROCESS_ENVIRONMENT_H
#define ZEFO_TOOLS_CLI_PROCESS_ENVIRONMENT_H

#include <string>

namespace zefocli {

// Sets a variable of this process's environment, which the library reads.
void SetProcessVariable(const char* name, const std::string& value);

}  // namespace zefocli

#endif
