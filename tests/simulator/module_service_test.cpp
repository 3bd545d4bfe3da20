#include "zefosim/module_service.h"

#include <gtest/gtest.h>

namespace zefosim::testing {
namespace {

std::string block(std::uint16_t number, const std::string& bytes) {
  return std::string("D") + static_cast<char>(number >> 8) + static_cast<char>(number & 0xFF) + bytes;
}

struct Exchange {
  std::string datagram;
  std::string reply;
};

class ModuleServiceTest : public ::testing::Test {
 protected:
  void expectReplies(const std::vector<Exchange>& exchanges) {
    for (const auto& [datagram, reply] : exchanges) {
      EXPECT_EQ(service.handle(datagram).value_or("<none>"), reply) << "to " << datagram;
    }
  }
  ModuleService service{ModuleOptions{}};
};

TEST_F(ModuleServiceTest, AnswersTheServiceCommands) {
  expectReplies({{"L", "A"},
                 {"X", "A0.36.119.87.3.211/ZEFO/N"},
                 {"V", "A3.66"},
                 {"GBR", "A3"},
                 {"PBR7", "A"},
                 {"GBR", "A7"},
                 {"PBR8", "F"},
                 {"PPR1", "A"},
                 {"PPR3", "F"},
                 {"O", "A"},
                 {"whatever", "F"}});
  EXPECT_EQ(service.parityCode(), 1);
  EXPECT_EQ(service.commands().size(), 11u);
}

TEST_F(ModuleServiceTest, UploadThroughTheLoaderReassemblesTheImage) {
  std::string image;
  for (int i = 0; i < 300; ++i) image += static_cast<char>(i * 7);  // NUL bytes included
  expectReplies({{"Q", "F"}, {"N", "F"}, {"L", "A"}, {"N", "A"}, {"X", "A0.36.119.87.3.211/ZEFO/L"}, {"Q", "A"}});
  // Out of order and one block sent twice: the block number decides.
  expectReplies({{block(1, image.substr(128, 128)), "A"},
                 {block(0, image.substr(0, 128)), "A"},
                 {block(2, image.substr(256)), "A"},
                 {block(2, image.substr(256)), "A"},
                 {block(3, std::string(129, 'x')), "F"},
                 {"E", "A"},
                 {"X", "A0.36.119.87.3.211/ZEFO/N"},
                 {"E", "F"}});
  const auto received = service.firmwareImage();
  EXPECT_EQ(std::string(received.begin(), received.end()), image);
}

TEST_F(ModuleServiceTest, BlockNumberIsHighByteThenLowByte) {
  ModuleOptions options;
  options.startInLoaderMode = true;
  ModuleService loader(options);
  EXPECT_EQ(loader.handle("Q"), "A");
  EXPECT_EQ(loader.handle(block(256, "b")), "A");
  EXPECT_EQ(loader.handle(block(1, "a")), "A");
  EXPECT_EQ(loader.handle("E"), "A");
  const auto image = loader.firmwareImage();
  EXPECT_EQ(std::string(image.begin(), image.end()), "ab");
}

}  // namespace
}  // namespace zefosim::testing
