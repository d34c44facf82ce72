#include <gtest/gtest.h>

#include "LmFixtures.h"

namespace {

using lm_test::Fixture;

void ExpectReferenceIds(const texto::lm::Tokenizer& tokenizer, const std::string& ids_file) {
  const auto reference = lm_test::ReferenceIds(ids_file);
  ASSERT_GE(reference.size(), 4u);
  for (const auto& [name, ids] : reference) {
    SCOPED_TRACE(name);
    const std::string text = ReadBytes(Fixture(name).string());
    EXPECT_EQ(tokenizer.Encode(text), ids);
    EXPECT_EQ(tokenizer.Decode(ids), text);
    EXPECT_TRUE(tokenizer.IsCanonical(ids));
  }
}

TEST(TokenizerMatchesTheReference, OnContractionsSpacesUnicodeAndIllFormedBytes) {
  ExpectReferenceIds(lm_test::LoadOrFail(Fixture("model")), "ids-model.ids");
}

TEST(TokenizerMatchesTheReference, FromTokenizerJsonAsFromVocabAndMerges) {
  // tokenizer.json holds the same vocabulary and merges; newer files write
  // each merge as a pair, older ones as "A B".
  const std::string vocab = ReadBytes(Fixture("model/vocab.json").string());
  std::string merges_as_pairs, merges_as_lines;
  std::istringstream lines(ReadBytes(Fixture("model/merges.txt").string()));
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("#version")) continue;
    const auto space = line.find(' ');
    std::string left = line.substr(0, space), right = line.substr(space + 1);
    for (auto* s : {&left, &right}) {
      std::string escaped;
      for (const char c : *s) escaped += (c == '"' || c == '\\') ? std::string("\\") + c : std::string(1, c);
      *s = escaped;
    }
    merges_as_pairs += std::string(merges_as_pairs.empty() ? "" : ",") + "[\"" + left + "\",\"" + right + "\"]";
    merges_as_lines += std::string(merges_as_lines.empty() ? "" : ",") + "\"" + left + " " + right + "\"";
  }
  for (const auto* merges : {&merges_as_pairs, &merges_as_lines}) {
    TempFolder folder;
    WriteBytes(folder / "tokenizer.json",
               "{\"version\": \"1.0\", \"added_tokens\": [], \"normalizer\": null, \"model\": {\"type\": \"BPE\", "
               "\"dropout\": null, \"vocab\": " + vocab + ", \"merges\": [" + *merges + "]}}");
    ExpectReferenceIds(lm_test::LoadOrFail(folder.Path()), "ids-model.ids");
  }
}

TEST(TokenizerMatchesTheReference, RefusesBrokenFilesNamingWhatIsWrong) {
  const std::string vocab = ReadBytes(Fixture("model/vocab.json").string());
  const std::string merges = ReadBytes(Fixture("model/merges.txt").string());
  std::string without_byte = vocab;
  without_byte.replace(without_byte.find("\"A\":32"), 6, "\"AA\":32");
  struct Case {
    const char* name;
    std::string vocab_json, merges_txt, message;
  };
  const std::vector<Case> cases = {
      {"vocab.json cut short", vocab.substr(0, vocab.size() / 2), merges, "vocab.json: "},
      {"a vocabulary that is no object", "[1, 2]", merges, "vocab.json: expected '{'"},
      {"an id that is no integer", "{\"a\": 1.5}", merges, "vocab.json: expected an integer"},
      {"a negative id", "{\"a\": -1}", merges, "out of range"},
      {"an id given twice", vocab.substr(0, vocab.size() - 1) + ",\"zz\":0}", merges, "the id 0 is given twice"},
      {"a byte with no token", without_byte, merges, "no token for the byte 65"},
      {"a merge of an unknown token", vocab, merges + "qq rr\n", "names a token the vocabulary lacks"},
      {"a merge line of three tokens", vocab, merges + "a b c\n", "merges.txt: line "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    WriteBytes(folder / "vocab.json", c.vocab_json);
    WriteBytes(folder / "merges.txt", c.merges_txt);
    std::string error;
    EXPECT_FALSE(texto::lm::Tokenizer::Load(folder.Path(), &error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    EXPECT_NE(error.find(folder.Path().string()), std::string::npos) << error;
  }
  TempFolder empty;
  std::string error;
  EXPECT_FALSE(texto::lm::Tokenizer::Load(empty.Path(), &error));
  EXPECT_NE(error.find("holds no tokenizer"), std::string::npos) << error;
}

}  // namespace
