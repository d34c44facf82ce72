#pragma once
// The sealing of a sealed text's carried bytes: a key from the passphrase
// through Argon2id with a random salt, and the chunks sealed one message at
// a time as an XChaCha20-Poly1305 secret stream, which refuses a changed,
// cut, reordered or appended message (texto_chunks.h lays them out).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace texto {
class Passphrase;
}

namespace texto::seal {

inline constexpr std::size_t kSaltSize = 16;
inline constexpr std::size_t kStreamHeaderSize = 24;
// What sealing adds to each message: its tag and authenticator.
inline constexpr std::size_t kMessageExtra = 17;

// The cost of the key derivation, as a text carries it: Argon2id's passes
// and its memory as a power of two of KiB.
struct KeyCost {
  unsigned passes;
  unsigned memoryLog2KiB;
  std::size_t MemoryBytes() const { return std::size_t{1024} << memoryLog2KiB; }
};
// What new texts take: 16 MiB and 4 passes, about a tenth of a second here.
inline constexpr KeyCost kWriteCost{4, 14};
// What a reader takes from a text: never more memory than 32 MiB, so that
// texto.exe keeps within its bounds beside the older formats' reader, nor
// more passes than a few seconds' worth.
inline constexpr unsigned kMostPasses = 16;
inline constexpr unsigned kLeastMemoryLog2KiB = 13;
inline constexpr unsigned kMostMemoryLog2KiB = 15;
inline bool Acceptable(KeyCost cost) {
  return cost.passes >= 1 && cost.passes <= kMostPasses && cost.memoryLog2KiB >= kLeastMemoryLog2KiB &&
         cost.memoryLog2KiB <= kMostMemoryLog2KiB;
}

// `size` bytes from the system's random source (or the test hook's).
void RandomBytes(unsigned char* out, std::size_t size);

// For tests only, never called by a tool: makes RandomBytes give what
// `source` gives, so that a sealed text can be made again byte for byte;
// an empty function puts the system's source back.
void SetRandomSourceForTesting(std::function<void(unsigned char* out, std::size_t size)> source);

// Seals messages in order. Its salt and stream header are drawn at random.
class Sealer {
public:
  // Derives the key (slow by design). Throws std::bad_alloc when the
  // derivation's memory cannot be had.
  Sealer(const Passphrase& passphrase, KeyCost cost);
  ~Sealer();
  const unsigned char* salt() const;
  const unsigned char* header() const;
  // Appends `plain` sealed, bound to `context`, to `out`; `last` ends the
  // stream.
  void Seal(std::string_view plain, std::string_view context, bool last, std::string& out);

private:
  struct State;
  std::unique_ptr<State> s_;
};

// Opens messages in order.
class Opener {
public:
  // Derives the key. Throws std::bad_alloc as Sealer does.
  Opener(const Passphrase& passphrase, KeyCost cost, const unsigned char* salt, const unsigned char* header);
  ~Opener();
  // Sets `plain` to the message `sealed` holds and `last` to whether it
  // ends the stream; false, with `plain` empty, when it does not
  // authenticate (a wrong passphrase, a changed text or context).
  bool Open(std::string_view sealed, std::string_view context, std::string& plain, bool& last);

private:
  struct State;
  std::unique_ptr<State> s_;
};

}  // namespace texto::seal
