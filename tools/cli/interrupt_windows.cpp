#include <windows.h>

#include <atomic>

#include "interrupt.h"

namespace zefocli {
namespace {

std::atomic<bool> interrupted{false};

// The console calls this on a thread of its own; returning TRUE keeps the
// process alive so the waiting command can end the library's work itself.
BOOL WINAPI OnConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
      interrupted.store(true);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

void CatchInterrupts() { ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE); }

bool Interrupted() { return interrupted.load(); }

}  // namespace zefocli
