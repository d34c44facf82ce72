#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <vector>

#include "../common/TempFolder.h"
#include "FakeHub.h"
#include "digest.h"
#include "hub.h"

namespace {

namespace fs = std::filesystem;
using lm_test::FakeHub;
using texto::lm::HubSettings;

constexpr const char* kModel = "acme/tiny-gpt";
const std::string kConfig = "{\"model_type\": \"gpt2\", \"n_layer\": 2}\n";
constexpr const char* kConfigSha1 = "b20106b8b4614c6e14b7f46d2ae32caa7ed9f7d3";  // git hash-object
constexpr const char* kWeightsSha256 = "d2979f63fc353288130be1837d34f088e378e76c5baa67b8a6077c950db3c286";

std::string Weights() {
  std::string body(200000, '\0');
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>((i * 7 + 3) % 251);
  return body;
}

HubSettings For(const FakeHub& hub, const TempFolder& cache) {
  HubSettings s;
  s.endpoint = hub.Endpoint();
  s.cache = cache.Path() / "hub";
  s.metadata_seconds = s.download_seconds = 30;
  return s;
}

std::vector<fs::path> Everything(const fs::path& root) {
  std::vector<fs::path> found;
  std::error_code ec;
  if (!fs::exists(root, ec)) return found;
  for (const auto& entry : fs::recursive_directory_iterator(root)) found.push_back(entry.path());
  return found;
}

const std::array<std::string_view, 2> kFiles = {"config.json", "model.safetensors"};

TEST(HubDigests, AreThoseOfTheStandard) {
  for (const auto& [bytes, sha256, sha1] : std::vector<std::array<std::string, 3>>{
           {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
            "a9993e364706816aba3e25717850c26c9cd0d89d"},
           {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0",
            "34aa973cd4c4daa4f61eeb2bdbad27316534016f"}}) {
    texto::lm::digest::Sha256 a;
    texto::lm::digest::Sha1 b;
    // In uneven pieces, as a download comes.
    for (std::size_t at = 0; at < bytes.size(); at += 61) {
      a.Add(std::string_view(bytes).substr(at, 61));
      b.Add(std::string_view(bytes).substr(at, 61));
    }
    EXPECT_EQ(a.Hex(), sha256);
    EXPECT_EQ(b.Hex(), sha1);
  }
}

TEST(HubFetchesWhatTheCacheLacks, IntoTheHubsOwnLayoutAndThenAsksNothing) {
  FakeHub hub;
  hub.Add(kModel, "config.json", {kConfig, kConfigSha1});
  hub.Add(kModel, "model.safetensors", {Weights(), kWeightsSha256});
  TempFolder cache;
  const HubSettings settings = For(hub, cache);
  std::string error;
  EXPECT_FALSE(texto::lm::FindModel(settings, kModel, kFiles, &error));
  EXPECT_NE(error.find("acme/tiny-gpt is not in the model cache"), std::string::npos) << error;
  EXPECT_EQ(hub.Requests(), 0);

  std::vector<std::pair<std::uint64_t, std::uint64_t>> steps;
  const auto snapshot = texto::lm::FetchModel(
      settings, kModel, kFiles, [&](std::uint64_t done, std::uint64_t total) { steps.emplace_back(done, total); },
      &error);
  ASSERT_TRUE(snapshot) << error;
  const fs::path model = settings.cache / "models--acme--tiny-gpt";
  EXPECT_EQ(*snapshot, model / "snapshots" / FakeHub::kCommit);
  EXPECT_EQ(ReadBytes((model / "refs" / "main").string()), FakeHub::kCommit);
  EXPECT_EQ(fs::read_symlink(*snapshot / "config.json"), fs::path("../../blobs") / kConfigSha1);
  EXPECT_EQ(fs::read_symlink(*snapshot / "model.safetensors"), fs::path("../../blobs") / kWeightsSha256);
  EXPECT_EQ(ReadBytes((*snapshot / "config.json").string()), kConfig);
  EXPECT_EQ(ReadBytes((*snapshot / "model.safetensors").string()), Weights());
  // blobs/ and its 2, refs/ and main, snapshots/, COMMIT/ and its 2: nothing else.
  EXPECT_EQ(Everything(model).size(), 9u);
  const std::uint64_t total = kConfig.size() + Weights().size();
  ASSERT_FALSE(steps.empty());
  EXPECT_EQ(steps.front(), std::make_pair(std::uint64_t{0}, total));
  EXPECT_EQ(steps.back(), std::make_pair(total, total));
  for (std::size_t i = 1; i < steps.size(); ++i) EXPECT_LE(steps[i - 1].first, steps[i].first);

  const int asked = hub.Requests();
  EXPECT_EQ(texto::lm::FetchModel(settings, kModel, kFiles, {}, &error), snapshot) << error;
  EXPECT_EQ(texto::lm::FindModel(settings, kModel, kFiles, &error), snapshot) << error;
  EXPECT_EQ(hub.Requests(), asked);
  // A folder is taken as it stands, the hub's or the user's.
  EXPECT_EQ(texto::lm::FindModel(settings, snapshot->string(), kFiles, &error), snapshot) << error;
  const std::array<std::string_view, 1> other = {"vocab.json"};
  EXPECT_FALSE(texto::lm::FindModel(settings, snapshot->string(), other, &error));
  EXPECT_NE(error.find("lacks vocab.json"), std::string::npos) << error;
  EXPECT_EQ(hub.Requests(), asked);
}

TEST(HubFetchesWhatTheCacheLacks, AndLeavesNothingTakenForTheModelWhenAFetchFails) {
  struct Case {
    const char* name;
    FakeHub::Serve config, weights;
    const char* model;  // as fetched
    const char* message;
  };
  const std::vector<Case> cases = {
      {"a small file with wrong bytes", FakeHub::Serve::WrongBytes, FakeHub::Serve::Whole, kModel,
       "acme/tiny-gpt/config.json is not the file the hub named (its git sha1 is"},
      {"a large file with wrong bytes", FakeHub::Serve::Whole, FakeHub::Serve::WrongBytes, kModel,
       "acme/tiny-gpt/model.safetensors is not the file the hub named (its sha256 is"},
      {"a body shorter than the file", FakeHub::Serve::Whole, FakeHub::Serve::ShortBody, kModel,
       "acme/tiny-gpt/model.safetensors ended after 100000 of 200000 bytes"},
      {"a server that closes mid-body", FakeHub::Serve::Whole, FakeHub::Serve::CloseMidBody, kModel,
       "acme/tiny-gpt/model.safetensors from 127.0.0.1"},
      {"no such model", FakeHub::Serve::Whole, FakeHub::Serve::Whole, "acme/no-such-gpt",
       "no model acme/no-such-gpt on 127.0.0.1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeHub hub;
    hub.Add(kModel, "config.json", {kConfig, kConfigSha1, c.config});
    hub.Add(kModel, "model.safetensors", {Weights(), kWeightsSha256, c.weights});
    TempFolder cache;
    const HubSettings settings = For(hub, cache);
    std::string error;
    EXPECT_FALSE(texto::lm::FetchModel(settings, c.model, kFiles, {}, &error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    EXPECT_FALSE(texto::lm::FindModel(settings, c.model, kFiles, &error));
    for (const auto& path : Everything(settings.cache)) {
      EXPECT_EQ(path.string().find(".incomplete"), std::string::npos) << path;
      if (path.parent_path().filename() == "blobs") {
        EXPECT_NE(path.filename(), kWeightsSha256);
      }
    }
  }
  // A file the model lacks, named as such.
  FakeHub hub;
  hub.Add(kModel, "config.json", {kConfig, kConfigSha1});
  TempFolder cache;
  std::string error;
  EXPECT_FALSE(texto::lm::FetchModel(For(hub, cache), kModel, kFiles, {}, &error));
  EXPECT_NE(error.find("acme/tiny-gpt has no file model.safetensors on 127.0.0.1"), std::string::npos) << error;
}

TEST(HubFetchesWhatTheCacheLacks, SayingSoWhenNoHubAnswers) {
  // A port that is bound but not listening refuses every connection.
  const int bound = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(bound, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::getsockname(bound, reinterpret_cast<sockaddr*>(&address), &length), 0);
  TempFolder cache;
  HubSettings settings;
  settings.endpoint = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
  settings.cache = cache.Path();
  std::string error;
  EXPECT_FALSE(texto::lm::FetchModel(settings, kModel, kFiles, {}, &error));
  EXPECT_NE(error.find("cannot reach 127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + " for acme/tiny-gpt"),
            std::string::npos)
      << error;
  ::close(bound);
  EXPECT_TRUE(Everything(cache.Path()).empty());
}

TEST(HubFetchesWhatTheCacheLacks, NeitherWhenOfflineNorForNamesThatLeaveTheCache) {
  FakeHub hub;
  hub.Add(kModel, "config.json", {kConfig, kConfigSha1});
  TempFolder cache;
  HubSettings settings = For(hub, cache);
  settings.offline = true;
  const std::array<std::string_view, 1> config = {"config.json"};
  std::string error;
  EXPECT_FALSE(texto::lm::FetchModel(settings, kModel, config, {}, &error));
  EXPECT_NE(error.find("HF_HUB_OFFLINE is set"), std::string::npos) << error;
  settings.offline = false;
  for (const char* name : {"../acme", "acme/../../x", "a/b/c", "acme--x/y", "/etc", "acme/", "-acme/x"}) {
    EXPECT_FALSE(texto::lm::FetchModel(settings, name, config, {}, &error)) << name;
    EXPECT_NE(error.find("is neither a folder nor a model's name"), std::string::npos) << error;
  }
  for (const std::string_view file : {"../../x", "/etc/passwd", "a//b", "sub/../x", ""}) {
    const std::array<std::string_view, 1> files = {file};
    EXPECT_FALSE(texto::lm::FetchModel(settings, kModel, files, {}, &error)) << file;
    EXPECT_NE(error.find("is no file name"), std::string::npos) << error;
  }
  EXPECT_EQ(hub.Requests(), 0);
  EXPECT_TRUE(Everything(settings.cache).empty());
}

TEST(HubSettings, ComeFromTheEnvironmentAsTheHubsClientsReadIt) {
  struct Case {
    const char *hub_cache, *hf_home, *xdg, *offline;
    fs::path cache;
    bool is_offline;
  };
  const std::vector<Case> cases = {
      {"/c/hub-cache", "/c/home", "/c/xdg", nullptr, "/c/hub-cache", false},
      {nullptr, "/c/home", "/c/xdg", "1", "/c/home/hub", true},
      {nullptr, nullptr, "/c/xdg", "0", "/c/xdg/huggingface/hub", false},
      {nullptr, nullptr, nullptr, "true", fs::path(std::getenv("HOME")) / ".cache/huggingface/hub", true},
  };
  const auto put = [](const char* name, const char* value) {
    if (value) ::setenv(name, value, 1);
    else ::unsetenv(name);
  };
  for (const Case& c : cases) {
    put("HF_HUB_CACHE", c.hub_cache);
    put("HF_HOME", c.hf_home);
    put("XDG_CACHE_HOME", c.xdg);
    put("HF_HUB_OFFLINE", c.offline);
    put("HF_ENDPOINT", "http://127.0.0.1:9");
    const HubSettings s = HubSettings::FromEnvironment();
    EXPECT_EQ(s.cache, c.cache);
    EXPECT_EQ(s.offline, c.is_offline);
    EXPECT_EQ(s.endpoint, "http://127.0.0.1:9");
  }
}

}  // namespace
