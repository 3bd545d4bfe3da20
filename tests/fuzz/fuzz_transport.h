#ifndef ZEFO_TESTS_FUZZ_TRANSPORT_H
#define ZEFO_TESTS_FUZZ_TRANSPORT_H

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "core/interfejs.h"
#include "fuzz_input.h"

namespace zefo::fuzzing {

// A transport whose peer sends the fuzz bytes, in chunks of a size chosen
// by the input, whatever was asked. The transport's own waits for a reply
// are cut to a few milliseconds, so that an input costs little time.
class FuzzTransport final : public CInterfejs {
 public:
  // chunkSize 0 gives everything asked for at once.
  FuzzTransport(std::string_view peerBytes, std::size_t chunkSize);

  // True once the peer has nothing more to send.
  bool Drained();

  bool ApplyBaudRate(bool accepted) override { return accepted; }
  bool ApplyParity(bool accepted) override { return accepted; }
  bool SetParameter(const char* name, const char* value) override;
  bool Open() override;
  bool Close() override;
  bool IsOpen() override;
  bool Send(const std::string& text) override;
  bool Receive(std::string& out, int& count) override;
  bool ReadLine(std::string& out, int& maxBytes, unsigned timeoutMs) override;
  bool Exchange(std::string& text, int& length, unsigned timeoutMs) override;
  bool SetReadTimeout(int) override { return true; }

 private:
  static constexpr unsigned kLongestWaitMs = 5;

  std::mutex mutex_;  // guards every field below
  std::string peerBytes_;
  std::size_t next_ = 0;
  std::size_t chunkSize_;
  bool open_ = false;
};

}  // namespace zefo::fuzzing

#endif
