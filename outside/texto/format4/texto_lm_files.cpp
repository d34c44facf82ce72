#include "texto_lm_files.h"

#include <array>
#include <filesystem>
#include <system_error>

#include "lm_sha256.h"

namespace texto::format4 {

namespace {

constexpr std::array<std::string_view, 4> kFiles = {"config.json", "model.safetensors", "vocab.json", "merges.txt"};

// Where the integer model of the hub files in `folder` is kept: named by
// the integer form's version and the weights' own file (in the hub's cache,
// its blob is named by its hash; elsewhere its path, size and time stand
// for it).
std::filesystem::path IntegerModelPath(const std::filesystem::path& folder) {
  std::error_code ignored;
  const std::filesystem::path weights = std::filesystem::canonical(folder / "model.safetensors", ignored);
  const std::string key = std::to_string(lm::kModelVersion) + "\n" + weights.string() + "\n" + std::to_string(std::filesystem::file_size(weights, ignored)) +
                          "\n" +
                          std::to_string(std::filesystem::last_write_time(weights, ignored).time_since_epoch().count());
  lm::Sha256 sha;
  sha.Add(key.data(), key.size());
  return lm::HubSettings::FromEnvironment().cache / "texto-lm" / (lm::Hex(sha.Finish()).substr(0, 32) + ".textolm");
}

std::unique_ptr<LoadedModel> Prepare(const std::filesystem::path& folder, std::string* error) {
  const std::filesystem::path integer = IntegerModelPath(folder);
  std::optional<lm::ModelFile> file;
  std::error_code ignored;
  if (std::filesystem::exists(integer, ignored)) file = lm::ModelFile::Open(integer, error);
  if (!file) {
    std::filesystem::create_directories(integer.parent_path(), ignored);
    file = lm::QuantizeFromHub(folder, integer, error);
  }
  if (!file) return nullptr;
  std::optional<lm::Tokenizer> tokenizer = lm::Tokenizer::Load(folder, error);
  if (!tokenizer) return nullptr;
  return std::make_unique<LoadedModel>(LoadedModel{std::move(*file), std::move(*tokenizer)});
}

}  // namespace

std::string FetchCommand(std::string_view name) {
  std::string command = "texto.exe --fetch-model";
  if (name != kDefaultModel) command += "=" + std::string(name);
  if (name == kDefaultModel) command += " (about 350 MB)";
  if (name == "openai-community/gpt2" || name == "gpt2") command += " (about 550 MB)";
  return command;
}

std::unique_ptr<LoadedModel> OpenModel(std::string_view name, std::string* error) {
  const std::optional<std::filesystem::path> folder = lm::FindModel(name, kFiles, error);
  if (!folder) {
    *error += "; fetch it with: " + FetchCommand(name);
    return nullptr;
  }
  return Prepare(*folder, error);
}

std::unique_ptr<LoadedModel> FetchModel(std::string_view name, const lm::FetchProgress& progress,
                                        std::string* error) {
  const std::optional<std::filesystem::path> folder = lm::FetchModel(name, kFiles, progress, error);
  if (!folder) return nullptr;
  return Prepare(*folder, error);
}

}  // namespace texto::format4
