// The trainer on a tiny text of our own: the model it makes carries data
// both ways, leaves the never-say words out, and comes out the same each
// time.
#include <gtest/gtest.h>

#include <string>

#include "TextoSamples.h"
#include "corpus_reader.h"
#include "model_builder.h"
#include "novel_corpus.h"
#include "novel_model.h"
#include "novel_model_builder.h"
#include "texto_format2.h"
#include "texto_format3.h"
#include "texto_model.h"

namespace {

// Words of this text are what the tests look up: village, mr and brown must be in the model, while
// blackguard stands in the last sentence so that the ban has something to leave out. NovelBook
// puts its own people behind the same text.
const char* const kBook =
    "CHAPTER I.\n\n"
    "The old house stood at the end of the lane, and Mr. Brown lived in it with his\n"
    "sister. Every morning he walked to the village, and every evening he walked back.\n"
    "\"Where are you going?\" asked his sister. \"I am going to the village,\" he said.\n"
    "She did not answer him. The garden was green and the roses were red; the\n"
    "lane was quiet. Did he like the village? He liked it well enough, and he liked\n"
    "the house better. His sister said that the house was too old and too cold.\n"
    "The dreadful blackguard came down the lane once, and Mr. Brown sent him away.\n";

std::string Train(const texto_trainer::Corpus& corpus) {
  texto_trainer::Settings settings;
  // With so little text, any higher count would drop words seen once or twice, and the look-ups
  // below would fail for rarity.
  settings.minWordCount = 1;
  settings.minPairCount = 1;
  settings.minNameCount = 1;
  settings.floor = 1;
  texto_trainer::Summary summary;
  return texto_trainer::BuildModel(corpus, {"blackguard"}, settings, summary);
}

TEST(TextoTrainer, ItsModelCarriesDataAndLeavesOutWhatMustNotBeSaid) {
  texto_trainer::Corpus corpus;
  // Three copies put blackguard at a count of 3, above the minimum of 1, so its absence from the
  // model can't come from being rare.
  for (int i = 0; i < 3; ++i) corpus.Add(kBook);
  const std::string bytes = Train(corpus);
  EXPECT_EQ(Train(corpus), bytes);

  const texto::Model model(bytes);
  EXPECT_TRUE(model.Find("village"));
  EXPECT_TRUE(model.Find("mr"));
  EXPECT_FALSE(model.Find("blackguard"));
  // The look-up is in lower case though the book writes only "Brown": the capital is carried by
  // the flag, not by the word.
  EXPECT_TRUE(model.Flags(*model.Find("brown")) & texto::model_format::kCapitalised);
  EXPECT_TRUE(model.Flags(*model.Find("mr")) & texto::model_format::kAbbreviation);

  // Size 0 checks that empty data survives the round trip too. The size is also the seed, so a
  // failing run repeats with the same bytes.
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{50}, std::size_t{500}}) {
    const std::string data = texto_test::RandomBytes(size, static_cast<std::uint32_t>(size));
    const std::string text = texto::format2::Disguise(data, model);
    EXPECT_EQ(texto::format2::Reveal(text, texto::kDefaultMaxSize, model), data) << text;
    // The first letter is left off so that one search finds both "Blackguard" and "blackguard".
    EXPECT_EQ(text.find("lackguard"), std::string::npos);
  }
}

// The third format's trainer on two tiny books of our own, each with its
// own people: its model carries data both ways, leaves the never-say words
// out, comes out the same each time, and a text names the people of one
// book only.
std::string NovelBook(const char* const* people, std::size_t count) {
  std::string book = kBook;
  // Person k gets k + 1 rounds of three mentions: the first of thirteen is named 3 times, the last
  // 39. No two counts are equal, so the list order alone settles who is named least.
  for (std::size_t k = 0; k < count; ++k)
    for (std::size_t n = 0; n <= k; ++n)
      book += std::string("Then ") + people[k] + " came to the house, and " + people[k] +
              " said that the garden was green.\n\n\"Where is the lane?\" asked " + people[k] + ".\n\n";
  return book;
}

TEST(TextoTrainer, TheThirdFormatsModelCarriesDataAndKeepsToOneCast) {
  // The two lists share no name, so a name found in a text tells its book. Order matters: Arnold
  // is named least in this book and Mortimer most, which the look-ups below rely on.
  const char* const north[] = {"Arnold", "Beatrix", "Cedric", "Dorothea", "Edmund", "Felicity", "Godfrey",
                               "Harriet", "Ignatius", "Judith", "Kenelm", "Lavinia", "Mortimer"};
  const char* const south[] = {"Nathaniel", "Octavia", "Percival", "Quintina", "Rupert", "Sophronia", "Tobias",
                               "Ursula", "Valentine", "Winifred", "Xavier", "Yolanda", "Zachary"};
  // Each call fills a new corpus, so comparing two results covers the reading of the books as well
  // as the building of the model.
  auto train = [&] {
    texto_trainer::NovelCorpus corpus;
    corpus.Add("north.txt", NovelBook(north, std::size(north)));
    corpus.Add("south.txt", NovelBook(south, std::size(south)));
    texto_trainer::NovelSettings settings;
    settings.minWordCount = 1;
    settings.minNameCount = 1;
    settings.minPairCount = 1;
    settings.minTripleCount = 1;
    texto_trainer::NovelSummary summary;
    return texto_trainer::BuildNovelModel(corpus, {"blackguard"}, settings, summary);
  };
  const std::string bytes = train();
  EXPECT_EQ(train(), bytes);
  const texto::NovelModel model(bytes);
  EXPECT_EQ(model.Casts(), 2u);
  EXPECT_TRUE(model.Find("village"));
  EXPECT_FALSE(model.Find("blackguard"));
  EXPECT_GE(*model.Find("mortimer"), model.FirstSlot());
  // Arnold's 3 mentions are well above the minimum of 1, so the count limit is not what leaves him
  // out.
  EXPECT_FALSE(model.Find("arnold")) << "the least named, past the slots, is no word of the model";
  EXPECT_TRUE(model.Flags(*model.Find("mr")) & texto::novel_format::kAbbreviation);

  for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{50}, std::size_t{500}}) {
    const std::string data = texto_test::RandomBytes(size, static_cast<std::uint32_t>(size));
    const std::string text = texto::format3::Disguise(data, model);
    EXPECT_EQ(texto::format3::Reveal(text, texto::kDefaultMaxSize, model), data) << text;
    EXPECT_EQ(text.find("lackguard"), std::string::npos);
    // A text that names nobody passes, as the empty data's may; only names from both books
    // together fail.
    bool fromNorth = false, fromSouth = false;
    for (const char* name : north) fromNorth = fromNorth || text.find(name) != std::string::npos;
    for (const char* name : south) fromSouth = fromSouth || text.find(name) != std::string::npos;
    EXPECT_FALSE(fromNorth && fromSouth) << text;
  }
}

}  // namespace
