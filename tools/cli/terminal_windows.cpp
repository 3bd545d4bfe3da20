#include <windows.h>

#include "progress_bar.h"

namespace zefocli {

bool ErrorsGoToTerminal() {
  const HANDLE errors = ::GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (errors == INVALID_HANDLE_VALUE || errors == nullptr || ::GetConsoleMode(errors, &mode) == 0) return false;
  // The bar clears the rest of its line with a control sequence.
  return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
         ::SetConsoleMode(errors, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

}  // namespace zefocli
