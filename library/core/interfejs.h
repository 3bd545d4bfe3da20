#ifndef ZEFO_CORE_INTERFEJS_H
#define ZEFO_CORE_INTERFEJS_H

#include <array>
#include <mutex>
#include <string>

namespace zefo {

// The eight serial rates, slowest first; a rate's index is also the
// Ethernet module's baud code.
inline constexpr std::array<int, 8> BaudRateTable = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};

// Index of the rate in BaudRateTable, or -1.
int BaudRateIndex(int rate);

// The transport contract: whatever the physical link, the rest of the
// library sends texts and receives bytes through this.
//
// A transport is used from two threads: the caller's (parameters, Open,
// Close, synchronous commands) and the listener's (ReadLine and follow-up
// Sends). Each transport guards its own receive buffer.
class CInterfejs {
 public:
  CInterfejs() = default;
  CInterfejs(const CInterfejs&) = delete;
  CInterfejs& operator=(const CInterfejs&) = delete;

  virtual bool ApplyBaudRate(bool accepted) = 0;
  virtual bool ApplyParity(bool accepted) = 0;
  virtual ~CInterfejs() = default;
  virtual bool SetParameter(const char* name, const char* value) = 0;
  virtual const char* GetParameter(const char* name);
  virtual bool Open() = 0;
  virtual bool Close() = 0;
  virtual bool IsOpen() = 0;
  virtual bool Send(const std::string& text) = 0;
  // On entry count is the most bytes wanted; on return the bytes delivered.
  virtual bool Receive(std::string& out, int& count) = 0;
  virtual bool ReadLine(std::string& out, int& maxBytes, unsigned timeoutMs);
  virtual bool Exchange(std::string& text, int& length, unsigned timeoutMs);
  virtual bool Command(const std::string& command, const std::string& expectedReply, unsigned timeoutMs);
  virtual bool SetReadTimeout(int milliseconds) = 0;
  // Drops the bytes received so far: a new command starts, and a late reply
  // to an earlier one must not count as its reply. A follow-up request of a
  // running command keeps them, since they may already be its next line.
  virtual void DiscardReceived() {}

  bool SetBaudRate(int rate);
  bool SetParity(char letter);

  int BaudRate() const { return baudRate_; }
  char Parity() const { return parity_; }

  // The reason of the last failure, in plain words, for "lasterror"; the
  // device also notes there what its own operations could not do.
  void RememberError(std::string reason);
  std::string LastError() const;

 protected:
  // Keeps a GetParameter answer alive until the next one.
  const char* Answer(std::string text);

  int baudRate_ = 9600;
  char parity_ = 'N';

 private:
  std::string answer_;
  mutable std::mutex lastErrorMutex_;  // guards lastError_
  std::string lastError_;
};

// A caller's time-out as a wait: a negative time-out means no wait.
unsigned WaitTime(int timeoutMs);

// Trims leading and trailing blanks and control characters.
std::string TrimControl(const std::string& text);

}  // namespace zefo

#endif
