#include <gtest/gtest.h>

#include <chrono>

#include "core/pusty_interfejs.h"
#include "scripted_transport.h"

namespace zefo {
namespace {

using std::chrono::milliseconds;
using testing::ScriptedTransport;

TEST(BaudRate, OnlyRatesOfTheTableAreStored) {
  struct Case {
    int rate;
    bool accepted;
    int stored;
  };
  for (const Case& c : {Case{115200, true, 115200}, Case{1200, true, 1200}, Case{14400, false, 9600},
                        Case{0, false, 9600}, Case{-9600, false, 9600}}) {
    ScriptedTransport transport;
    EXPECT_EQ(transport.SetBaudRate(c.rate), c.accepted) << c.rate;
    EXPECT_EQ(transport.BaudRate(), c.stored) << c.rate;
  }
  EXPECT_EQ(BaudRateIndex(9600), 3);
  EXPECT_EQ(BaudRateIndex(14400), -1);
}

TEST(Parity, OnlyTheThreeUpperCaseLettersAreTaken) {
  for (const char letter : {'E', 'O', 'N'}) {
    ScriptedTransport transport;
    EXPECT_TRUE(transport.SetParity(letter));
    EXPECT_EQ(transport.Parity(), letter);
  }
  for (const char letter : {'e', 'o', 'n', 'X', '\0'}) {
    ScriptedTransport transport;
    EXPECT_FALSE(transport.SetParity(letter));
    EXPECT_EQ(transport.Parity(), 'N');
  }
}

TEST(BaseParameters, AnswerStoredValues) {
  ScriptedTransport transport;
  transport.SetBaudRate(19200);
  EXPECT_STREQ(transport.CInterfejs::GetParameter("baud"), "19200");
  EXPECT_STREQ(transport.CInterfejs::GetParameter("parity"), "N");
  EXPECT_EQ(transport.CInterfejs::GetParameter("unknown"), nullptr);
}

TEST(Command, MatchesTheTrimmedReplyAndLeavesSurplusForTheNextRead) {
  ScriptedTransport transport;
  transport.ReplyTo("ST\r\n", {"MT\r\nMZ\r\n"});
  EXPECT_TRUE(transport.Command("ST\r\n", "MT\r\n", 200));
  std::string rest;
  int count = 10;
  transport.Receive(rest, count);
  EXPECT_EQ(rest, "MZ\r\n");
}

TEST(Command, WrongOrMissingReplyFails) {
  ScriptedTransport transport;
  transport.ReplyTo("ST\r\n", {"MZ\r\n"});
  EXPECT_FALSE(transport.Command("ST\r\n", "MT\r\n", 200));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(transport.Command("SS\r\n", "MS\r\n", 150));
  EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(150));  // waited the silence out
}

TEST(Command, EmptyExpectedReplyMatchesOnceSent) {
  ScriptedTransport transport;
  EXPECT_TRUE(transport.Command("SJ\r\n", "", 50));
  EXPECT_EQ(transport.Sent(), std::vector<std::string>{"SJ\r\n"});
}

TEST(Exchange, SilenceTimeOutRestartsWithEveryChunk) {
  ScriptedTransport transport;
  // Three chunks 80 ms apart: each comes within the 150 ms silence.
  transport.ReplyTo("SW9\r\n", {"A\r\n", "B\r\n", "C\r\n"}, milliseconds(80));
  std::string text = "SW9\r\n";
  int length = 190;
  EXPECT_TRUE(transport.Exchange(text, length, 150));
  EXPECT_EQ(text, "A\r\nB\r\nC\r\n");
  EXPECT_EQ(length, 9);
}

TEST(Exchange, LengthZeroSendsAndReportsNothingReceived) {
  ScriptedTransport transport;
  transport.ReplyTo("X", {"reply"});
  std::string text = "X";
  int length = 0;
  EXPECT_FALSE(transport.Exchange(text, length, 50));
  EXPECT_EQ(length, 0);
  EXPECT_EQ(transport.SentCount("X"), 1);
}

TEST(ReadLine, StopsOnlyWhenTheTextEndsWithCrLf) {
  ScriptedTransport transport;
  transport.Deliver("ab\r");
  transport.Deliver("\ncd");
  std::string out;
  int maxBytes = 100;
  EXPECT_FALSE(transport.ReadLine(out, maxBytes, 150));
  EXPECT_EQ(out, "ab\r\ncd");
  EXPECT_EQ(maxBytes, 100);

  transport.Deliver("MT");
  transport.Deliver("\r\n");
  EXPECT_TRUE(transport.ReadLine(out, maxBytes, 150));
  EXPECT_EQ(out, "MT\r\n");
}

TEST(NullTransport, RefusesAtOnce) {
  CPustyInterfejs transport;
  std::string out = "kept";
  int count = 5;
  EXPECT_FALSE(transport.Receive(out, count));
  EXPECT_EQ(out, "kept");
  EXPECT_EQ(count, 5);
  int maxBytes = 100;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(transport.ReadLine(out, maxBytes, 10000));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));  // no wait for the deadline
  EXPECT_EQ(out, "");
  EXPECT_FALSE(transport.Open());
  EXPECT_FALSE(transport.Command("ST\r\n", "ST\r\n", 10));
  EXPECT_EQ(transport.GetParameter("baud"), nullptr);
}

}  // namespace
}  // namespace zefo
