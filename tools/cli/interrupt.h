#ifndef ZEFO_TOOLS_CLI_INTERRUPT_H
#define ZEFO_TOOLS_CLI_INTERRUPT_H

namespace zefocli {

// Ctrl-C (SIGINT) and SIGTERM, on Windows Ctrl-C, Ctrl-Break and the
// console's closing, only raise a flag: the command that waits
// notices it, ends the library's work and leaves cleanly. Only commands
// that wait without a time-out of their own catch them (a read, a stream of
// readings, a firmware update); the others end by their time-out, and
// Ctrl-C ends them at once as usual.
void CatchInterrupts();
bool Interrupted();

}  // namespace zefocli

#endif
