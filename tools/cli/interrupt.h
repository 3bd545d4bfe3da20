#ifndef ZEFO_TOOLS_CLI_INTERRUPT_H
#define ZEFO_TOOLS_CLI_INTERRUPT_H

namespace zefocli {

// Ctrl-C (SIGINT) and SIGTERM only raise a flag: the command that waits
// notices it, ends the library's work and leaves cleanly.
void CatchInterrupts();
bool Interrupted();

}  // namespace zefocli

#endif
