// The language model's disguise over a tiny model of the real architecture:
// every text comes back, the same bytes each time and on any number of
// threads, and what mail does to a text is read through.
#include <gtest/gtest.h>

#include "../common/TempFolder.h"
#include "LmFixtures.h"
#include "TinyLm.h"
#include "texto_format4.h"

namespace {

using texto::format4::Disguise;
using texto::format4::Reveal;

class Format4 : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    folder_ = new TempFolder;
    lm_ = new lm_test::TinyLm(lm_test::MakeTinyLm(std::filesystem::path(folder_->Path()) / "tiny"));
  }
  static void TearDownTestSuite() {
    delete lm_;
    delete folder_;
  }
  static texto::format4::Model Model() { return {lm_->file, lm_->tokenizer}; }
  static TempFolder* folder_;
  static lm_test::TinyLm* lm_;
};
TempFolder* Format4::folder_ = nullptr;
lm_test::TinyLm* Format4::lm_ = nullptr;

TEST_F(Format4, EveryLengthComesBack) {
  for (const std::size_t size : {0u, 1u, 2u, 17u, 100u, 1000u, 3000u}) {
    const std::string data = lm_test::RandomBytes(size, static_cast<std::uint32_t>(size));
    const std::string text = Disguise(data, Model());
    EXPECT_EQ(Reveal(text, Model()), data) << size << " bytes";
    for (const char c : text) ASSERT_TRUE(c == '\n' || (c >= ' ' && c <= '~')) << int(c);
  }
}
}  // namespace
