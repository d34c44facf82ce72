// Quantisation is done once and must give the same file on every machine:
// the file's hash names the model in every text, so a reader with another
// rounding would hold "another" model.

#include <gtest/gtest.h>

#include "TinyGpt2.h"
#include "lm_model_file.h"
#include "tests/common/TempFolder.h"

using namespace texto::lm;

namespace {

TEST(LmQuantisesTheSameEverywhere, TheTinyModelHasItsKnownName) {
  TempFolder folder;
  const auto model = Quantised(MakeTinyGpt2(1), folder.Path());
  std::string error;
  // Written down once from this build; any change to the rounding, the
  // layout or the reader of the hub's files changes it.
  EXPECT_EQ(model.Name(), "1cc5c6436c3031e8a8ae1d1b9134c8617813faf859392dbc7ec9b069b4144e9a");
  const auto again = ModelFile::Open(folder / "tiny.tlm", &error);
  ASSERT_TRUE(again) << error;
  EXPECT_EQ(again->Name(), model.Name());
  EXPECT_EQ(again->dims().n_layer, 2u);
  EXPECT_EQ(again->dims().vocab_size, 300u);
  EXPECT_EQ(again->dims().eps_q32, 42950);  // 1e-5 * 2^32
}

TEST(LmQuantisesTheSameEverywhere, AnotherModelHasAnotherName) {
  TempFolder folder;
  TinyGpt2 tiny = MakeTinyGpt2(1);
  WriteHub(tiny, folder.Path());
  std::string error;
  const auto first = QuantizeFromHub(folder.Path(), folder / "a.tlm", &error);
  ASSERT_TRUE(first) << error;
  // One weight a hair away: the int8 rows may round the same, the name may not.
  tiny.tensors["h.1.mlp.c_proj.bias"].values[3] += 1.0f / 1024;
  WriteHub(tiny, folder.Path());
  const auto second = QuantizeFromHub(folder.Path(), folder / "b.tlm", &error);
  ASSERT_TRUE(second) << error;
  EXPECT_NE(first->Name(), second->Name());
}

}  // namespace
