// The committed model, checked as the coder relies on it: a list the coder
// could not code, or a word it must never write, would only show in some
// rare text.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>

#include "texto_model.h"

namespace {

using texto::Model;

const Model& English() { return Model::English(); }

// Frequencies of at least 1 in ascending words, within a total the coder
// can take; an escape only where the one-word list keeps something after the
// two-word list's words are taken out.
void ExpectCodable(const Model::List& list, const Model::List* single, const std::string& where) {
  ASSERT_LT(list.info.total, 65536u) << where;
  std::uint32_t sum = list.info.escape, excluded = 0;
  for (std::uint32_t k = 0; k < list.size; ++k) {
    ASSERT_GE(list.Freq(k), 1u) << where << " entry " << k;
    ASSERT_LT(list.word[k], English().Words()) << where;
    if (k > 0) {
      ASSERT_LT(list.word[k - 1], list.word[k]) << where;
    }
    ASSERT_EQ(list.cum[k], sum - list.info.escape) << where;
    sum += list.Freq(k);
    if (single && list.single[k] != texto::model_format::kNotInSingle) {
      ASSERT_EQ(single->word[list.single[k]], list.word[k]) << where;
      excluded += single->Freq(list.single[k]);
    }
  }
  ASSERT_EQ(sum, list.info.total) << where;
  if (single) {
    ASSERT_EQ(excluded, list.info.excluded) << where;
    if (list.info.escape) {
      ASSERT_GT(single->info.total, excluded) << where;
    }
  }
}

TEST(TextoModel, EveryListCanBeCoded) {
  const Model& model = English();
  ASSERT_GT(model.Words(), 5000u);
  for (std::uint32_t v = 0; v <= model.Words(); ++v) {
    Model::List single = model.Single(v);
    EXPECT_EQ(single.info.escape, 0u);
    ExpectCodable(single, nullptr, "after word " + std::to_string(v));
  }
  EXPECT_GT(model.Single(model.SentenceStart()).size, 100u);
  for (std::uint32_t p = 0; p < model.PairCount(); ++p) {
    const auto [u, v] = model.PairWordsAt(p);
    ASSERT_LT(v, model.Words());
    Model::List pair = model.PairAt(p);
    ASSERT_GT(pair.size, 0u);
    Model::List single = model.Single(v);
    ExpectCodable(pair, &single, "after words " + std::to_string(u) + " " + std::to_string(v));
  }
}

TEST(TextoModel, WordsAreFoundAndSorted) {
  const Model& model = English();
  for (std::uint32_t id = 0; id < model.Words(); ++id) {
    ASSERT_EQ(model.Find(std::string(model.Word(id))), id);
    if (id > 0) {
      ASSERT_LT(model.Word(id - 1), model.Word(id));
    }
  }
  EXPECT_FALSE(model.Find("bananna"));
  EXPECT_TRUE(model.Find("don't"));
  EXPECT_TRUE(model.Flags(*model.Find("i")) & texto::model_format::kCapitalised);
  EXPECT_TRUE(model.Flags(*model.Find("london")) & texto::model_format::kCapitalised);
  EXPECT_FALSE(model.Flags(*model.Find("house")) & texto::model_format::kCapitalised);
}

// No slur or obscenity of the list is a word the model can write.
TEST(TextoModel, NoWordOfTheNeverSayListIsInTheVocabulary) {
  std::ifstream in(TEXTO_NEVER_SAY_FILE);
  std::size_t listed = 0;
  for (std::string line; std::getline(in, line);) {
    line = line.substr(0, line.find('#'));
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
    if (line.empty()) continue;
    ++listed;
    EXPECT_FALSE(English().Find(line)) << line;
  }
  EXPECT_GT(listed, 50u);
}

}  // namespace
