#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/zefo_scale.h"
#include "platform/com_ports.h"
#include "zefosim/module_service.h"
#include "zefosim/virtual_scale.h"

// The WiFi module configured through the virtual scale's relay, over each
// kind of link, through the scale interface as callers use it.
namespace zefo {
namespace {

using Commands = std::vector<std::string>;

constexpr const char* kOddSsid = R"(Lab "A",2\x)";
constexpr const char* kOddPassword = R"(p\w,"x)";
// The join command with both values escaped, as the module must hear it.
constexpr const char* kOddJoin = R"(AT+CWJAP_DEF="Lab \"A\"\,2\\x","p\\w\,\"x")";

// How the test reaches the scale, and how it tells the rate the scale's
// serial line runs at.
struct Link {
  const char* name;
  // Connects over the network to `host`: each test has a loopback address of
  // its own, so that parallel runs never share the module's port 65535.
  std::function<void(zefosim::VirtualScale&, CZEFOScale&, int host)> connect;
  // Null where the rate cannot be told: the virtual scale then hears every
  // rate.
  std::function<int(const zefosim::VirtualScale&, CZEFOScale&)> lineRate;
};

void PrintTo(const Link& link, std::ostream* out) { *out << link.name; }

void ConnectEthernet(CZEFOScale& scale, const std::string& ip, std::uint16_t port) {
  scale.SetConnectionKind(2);
  ASSERT_TRUE(scale.SetParameter("protokol", "tcp"));
  ASSERT_TRUE(scale.SetParameter("ip", ip.c_str()));
  ASSERT_TRUE(scale.SetParameter("port", std::to_string(port).c_str()));
  ASSERT_TRUE(scale.Connect()) << scale.GetParameter("lasterror");
}

const Link kLinks[] = {
    // No module answers here: the rate changes go nowhere and the scale
    // does not care.
    {"tcp",
     [](zefosim::VirtualScale& sim, CZEFOScale& scale, int host) {
       const auto ip = "127.0.9." + std::to_string(host);
       ConnectEthernet(scale, ip, sim.listenTcp(ip));
     },
     nullptr},
    {"pseudo_terminal",
     [](zefosim::VirtualScale& sim, CZEFOScale& scale, int) {
       ::setenv(kComPortsVariable, ("COM7=" + sim.openPty()).c_str(), 1);
       scale.SetConnectionKind(0);
       ASSERT_TRUE(scale.SetParameter("COM", "7"));
       ASSERT_TRUE(scale.Connect()) << scale.GetParameter("lasterror");
     },
     // Both ends of a pseudo-terminal share its setting.
     [](const zefosim::VirtualScale&, CZEFOScale& scale) { return std::atoi(scale.GetParameter("baud")); }},
    // The module's service channel carries every rate change.
    {"ethernet_module",
     [](zefosim::VirtualScale& sim, CZEFOScale& scale, int host) {
       const auto ip = "127.0.8." + std::to_string(host);
       sim.serveModule(ip);
       ConnectEthernet(scale, ip, sim.listenTcp(ip));
     },
     [](const zefosim::VirtualScale& sim, CZEFOScale&) {
       return zefosim::ModuleService::rateOfCode(sim.moduleBaudCode());
     }},
};

class WiFiOverLink : public ::testing::TestWithParam<Link> {
 protected:
  void TearDown() override {
    if (scale_) scale_->Disconnect();
    ::unsetenv(kComPortsVariable);
  }

  void Start(int host, zefosim::Options options = {}) {
    options.serialRate = GetParam().lineRate ? 9600 : 0;
    options.wifi.networks.push_back({kOddSsid, "a0:20:a6:00:00:01", -55, 3, 3});
    options.wifi.joinSsid = kOddSsid;
    options.wifi.joinPassword = kOddPassword;
    sim_ = std::make_unique<zefosim::VirtualScale>(options);
    scale_ = std::make_unique<CZEFOScale>();
    GetParam().connect(*sim_, *scale_, host);
  }

  // The link is back at the scale's own rate and the scale in its normal
  // mode: it answers a scale command.
  void ExpectNormalMode() {
    if (GetParam().lineRate) {
      EXPECT_EQ(GetParam().lineRate(*sim_, *scale_), 9600);
    }
    EXPECT_TRUE(scale_->SendST(2000)) << "the scale does not answer at its normal rate";
  }

  bool Set(const char* name, const char* value) { return scale_->SetWiFiParameter(name, value); }

  std::string Get(const char* name) {
    const char* reply = scale_->GetWiFiParameter(name);
    EXPECT_NE(reply, nullptr) << name;
    return reply == nullptr ? std::string() : std::string(reply);
  }

  // What the module heard after the enter sequence of the last operation.
  Commands AtCommandsHeard() const {
    Commands heard;
    for (const auto& command : sim_->wifiCommands()) {
      if (command != "+++" && command != "AT" && command != "ATE0") heard.push_back(command);
    }
    return heard;
  }

  std::unique_ptr<zefosim::VirtualScale> sim_;
  std::unique_ptr<CZEFOScale> scale_;
};

TEST_P(WiFiOverLink, JoinsANetworkWhoseNameNeedsEscaping) {
  Start(1);
  ASSERT_TRUE(Set("ssid", kOddSsid));
  ASSERT_TRUE(Set("password", kOddPassword));
  EXPECT_TRUE(Set("network", "connect"));
  EXPECT_EQ(sim_->wifiStatus().joinedSsid, kOddSsid);
  EXPECT_EQ(AtCommandsHeard(), (Commands{"AT+CWMODE_DEF=1", "AT+CWMODE_CUR=1", kOddJoin}));
  ExpectNormalMode();
  EXPECT_NE(Get("network").find("+CWJAP_DEF:\"Lab \"A\",2\\x\""), std::string::npos);
  ExpectNormalMode();
}

TEST_P(WiFiOverLink, DhcpOffSetsTheFixedAddress) {
  Start(2);
  ASSERT_TRUE(Set("staticip", "127.0.0.5"));
  ASSERT_TRUE(Set("staticgateway", "127.0.0.1"));
  ASSERT_TRUE(Set("staticmask", "255.255.255.0"));
  EXPECT_TRUE(Set("DHCP", "disable"));
  EXPECT_EQ(AtCommandsHeard(), (Commands{"AT+CWDHCP_DEF=1,0", "AT+CWDHCP_CUR=1,0",
                                         R"(AT+CIPSTA_DEF="127.0.0.5","127.0.0.1","255.255.255.0")"}));
  const auto wifi = sim_->wifiStatus();
  EXPECT_FALSE(wifi.stationDhcp);
  EXPECT_EQ(wifi.staticIp, "127.0.0.5");
  EXPECT_EQ(wifi.staticMask, "255.255.255.0");
  ExpectNormalMode();
  EXPECT_EQ(Get("dhcpfields"),
            "+CIPSTA_DEF:ip:\"127.0.0.5\"\r\n+CIPSTA_DEF:gateway:\"127.0.0.1\"\r\n"
            "+CIPSTA_DEF:netmask:\"255.255.255.0\"\r\n\r\nOK\r\n");
  ExpectNormalMode();
  EXPECT_TRUE(Set("DHCP", "enable"));
  EXPECT_TRUE(sim_->wifiStatus().stationDhcp);
  EXPECT_EQ(Get("dhcp"), "+CWDHCP_DEF:3\r\n");
  ExpectNormalMode();
}

TEST_P(WiFiOverLink, ClientThenServerMode) {
  Start(3);
  ASSERT_TRUE(Set("clientip", "127.0.0.9"));
  ASSERT_TRUE(Set("clientport", "5000"));
  EXPECT_TRUE(Set("client", "enable"));
  EXPECT_EQ(sim_->wifiStatus().transparentLink, "127.0.0.9,5000");
  EXPECT_FALSE(sim_->wifiStatus().serverOn);
  ExpectNormalMode();
  EXPECT_TRUE(Set("client", "disable"));
  EXPECT_EQ(sim_->wifiStatus().transparentLink, "");
  EXPECT_EQ(Get("workmode"), "Mwifisrv=1,5000\r\n");
  ExpectNormalMode();
}

TEST_P(WiFiOverLink, TheScanListsTheNetworksAndNothingElse) {
  Start(4);
  ASSERT_TRUE(Set("DHCP", "enable"));  // leaves a reply behind
  const std::string networks = Get("networks");
  EXPECT_TRUE(networks.starts_with("+CWLAP:(3,\"ZEFO-Office\"")) << networks;
  EXPECT_NE(networks.find(R"("Lab "A",2\x")"), std::string::npos);
  EXPECT_TRUE(networks.ends_with("\r\nOK\r\n"));
  ExpectNormalMode();
}

TEST_P(WiFiOverLink, AScaleThatRefusesTheRelayHearsNoAtCommand) {
  zefosim::Options options;
  options.faults.refuseWifiConfig = true;
  Start(5, options);
  for (const auto& [name, value] : {std::pair{"ssid", kOddSsid},
                                    {"clientip", "127.0.0.9"},
                                    {"clientport", "5000"},
                                    {"staticip", "127.0.0.5"},
                                    {"staticgateway", "127.0.0.1"},
                                    {"staticmask", "255.0.0.0"}}) {
    ASSERT_TRUE(Set(name, value));
  }
  for (const auto& [name, value] : {std::pair{"network", "connect"},
                                    {"DHCP", "enable"},
                                    {"DHCP", "disable"},
                                    {"client", "enable"},
                                    {"client", "disable"}}) {
    EXPECT_FALSE(Set(name, value)) << name << " " << value;
  }
  for (const char* name : {"networks", "dhcp", "network", "dhcpfields"}) {
    EXPECT_EQ(scale_->GetWiFiParameter(name), nullptr) << name;
  }
  EXPECT_TRUE(sim_->wifiCommands().empty());
  ExpectNormalMode();
}

INSTANTIATE_TEST_SUITE_P(Links, WiFiOverLink, ::testing::ValuesIn(kLinks),
                         [](const ::testing::TestParamInfo<Link>& tested) { return std::string(tested.param.name); });

}  // namespace
}  // namespace zefo
