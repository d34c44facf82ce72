#pragma once
// The two requests the model hub's files need, over HTTP(S): the metadata
// of a file (a HEAD that follows no redirect, as the hub tells the file's
// commit and hash on its first answer) and its body (a GET that follows
// redirects to wherever the bytes are stored). One file per transport:
// libcurl's here (http_client_curl.cpp); the proxy settings of the
// environment (https_proxy, no_proxy, ...) are libcurl's own.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace texto::lm {

struct HttpLimits {
  long connect_seconds = 10;
  // A transfer that moves no byte for this long is given up.
  long stall_seconds = 10;
};

struct HttpReply {
  long status = 0;
  // The last answer's headers, the names in lower case.
  std::map<std::string, std::string> headers;
};

// false, with `error` saying why, when no answer came (whatever the status).
bool HttpHead(const std::string& url, const HttpLimits& limits, HttpReply* reply, std::string* error);
// The body of a 200 answer goes to `sink` piece by piece; a sink that
// returns false ends the transfer (it says why itself). false, with
// `error`, when the transfer did not end with the whole body.
bool HttpGet(const std::string& url, const HttpLimits& limits, const std::function<bool(std::string_view)>& sink,
             HttpReply* reply, std::string* error);

}  // namespace texto::lm
