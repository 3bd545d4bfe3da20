/*
 * Drives the scale simulator's engine through EngineRig, with no serial line involved. Each test
 * sets faults or delivery options, asks requests and compares the replies. The first group reads
 * an alibi listing of five records and checks how each listing fault shows in the transcript. The
 * others check delivery pacing by reply delay, trickling, random chunking and baud rate, and the
 * error replies to unknown or overlong input.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "engine_rig.h"

namespace zefosim::testing {
namespace {

using namespace std::chrono_literals;

constexpr std::uint64_t kRecords = 5;

// Replies to "Salibiprn" and then to seven "Salibinext", one entry per request.
std::vector<std::string> transcript(EngineRig& rig) {
  std::vector<std::string> replies{rig.ask("Salibiprn\r\n")};
  for (int i = 0; i < 7; ++i) replies.push_back(rig.ask("Salibinext\r\n"));
  return replies;
}

std::string headerUpTo(int lines) {
  // A fault-free listing built from the same record generator arguments, so its header lines show
  // what an undisturbed header looks like.
  const Listing clean(std::make_shared<GeneratedRecords>(kRecords, 1), DeviceIdentity{}, Faults{});
  std::string text;
  for (int i = 1; i <= lines; ++i) text += clean.headerLine(i);
  return text;
}

// A record line as the fault-free generator gives it, the reference each faulty reply is compared
// with.
std::string cleanRecord(std::uint64_t position) { return GeneratedRecords(kRecords, 1).line(position); }

struct ListingFaultCase {
  const char* name;
  std::function<void(Faults&)> set;
  std::function<void(const std::vector<std::string>&)> check;
};

// Each entry names a fault, sets it in Faults and checks the transcript that results.
const ListingFaultCase kListingFaults[] = {
    {"NeverAnswer", [](Faults& f) { f.neverAnswer = true; },
     [](const auto& replies) {
       for (const auto& reply : replies) EXPECT_EQ(reply, "");
     }},
    {"StopAfterRecord", [](Faults& f) { f.stopAfterRecord = 2; },
     [](const auto& replies) {
       EXPECT_EQ(replies[1], cleanRecord(1));
       EXPECT_EQ(replies[2], cleanRecord(2));
       for (std::size_t i = 3; i < replies.size(); ++i) EXPECT_EQ(replies[i], "") << i;
     }},
    {"SkipOneAnswer", [](Faults& f) { f.skipAnswerAtRecord = 2; },
     [](const auto& replies) {
       EXPECT_EQ(replies[1], cleanRecord(1));
       EXPECT_EQ(replies[2], "") << "the first request for record 2 goes unanswered";
       for (std::uint64_t position = 2; position <= kRecords; ++position) {
         // The skipped answer shifts the rest by one: record p arrives at index p + 1, so record 5
         // is at index 6. Index 7, the last request, gets "Malibiprn\r\n".
         EXPECT_EQ(replies[position + 1], cleanRecord(position)) << "the retry gets it and the listing goes on";
       }
       EXPECT_EQ(replies[7], "Malibiprn\r\n");
     }},
    {"SilentAtHeaderLine3", [](Faults& f) { f.silentAtHeaderLine = 3; },
     [](const auto& replies) {
       EXPECT_EQ(replies[0], headerUpTo(2));
       for (std::size_t i = 1; i < replies.size(); ++i) EXPECT_EQ(replies[i], "") << i;
     }},
    {"SilentAtHeaderLine1", [](Faults& f) { f.silentAtHeaderLine = 1; },
     [](const auto& replies) {
       for (const auto& reply : replies) EXPECT_EQ(reply, "");
     }},
    {"BadCount", [](Faults& f) { f.badCount = true; },
     [](const auto& replies) {
       EXPECT_NE(replies[0].find("\r\nRecords:unknown\r\n"), std::string::npos) << replies[0];
       EXPECT_EQ(replies[1], cleanRecord(1));
     }},
    {"BadRecordNumber", [](Faults& f) { f.badRecordNumberAt = 2; },
     [](const auto& replies) {
       const auto& line = replies[2];
       const auto firstField = line.substr(0, line.find(';'));
       EXPECT_FALSE(firstField.empty() || std::isdigit(static_cast<unsigned char>(firstField[0]))) << line;
       // Only the text before the first ';' is changed; from the ';' onward the line is the clean
       // record 2.
       EXPECT_EQ(line.substr(line.find(';')), cleanRecord(2).substr(cleanRecord(2).find(';')));
       EXPECT_EQ(replies[3], cleanRecord(3));
     }},
    {"MissingLastField", [](Faults& f) { f.missingFieldAt = 2; },
     [](const auto& replies) {
       const auto clean = cleanRecord(2);
       EXPECT_EQ(std::count(replies[2].begin(), replies[2].end(), ';'), 10);
       // The faulty line is the clean one cut at its last ';', with the line end added back, which
       // leaves ten separators.
       EXPECT_EQ(replies[2], clean.substr(0, clean.rfind(';')) + "\r\n");
     }},
    {"ZeroBytes", [](Faults& f) { f.zeroBytes = true; },
     [](const auto& replies) {
       for (std::uint64_t position = 1; position <= kRecords; ++position) {
         const auto clean = cleanRecord(position);
         // Each record carries one zero byte just before its "\r\n"; the content before it is
         // unchanged.
         EXPECT_EQ(replies[position], clean.substr(0, clean.size() - 2) + std::string(1, '\0') + "\r\n");
       }
     }},
    {"OverlongRecord", [](Faults& f) { f.overlongAt = 1, f.overlongBytes = 5000; },
     [](const auto& replies) {
       const auto clean = cleanRecord(1);
       // The total length counts the line end: the record without its "\r\n" is padded with spaces
       // up to 4998 bytes, then "\r\n" is added.
       EXPECT_EQ(replies[1].size(), 5000u);
       EXPECT_TRUE(replies[1].starts_with(clean.substr(0, clean.size() - 2)));
       EXPECT_TRUE(replies[1].ends_with(" \r\n"));
     }},
    {"GarbageLine", [](Faults& f) { f.garbageAt = 3; },
     [](const auto& replies) {
       const auto& reply = replies[3];
       ASSERT_TRUE(reply.ends_with(cleanRecord(3)));
       const auto garbage = reply.substr(0, reply.size() - cleanRecord(3).size());
       EXPECT_TRUE(garbage.ends_with("\r\n"));
       EXPECT_EQ(garbage.find(';'), std::string::npos);
       // The garbage has no ';' and a single '\n', its last byte, so it forms exactly one extra
       // line before record 3.
       EXPECT_EQ(garbage.find('\n'), garbage.size() - 1);
       EXPECT_EQ(replies[4], cleanRecord(4));
     }},
};

void PrintTo(const ListingFaultCase& c, std::ostream* os) { *os << c.name; }

class ListingFault : public ::testing::TestWithParam<ListingFaultCase> {};

TEST_P(ListingFault, ShowsInTheListingAsNamed) {
  Options options = withRecords(kRecords);
  GetParam().set(options.faults);
  EngineRig rig(options);
  GetParam().check(transcript(rig));
}

INSTANTIATE_TEST_SUITE_P(Faults, ListingFault, ::testing::ValuesIn(kListingFaults),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(ListingFaultLines, RecordLinesReportTheFaultyLinesAsSent) {
  Options options = withRecords(kRecords);
  options.faults.missingFieldAt = 4;
  EngineRig rig(options);
  auto replies = transcript(rig);
  for (std::uint64_t position = 1; position <= kRecords; ++position) {
    EXPECT_EQ(replies[position], rig.listing->recordLine(position));
  }
}

TEST(DeliveryFault, ReplyDelayHoldsEachReplyBack) {
  Options options;
  options.replyDelayMs = 250;
  EngineRig rig(options);
  // With the delay, ask returns nothing at once; the reply waits in the engine until 250 ms later.
  EXPECT_EQ(rig.ask("ST\r\n"), "");
  ASSERT_TRUE(rig.engine.nextDue());
  EXPECT_EQ(*rig.engine.nextDue() - rig.now, 250ms);
  EXPECT_EQ(drain(rig.engine, rig.now + 250ms), "MT\r\n");
}

TEST(DeliveryFault, TrickleSendsOneByteAtATimeWithGaps) {
  Options options;
  options.faults.trickle = true;
  options.faults.trickleGapMs = 5;
  EngineRig rig(options);
  rig.engine.receive("SZ\r\n", rig.now);
  std::string write;
  std::string received;
  // The first byte is due at once and each following one 5 ms later; the loop ends when the engine
  // has nothing more due.
  for (auto at = rig.now; rig.engine.nextDue(); at += 5ms) {
    EXPECT_EQ(*rig.engine.nextDue(), at);
    ASSERT_TRUE(rig.engine.takeWrite(at, write));
    EXPECT_EQ(write.size(), 1u);
    received += write;
  }
  EXPECT_EQ(received, "MZ\r\n");
}

TEST(DeliveryFault, RandomChunksCutRepliesButKeepTheirBytes) {
  Options options = withRecords(1);
  options.faults.randomChunks = true;
  EngineRig rig(options);
  rig.engine.receive("Salibiprn\r\n", rig.now);
  std::vector<std::string> writes;
  std::string write;
  const auto later = rig.now + 1s;
  while (rig.engine.takeWrite(later, write)) writes.push_back(write);
  // The five header lines arrive in more than four writes, so at least one cut falls inside them.
  EXPECT_GT(writes.size(), 4u);
  std::string joined;
  for (const auto& w : writes) joined += w;
  EXPECT_EQ(joined, rig.listing->headerLine(1) + rig.listing->headerLine(2) + rig.listing->headerLine(3) +
                        rig.listing->headerLine(4) + rig.listing->headerLine(5));
}

TEST(DeliveryFault, BaudRatePacesRepliesAtTenBitsPerByte) {
  Options options;
  // Ten bits per byte at 1000 baud gives 100 bytes per second, 10 ms per byte, so the four bytes
  // of "MT\r\n" take 40 ms.
  options.baud = 1000;  // 100 bytes per second
  EngineRig rig(options);
  rig.engine.receive("ST\r\nSS\r\n", rig.now);
  EXPECT_EQ(*rig.engine.nextDue() - rig.now, 40ms);
  EXPECT_EQ(drain(rig.engine, rig.now + 40ms), "MT\r\n");
  // The second reply is timed from the end of the first, not from receipt, and so becomes due at
  // 80 ms.
  EXPECT_EQ(*rig.engine.nextDue() - rig.now, 80ms) << "the second reply queues behind the first";
}

TEST(UnknownInput, OverlongLineIsDroppedWithOneErrorAndServiceGoesOn) {
  EngineRig rig;
  // Nothing answers a 100000-byte line until its "\r\n" arrives; then a single "ES" answers the
  // whole overlong line.
  EXPECT_EQ(rig.ask(std::string(100000, 'S')), "");
  EXPECT_EQ(rig.ask("\r\n"), "ES\r\n");
  EXPECT_EQ(rig.ask("ST\r\n"), "MT\r\n");
}

TEST(UnknownInput, GarbageGetsAnErrorLineAndEmptyLinesNothing) {
  EngineRig rig;
  // Zero, 0xFF and a bare "\r" in an unknown request still give a single "ES" once the line ends.
  EXPECT_EQ(rig.ask(std::string("\x00\xff\rS?x\r\n", 8)), "ES\r\n");
  EXPECT_EQ(rig.ask("\r\n"), "");
  // Each of the three unknown lines gets its own "ES", in order, and a valid request then gets its
  // normal reply.
  EXPECT_EQ(rig.ask("SL\r\nSLabc\r\nSX\r\n"), "ES\r\nES\r\nES\r\n");
  EXPECT_EQ(rig.ask("SJ\r\n"), "MJ\r\n");
}

}  // namespace
}  // namespace zefosim::testing
