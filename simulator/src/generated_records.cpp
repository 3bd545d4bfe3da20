#include <array>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <string_view>

#include "zefosim/record_source.h"

namespace zefosim {
namespace {

constexpr std::array<std::string_view, 10> kUnits = {"ct", "mg", "g", "kg", "lb", "oz", "ozt", "gr", "dwt", "N"};
constexpr std::array<std::string_view, 8> kProducts = {"FLOUR25", "SUGAR1KG", "B1047", "RYE",
                                                       "GOLD999", "C0FFEE",   "SALT",  "P2024X"};
constexpr std::array<std::string_view, 5> kUsers = {"ADMIN", "OP", "U", "QC", ""};

// The newest record was weighed at this moment; older ones go back from it.
constexpr std::chrono::sys_days kNewestDay{std::chrono::year{2024} / 6 / 28};
constexpr long long kNewestSecondOfDay = 16 * 3600 + 45 * 60;
constexpr long long kMeanGapSeconds = 60;
constexpr long long kCapacity = 600;

std::uint64_t mix(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ULL;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  return x ^ (x >> 31);
}

void appendNumber(std::string& out, long long value) {
  char text[24];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  out.append(text, end);
}

// A mass held as an integer count of its last decimal place.
void appendMass(std::string& out, long long counts, int decimals) {
  if (counts < 0) out += '-';
  const unsigned long long magnitude = counts < 0 ? -static_cast<unsigned long long>(counts) : counts;
  unsigned long long scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  appendNumber(out, static_cast<long long>(magnitude / scale));
  if (decimals == 0) return;
  out += '.';
  auto fraction = std::to_string(magnitude % scale);
  out.append(static_cast<std::size_t>(decimals) - fraction.size(), '0');
  out += fraction;
}

void appendDateTime(std::string& out, long long secondsBeforeNewest) {
  const long long total = kNewestSecondOfDay - secondsBeforeNewest;
  long long dayOffset = total / 86400;
  long long second = total % 86400;
  if (second < 0) {
    second += 86400;
    --dayOffset;
  }
  const std::chrono::year_month_day date{kNewestDay + std::chrono::days{dayOffset}};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u;%02lld:%02lld:%02lld", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()), second / 3600, second / 60 % 60,
                second % 60);
  out += text;
}

}  // namespace

GeneratedRecords::GeneratedRecords(std::uint64_t count, std::uint32_t seed) : count_(count), seed_(seed) {}

std::string GeneratedRecords::line(std::uint64_t position) const {
  const std::uint64_t recordNumber = count_ - position + 1;
  const std::uint64_t a = mix(mix(seed_) ^ recordNumber);
  const std::uint64_t b = mix(a);

  // Each record lies a minute apart on average, less a jitter smaller than that
  // minute, so times always rise with the record number.
  const auto jitter = static_cast<long long>(a % 50);
  const auto secondsBefore = static_cast<long long>(position - 1) * kMeanGapSeconds + jitter;

  const auto unit = kUnits[(a >> 8) % kUnits.size()];
  const int decimals = static_cast<int>((a >> 12) % 5);
  long long scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  const auto gross = static_cast<long long>((a >> 16) % static_cast<std::uint64_t>(kCapacity * scale));
  long long tare = 0;
  switch ((b >> 4) % 8) {
    case 0:
    case 1:
    case 2:
      break;
    case 3:
      tare = gross + 1 + static_cast<long long>((b >> 8) % static_cast<std::uint64_t>(scale * 5));
      break;
    default:
      tare = static_cast<long long>((b >> 8) % static_cast<std::uint64_t>(gross / 2 + 1));
      break;
  }
  const bool stable = (a >> 60) % 8 != 0;

  std::string user{kUsers[(b >> 24) % kUsers.size()]};
  if (user != "ADMIN") appendNumber(user, static_cast<long long>((b >> 32) % 1000));
  std::string product{kProducts[(b >> 40) % kProducts.size()]};

  std::string out;
  out.reserve(96);
  appendNumber(out, static_cast<long long>(recordNumber));
  out += ';';
  appendDateTime(out, secondsBefore);
  out += ';';
  appendNumber(out, static_cast<long long>(recordNumber % 100000));
  out += ';';
  out += user;
  out += ';';
  out += product;
  out += ';';
  appendMass(out, gross - tare, decimals);
  out += ';';
  appendMass(out, gross, decimals);
  out += ';';
  appendMass(out, tare, decimals);
  out += ';';
  out += unit;
  out += ';';
  appendNumber(out, decimals);
  out += ';';
  out += stable ? '1' : '0';
  out += "\r\n";
  return out;
}

}  // namespace zefosim
