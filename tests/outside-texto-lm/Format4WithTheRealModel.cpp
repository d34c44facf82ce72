// A few short texts with the real default model, fetched once into the
// model hub's cache as a user's would be ($HF_HUB_CACHE, else HF_HOME's, else
// ~/.cache/huggingface/hub), which every build and later run then shares;
// skipped, and told so, where no model hub answers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "LmFixtures.h"
#include "texto_lm_files.h"
#include "texto_passphrase.h"

namespace {

std::unique_ptr<texto::format4::LoadedModel> model;
std::string why;

class Format4RealModel : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    model = texto::format4::FetchModel(texto::format4::kDefaultModel, {}, &why);
  }
  void SetUp() override {
    if (!model) GTEST_SKIP() << "no model hub answers: " << why;
  }
};

TEST_F(Format4RealModel, ShortTextsComeBackThroughMail) {
  const texto::format4::Model m = model->View();
  texto::Passphrase passphrase;
  passphrase.Append("a passphrase of some length");
  struct Case {
    const char* name;
    std::string data;
    const texto::Passphrase* passphrase;
  };
  const Case cases[] = {
      {"nothing", "", nullptr},
      {"a line", "Meet me at the station at six.\n", nullptr},
      {"random bytes, sealed", lm_test::RandomBytes(40, 9), &passphrase},
  };
  for (const Case& c : cases) {
    const std::string text = texto::format4::Disguise(c.data, m, c.passphrase, 2, {1, 13});
    std::string quoted = "Hi Sam,\n\n> ";
    for (const char ch : text) quoted += ch == '\n' ? std::string("\r\n> ") : std::string(1, ch);
    EXPECT_EQ(texto::format4::Reveal(quoted, m, texto::kDefaultMaxSize, c.passphrase), c.data) << c.name << "\n" << text;
  }
}

}  // namespace
