#include <windows.h>

#include <string>

#include "platform/named_thread.h"

namespace zefo {
namespace {

using SetThreadDescriptionFunction = HRESULT(WINAPI*)(HANDLE, PCWSTR);

// Windows 10 1607 and later have SetThreadDescription; older systems (and
// Wine) may not, and the thread then simply stays unnamed.
SetThreadDescriptionFunction FindSetThreadDescription() {
  const HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
  if (kernel == nullptr) return nullptr;
  return reinterpret_cast<SetThreadDescriptionFunction>(
      reinterpret_cast<void*>(::GetProcAddress(kernel, "SetThreadDescription")));
}

}  // namespace

void SetCurrentThreadName(const std::string& name) {
  static const SetThreadDescriptionFunction setDescription = FindSetThreadDescription();
  if (setDescription == nullptr) return;
  // Thread names are plain ASCII words; widen them byte by byte.
  const std::string shortName = name.substr(0, 15);
  const std::wstring wide(shortName.begin(), shortName.end());
  setDescription(::GetCurrentThread(), wide.c_str());
}

}  // namespace zefo
