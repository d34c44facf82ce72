#pragma once
// A model hub of our own on 127.0.0.1, answering as the real one does: for
// a small file 200 with its git blob sha1 as the ETag; for a large (LFS)
// file a redirect to its store with X-Linked-Etag (its sha256) and
// X-Linked-Size; every answer names the commit (X-Repo-Commit). A file may
// be served wrongly on purpose. One connection at a time, each closed after
// its answer; it counts the requests.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace lm_test {

class FakeHub {
public:
  enum class Serve { Whole, WrongBytes, ShortBody, CloseMidBody };
  struct File {
    std::string body;
    std::string etag;  // 40 hex: a small file; 64 hex: an LFS file
    Serve serve = Serve::Whole;
  };
  static constexpr const char* kCommit = "0123456789abcdef0123456789abcdef01234567";

  FakeHub() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 8) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      throw std::runtime_error("cannot listen on 127.0.0.1");
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Run(); });
  }
  ~FakeHub() {
    ::shutdown(listener_, SHUT_RDWR);
    thread_.join();
    ::close(listener_);
  }
  FakeHub(const FakeHub&) = delete;
  FakeHub& operator=(const FakeHub&) = delete;

  std::string Endpoint() const { return "http://127.0.0.1:" + std::to_string(port_); }
  int Requests() const { return requests_; }
  void Add(const std::string& model, const std::string& file, File f) {
    std::lock_guard lock(mutex_);
    files_["/" + model + "/resolve/main/" + file] = f;
    if (f.etag.size() == 64) store_["/store/" + f.etag] = f;
  }

private:
  void Run() {
    for (;;) {
      const int client = ::accept(listener_, nullptr, nullptr);
      if (client < 0) return;
      Answer(client);
      ::close(client);
    }
  }

  static void Send(int fd, const std::string& bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
      const ssize_t n = ::send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
      if (n <= 0) return;
      at += static_cast<std::size_t>(n);
    }
  }

  void Answer(int client) {
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos) {
      const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
      if (n <= 0) return;
      request.append(buffer, static_cast<std::size_t>(n));
    }
    ++requests_;
    const auto space = request.find(' ');
    const std::string method = request.substr(0, space);
    const std::string path = request.substr(space + 1, request.find(' ', space + 1) - space - 1);
    const bool head = method == "HEAD";
    std::lock_guard lock(mutex_);
    std::string headers = "Connection: close\r\nX-Repo-Commit: " + std::string(kCommit) + "\r\n";
    if (const auto it = files_.find(path); it != files_.end() && it->second.etag.size() == 64) {
      const File& f = it->second;
      Send(client, "HTTP/1.1 302 Found\r\n" + headers + "Location: " + Endpoint() + "/store/" + f.etag +
                       "\r\nX-Linked-Etag: \"" + f.etag + "\"\r\nX-Linked-Size: " + std::to_string(f.body.size()) +
                       "\r\nETag: \"not-the-hash\"\r\nContent-Length: 0\r\n\r\n");
      return;
    }
    const File* f = nullptr;
    if (const auto it = files_.find(path); it != files_.end()) {
      f = &it->second;
      headers += "ETag: \"" + f->etag + "\"\r\n";
    } else if (const auto stored = store_.find(path); stored != store_.end()) {
      f = &stored->second;
    }
    if (!f) {
      const bool model_known = std::any_of(files_.begin(), files_.end(), [&](const auto& entry) {
        return path.substr(0, path.find("/resolve/")) == entry.first.substr(0, entry.first.find("/resolve/"));
      });
      Send(client, "HTTP/1.1 404 Not Found\r\n" + headers + "X-Error-Code: " +
                       (model_known ? "EntryNotFound" : "RepoNotFound") + "\r\nContent-Length: 9\r\n\r\n" +
                       (head ? "" : "not found"));
      return;
    }
    std::string body = f->body;
    std::size_t declared = body.size();
    if (f->serve == Serve::WrongBytes) body[body.size() / 2] ^= 1;
    if (f->serve == Serve::ShortBody && !head) declared = body.size() / 2, body.resize(declared);
    if (f->serve == Serve::CloseMidBody) body.resize(body.size() / 2);
    Send(client, "HTTP/1.1 200 OK\r\n" + headers + "Content-Length: " + std::to_string(declared) + "\r\n\r\n" +
                     (head ? "" : body));
  }

  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::atomic<int> requests_{0};
  std::mutex mutex_;
  std::map<std::string, File> files_;
  std::map<std::string, File> store_;
};

}  // namespace lm_test
