#pragma once
// A pretrained model's files, as users of the field keep them: in the model
// hub's cache, which the hub's own clients share (models--ORG--NAME/ with
// blobs/ named by each file's hash, snapshots/COMMIT/FILE pointing at them,
// refs/main naming the commit), or in a folder the user names. Finding
// never touches the network; fetching downloads what the cache lacks, each
// file's size and hash checked before it takes its name, so that a file
// half written, cut short or changed is never taken for the model.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace texto::lm {

struct HubSettings {
  // Where the hub is (HF_ENDPOINT).
  std::string endpoint = "https://huggingface.co";
  // The cache (HF_HUB_CACHE, else HF_HOME/hub, else ~/.cache/huggingface/hub).
  std::filesystem::path cache;
  std::string revision = "main";
  // Fetching finds only (HF_HUB_OFFLINE=1).
  bool offline = false;
  // Seconds to wait for a file's metadata (HF_HUB_ETAG_TIMEOUT) and for a
  // download that has stopped moving (HF_HUB_DOWNLOAD_TIMEOUT).
  long metadata_seconds = 10;
  long download_seconds = 10;

  // The settings the environment gives, as the hub's own clients read it.
  static HubSettings FromEnvironment();
};

// bytes done, bytes in all (of the files that need downloading).
using FetchProgress = std::function<void(std::uint64_t done, std::uint64_t total)>;

// The folder that holds every one of `files` of the model `name_or_folder`:
// that folder itself where it names one, else the cached snapshot of the
// hub model of that name ("org/name"). Never fetches. On failure, nothing,
// and `error` says what is missing where.
std::optional<std::filesystem::path> FindModel(std::string_view name_or_folder,
                                               std::span<const std::string_view> files, std::string* error);
std::optional<std::filesystem::path> FindModel(const HubSettings& settings, std::string_view name_or_folder,
                                               std::span<const std::string_view> files, std::string* error);

// The same, fetching from the hub what the cache lacks (nothing at all, not
// even a request, when it has everything). `progress` may be empty.
std::optional<std::filesystem::path> FetchModel(std::string_view name, std::span<const std::string_view> files,
                                                const FetchProgress& progress, std::string* error);
std::optional<std::filesystem::path> FetchModel(const HubSettings& settings, std::string_view name,
                                                std::span<const std::string_view> files,
                                                const FetchProgress& progress, std::string* error);

}  // namespace texto::lm
