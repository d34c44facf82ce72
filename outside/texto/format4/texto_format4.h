#pragma once
// The fourth format of the disguise: prose that a pretrained language model
// (the GPT-2 family) writes, each word chosen by the data through
// arithmetic coding over the model's next-token frequencies, which the
// integer engine (lm/engine) computes the same on every machine.
//
// What it carries, before whitening:
//   header   magic (3 bytes: 0x56 0xB4 0x34), version (1 byte: 4), the
//            integer model's name (the first 4 bytes of its SHA-256) and
//            the length of the chunks that follow (4 bytes, big-endian).
//   chunks   the third format's carried bytes (texto_chunks.h), sealed
//            when a passphrase is given.
//   padding  zero bytes for ever.
// All of it is XORed with a fixed public ChaCha20 keystream, so that the
// bits the coder reads look uniform whatever the data; the padding is thus
// the keystream itself. The writer decodes these bits into tokens (see
// texto_bit_coder.h) until all of the header and chunks and 16 bits of
// padding are settled, then ends at the first token that ends a sentence
// (after 48 more tokens only such tokens are candidates). The reader
// encodes the tokens it reads, checks the header byte by byte, the chunks
// as the third format does, and that the padding is the keystream up to the
// very last token: a changed last word is caught.
//
// Every step's candidates are the engine's top tokens kept only where the
// text stays what the tokenizer gives for it (so that the reader's tokens
// are the writer's) and where the text stays what survives mail: ASCII
// letters, digits, common punctuation, single spaces, paragraphs parted by
// one blank line, no word longer than kLongestWord. Both sides filter the
// same prefix the same way, so the frequencies agree.
//
// The context is bounded: a fixed opening (<|endoftext|> where the
// vocabulary has it, then a letter's first lines, at most a quarter of the
// model's window) and the text; when the model's window is full the session starts again
// from the opening and the text's last window/8 tokens, so memory and cost
// per token stay flat for any length.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lm_model_file.h"
#include "texto.h"
#include "texto_seal.h"
#include "tokenizer.h"

namespace texto::format4 {

inline constexpr unsigned kVersion = 4;
inline constexpr unsigned char kMagic[3] = {0x56, 0xB4, 0x34};
inline constexpr std::size_t kHeaderSize = 12;
inline constexpr std::size_t kLongestWord = 32;

struct Model {
  const lm::ModelFile& file;
  const lm::Tokenizer& tokenizer;
};

// The model's short name, as a text's header carries it: 8 hex digits.
std::string ShortName(const lm::ModelFile& file);

// The disguised text for `data`: paragraphs wrapped at kLineWidth columns,
// parted by a blank line, each line ending in LF. Without a passphrase the
// same data and model always give the same text. `threads` only changes the
// speed.
std::string Disguise(std::string_view data, const Model& model, const Passphrase* passphrase = nullptr,
                     unsigned threads = 1, seal::KeyCost cost = seal::kWriteCost);

// The bytes hidden in the fourth-format text within `text` (a mail: the text
// may follow a greeting and be followed by a signature, be rewrapped,
// quoted with "> ", have curly quotes, no-break spaces, CR LF line ends and
// trailing blanks). Throws RevealError: NotDisguised where no text of this
// format made with this model starts in it.
std::string Reveal(std::string_view text, const Model& model, std::uint64_t maxSize = kDefaultMaxSize,
                   const Passphrase* passphrase = nullptr, unsigned threads = 1);

// The paragraphs of a mail as the writer wrote them: quoting, line ends,
// rewrapping, curly quotes, no-break spaces and blanks undone.
std::vector<std::string> MailParagraphs(std::string_view text);

}  // namespace texto::format4
