// texto.exe [-u] [IN[>OUT]]: turns a uuencoded file into English-looking
// prose, and with -u turns such prose back into a uuencoded file. With a
// passphrase (from a file, an inherited descriptor or the terminal, never
// from the command line) the prose is sealed, and only it turns it back.
//
// The program starts this tool without a shell, so "IN>OUT" arrives as one
// argument: ">" parts the input name from the output name. In a shell the
// shell takes the ">" itself and the text goes to standard output.

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <variant>
#include <vector>

#include "base/Retry.h"
#include "base/UniqueFd.h"
#include "outputfile.h"
#include "secretinput.h"
#include "texto.h"
#include "texto_format3.h"
#include "base/SecretMemory.h"
#include "texto_passphrase.h"
#include "texto_passphrase_rule.h"
#include "toolio.h"
#include "toolstreams.h"
#include "uu.h"
#ifdef TEXTO_LANGUAGE_MODEL
#include "texto_format4.h"
#include "texto_lm_files.h"
#endif

namespace {

constexpr const char* kTool = "texto.exe";
constexpr const char* kUsage =
    "usage: texto.exe [-u] [--max-size=BYTES] [--older-window=BYTES]\n"
    "                 [-p | --passphrase-file FILE | --passphrase-fd=N]\n"
    "                 [--model[=NAME]] [--threads=N] [IN[>OUT]]\n"
    "       texto.exe --fetch-model[=NAME]\n";
constexpr const char* kHelp =
    "Reads the uuencoded file IN and writes its data disguised as English prose\n"
    "to OUT. With -u, reads disguised prose from IN and writes OUT as a uuencoded\n"
    "file whose begin line names TEXTO.OUT. Without IN, or with IN \"-\", reads\n"
    "standard input; without \">OUT\", writes standard output. OUT is replaced\n"
    "only once it is complete.\n"
    "  -u                reveal: disguised prose to uuencoded file\n"
    "  --max-size=BYTES  reveal at most BYTES of data (default 67108864, 64 MiB)\n"
    "  --older-window=BYTES\n"
    "                    read texts of the first two formats BYTES at a time, at\n"
    "                    least 65536 (default 4194304, 4 MiB): a longer one is\n"
    "                    refused; reading costs some six times BYTES of memory\n"
    "  -p, --ask-passphrase\n"
    "                    ask for a passphrase on the terminal, not echoed (twice\n"
    "                    to disguise): the text is sealed with it, or opened\n"
    "  --passphrase-file FILE\n"
    "                    the passphrase is FILE, one line of text (UTF-8, or\n"
    "                    UTF-16 with its byte-order mark; its line end taken off)\n"
    "  --passphrase-fd=N the passphrase is read as FILE is from inherited\n"
    "                    descriptor N (on Windows a handle), up to its end\n"
    "  --model[=NAME]    disguise with a pretrained language model: NAME is a\n"
    "                    model hub name or a folder of its files (bare: the\n"
    "                    default, distilbert/distilgpt2); never fetched here. With\n"
    "                    -u, the model to read with (without it, the default where\n"
    "                    it has been fetched)\n"
    "  --fetch-model[=NAME]\n"
    "                    fetch the model from the model hub into its cache\n"
    "                    (HF_HUB_CACHE, HF_HOME/hub or ~/.cache/huggingface/hub)\n"
    "                    and make its integer form beside it, once\n"
    "  --threads=N       the language model's threads (default 1); the text is\n"
    "                    the same for any N\n"
    "  --help            print this help\n"
    "A sealed text is refused without its passphrase (exit status 3) and with a\n"
    "wrong one; a text that is not sealed is revealed whatever the passphrase,\n"
    "with a warning that anyone could have written it.\n"
    "An empty passphrase is refused, and so is one with a line break or another\n"
    "control character in it; one shorter than 12 characters, or of fewer\n"
    "than 5 different ones, is taken with a warning.\n";

// The name the revealed data gets on the begin line: the decoder writes it.
constexpr const char* kRevealedName = "TEXTO.OUT";

// Where the passphrase comes from.
enum class PassphraseFrom { None, Ask, File, Descriptor };

// The exit status of a sealed text revealed without a passphrase, so that a
// caller can ask for one and try again.
constexpr int kSealedStatus = 3;

struct Arguments {
  bool help = false;
  bool reveal = false;
  PassphraseFrom passphraseFrom = PassphraseFrom::None;
  std::string passphraseFile;
  std::uint64_t passphraseDescriptor = 0;
  std::uint64_t maxSize = texto::kDefaultMaxSize;
  std::uint64_t olderWindow = texto::kOlderFormatWindow;
  std::optional<std::string> model;       // --model, its name ("" bare)
  std::optional<std::string> fetchModel;  // --fetch-model, its name ("" bare)
  std::uint64_t threads = 1;
  std::string input;   // empty: standard input
  std::string output;  // empty: standard output
};

// A wrong call: the tool says what is wrong, then prints its usage.
struct WrongCall {
  std::string what;  // the argument at fault, as given
  std::string why;
};

// "IN>OUT" in one argument, or split over two or three where a shell-like
// caller put blanks around the ">".
std::optional<std::string> JoinOperands(const std::vector<std::string>& operands) {
  std::string joined;
  for (std::size_t i = 0; i < operands.size(); ++i) {
    if (i > 0 && joined.back() != '>' && operands[i].front() != '>') return std::nullopt;
    joined += operands[i];
  }
  return joined;
}

// A count of bytes in decimal digits, up to the largest 64-bit number.
std::optional<WrongCall> ParseSize(const std::string& option, std::uint64_t& size) {
  const std::string text = option.substr(option.find('=') + 1);
  if (text.empty()) return WrongCall{option, "no number of bytes given"};
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return WrongCall{option, "not a whole number of bytes"};
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (value > (UINT64_MAX - digit) / 10)
      return WrongCall{option, "too large, the most is " + std::to_string(UINT64_MAX)};
    value = value * 10 + digit;
  }
  size = value;
  return std::nullopt;
}

// The arguments, or what is wrong with them.
std::variant<Arguments, WrongCall> ParseArguments(int argc, char** argv) {
  Arguments args;
  std::vector<std::string> operands;
  bool optionsDone = false;
  // One source of the passphrase at most.
  const auto passphraseFrom = [&](const std::string& arg, PassphraseFrom from) -> std::optional<WrongCall> {
    if (args.passphraseFrom != PassphraseFrom::None)
      return WrongCall{arg, "a second passphrase option; give one"};
    args.passphraseFrom = from;
    return std::nullopt;
  };
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (!optionsDone && (arg == "-p" || arg == "--ask-passphrase")) {
      if (std::optional<WrongCall> wrong = passphraseFrom(arg, PassphraseFrom::Ask)) return *wrong;
    } else if (!optionsDone && (arg == "--passphrase-file" || arg.rfind("--passphrase-file=", 0) == 0)) {
      if (std::optional<WrongCall> wrong = passphraseFrom(arg, PassphraseFrom::File)) return *wrong;
      if (arg == "--passphrase-file") {
        if (i + 1 >= argc) return WrongCall{arg, "no FILE given"};
        args.passphraseFile = argv[++i];
      } else {
        args.passphraseFile = arg.substr(arg.find('=') + 1);
      }
      if (args.passphraseFile.empty()) return WrongCall{arg, "an empty FILE name"};
    } else if (!optionsDone && arg.rfind("--passphrase-fd=", 0) == 0) {
      if (std::optional<WrongCall> wrong = passphraseFrom(arg, PassphraseFrom::Descriptor)) return *wrong;
      if (std::optional<WrongCall> wrong = ParseSize(arg, args.passphraseDescriptor))
        return WrongCall{arg, "not a descriptor's number"};
    } else if (!optionsDone && arg == "--help") {
      args.help = true;
    } else if (!optionsDone && arg == "-u") {
      args.reveal = true;
    } else if (!optionsDone && arg.rfind("--max-size=", 0) == 0) {
      if (std::optional<WrongCall> wrong = ParseSize(arg, args.maxSize)) return *wrong;
    } else if (!optionsDone && arg.rfind("--older-window=", 0) == 0) {
      if (std::optional<WrongCall> wrong = ParseSize(arg, args.olderWindow)) return *wrong;
      if (args.olderWindow < texto::kOlderFormatWindowLeast || args.olderWindow > SIZE_MAX / 2)
        return WrongCall{arg, "out of range: from " + std::to_string(texto::kOlderFormatWindowLeast) + " to " +
                                  std::to_string(SIZE_MAX / 2)};
    } else if (!optionsDone && (arg == "--model" || arg.rfind("--model=", 0) == 0)) {
      args.model = arg == "--model" ? std::string() : arg.substr(8);
      if (arg != "--model" && args.model->empty()) return WrongCall{arg, "an empty model NAME"};
    } else if (!optionsDone && (arg == "--fetch-model" || arg.rfind("--fetch-model=", 0) == 0)) {
      args.fetchModel = arg == "--fetch-model" ? std::string() : arg.substr(14);
      if (arg != "--fetch-model" && args.fetchModel->empty()) return WrongCall{arg, "an empty model NAME"};
    } else if (!optionsDone && arg.rfind("--threads=", 0) == 0) {
      if (std::optional<WrongCall> wrong = ParseSize(arg, args.threads)) return WrongCall{arg, "not a number of threads"};
      if (args.threads < 1 || args.threads > 256) return WrongCall{arg, "out of range: from 1 to 256"};
    } else if (!optionsDone && arg == "--") {
      optionsDone = true;
    } else if (!optionsDone && arg.size() > 1 && arg[0] == '-' && arg[1] != '>') {
      return WrongCall{arg, "unknown option"};
    } else if (!arg.empty()) {
      operands.push_back(arg);
    } else {
      return WrongCall{"", "an empty argument"};
    }
  }
  // The passphrase cannot come from standard input when the text does.
  const auto passphraseFromTheText = [&]() -> std::optional<WrongCall> {
    if (args.help || args.passphraseFrom != PassphraseFrom::Descriptor || args.passphraseDescriptor != 0 ||
        !args.input.empty())
      return std::nullopt;
    return WrongCall{"--passphrase-fd=0", "standard input is the text here; give IN"};
  };
  if (args.help || operands.empty()) {
    if (std::optional<WrongCall> wrong = passphraseFromTheText()) return *wrong;
    return args;
  }
  std::optional<std::string> joined = JoinOperands(operands);
  if (!joined) return WrongCall{operands[1], "a second input; IN>OUT names an output"};
  std::size_t arrow = joined->find('>');
  if (arrow == std::string::npos) {
    args.input = *joined;
  } else {
    // "IN>>OUT" or "IN>A>B" would name a file ">OUT" or "A>B".
    if (joined->find('>', arrow + 1) != std::string::npos)
      return WrongCall{*joined, "more than one \">\"; IN>OUT takes one"};
    args.input = joined->substr(0, arrow);
    args.output = joined->substr(arrow + 1);
    if (args.output.empty()) return WrongCall{*joined, "no output name after \">\""};
  }
  if (args.input == "-") args.input.clear();
  if (std::optional<WrongCall> wrong = passphraseFromTheText()) return *wrong;
  return args;
}

std::string InputName(const Arguments& args) { return toolio::InputName(args.input); }

// Read in pieces of this size, and never more at once: the text both ways
// streams through fixed buffers and the disguise's own state.
constexpr std::size_t kPieceBytes = std::size_t{1} << 20;
static_assert(kPieceBytes >= uu::Decoder::kLongestLine);

// Data goes to the disguise in pieces of this size, so that the text one
// call makes (some seven times as much) stays small.
constexpr std::size_t kDataPiece = std::size_t{64} << 10;

#ifdef TEXTO_LANGUAGE_MODEL
// The longest input tried as the language model's disguise.
constexpr std::size_t kFourthFormatMost = std::size_t{4} << 20;
#endif

using toolio::Input;
using toolio::Output;

// Set when the text was sealed and no passphrase was given: the tool ends
// with kSealedStatus.
bool sealedWithoutPassphrase = false;

// Told with "does not hold disguised text" where the language model's
// disguise could not be tried for want of its model.
std::string modelHint;

// Runs a step of the reveal, its errors told as the tool tells them.
template <typename Step>
auto Revealing(const Arguments& args, Step step) {
  try {
    return step();
  } catch (const texto::TooLargeError& e) {
    throw toolio::Failure("cannot reveal", InputName(args),
                          std::string(e.what()) + " (--max-size=BYTES allows more)");
  } catch (const texto::RevealError& e) {
    if (e.kind() == texto::RevealError::Kind::Sealed) {
      sealedWithoutPassphrase = true;
      throw toolio::Failure("", InputName(args), e.what());
    }
    // The one other size a reveal can pass: an older format's window.
    const char* more = e.kind() == texto::RevealError::Kind::TooLarge ? " (--older-window=BYTES reads more)" : "";
    const std::string hint = e.kind() == texto::RevealError::Kind::NotDisguised ? modelHint : "";
    throw toolio::Failure("cannot reveal", InputName(args), e.what() + std::string(more) + hint);
  }
}

// A buffer left as it comes: a short input touches only the pages it uses,
// where zeroing a megabyte first would be most of a one-line run.
class RawBuffer {
public:
  explicit RawBuffer(std::size_t size) : bytes_(new char[size]), size_(size) {}
  char* data() { return bytes_.get(); }
  std::size_t size() const { return size_; }

private:
  std::unique_ptr<char[]> bytes_;
  std::size_t size_;
};

// The uuencoded input through one fixed buffer, as uudecode.com reads it:
// what a step leaves unread (the start of a line) moves to the front and
// more is read behind it. The data goes on to the disguise as it comes.
template <typename Take>
void DecodeInput(const Arguments& args, const Input& in, Take take) {
  RawBuffer text(kPieceBytes);
  RawBuffer data(uu::Decoder::DecodedRoom(kPieceBytes));
  uu::Decoder decoder;
  std::size_t held = 0;
  bool atEnd = false;
  bool wantMore = true;
  while (!decoder.finished()) {
    if (wantMore && !atEnd && held < text.size()) {
      const std::size_t got = toolio::ReadSome(in.fd, text.data() + held, text.size() - held, InputName(args));
      atEnd = got == 0;
      held += got;
    }
    uu::Decoder::Step step;
    try {
      step = decoder.Read({text.data(), held}, atEnd, data.data());
    } catch (const uu::DecodeError& e) {
      std::string where = e.line() ? "line " + std::to_string(e.line()) + ": " : "";
      throw toolio::Failure("cannot read uuencoded data", InputName(args), where + e.what());
    }
    for (std::size_t at = 0; at < step.produced; at += kDataPiece)
      take(std::string_view{data.data() + at, std::min(kDataPiece, step.produced - at)});
    std::memmove(text.data(), text.data() + step.used, held - step.used);
    held -= step.used;
    wantMore = step.used == 0;
  }
}

void Disguise(const Arguments& args, const Input& in, Output& out, const texto::Passphrase* passphrase) {
  std::string disguised;
#ifdef TEXTO_LANGUAGE_MODEL
  if (args.model) {
    // The model is opened first: a missing one is told before any work.
    const std::string name = args.model->empty() ? std::string(texto::format4::kDefaultModel) : *args.model;
    std::string error;
    const std::unique_ptr<texto::format4::LoadedModel> model = texto::format4::OpenModel(name, &error);
    if (!model) throw toolio::Failure("cannot disguise", "", "no language model: " + error);
    // The text's header names the carried length, so the data is taken
    // whole first; what it makes is far longer than the data anyway.
    std::string data;
    DecodeInput(args, in, [&](std::string_view piece) { data += piece; });
    out.Write(texto::format4::Disguise(data, model->View(), passphrase, static_cast<unsigned>(args.threads)));
    out.Publish();
    return;
  }
#endif
  texto::format3::Writer writer(passphrase);
  DecodeInput(args, in, [&](std::string_view piece) {
    writer.Put(piece, false, disguised);
    out.Write(disguised);
    disguised.clear();
  });
  writer.Put({}, true, disguised);
  out.Write(disguised);
  out.Publish();
}

// The revealed data as uuencoded lines naming kRevealedName, written as the
// data comes: whole lines only until the end. The begin line waits for the
// first data, so that nothing is written while the text might yet be one of
// the older formats.
class Encoder {
public:
  explicit Encoder(Output& out) : out_(out) {}
  // Takes the whole lines' worth from the front of `data`, or all of it
  // with `final`.
  void Put(std::string& data, bool final) {
    const std::size_t lines = final ? data.size() : data.size() / uu::kBytesPerLine * uu::kBytesPerLine;
    if (lines == 0) return;
    Begin();
    encoded_.resize(uu::EncodedSize(lines));
    const char* end = uu::EncodeLines({data.data(), lines}, encoded_.data());
    out_.Write({encoded_.data(), static_cast<std::size_t>(end - encoded_.data())});
    data.erase(0, lines);
  }
  void End(std::string& data) {
    Put(data, true);
    Begin();
    out_.Write(uu::kEndLines);
  }

private:
  void Begin() {
    if (!begun_) out_.Write(uu::BeginLine(kRevealedName, 0644));
    begun_ = true;
  }
  Output& out_;
  std::vector<char> encoded_;
  bool begun_ = false;
};

// The text through the current format's reader a piece at a time; the data
// it gives back, each chunk only once its checksum matched, is encoded as it
// comes. Until a text of the current format has certainly begun, the older
// formats' reader goes through the same pieces, for a text of theirs that
// has to be checked whole before anything of it is written. The output
// takes its name only once the whole text was read. `warnings` gets what the
// user should hear even when the reveal works, one a line.
void Reveal(const Arguments& args, const Input& in, Output& out, std::vector<std::string>& warnings,
            const texto::Passphrase* passphrase) {
  Encoder encoder(out);
  RawBuffer piece(kPieceBytes);
  std::string data;
  // The input's first megabytes, kept for the language model's disguise,
  // which is tried only where the other formats find nothing (they are
  // quick to say so, it is not): its texts are short by nature, a model
  // writing some tens of words a second, so a longer input is of theirs.
  std::string ahead;
  bool aheadIsAll = false;
#ifdef TEXTO_LANGUAGE_MODEL
  while (ahead.size() < kFourthFormatMost) {
    const std::size_t got = toolio::ReadSome(in.fd, piece.data(), piece.size(), InputName(args));
    if (got == 0) {
      aheadIsAll = true;
      break;
    }
    ahead.append(piece.data(), got);
  }
#endif
  // Sets `data` to what the language model's text in the input holds, if
  // the input holds one.
  const auto fourthFormat = [&]() -> bool {
#ifdef TEXTO_LANGUAGE_MODEL
    if (!aheadIsAll) return false;
    const std::string name =
        args.model && !args.model->empty() ? *args.model : std::string(texto::format4::kDefaultModel);
    std::string error;
    const std::unique_ptr<texto::format4::LoadedModel> model = texto::format4::OpenModel(name, &error);
    if (!model && args.model) throw toolio::Failure("cannot reveal", InputName(args), "no language model: " + error);
    if (!model) {
      modelHint = "; a text of the language model's disguise needs its model, fetched with: " +
                  texto::format4::FetchCommand(name);
      return false;
    }
    try {
      data = texto::format4::Reveal(ahead, model->View(), args.maxSize, passphrase, static_cast<unsigned>(args.threads));
      return true;
    } catch (const texto::RevealError& e) {
      if (e.kind() != texto::RevealError::Kind::NotDisguised) throw;
    }
#endif
    return false;
  };
  texto::format3::Reader reader(args.maxSize, passphrase);
  // Each chunk is encoded as soon as its checksum matched: a short text
  // can hold a great deal of data.
  const texto::format3::Reader::Drain drain = [&](std::string& revealed) { encoder.Put(revealed, false); };
  std::optional<texto::OlderReader> older(std::in_place, args.maxSize,
                                         static_cast<std::size_t>(args.olderWindow));
  std::size_t fed = 0;  // of `ahead`
  for (bool last = false; !last;) {
    std::string_view text;
    if (fed < ahead.size()) {
      text = std::string_view(ahead).substr(fed, std::min(ahead.size() - fed, kPieceBytes));
      fed += text.size();
      last = aheadIsAll && fed == ahead.size();
    } else {
      const std::size_t got = aheadIsAll ? 0 : toolio::ReadSome(in.fd, piece.data(), piece.size(), InputName(args));
      last = got == 0;
      text = std::string_view(piece.data(), got);
    }
    if (older) older->Put(text, last);
    Revealing(args, [&] { reader.Put(text, last, data, drain); });
    if (older && reader.Certain()) older.reset();
    encoder.Put(data, false);
  }
  texto::RevealNotes notes;
  if (reader.Found()) {
    notes = reader.notes();
    encoder.End(data);
  } else {
    // A text of a newer format is told as such; only a text with nothing of
    // the current format may be of an older one.
    Revealing(args, [&] {
      try {
        try {
          reader.NothingFound();
        } catch (const texto::RevealError& e) {
          if (e.kind() != texto::RevealError::Kind::NotDisguised || !older) throw;
        }
        older->Finish([&](std::string_view revealed) {
          data += revealed;
          encoder.Put(data, false);
        }, notes);
      } catch (const texto::RevealError& e) {
        if (e.kind() != texto::RevealError::Kind::NotDisguised || !fourthFormat()) throw;
      }
    });
    encoder.End(data);
  }
  // A passphrase given is no proof that the text came from whoever holds
  // it: anyone can write a text that is not sealed.
  if (passphrase != nullptr && !notes.sealed) warnings.push_back(InputName(args) + ": " + texto::kNotSealedWarning);
  if (!notes.Warning().empty()) warnings.push_back(InputName(args) + ": " + notes.Warning());
  out.Publish();
}

// Writing the output over the input would lose the input before the output
// is whole; a name that leads to the input file by another path counts too.
void RefuseOutputOverInput(const Arguments& args) {
  if (args.input.empty() || args.output.empty()) return;
  if (toolio::SameFile(args.input, args.output))
    throw toolio::Failure(args.reveal ? "cannot reveal" : "cannot disguise", args.input,
                          "the output would replace the input");
}

// The passphrase from where the arguments say, or none. Asked twice to
// disguise, since a mistyped one would seal the text for good.
std::optional<texto::Passphrase> ReadPassphrase(const Arguments& args) {
  if (args.passphraseFrom == PassphraseFrom::None) return std::nullopt;
  // Before the first byte is read: a core dump would hold the passphrase.
  base::KeepProcessOutOfCoreDumps();
  texto::Passphrase passphrase;
  const toolio::SecretSink take = [&](std::string_view bytes) { passphrase.Append(bytes); };
  switch (args.passphraseFrom) {
    case PassphraseFrom::None: break;
    case PassphraseFrom::File: {
      const base::UniqueFd fd = toolio::OpenToRead(args.passphraseFile);
      toolio::ReadSecretText(fd.Get(), args.passphraseFile, take);
      break;
    }
    case PassphraseFrom::Descriptor: {
      const std::string name = "descriptor " + std::to_string(args.passphraseDescriptor);
      const base::UniqueFd fd = toolio::InheritedDescriptor(args.passphraseDescriptor, name);
      toolio::ReadSecretText(fd.Get(), name, take);
      break;
    }
    case PassphraseFrom::Ask: {
      toolio::AskSecret("Passphrase: ", take);
      if (args.reveal) break;
      texto::Passphrase again;
      toolio::AskSecret("Passphrase again: ", [&](std::string_view bytes) { again.Append(bytes); });
      if (!again.SameAs(passphrase))
        throw toolio::Failure("cannot disguise", "", "the two passphrases typed differ");
      break;
    }
  }
  const std::string problem = texto::PassphraseProblem(passphrase.View());
  if (!problem.empty()) throw toolio::Failure(args.reveal ? "cannot reveal" : "cannot disguise", "", problem);
  return passphrase;
}

#ifdef TEXTO_LANGUAGE_MODEL
// --fetch-model: the model's files into the hub's cache, a progress line on
// standard error, and its integer form made once.
void FetchModel(const Arguments& args) {
  const std::string name = args.fetchModel->empty() ? std::string(texto::format4::kDefaultModel) : *args.fetchModel;
  std::string error;
  bool shown = false;
  const texto::lm::FetchProgress progress = [&](std::uint64_t done, std::uint64_t total) {
    std::fprintf(stderr, "\r%s: fetching %s: %llu of %llu MB", kTool, name.c_str(),
                 static_cast<unsigned long long>(done >> 20), static_cast<unsigned long long>(total >> 20));
    shown = true;
  };
  const std::unique_ptr<texto::format4::LoadedModel> model = texto::format4::FetchModel(name, progress, &error);
  if (shown) std::fputc('\n', stderr);
  if (!model) throw toolio::Failure("cannot fetch the model", name, error);
  std::fprintf(stderr, "%s: %s is ready (model %s)\n", kTool, name.c_str(),
               texto::format4::ShortName(model->file).c_str());
}
#endif

void Run(const Arguments& args) {
  if (args.fetchModel) {
#ifdef TEXTO_LANGUAGE_MODEL
    FetchModel(args);
    return;
#else
    throw toolio::Failure("cannot fetch the model", "", "this build of texto.exe has no model hub client");
#endif
  }
#ifndef TEXTO_LANGUAGE_MODEL
  if (args.model) throw toolio::Failure("cannot disguise", "", "this build of texto.exe has no language model");
#endif
  RefuseOutputOverInput(args);
  const std::optional<texto::Passphrase> passphrase = ReadPassphrase(args);
  if (passphrase && !args.reveal) {
    const std::string weak = texto::PassphraseWarning(passphrase->View());
    if (!weak.empty()) std::fprintf(stderr, "%s: warning: %s\n", kTool, weak.c_str());
  }
  const texto::Passphrase* const key = passphrase ? &*passphrase : nullptr;
  const Input in = toolio::OpenInput(args.input);
  Output out(args.output, toolio::Existing::Replace);
  std::vector<std::string> warnings;
  if (args.reveal) Reveal(args, in, out, warnings, key);
  else Disguise(args, in, out, key);
  for (const std::string& warning : warnings) std::fprintf(stderr, "%s: warning: %s\n", kTool, warning.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  toolio::StartTool(argc, argv);
  std::variant<Arguments, WrongCall> parsed = ParseArguments(argc, argv);
  std::optional<Arguments> arguments;
  if (const auto* wrong = std::get_if<WrongCall>(&parsed))
    toolio::PrintError(kTool, "", wrong->what, wrong->why);
  else
    arguments = std::get<Arguments>(parsed);
  const int status = toolio::ToolMain(kTool, kUsage, kHelp, arguments, Run, [](const Arguments& args) {
    return std::pair<std::string, std::string>(args.reveal ? "cannot reveal" : "cannot disguise", InputName(args));
  });
  return status == 1 && sealedWithoutPassphrase ? kSealedStatus : status;
}
