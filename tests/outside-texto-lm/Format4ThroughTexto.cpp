// texto.exe with the language model, as a user runs it: the tiny model's
// hub files in a folder of their own, the hub's cache empty and offline.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "../common/TempFolder.h"
#include "../common/ToolRun.h"
#include "FakeHub.h"
#include "digest.h"
#include "LmFixtures.h"
#include "TinyLm.h"

namespace {

namespace fs = std::filesystem;

class Format4Tool : public ::testing::Test {
protected:
  void SetUp() override {
    ::setenv("HF_HUB_CACHE", (folder.Path() / "hub").c_str(), 1);
    ::setenv("HF_HUB_OFFLINE", "1", 1);
    lm_test::WriteTinyHub(model);
    fs::create_directories(work);
    std::ofstream(work / "Z.txt", std::ios::binary) << data;
    ASSERT_EQ(Run("uuencode.com", {"Z.txt"}).status, 0);
  }
  tool_run::Outcome Run(const std::string& tool, std::vector<std::string> args) {
    return tool_run::Run(tool, std::move(args), work);
  }
  TempFolder folder;
  fs::path model = folder.Path() / "tiny";
  fs::path work = folder.Path() / "work";
  std::string data = lm_test::RandomBytes(300, 3);
};

TEST_F(Format4Tool, DisguisesAndRevealsWithTheModelNamed) {
  const std::string withModel = "--model=" + model.string();
  auto disguised = Run("texto.exe", {withModel, "Z.UUE>Z1.txt"});
  ASSERT_EQ(disguised.status, 0) << disguised.err;
  // The integer form is made once, in the cache beside the hub's models.
  ASSERT_TRUE(fs::exists(folder.Path() / "hub" / "texto-lm"));
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path() / "hub" / "texto-lm"), fs::directory_iterator()), 1);
  // The same text on more threads.
  ASSERT_EQ(Run("texto.exe", {withModel, "--threads=3", "Z.UUE>Z2.txt"}).status, 0);
  EXPECT_EQ(tool_run::Slurp(work / "Z2.txt"), tool_run::Slurp(work / "Z1.txt"));
  auto revealed = Run("texto.exe", {"-u", withModel, "Z1.txt>Z1.UUE"});
  ASSERT_EQ(revealed.status, 0) << revealed.err;
  fs::remove(work / "Z.txt");
  ASSERT_EQ(Run("uudecode.com", {"Z1.UUE"}).status, 0);
  EXPECT_EQ(tool_run::Slurp(work / "TEXTO.OUT"), data);
}

TEST_F(Format4Tool, OlderTextsStillRevealWithAModelNamed) {
  ASSERT_EQ(Run("texto.exe", {"Z.UUE>Z1.txt"}).status, 0);
  auto revealed = Run("texto.exe", {"-u", "--model=" + model.string(), "Z1.txt>Z1.UUE"});
  ASSERT_EQ(revealed.status, 0) << revealed.err;
  fs::remove(work / "Z.txt");
  ASSERT_EQ(Run("uudecode.com", {"Z1.UUE"}).status, 0);
  EXPECT_EQ(tool_run::Slurp(work / "TEXTO.OUT"), data);
}

// A missing model is told with the command that fetches it, never fetched.
TEST_F(Format4Tool, AMissingModelIsToldWithItsFetchCommand) {
  auto bare = Run("texto.exe", {"--model", "Z.UUE>Z1.txt"});
  EXPECT_EQ(bare.status, 1);
  EXPECT_NE(bare.err.find("texto.exe --fetch-model (about 350 MB)"), std::string::npos) << bare.err;
  EXPECT_FALSE(fs::exists(work / "Z1.txt"));
  auto named = Run("texto.exe", {"--model=openai-community/gpt2", "Z.UUE"});
  EXPECT_EQ(named.status, 1);
  EXPECT_NE(named.err.find("texto.exe --fetch-model=openai-community/gpt2"), std::string::npos) << named.err;

  ASSERT_EQ(Run("texto.exe", {"--model=" + model.string(), "Z.UUE>Z1.txt"}).status, 0);
  auto unread = Run("texto.exe", {"-u", "Z1.txt"});
  EXPECT_EQ(unread.status, 1);
  EXPECT_NE(unread.err.find("texto.exe --fetch-model"), std::string::npos) << unread.err;
}

// --fetch-model from a hub of the test's own: the files into the cache with
// a progress line, the integer form made; later runs read it offline, and a
// second fetch asks nothing.
TEST_F(Format4Tool, FetchesAndPreparesTheModelOnce) {
  lm_test::FakeHub hub;
  for (const char* name : {"config.json", "vocab.json", "merges.txt", "model.safetensors"}) {
    const std::string body = tool_run::Slurp(model / name);
    std::string etag;
    if (std::string_view(name) == "model.safetensors") {
      texto::lm::digest::Sha256 sha;
      sha.Add(body);
      etag = sha.Hex();
    } else {
      texto::lm::digest::Sha1 sha;
      sha.Add("blob " + std::to_string(body.size()) + std::string(1, '\0') + body);
      etag = sha.Hex();
    }
    hub.Add("acme/tiny", name, {body, etag});
  }
  ::setenv("HF_ENDPOINT", hub.Endpoint().c_str(), 1);
  ::unsetenv("HF_HUB_OFFLINE");
  auto fetched = Run("texto.exe", {"--fetch-model=acme/tiny"});
  ASSERT_EQ(fetched.status, 0) << fetched.err;
  EXPECT_NE(fetched.err.find("texto.exe: fetching acme/tiny: "), std::string::npos) << fetched.err;
  EXPECT_NE(fetched.err.find("texto.exe: acme/tiny is ready (model "), std::string::npos) << fetched.err;
  EXPECT_TRUE(fs::exists(folder.Path() / "hub" / "models--acme--tiny"));
  EXPECT_TRUE(fs::exists(folder.Path() / "hub" / "texto-lm"));
  const int asked = hub.Requests();
  auto again = Run("texto.exe", {"--fetch-model=acme/tiny"});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(hub.Requests(), asked);

  ::setenv("HF_HUB_OFFLINE", "1", 1);
  ASSERT_EQ(Run("texto.exe", {"--model=acme/tiny", "Z.UUE>Z1.txt"}).status, 0);
  auto revealed = Run("texto.exe", {"-u", "--model=acme/tiny", "Z1.txt>Z1.UUE"});
  ASSERT_EQ(revealed.status, 0) << revealed.err;
  ::unsetenv("HF_ENDPOINT");
}

}  // namespace
