#ifndef ZEFO_CORE_PUSTY_INTERFEJS_H
#define ZEFO_CORE_PUSTY_INTERFEJS_H

#include "core/interfejs.h"

namespace zefo {

// The null transport: connects to nothing and refuses everything at once.
class CPustyInterfejs final : public CInterfejs {
 public:
  bool ApplyBaudRate(bool) override { return false; }
  bool ApplyParity(bool) override { return false; }
  bool SetParameter(const char*, const char*) override { return false; }
  const char* GetParameter(const char*) override { return nullptr; }
  bool Open() override { return false; }
  bool Close() override { return false; }
  bool IsOpen() override { return false; }
  bool Send(const std::string&) override { return false; }
  bool Receive(std::string&, int&) override { return false; }
  bool Exchange(std::string&, int&, unsigned) override { return false; }
  bool Command(const std::string&, const std::string&, unsigned) override { return false; }
  bool SetReadTimeout(int) override { return false; }
};

}  // namespace zefo

#endif
