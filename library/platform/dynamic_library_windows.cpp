#include <windows.h>

#include "platform/d2xx_driver_file.h"
#include "platform/dynamic_library.h"
#include "platform/system_error_text.h"

namespace zefo {
namespace {

class WindowsDynamicLibrary final : public DynamicLibrary {
 public:
  explicit WindowsDynamicLibrary(HMODULE module) : module_(module) {}
  ~WindowsDynamicLibrary() override { ::FreeLibrary(module_); }
  WindowsDynamicLibrary(const WindowsDynamicLibrary&) = delete;
  WindowsDynamicLibrary& operator=(const WindowsDynamicLibrary&) = delete;

  void* Find(const char* name) const override { return reinterpret_cast<void*>(::GetProcAddress(module_, name)); }

 private:
  HMODULE module_;
};

}  // namespace

std::unique_ptr<DynamicLibrary> DynamicLibrary::Open(const std::string& file, std::string& error) {
  const HMODULE module = ::LoadLibraryA(file.c_str());
  if (module == nullptr) {
    error = file + ": " + SystemErrorText(::GetLastError());
    return nullptr;
  }
  return std::make_unique<WindowsDynamicLibrary>(module);
}

const char* DefaultD2xxDriverFile() { return "ftd2xx.dll"; }

}  // namespace zefo
