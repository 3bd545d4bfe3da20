#include <gtest/gtest.h>

#include <string>

#include "case_names.h"
#include "modules/tibbo_service.h"

namespace zefo {
namespace {

struct BaudReplyCase {
  const char* reply;
  int rate;
};

std::ostream& operator<<(std::ostream& out, const BaudReplyCase& c) { return out << '"' << c.reply << '"'; }

class TibboBaudReply : public ::testing::TestWithParam<BaudReplyCase> {};

TEST_P(TibboBaudReply, ReadsTheCodeAfterTheAcceptance) {
  EXPECT_EQ(BaudRateFromReply(GetParam().reply), GetParam().rate) << '"' << GetParam().reply << '"';
}

INSTANTIATE_TEST_SUITE_P(Replies, TibboBaudReply,
                         ::testing::Values(BaudReplyCase{"A0", 1200}, BaudReplyCase{"A3", 9600},
                                           BaudReplyCase{"A7", 115200}, BaudReplyCase{"A8", 0}, BaudReplyCase{"A9", 0},
                                           BaudReplyCase{"A", 0}, BaudReplyCase{"", 0}, BaudReplyCase{"Ax", 0},
                                           BaudReplyCase{"A35", 9600}),
                         [](const ::testing::TestParamInfo<BaudReplyCase>& c) {
                           return testing::CaseName(c.param.reply);
                         });

struct StatusCase {
  const char* status;
  const char* owner;
  const char* mac;
};

std::ostream& operator<<(std::ostream& out, const StatusCase& c) { return out << '"' << c.status << '"'; }

class TibboStatusReply : public ::testing::TestWithParam<StatusCase> {};

TEST_P(TibboStatusReply, GivesOwnerAndMac) {
  EXPECT_EQ(OwnerFromStatus(GetParam().status), GetParam().owner) << '"' << GetParam().status << '"';
  EXPECT_EQ(MacFromStatus(GetParam().status), GetParam().mac) << '"' << GetParam().status << '"';
}

INSTANTIATE_TEST_SUITE_P(Replies, TibboStatusReply,
                         ::testing::Values(StatusCase{"A0.36.119.87.3.211/ZEFO/N", "ZEFO", "0.36.119.87.3.211"},
                                           // More fields: the owner is between the last two slashes.
                                           StatusCase{"Amac/x/owner/N", "owner", "mac"},
                                           // One slash: everything before it, acceptance character included.
                                           StatusCase{"Amac/owner", "Amac", "mac"}, StatusCase{"Anoslash", "", ""},
                                           StatusCase{"", "?", "?"}, StatusCase{"A//N", "", ""},
                                           StatusCase{"/owner/N", "owner", ""}),
                         [](const ::testing::TestParamInfo<StatusCase>& c) {
                           return testing::CaseName(c.param.status);
                         });

TEST(TibboParityCode, EvenOneOddTwoAnythingElseZero) {
  EXPECT_EQ(ParityCode('E'), 1u);
  EXPECT_EQ(ParityCode('O'), 2u);
  EXPECT_EQ(ParityCode('N'), 0u);
  EXPECT_EQ(ParityCode('x'), 0u);
}

}  // namespace
}  // namespace zefo
