#include <gtest/gtest.h>

#include <memory>

#include "core/zefo_scale.h"
#include "scripted_transport.h"

namespace zefo {
namespace {

TEST(Device, ConnectionKindAnswers) {
  struct Case {
    int kind;
    const char* answer;
  };
  for (const Case& c : {Case{0, "RS232"}, Case{1, "USB"}, Case{2, "ETH"}, Case{7, nullptr}}) {
    CZEFOScale scale;
    scale.SetConnectionKind(c.kind);
    const char* answer = scale.GetParameter("ConnectionKind");
    if (c.answer == nullptr) {
      EXPECT_EQ(answer, nullptr) << c.kind;
    } else {
      EXPECT_STREQ(answer, c.answer) << c.kind;
    }
  }
}

TEST(Device, KindWithoutTransportKeepsRefusingCleanly) {
  CZEFOScale scale;
  scale.SetConnectionKind(9);
  EXPECT_FALSE(scale.Connect());
  EXPECT_FALSE(scale.SetParameter("baud", "9600"));
  EXPECT_TRUE(scale.Disconnect());
}

TEST(Device, ParametersGoToTheTransportUnchanged) {
  CZEFOScale scale;
  auto transport = std::make_unique<testing::ScriptedTransport>();
  scale.UseTransport(std::move(transport));
  EXPECT_TRUE(scale.SetParameter("baud", "19200"));
  EXPECT_STREQ(scale.GetParameter("baud"), "19200");
  EXPECT_FALSE(scale.SetParameter("parity", "e"));
  EXPECT_STREQ(scale.GetParameter("parity"), "N");
  EXPECT_EQ(scale.GetParameter("nonsense"), nullptr);
  EXPECT_FALSE(scale.SetParameter(nullptr, "x"));
}

TEST(Device, ConnectAndDisconnectFollowTheTransport) {
  CZEFOScale scale;
  scale.UseTransport(std::make_unique<testing::ScriptedTransport>());
  EXPECT_TRUE(scale.Disconnect());  // never opened
  EXPECT_TRUE(scale.Connect());
  EXPECT_TRUE(scale.Transport().IsOpen());
  EXPECT_TRUE(scale.Disconnect());
  EXPECT_FALSE(scale.Transport().IsOpen());
}

}  // namespace
}  // namespace zefo
