#include <unistd.h>

#include "progress_bar.h"

namespace zefocli {

bool ErrorsGoToTerminal() { return ::isatty(STDERR_FILENO) == 1; }

}  // namespace zefocli
