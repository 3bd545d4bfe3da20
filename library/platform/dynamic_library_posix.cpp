#include <dlfcn.h>

#include "platform/d2xx_driver_file.h"
#include "platform/dynamic_library.h"

namespace zefo {
namespace {

class PosixDynamicLibrary final : public DynamicLibrary {
 public:
  explicit PosixDynamicLibrary(void* handle) : handle_(handle) {}
  ~PosixDynamicLibrary() override { ::dlclose(handle_); }
  PosixDynamicLibrary(const PosixDynamicLibrary&) = delete;
  PosixDynamicLibrary& operator=(const PosixDynamicLibrary&) = delete;

  void* Find(const char* name) const override { return ::dlsym(handle_, name); }

 private:
  void* handle_;
};

}  // namespace

std::unique_ptr<DynamicLibrary> DynamicLibrary::Open(const std::string& file, std::string& error) {
  void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* words = ::dlerror();
    error = words != nullptr ? words : "unknown reason";
    return nullptr;
  }
  return std::make_unique<PosixDynamicLibrary>(handle);
}

const char* DefaultD2xxDriverFile() { return "libftd2xx.so"; }

}  // namespace zefo
