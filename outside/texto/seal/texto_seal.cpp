#include "texto_seal.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <new>
#include <stdexcept>
#include <system_error>

#include <sodium.h>

#if defined(_WIN32)
#include <windows.h>
#include <bcrypt.h>
#elif defined(__EMSCRIPTEN__)
#include <unistd.h>
#else
#include <sys/random.h>
#endif

#include "texto_passphrase.h"

namespace texto::seal {

namespace {

using Source = std::function<void(unsigned char*, std::size_t)>;

Source& TestSource() {
  static Source source;
  return source;
}

// The system's own generator, nothing in between.
void SystemRandom(unsigned char* out, std::size_t size) {
#if defined(_WIN32)
  while (size > 0) {
    const ULONG take = static_cast<ULONG>(std::min<std::size_t>(size, 1u << 20));
    if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, out, take, BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
      throw std::runtime_error("the system's random source failed");
    out += take;
    size -= take;
  }
#elif defined(__EMSCRIPTEN__)
  // The browser's crypto.getRandomValues, 256 bytes at most a call.
  while (size > 0) {
    const std::size_t take = std::min<std::size_t>(size, 256);
    if (getentropy(out, take) != 0) throw std::runtime_error("the browser's random source failed");
    out += take;
    size -= take;
  }
#else
  while (size > 0) {
    const ssize_t got = getrandom(out, size, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "getrandom");
    }
    out += got;
    size -= static_cast<std::size_t>(got);
  }
#endif
}

// libsodium draws its own randomness (the secret stream's header) from
// the same source.
const char* SourceName() { return "vextrel"; }
void SourceBuffer(void* out, const std::size_t size) { RandomBytes(static_cast<unsigned char*>(out), size); }
std::uint32_t SourceRandom() {
  unsigned char bytes[4];
  RandomBytes(bytes, sizeof bytes);
  return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 | std::uint32_t{bytes[2]} << 8 | bytes[3];
}

randombytes_implementation kSource = {SourceName, SourceRandom, nullptr, nullptr, SourceBuffer, nullptr};

void StartSodium() {
  static std::once_flag once;
  std::call_once(once, [] {
    randombytes_set_implementation(&kSource);
    if (sodium_init() < 0) throw std::runtime_error("the cryptography library cannot start");
  });
}

struct Key {
  unsigned char bytes[crypto_secretstream_xchacha20poly1305_KEYBYTES];
  Key(const Passphrase& passphrase, KeyCost cost, const unsigned char* salt) {
    StartSodium();
    static_assert(kSaltSize == crypto_pwhash_SALTBYTES);
    if (crypto_pwhash(bytes, sizeof bytes, passphrase.View().data(), passphrase.size(), salt, cost.passes,
                      cost.MemoryBytes(), crypto_pwhash_ALG_ARGON2ID13) != 0)
      throw std::bad_alloc();
  }
  ~Key() { sodium_memzero(bytes, sizeof bytes); }
};

}  // namespace

void RandomBytes(unsigned char* out, std::size_t size) {
  if (TestSource()) TestSource()(out, size);
  else SystemRandom(out, size);
}

void SetRandomSourceForTesting(Source source) { TestSource() = std::move(source); }

// ---- Sealer ----

struct Sealer::State {
  crypto_secretstream_xchacha20poly1305_state stream;
  unsigned char salt[kSaltSize];
  unsigned char header[kStreamHeaderSize];
  ~State() { sodium_memzero(&stream, sizeof stream); }
};

Sealer::Sealer(const Passphrase& passphrase, KeyCost cost) : s_(std::make_unique<State>()) {
  static_assert(kStreamHeaderSize == crypto_secretstream_xchacha20poly1305_HEADERBYTES);
  static_assert(kMessageExtra == crypto_secretstream_xchacha20poly1305_ABYTES);
  StartSodium();
  RandomBytes(s_->salt, kSaltSize);
  const Key key(passphrase, cost, s_->salt);
  crypto_secretstream_xchacha20poly1305_init_push(&s_->stream, s_->header, key.bytes);
}

Sealer::~Sealer() = default;
const unsigned char* Sealer::salt() const { return s_->salt; }
const unsigned char* Sealer::header() const { return s_->header; }

void Sealer::Seal(std::string_view plain, std::string_view context, bool last, std::string& out) {
  const std::size_t from = out.size();
  out.resize(from + plain.size() + kMessageExtra);
  crypto_secretstream_xchacha20poly1305_push(
      &s_->stream, reinterpret_cast<unsigned char*>(out.data() + from), nullptr,
      reinterpret_cast<const unsigned char*>(plain.data()), plain.size(),
      reinterpret_cast<const unsigned char*>(context.data()), context.size(),
      last ? crypto_secretstream_xchacha20poly1305_TAG_FINAL : crypto_secretstream_xchacha20poly1305_TAG_MESSAGE);
}

// ---- Opener ----

struct Opener::State {
  crypto_secretstream_xchacha20poly1305_state stream;
  bool ended = false;
  ~State() { sodium_memzero(&stream, sizeof stream); }
};

Opener::Opener(const Passphrase& passphrase, KeyCost cost, const unsigned char* salt, const unsigned char* header)
    : s_(std::make_unique<State>()) {
  const Key key(passphrase, cost, salt);
  crypto_secretstream_xchacha20poly1305_init_pull(&s_->stream, header, key.bytes);
}

Opener::~Opener() = default;

bool Opener::Open(std::string_view sealed, std::string_view context, std::string& plain, bool& last) {
  plain.clear();
  last = false;
  if (s_->ended || sealed.size() < kMessageExtra) return false;
  plain.resize(sealed.size() - kMessageExtra);
  unsigned char tag = 0;
  if (crypto_secretstream_xchacha20poly1305_pull(
          &s_->stream, reinterpret_cast<unsigned char*>(plain.data()), nullptr, &tag,
          reinterpret_cast<const unsigned char*>(sealed.data()), sealed.size(),
          reinterpret_cast<const unsigned char*>(context.data()), context.size()) != 0 ||
      (tag != crypto_secretstream_xchacha20poly1305_TAG_MESSAGE &&
       tag != crypto_secretstream_xchacha20poly1305_TAG_FINAL)) {
    sodium_memzero(plain.data(), plain.size());
    plain.clear();
    s_->ended = true;
    return false;
  }
  last = tag == crypto_secretstream_xchacha20poly1305_TAG_FINAL;
  s_->ended = last;
  return true;
}

}  // namespace texto::seal
