#include "hub.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "digest.h"
#include "http_client.h"
#include "hub_files.h"

namespace texto::lm {

namespace {

namespace fs = std::filesystem;

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

bool NameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         c == '.';
}

// One part of a model's name or of a file's path: what the hub allows, and
// nothing that could climb out of the cache.
bool GoodPart(std::string_view part) {
  if (part.empty() || part == "." || part == ".." || part.size() > 96) return false;
  for (const char c : part)
    if (!NameCharacter(c)) return false;
  return true;
}

std::vector<std::string_view> Split(std::string_view text) {
  std::vector<std::string_view> parts;
  for (std::size_t at = 0;;) {
    const auto slash = text.find('/', at);
    parts.push_back(text.substr(at, slash == std::string_view::npos ? std::string_view::npos : slash - at));
    if (slash == std::string_view::npos) return parts;
    at = slash + 1;
  }
}

// "org/name" or "name", as the hub names models.
bool GoodModelName(std::string_view name) {
  const auto parts = Split(name);
  if (parts.size() > 2 || name.find("--") != std::string_view::npos || name.find("..") != std::string_view::npos)
    return false;
  for (const auto part : parts)
    if (!GoodPart(part) || part.front() == '-' || part.front() == '.') return false;
  return true;
}

bool GoodFileName(std::string_view file) {
  for (const auto part : Split(file))
    if (!GoodPart(part)) return false;
  return true;
}

bool Hex(std::string_view text, std::size_t length) {
  if (text.size() != length) return false;
  for (const char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

fs::path ModelFolder(const HubSettings& settings, std::string_view name) {
  std::string folder = "models--";
  for (const char c : name) folder += c == '/' ? std::string("--") : std::string(1, c);
  return settings.cache / folder;
}

std::string ReadSmall(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  std::string s = std::move(text).str();
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  return s;
}

bool IsFile(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

std::string MissingFrom(const fs::path& folder, std::span<const std::string_view> files) {
  std::string missing;
  for (const auto file : files)
    if (!IsFile(folder / fs::path(std::string(file))))
      missing += (missing.empty() ? "" : ", ") + std::string(file);
  return missing;
}

bool CheckNames(std::string_view name, std::span<const std::string_view> files, std::string* error) {
  if (files.empty()) {
    *error = "no file of " + std::string(name) + " was asked for";
    return false;
  }
  if (!GoodModelName(name)) {
    *error = "\"" + std::string(name) + "\" is neither a folder nor a model's name on the hub (ORG/NAME)";
    return false;
  }
  for (const auto file : files) {
    if (!GoodFileName(file)) {
      *error = "\"" + std::string(file) + "\" is no file name a model on the hub may have";
      return false;
    }
  }
  return true;
}

// The snapshot of `commit` where it holds every file.
std::optional<fs::path> CachedSnapshot(const HubSettings& settings, std::string_view name, const std::string& commit,
                                       std::span<const std::string_view> files, std::string* missing) {
  if (!Hex(commit, 40)) return std::nullopt;
  const auto snapshot = ModelFolder(settings, name) / "snapshots" / commit;
  *missing = MissingFrom(snapshot, files);
  if (!missing->empty()) return std::nullopt;
  return snapshot;
}

// What the hub says of one file before it is fetched.
struct Remote {
  std::string file;
  std::string commit;
  std::string etag;  // the sha256 (64 hex) or git blob sha1 (40 hex) of its bytes
  std::uint64_t size = 0;
  bool present = false;  // the cache has its blob already
};

std::string Header(const HttpReply& reply, const char* name) {
  const auto it = reply.headers.find(name);
  return it == reply.headers.end() ? std::string() : it->second;
}

std::string Unquoted(std::string etag) {
  if (etag.starts_with("W/")) etag.erase(0, 2);
  if (etag.size() >= 2 && etag.front() == '"' && etag.back() == '"') etag = etag.substr(1, etag.size() - 2);
  return etag;
}

std::string ResolveUrl(const HubSettings& settings, std::string_view name, std::string_view file) {
  std::string base = settings.endpoint;
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base + "/" + std::string(name) + "/resolve/" + settings.revision + "/" + std::string(file);
}

std::string HostOf(const std::string& url) {
  const auto start = url.find("://");
  const auto from = start == std::string::npos ? 0 : start + 3;
  return url.substr(from, url.find('/', from) - from);
}

std::optional<Remote> AskHub(const HubSettings& settings, std::string_view name, std::string_view file,
                             std::string* error) {
  std::string url = ResolveUrl(settings, name, file);
  const std::string host = HostOf(url);
  HttpReply reply;
  // A renamed model answers with a redirect within the hub, to be followed
  // for the metadata; one elsewhere is where the bytes are, and the hub's
  // own answer says all.
  for (int hops = 0;; ++hops) {
    std::string why;
    if (!HttpHead(url, {settings.metadata_seconds, settings.metadata_seconds}, &reply, &why)) {
      *error = "cannot reach " + host + " for " + std::string(name) + ": " + why;
      return std::nullopt;
    }
    const std::string location = Header(reply, "location");
    const bool within = location.starts_with("/") && !location.starts_with("//");
    if (reply.status >= 300 && reply.status < 400 && within && Header(reply, "x-repo-commit").empty() && hops < 5) {
      url = settings.endpoint + location;
      continue;
    }
    break;
  }
  if (reply.status == 401 || reply.status == 403 || reply.status == 404) {
    const std::string code = Header(reply, "x-error-code");
    if (code == "EntryNotFound")
      *error = std::string(name) + " has no file " + std::string(file) + " on " + host;
    else if (code == "RepoNotFound")
      *error = "no model " + std::string(name) + " on " + host + " (HTTP " + std::to_string(reply.status) +
               "): is the name right? (a private or gated model needs a login, which this program has not)";
    else
      *error = "no model " + std::string(name) + " (or no file " + std::string(file) + " of it) on " + host +
               " (HTTP " + std::to_string(reply.status) + "): is the name right?";
    return std::nullopt;
  }
  if (reply.status != 200 && !(reply.status >= 300 && reply.status < 400)) {
    *error = host + " answered HTTP " + std::to_string(reply.status) + " for " + std::string(name) + "/" +
             std::string(file);
    return std::nullopt;
  }
  Remote remote;
  remote.file = file;
  remote.commit = Header(reply, "x-repo-commit");
  remote.etag = Unquoted(Header(reply, "x-linked-etag"));
  if (remote.etag.empty()) remote.etag = Unquoted(Header(reply, "etag"));
  std::string size = Header(reply, "x-linked-size");
  if (size.empty()) size = Header(reply, "content-length");
  char* end = nullptr;
  remote.size = std::strtoull(size.c_str(), &end, 10);
  if (!Hex(remote.commit, 40) || size.empty() || *end != '\0') {
    *error = host + " gave no commit or size for " + std::string(name) + "/" + std::string(file) +
             ": is HF_ENDPOINT a model hub?";
    return std::nullopt;
  }
  if (!Hex(remote.etag, 64) && !Hex(remote.etag, 40)) {
    *error = host + " gave no hash to check " + std::string(name) + "/" + std::string(file) + " by";
    return std::nullopt;
  }
  return remote;
}

// Downloads one file into its blob: a scratch file checked, then renamed.
bool Download(const HubSettings& settings, std::string_view name, const Remote& remote, const fs::path& blob,
              const std::function<void(std::uint64_t)>& moved, std::string* error) {
  const auto scratch = UniqueSibling(blob, ".incomplete");
  File file = CreateFile(scratch, error);
  if (!file) return false;
  const bool lfs = remote.etag.size() == 64;
  digest::Sha256 sha256;
  digest::Sha1 sha1;
  if (!lfs) sha1.Add("blob " + std::to_string(remote.size) + std::string(1, '\0'));
  std::uint64_t got = 0;
  std::string write_error;
  const auto sink = [&](std::string_view bytes) {
    got += bytes.size();
    if (got > remote.size) {
      write_error = "more bytes came than the hub said the file has";
      return false;
    }
    if (!WriteAll(file.get(), bytes, scratch, &write_error)) return false;
    if (lfs) sha256.Add(bytes);
    else sha1.Add(bytes);
    moved(bytes.size());
    return true;
  };
  const std::string url = ResolveUrl(settings, name, remote.file);
  const std::string what = std::string(name) + "/" + remote.file;
  HttpReply reply;
  std::string why;
  bool ok = HttpGet(url, {settings.metadata_seconds, settings.download_seconds}, sink, &reply, &why);
  if (!ok) {
    *error = !write_error.empty() ? write_error
                                  : "the download of " + what + " from " + HostOf(url) + " broke off after " +
                                        std::to_string(got) + " of " + std::to_string(remote.size) + " bytes: " + why;
  } else if (reply.status != 200) {
    *error = HostOf(url) + " answered HTTP " + std::to_string(reply.status) + " for " + what;
    ok = false;
  } else if (got != remote.size) {
    *error = "the download of " + what + " ended after " + std::to_string(got) + " of " +
             std::to_string(remote.size) + " bytes";
    ok = false;
  }
  if (ok) ok = CloseFile(std::move(file), scratch, error);
  file.reset();
  if (ok) {
    const std::string digest = lfs ? sha256.Hex() : sha1.Hex();
    if (digest != remote.etag) {
      *error = "the download of " + what + " is not the file the hub named (its " + (lfs ? "sha256" : "git sha1") +
               " is " + digest + ", not " + remote.etag + ")";
      ok = false;
    }
  }
  std::error_code ec;
  if (ok) {
    fs::rename(scratch, blob, ec);
    if (ec) {
      *error = "cannot write " + blob.string() + ": " + ec.message();
      ok = false;
    }
  }
  if (!ok) fs::remove(scratch, ec);
  return ok;
}

}  // namespace

HubSettings HubSettings::FromEnvironment() {
  HubSettings s;
  if (const auto endpoint = Env("HF_ENDPOINT"); !endpoint.empty()) s.endpoint = endpoint;
  if (const auto cache = Env("HF_HUB_CACHE"); !cache.empty()) {
    s.cache = cache;
  } else if (const auto home = Env("HF_HOME"); !home.empty()) {
    s.cache = fs::path(home) / "hub";
  } else {
    std::string user_home = Env("HOME");
#ifdef _WIN32
    if (user_home.empty()) user_home = Env("USERPROFILE");
#endif
    const auto xdg = Env("XDG_CACHE_HOME");
    s.cache = (xdg.empty() ? fs::path(user_home) / ".cache" : fs::path(xdg)) / "huggingface" / "hub";
  }
  const auto offline = Env("HF_HUB_OFFLINE");
  s.offline = offline == "1" || offline == "ON" || offline == "YES" || offline == "TRUE" || offline == "true" ||
              offline == "yes" || offline == "on";
  const auto seconds = [](const std::string& text, long fallback) {
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    return text.empty() || *end != '\0' || v < 1 ? fallback : static_cast<long>(v);
  };
  s.metadata_seconds = seconds(Env("HF_HUB_ETAG_TIMEOUT"), s.metadata_seconds);
  s.download_seconds = seconds(Env("HF_HUB_DOWNLOAD_TIMEOUT"), s.download_seconds);
  return s;
}

std::optional<fs::path> FindModel(std::string_view name_or_folder, std::span<const std::string_view> files,
                                  std::string* error) {
  return FindModel(HubSettings::FromEnvironment(), name_or_folder, files, error);
}

std::optional<fs::path> FindModel(const HubSettings& settings, std::string_view name_or_folder,
                                  std::span<const std::string_view> files, std::string* error) {
  std::error_code ec;
  const fs::path folder{std::string(name_or_folder)};
  if (!name_or_folder.empty() && fs::is_directory(folder, ec)) {
    const std::string missing = MissingFrom(folder, files);
    if (missing.empty()) return folder;
    *error = "the folder " + folder.string() + " lacks " + missing;
    return std::nullopt;
  }
  if (!CheckNames(name_or_folder, files, error)) return std::nullopt;
  const auto model = ModelFolder(settings, name_or_folder);
  const auto ref = model / "refs" / settings.revision;
  std::string missing;
  if (IsFile(ref)) {
    if (auto snapshot = CachedSnapshot(settings, name_or_folder, ReadSmall(ref), files, &missing)) return snapshot;
  }
  *error = std::string(name_or_folder) + " is not in the model cache (" + settings.cache.string() + ")" +
           (missing.empty() ? std::string() : ": it lacks " + missing);
  return std::nullopt;
}

std::optional<fs::path> FetchModel(std::string_view name, std::span<const std::string_view> files,
                                   const FetchProgress& progress, std::string* error) {
  return FetchModel(HubSettings::FromEnvironment(), name, files, progress, error);
}

std::optional<fs::path> FetchModel(const HubSettings& settings, std::string_view name,
                                   std::span<const std::string_view> files, const FetchProgress& progress,
                                   std::string* error) {
  if (!CheckNames(name, files, error)) return std::nullopt;
  if (auto found = FindModel(settings, name, files, error)) return found;
  if (settings.offline) {
    *error += " (HF_HUB_OFFLINE is set, so nothing is fetched)";
    return std::nullopt;
  }
  // Every file's metadata first: they must all be of one commit, and the
  // progress knows its total before the first byte.
  std::vector<Remote> remotes;
  const auto model = ModelFolder(settings, name);
  std::uint64_t total = 0;
  for (const auto file : files) {
    auto remote = AskHub(settings, name, file, error);
    if (!remote) return std::nullopt;
    if (!remotes.empty() && remote->commit != remotes.front().commit) {
      *error = std::string(name) + " changed on the hub while its files were being fetched: try again";
      return std::nullopt;
    }
    std::error_code ec;
    const auto blob = model / "blobs" / remote->etag;
    remote->present = IsFile(blob) && fs::file_size(blob, ec) == remote->size;
    if (!remote->present) total += remote->size;
    remotes.push_back(std::move(*remote));
  }
  std::error_code ec;
  const std::string commit = remotes.empty() ? std::string() : remotes.front().commit;
  const auto snapshot = model / "snapshots" / commit;
  for (const auto& dir : {model / "blobs", model / "refs", snapshot}) {
    fs::create_directories(dir, ec);
    if (ec) {
      *error = "cannot make the folder " + dir.string() + ": " + ec.message();
      return std::nullopt;
    }
  }
  std::uint64_t done = 0;
  if (progress) progress(0, total);
  for (const auto& remote : remotes) {
    const auto blob = model / "blobs" / remote.etag;
    if (!remote.present) {
      const auto moved = [&](std::uint64_t n) {
        done += n;
        if (progress) progress(done, total);
      };
      if (!Download(settings, name, remote, blob, moved, error)) return std::nullopt;
    }
    const auto link = snapshot / fs::path(remote.file);
    fs::create_directories(link.parent_path(), ec);
    if (!PointAt(link, blob, error)) return std::nullopt;
  }
  if (settings.revision != commit && !ReplaceWithText(model / "refs" / settings.revision, commit, error))
    return std::nullopt;
  return snapshot;
}

}  // namespace texto::lm
