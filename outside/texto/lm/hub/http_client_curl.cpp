#include <curl/curl.h>

#include <cctype>
#include <memory>
#include <mutex>

#include "http_client.h"

namespace texto::lm {

namespace {

struct Transfer {
  HttpReply* reply;
  const std::function<bool(std::string_view)>* sink = nullptr;
  bool sink_refused = false;
};

std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::string line(data, size * count);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  if (line.starts_with("HTTP/")) {
    // A new answer (after a redirect or a 100 Continue): its headers only.
    t->reply->headers.clear();
    const auto space = line.find(' ');
    t->reply->status = space == std::string::npos ? 0 : std::strtol(line.c_str() + space + 1, nullptr, 10);
    return size * count;
  }
  const auto colon = line.find(':');
  if (colon == std::string::npos) return size * count;
  std::string name = line.substr(0, colon);
  for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::size_t start = colon + 1;
  while (start < line.size() && (line[start] == ' ' || line[start] == '\t')) ++start;
  t->reply->headers[name] = line.substr(start);
  return size * count;
}

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  // Only a whole answer's body is the file; an error page is not.
  if (t->reply->status != 200) return size * count;
  if (!(*t->sink)(std::string_view(data, size * count))) {
    t->sink_refused = true;
    return 0;
  }
  return size * count;
}

struct CurlDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};

bool Perform(const std::string& url, const HttpLimits& limits, bool head, Transfer* t, std::string* error) {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) {
    *error = "cannot start an HTTP transfer";
    return false;
  }
  char detail[CURL_ERROR_SIZE] = {};
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, detail);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_USERAGENT, "texto-lm-hub/1");
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, limits.connect_seconds);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, limits.stall_seconds);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, t);
  if (head) {
    curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
  } else {
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, t);
  }
  const CURLcode code = curl_easy_perform(c);
  if (code == CURLE_OK) return true;
  if (t->sink_refused) return false;
  *error = detail[0] ? detail : curl_easy_strerror(code);
  return false;
}

}  // namespace

bool HttpHead(const std::string& url, const HttpLimits& limits, HttpReply* reply, std::string* error) {
  Transfer t{reply};
  return Perform(url, limits, true, &t, error);
}

bool HttpGet(const std::string& url, const HttpLimits& limits, const std::function<bool(std::string_view)>& sink,
             HttpReply* reply, std::string* error) {
  Transfer t{reply, &sink};
  return Perform(url, limits, false, &t, error);
}

}  // namespace texto::lm
