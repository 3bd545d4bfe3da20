#include "core/interfejs.h"

#include <algorithm>
#include <cstring>

#include "platform/clock.h"

namespace zefo {

int BaudRateIndex(int rate) {
  const auto found = std::find(BaudRateTable.begin(), BaudRateTable.end(), rate);
  return found == BaudRateTable.end() ? -1 : static_cast<int>(found - BaudRateTable.begin());
}

unsigned WaitTime(int timeoutMs) { return timeoutMs > 0 ? static_cast<unsigned>(timeoutMs) : 0u; }

std::string TrimControl(const std::string& text) {
  const auto isBlank = [](char c) { return static_cast<unsigned char>(c) <= ' ' || c == '\x7f'; };
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && isBlank(text[begin])) ++begin;
  while (end > begin && isBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

const char* CInterfejs::GetParameter(const char* name) {
  if (std::strcmp(name, "baud") == 0) return Answer(std::to_string(baudRate_));
  if (std::strcmp(name, "parity") == 0) return Answer(std::string(1, parity_));
  if (std::strcmp(name, "lasterror") == 0) return Answer(LastError());
  return nullptr;
}

bool CInterfejs::ReadLine(std::string& out, int& maxBytes, unsigned timeoutMs) {
  const int wanted = maxBytes;
  int received = 0;
  bool complete = false;
  // The first piece goes straight into `out`, whose buffer a reader passes
  // again and again; only a line that comes in pieces needs another.
  out.clear();
  std::string piece;
  const auto deadline = DeadlineAfter(timeoutMs);
  do {
    std::string& chunk = out.empty() ? out : piece;
    int count = wanted - received;
    Receive(chunk, count);
    if (count <= 0) {
      chunk.clear();
      continue;
    }
    received += count;
    if (&chunk == &piece) out += piece;
    const auto size = out.size();
    if (size >= 2 && out[size - 2] == '\r' && out[size - 1] == '\n') {
      complete = true;
      break;
    }
  } while (Clock::now() < deadline && received < wanted);
  return complete;
}

bool CInterfejs::Exchange(std::string& text, int& length, unsigned timeoutMs) {
  const int wanted = length;
  int received = 0;
  std::string accumulated;
  if (!text.empty()) {
    DiscardReceived();
    if (!Send(text)) return false;
  }
  auto deadline = DeadlineAfter(timeoutMs);
  do {
    std::string chunk;
    int count = wanted - received;
    Receive(chunk, count);
    if (count > 0) {
      received += count;
      accumulated += chunk;
      deadline = DeadlineAfter(timeoutMs);
    }
  } while (Clock::now() < deadline && received < wanted);
  length = received;
  text = std::move(accumulated);
  return received > 0;
}

bool CInterfejs::Command(const std::string& command, const std::string& expectedReply, unsigned timeoutMs) {
  std::string reply = command;
  int length = static_cast<int>(expectedReply.size());
  Exchange(reply, length, timeoutMs);
  return TrimControl(reply) == TrimControl(expectedReply);
}

bool CInterfejs::SetBaudRate(int rate) {
  if (BaudRateIndex(rate) < 0) return ApplyBaudRate(false);
  baudRate_ = rate;
  return ApplyBaudRate(true);
}

bool CInterfejs::SetParity(char letter) {
  if (letter != 'N' && letter != 'O' && letter != 'E') return ApplyParity(false);
  parity_ = letter;
  return ApplyParity(true);
}

const char* CInterfejs::Answer(std::string text) {
  answer_ = std::move(text);
  return answer_.c_str();
}

void CInterfejs::RememberError(std::string reason) {
  std::lock_guard lock(lastErrorMutex_);
  lastError_ = std::move(reason);
}

std::string CInterfejs::LastError() const {
  std::lock_guard lock(lastErrorMutex_);
  return lastError_;
}

}  // namespace zefo
