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
// What new texts take: Argon2id at 64 MiB and 3 passes, the choice RFC 9106
// recommends where memory is constrained (bench/outside-texto/TextoSealCost
// measures what one guess costs). Texts made before took 16 MiB and 4
// passes; their cost is in the text, so they still reveal.
inline constexpr KeyCost kWriteCost{3, 16};
inline constexpr KeyCost kFirstWriteCost{4, 14};
// What a reader takes from a text: no more memory than new texts use, 64
// MiB, and no more work (passes times memory) than 16 passes of 16 MiB,
// the most readers took before new texts grew to 64 MiB: a hostile text
// can cost a reader a fraction of a second, never seconds (in the page
// too). texto.exe -u holds the derivation's memory beside the reader's own
// only for the moment it takes; the memory goal counts the reader apart.
// Texts may ask for less memory or more passes later, not more of either
// bound.
inline constexpr unsigned kMostPasses = 16;
inline constexpr unsigned kLeastMemoryLog2KiB = 13;
inline constexpr unsigned kMostMemoryLog2KiB = 16;
inline constexpr std::uint64_t kMostWorkKiB = std::uint64_t{16} << 14;
inline bool Acceptable(KeyCost cost) {
  return cost.passes >= 1 && cost.passes <= kMostPasses && cost.memoryLog2KiB >= kLeastMemoryLog2KiB &&
         cost.memoryLog2KiB <= kMostMemoryLog2KiB &&
         (std::uint64_t{cost.passes} << cost.memoryLog2KiB) <= kMostWorkKiB;
}
// The costliest derivation a reader gives, at the most memory.
inline constexpr KeyCost kMostCost{static_cast<unsigned>(kMostWorkKiB >> kMostMemoryLog2KiB), kMostMemoryLog2KiB};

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
