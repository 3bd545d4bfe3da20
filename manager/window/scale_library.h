// Binds the ZEFOScale library at run time and owns the one scale object it
// hands out. The library is never unloaded; the object is released when the
// binding ends, which stops its listener thread before the program exits.
#ifndef ZEFO_MANAGER_SCALE_LIBRARY_H
#define ZEFO_MANAGER_SCALE_LIBRARY_H

#include <QLibrary>
#include <QString>
#include <stdexcept>

#include "zefoscale.h"

// Raised when the window cannot start; its text is shown to the user.
// A text the library hands out: bytes in the system's 8-bit encoding,
// or nothing.
inline QString FromLibrary(const char* text) { return text == nullptr ? QString() : QString::fromLocal8Bit(text); }

class StartupError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ScaleLibrary {
 public:
  // "ZEFOScale", unless ZEFOSCALE_LIBRARY names another library.
  static QString DefaultName();

  // Loads the library (beside the program first, then the loader's search
  // path), resolves GetZEFOScaleInstance and calls it once.
  // Throws StartupError when any of this fails.
  explicit ScaleLibrary(const QString& name);
  ~ScaleLibrary();
  ScaleLibrary(const ScaleLibrary&) = delete;
  ScaleLibrary& operator=(const ScaleLibrary&) = delete;

  CZEFOScaleInterface* Scale() const { return scale_; }

 private:
  QLibrary library_;
  CZEFOScaleInterface* scale_ = nullptr;
};

#endif
