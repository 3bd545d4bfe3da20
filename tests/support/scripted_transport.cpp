#include "scripted_transport.h"

#include <algorithm>

namespace zefo::testing {

using Clock = std::chrono::steady_clock;

void ScriptedTransport::QueueLocked(std::string chunk, Milliseconds delay) {
  // The delay counts from the chunk before, so that chunks queued together
  // arrive `delay` apart rather than all at once.
  auto start = Clock::now();
  if (!pending_.empty()) start = std::max(start, pending_.back().due);
  pending_.push_back({std::move(chunk), start + delay});
}

void ScriptedTransport::Deliver(std::string chunk, Milliseconds delay) {
  {
    std::lock_guard lock(mutex_);
    QueueLocked(std::move(chunk), delay);
  }
  changed_.notify_all();
}

void ScriptedTransport::ReplyTo(std::string request, std::vector<std::string> chunks, Milliseconds delay) {
  std::lock_guard lock(mutex_);
  rules_.insert({std::move(request), Rule{std::move(chunks), delay, -1}});
}

void ScriptedTransport::ReplyTimes(std::string request, int times, std::vector<std::string> chunks) {
  std::lock_guard lock(mutex_);
  rules_.insert({std::move(request), Rule{std::move(chunks), Milliseconds(0), times}});
}

std::vector<std::string> ScriptedTransport::Sent() const {
  std::lock_guard lock(mutex_);
  return sent_;
}

int ScriptedTransport::SentCount(const std::string& request) const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(std::count(sent_.begin(), sent_.end(), request));
}

bool ScriptedTransport::WaitForSent(std::size_t count, Milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return sent_.size() >= count; });
}

std::size_t ScriptedTransport::EmptyReceives() const {
  std::lock_guard lock(mutex_);
  return emptyReceives_;
}

bool ScriptedTransport::WaitForEmptyReceives(std::size_t count, Milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return emptyReceives_ >= count; });
}

bool ScriptedTransport::SetParameter(const char* name, const char* value) {
  const std::string parameter = name;
  if (parameter == "baud") return SetBaudRate(std::atoi(value));
  if (parameter == "parity") return std::string(value).size() == 1 && SetParity(value[0]);
  return false;
}

bool ScriptedTransport::Open() {
  std::lock_guard lock(mutex_);
  open_ = true;
  return true;
}

bool ScriptedTransport::Close() {
  std::lock_guard lock(mutex_);
  open_ = false;
  return true;
}

bool ScriptedTransport::IsOpen() {
  std::lock_guard lock(mutex_);
  return open_;
}

bool ScriptedTransport::Send(const std::string& text) {
  {
    std::lock_guard lock(mutex_);
    sent_.push_back(text);
    const auto [first, last] = rules_.equal_range(text);
    for (auto rule = first; rule != last; ++rule) {
      if (rule->second.remaining == 0) continue;
      if (rule->second.remaining > 0) --rule->second.remaining;
      for (const auto& chunk : rule->second.chunks) QueueLocked(chunk, rule->second.delay);
      break;
    }
  }
  changed_.notify_all();
  return true;
}

bool ScriptedTransport::Receive(std::string& out, int& count) {
  std::unique_lock lock(mutex_);
  const auto giveUp = Clock::now() + Milliseconds(100);
  for (;;) {
    if (!pending_.empty() && pending_.front().due <= Clock::now()) break;
    const auto wakeUp = pending_.empty() ? giveUp : std::min(giveUp, pending_.front().due);
    if (Clock::now() >= giveUp) {
      out.clear();
      count = 0;
      ++emptyReceives_;
      changed_.notify_all();
      return false;
    }
    changed_.wait_until(lock, wakeUp);
  }
  auto& chunk = pending_.front();
  const auto taken = std::min<std::size_t>(static_cast<std::size_t>(std::max(count, 0)), chunk.bytes.size());
  out = chunk.bytes.substr(0, taken);
  chunk.bytes.erase(0, taken);
  if (chunk.bytes.empty()) pending_.pop_front();
  count = static_cast<int>(taken);
  return count > 0;
}

}  // namespace zefo::testing
