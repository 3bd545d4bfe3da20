#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "chunking_relay.h"
#include "core/zefo_scale.h"
#include "expected_record.h"
#include "read_journal.h"
#include "zefosim/virtual_scale.h"

// Long runs: a huge listing through a link that cuts it up at random, and
// many whole lives of a scale object. The sizes come from the environment
// (scripts/soak.sh sets the full ones); the figures go to the output.
namespace zefo {
namespace {

using namespace std::chrono_literals;
using testing::ReadJournal;

std::uint64_t FromEnvironment(const char* name, std::uint64_t fallback) {
  const char* text = std::getenv(name);
  return text == nullptr ? fallback : std::strtoull(text, nullptr, 10);
}

std::size_t EntriesIn(const char* folder) {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++count;
  return count;
}

std::size_t Threads() { return EntriesIn("/proc/self/task"); }
std::size_t OpenFiles() { return EntriesIn("/proc/self/fd"); }

std::uint64_t ResidentKiB() {
  std::ifstream statm("/proc/self/statm");
  std::uint64_t pages = 0;
  std::uint64_t resident = 0;
  statm >> pages >> resident;
  return resident * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE)) / 1024;
}

// The bytes the allocator has handed out and not had back, over all its
// arenas. Unlike the resident memory, this does not jump when the threads
// happen to meet in a way that makes the allocator open one more arena.
std::uint64_t HeapInUseKiB() {
  const struct mallinfo2 heap = ::mallinfo2();
  return (heap.uordblks + heap.hblkhd) / 1024;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The records the last read stored: the index of the first that is not there.
std::size_t StoredRecords(CZEFOScale& scale) {
  std::size_t low = 0;                                                                                      // stored
  std::size_t high = static_cast<std::size_t>(std::max<std::int64_t>(scale.GetAlibiRecordCount(), 0)) + 1;  // not
  while (high - low > 1) {
    const std::size_t middle = low + (high - low) / 2;
    try {
      scale.GetAlibiRecord(static_cast<std::int64_t>(middle));
      low = middle;
    } catch (const std::out_of_range&) {
      high = middle;
    }
  }
  return low;
}

void ConnectOverTcp(CZEFOScale& scale, std::uint16_t port) {
  scale.SetConnectionKind(2);
  ASSERT_TRUE(scale.SetParameter("ip", "127.0.0.1"));
  ASSERT_TRUE(scale.SetParameter("port", std::to_string(port).c_str()));
  ASSERT_TRUE(scale.Connect()) << scale.GetParameter("lasterror");
}

TEST(Soak, AHugeListingCutUpAtRandomArrivesRecordForRecord) {
  const std::uint64_t records = FromEnvironment("ZEFO_SOAK_RECORDS", 20'000);
  zefosim::Options options;
  options.records = records;
  options.seed = 1000;
  zefosim::VirtualScale simulator(options);
  testing::ChunkingRelay relay(simulator.listenTcp("127.0.0.1"), 77);
  CZEFOScale scale;
  ASSERT_NO_FATAL_FAILURE(ConnectOverTcp(scale, relay.Port()));

  const auto start = std::chrono::steady_clock::now();
  ReadJournal::Clear();
  ASSERT_TRUE(scale.ReadAlibi(nullptr, ReadJournal::OnStatus));
  EXPECT_EQ(ReadJournal::WaitForFinalStatus(std::chrono::seconds(60 + records / 100)),
            (std::vector<int>{kAlibiHeaderComplete, kAlibiListingComplete}));
  const double readSeconds = SecondsSince(start);
  scale.StopListener();

  // What arrived before a failure must still be intact.
  const auto sent = simulator.recordLines();
  EXPECT_EQ(scale.GetAlibiRecordCount(), static_cast<std::int64_t>(sent.size()));
  const std::size_t stored = StoredRecords(scale);
  EXPECT_EQ(stored, sent.size());
  std::uint64_t different = 0;
  for (std::size_t i = 0; i < std::min(stored, sent.size()) && different < 10; ++i) {
    if (!testing::SameRecord(scale.GetAlibiRecord(static_cast<std::int64_t>(i + 1)),
                             testing::ExpectRecordLine(sent[i]))) {
      ++different;
    }
  }
  EXPECT_EQ(different, 0u);
  std::printf("soak read: %zu of %zu records in %.1f s (%.0f records/s), %llu pieces on the link, %llu different\n",
              stored, sent.size(), readSeconds, static_cast<double>(stored) / readSeconds,
              static_cast<unsigned long long>(relay.Pieces()), static_cast<unsigned long long>(different));
}

// A thread or descriptor of an ended object may take a moment to go (the
// virtual scale sees the connection end on its own thread).
bool SettlesAt(std::size_t threads, std::size_t files) {
  const auto giveUp = std::chrono::steady_clock::now() + 10s;
  while (Threads() != threads || OpenFiles() != files) {
    if (std::chrono::steady_clock::now() > giveUp) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

// What one life of memory looks like at one moment.
struct MemoryUse {
  std::uint64_t residentKiB = 0;
  std::uint64_t heapKiB = 0;
};

MemoryUse MemoryNow() { return {ResidentKiB(), HeapInUseKiB()}; }

double GrowthPercent(std::uint64_t before, std::uint64_t after) {
  return 100.0 * (static_cast<double>(after) - static_cast<double>(before)) / static_cast<double>(before);
}

TEST(Soak, ObjectLivesLeaveNoThreadDescriptorOrMemoryBehind) {
  const std::uint64_t cycles = FromEnvironment("ZEFO_SOAK_CYCLES", 150);
  // The allocator's per-thread arenas keep growing for a while, sooner or
  // later by how the threads happen to meet: memory counts as settled
  // halfway through a long run, and not before cycle 100.
  constexpr std::uint64_t kEarliestSteady = 100;
  ASSERT_GT(cycles, kEarliestSteady);
  const std::uint64_t steadyFrom = std::max(kEarliestSteady, cycles / 2);
  zefosim::Options options;
  options.records = 20;
  zefosim::VirtualScale simulator(options);
  const auto port = simulator.listenTcp("127.0.0.1");
  const std::size_t threadsBefore = Threads();
  const std::size_t filesBefore = OpenFiles();
  MemoryUse steady;
  std::uint64_t failedReads = 0;
  const auto start = std::chrono::steady_clock::now();

  for (std::uint64_t cycle = 1; cycle <= cycles; ++cycle) {
    auto* scale = new CZEFOScale;
    ASSERT_NO_FATAL_FAILURE(ConnectOverTcp(*scale, port));
    ReadJournal::Clear();
    ASSERT_TRUE(scale->ReadAlibi(ReadJournal::OnProgress, ReadJournal::OnStatus));
    // What counts here is what a life leaves behind; a read that a loaded
    // machine lets run into its 200 ms silence still ends once, and is counted.
    const auto statuses = ReadJournal::WaitForFinalStatus(60s);
    ASSERT_FALSE(statuses.empty()) << "cycle " << cycle;
    ASSERT_NE(statuses.back(), kAlibiHeaderComplete) << "cycle " << cycle;
    if (statuses.back() != kAlibiListingComplete) ++failedReads;
    ASSERT_TRUE(scale->Disconnect());
    scale->Release();
    if (cycle == steadyFrom) steady = MemoryNow();
  }
  const double seconds = SecondsSince(start);
  const bool settled = SettlesAt(threadsBefore, filesBefore);
  const MemoryUse after = MemoryNow();
  std::printf(
      "soak cycles: %llu in %.1f s (%llu reads failed); threads %zu before, %zu after; descriptors %zu before, %zu "
      "after; after cycle %llu and after cycle %llu: resident %llu KiB and %llu KiB (%+.1f%%), heap in use %llu KiB "
      "and %llu KiB (%+.1f%%)\n",
      static_cast<unsigned long long>(cycles), seconds, static_cast<unsigned long long>(failedReads), threadsBefore,
      Threads(), filesBefore, OpenFiles(), static_cast<unsigned long long>(steadyFrom),
      static_cast<unsigned long long>(cycles), static_cast<unsigned long long>(steady.residentKiB),
      static_cast<unsigned long long>(after.residentKiB), GrowthPercent(steady.residentKiB, after.residentKiB),
      static_cast<unsigned long long>(steady.heapKiB), static_cast<unsigned long long>(after.heapKiB),
      GrowthPercent(steady.heapKiB, after.heapKiB));
  EXPECT_TRUE(settled);
  // A leak grows the heap with every life; the resident memory also moves
  // by a whole arena when the threads meet differently, so it is only shown.
  EXPECT_LE(static_cast<double>(after.heapKiB), 1.1 * static_cast<double>(steady.heapKiB));
}

}  // namespace
}  // namespace zefo
