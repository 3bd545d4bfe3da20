#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "zefoscale.h"

namespace {

class LibraryEntry : public ::testing::Test {
 protected:
  void SetUp() override {
    handle_ = dlopen(ZEFOSCALE_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle_, nullptr) << dlerror();
    create_ = reinterpret_cast<GetZEFOScaleInstanceFunction>(dlsym(handle_, "GetZEFOScaleInstance"));
    ASSERT_NE(create_, nullptr);
  }
  void TearDown() override {
    if (handle_ != nullptr) dlclose(handle_);
  }

  void* handle_ = nullptr;
  GetZEFOScaleInstanceFunction create_ = nullptr;
};

TEST_F(LibraryEntry, NewObjectRefusesEverythingThroughTheNullTransport) {
  CZEFOScaleInterface* scale = create_();
  CZEFODeviceInterface* device = scale;  // the virtual base

  EXPECT_STREQ(device->GetParameter("ConnectionKind"), "USB");
  EXPECT_FALSE(device->Connect());
  EXPECT_FALSE(device->SetParameter("baud", "9600"));
  EXPECT_FALSE(device->SetParameter("ConnectionKind", "ETH"));
  EXPECT_EQ(device->GetParameter("baud"), nullptr);
  EXPECT_FALSE(device->SendSJ(50));
  EXPECT_FALSE(scale->SendST(50));
  EXPECT_FALSE(scale->SendSL(1.5, 50));
  EXPECT_TRUE(device->Disconnect());
  EXPECT_TRUE(device->StopListener());

  const DeviceInfo info = scale->GetDeviceInfo();
  EXPECT_STREQ(info.type, "");
  EXPECT_EQ(info.serialNumber, -1);
  EXPECT_EQ(info.info4, nullptr);
  EXPECT_EQ(info.info6, 0);
  EXPECT_EQ(info.info7, nullptr);
  EXPECT_EQ(scale->GetAlibiRecordCount(), 0);
  EXPECT_FALSE(scale->QuerySx3(50).valid);

  device->Release();
}

TEST_F(LibraryEntry, EveryCallGivesAnIndependentObject) {
  CZEFOScaleInterface* first = create_();
  CZEFOScaleInterface* second = create_();
  ASSERT_NE(first, second);
  first->SetConnectionKind(2);
  EXPECT_STREQ(first->GetParameter("ConnectionKind"), "ETH");
  EXPECT_STREQ(second->GetParameter("ConnectionKind"), "USB");
  delete first;  // the scale interface's destructor ends it too
  second->Release();
}

}  // namespace
