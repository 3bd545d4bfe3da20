#include "progress_bar.h"

#include <algorithm>
#include <cstdio>

namespace zefocli {
namespace {

constexpr int kBarWidth = 30;

std::string Duration(double seconds) {
  const long long whole = static_cast<long long>(seconds + 0.5);
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
  return text;
}

}  // namespace

ProgressBar::ProgressBar(bool quiet, std::string items)
    : shown_(!quiet && ErrorsGoToTerminal()), items_(std::move(items)) {}

ProgressBar::~ProgressBar() {
  if (!finished_) Finish(false);
}

void ProgressBar::Draw() {
  if (!shown_) return;
  const double fraction = std::clamp(fraction_.load(), 0.0, 1.0);
  const int filled = static_cast<int>(fraction * kBarWidth + 0.5);
  std::string bar(static_cast<std::size_t>(filled), '#');
  bar.resize(kBarWidth, ' ');
  char percent[8];
  std::snprintf(percent, sizeof percent, "%3d%%", static_cast<int>(fraction * 100));
  std::string line = "\r[" + bar + "] " + percent;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
  const std::int64_t total = total_.load();
  if (total > 0 && seconds > 0.5 && fraction > 0) {
    const double done = fraction * static_cast<double>(total);
    const double rate = done / seconds;
    line += "  " + std::to_string(static_cast<long long>(rate)) + " " + items_ + "/s";
    if (fraction < 1) line += "  " + Duration((static_cast<double>(total) - done) / rate) + " left";
  }
  line += "\x1b[K";  // clears what a longer line before left
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}

void ProgressBar::Finish(bool complete) {
  finished_ = true;
  if (!shown_) return;
  if (complete) fraction_.store(1.0);
  Draw();
  std::fputs("\n", stderr);
}

}  // namespace zefocli
