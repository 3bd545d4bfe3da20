// The digests against known values (the standard's examples and sha256sum's
// digests of texts ending around the 64-byte block edges), whole and in
// parts, and a digest object used again after a Finish.
#include "sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct DigestCase {
  std::string name;
  QByteArray text;
  QByteArray hex;
};

void PrintTo(const DigestCase& c, std::ostream* out) { *out << c.name; }

std::vector<DigestCase> DigestCases() {
  std::vector<DigestCase> cases{
      {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"two_block_example", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
  };
  const std::pair<int, const char*> repeatedA[] = {
      {55, "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
      {56, "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
      {63, "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
      {64, "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
      {119, "31eba51c313a5c08226adf18d4a359cfdfd8d2e816b13f4af952f7ea6584dcfb"},
      {120, "2f3d335432c70b580af0e8e1b3674a7c020d683aa5f73aaaedfdc55af904c21c"},
      {1000, "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3"},
  };
  for (const auto& [length, hex] : repeatedA) {
    cases.push_back({"a_times_" + std::to_string(length), QByteArray(length, 'a'), hex});
  }
  return cases;
}

class Sha256Test : public ::testing::TestWithParam<DigestCase> {};

TEST_P(Sha256Test, WholeTextGivesTheKnownDigest) { EXPECT_EQ(HexOf(Sha256Of({GetParam().text})), GetParam().hex); }

TEST_P(Sha256Test, TextInPartsGivesTheSameDigest) {
  const QByteArrayView text = GetParam().text;
  const qsizetype third = text.size() / 3;
  EXPECT_EQ(HexOf(Sha256Of({text.first(third), text.sliced(third, third), text.sliced(2 * third)})), GetParam().hex);
}

// The export's checksum reuses one object for the bytes of a file.
TEST_P(Sha256Test, ObjectGivesTheKnownDigestAgainAfterAFinish) {
  Sha256 hash;
  hash.Add("something hashed before");
  hash.Finish();
  const QByteArrayView text = GetParam().text;
  for (qsizetype at = 0; at < text.size(); at += 7) hash.Add(text.sliced(at, std::min<qsizetype>(7, text.size() - at)));
  EXPECT_EQ(HexOf(hash.Finish()), GetParam().hex);
}

INSTANTIATE_TEST_SUITE_P(KnownDigests, Sha256Test, ::testing::ValuesIn(DigestCases()),
                         [](const ::testing::TestParamInfo<DigestCase>& param) { return param.param.name; });

}  // namespace
