#ifndef ZEFO_PLATFORM_DYNAMIC_LIBRARY_H
#define ZEFO_PLATFORM_DYNAMIC_LIBRARY_H

#include <memory>
#include <string>

namespace zefo {

// A shared library loaded at run time. Symbols are found by name; the
// library is unloaded when the object goes.
class DynamicLibrary {
 public:
  virtual ~DynamicLibrary() = default;

  // Loads `file` by the system's usual search; null, with the system's
  // words in `error`, when it cannot be loaded.
  static std::unique_ptr<DynamicLibrary> Open(const std::string& file, std::string& error);

  // The address of an exported symbol, or null when there is none.
  virtual void* Find(const char* name) const = 0;
};

}  // namespace zefo

#endif
