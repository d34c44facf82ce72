#include <gtest/gtest.h>

#include <array>
#include <random>

#include "LmFixtures.h"
#include "hub.h"

namespace {

namespace fs = std::filesystem;

// The small files of a real model, from the real hub (or what HF_ENDPOINT
// names), into a cache of the test's own; skipped where no hub answers.
TEST(HubFetchesFromTheRealHub, AModelsTokenizerThatGivesTheReferenceTokens) {
  auto settings = texto::lm::HubSettings::FromEnvironment();
  if (settings.offline) GTEST_SKIP() << "HF_HUB_OFFLINE is set: no hub to fetch from";
  TempFolder cache;
  settings.cache = cache.Path();
  const std::array<std::string_view, 3> files = {"config.json", "vocab.json", "merges.txt"};
  std::string error;
  const auto snapshot = texto::lm::FetchModel(settings, "distilbert/distilgpt2", files, {}, &error);
  if (!snapshot && error.starts_with("cannot reach ")) GTEST_SKIP() << "no model hub answers: " << error;
  ASSERT_TRUE(snapshot) << error;
  for (const auto file : files) {
    const auto link = *snapshot / std::string(file);
    ASSERT_TRUE(fs::is_symlink(link)) << link;
    EXPECT_EQ(fs::read_symlink(link).parent_path(), fs::path("../../blobs"));
  }
  EXPECT_EQ(texto::lm::FindModel(settings, "distilbert/distilgpt2", files, &error), snapshot) << error;

  const auto tokenizer = lm_test::LoadOrFail(*snapshot);
  EXPECT_EQ(tokenizer.Size(), 50257u);
  for (const auto& [name, ids] : lm_test::ReferenceIds("ids-gpt2.ids")) {
    SCOPED_TRACE(name);
    const std::string text = ReadBytes(lm_test::Fixture(name).string());
    EXPECT_EQ(tokenizer.Encode(text), ids);
    EXPECT_EQ(tokenizer.Decode(ids), text);
  }

  // The quick canonical test on the real vocabulary, with its long runs of
  // spaces: every token of white space, and a sample of the rest, after
  // every canonical prefix of the texts' encodings.
  std::vector<std::uint32_t> candidates;
  for (std::uint32_t id = 0; id < tokenizer.Size(); ++id) {
    const auto bytes = tokenizer.TokenBytes(id);
    if (bytes.find_first_not_of(" \n\t\r") == std::string_view::npos) candidates.push_back(id);
  }
  std::mt19937 random(3);
  for (int i = 0; i < 300; ++i) candidates.push_back(static_cast<std::uint32_t>(random() % tokenizer.Size()));
  std::vector<std::uint8_t> keeps;
  for (const char* name : {"prose.txt", "whitespace.txt", "ill-formed.txt", "unicode.txt"}) {
    const auto ids = tokenizer.Encode(ReadBytes(lm_test::Fixture(name).string()));
    for (std::size_t cut = 0; cut <= ids.size(); ++cut) {
      std::vector<std::uint32_t> prefix(ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(cut));
      if (!tokenizer.IsCanonical(prefix)) continue;
      // The whole vocabulary at once, as one token at a time, now and then.
      if (cut % 16 == 0) {
        tokenizer.CanonicalNext(prefix, &keeps);
        for (std::uint32_t next = 0; next < tokenizer.Size(); ++next)
          ASSERT_EQ(keeps[next] == 1, tokenizer.StaysCanonical(prefix, next)) << name << " cut " << cut << " next " << next;
      }
      for (const auto next : candidates) {
        prefix.push_back(next);
        const bool whole = tokenizer.IsCanonical(prefix);
        prefix.pop_back();
        ASSERT_EQ(tokenizer.StaysCanonical(prefix, next), whole) << name << " cut " << cut << " next " << next;
      }
    }
  }
}

}  // namespace
