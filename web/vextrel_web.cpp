// The page's two commands, as the window's: the same steps over the same
// code, in memory instead of work files. Encode puts the marker line in
// front of the text, uuencodes it as uuencode.com does and disguises it as
// texto.exe does; decode reveals as texto.exe -u does, decodes as
// uudecode.com does and takes the marker line away. A failure gives the
// reason the window would show: the tool's error line, or the editor's.
// Either command may be given a passphrase: encode then seals the text with
// it, and decode opens a sealed text with it.
//
// The only file of the page that calls texto.

#include <emscripten/emscripten.h>

#include <cstddef>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "beginname.h"
#include "texto.h"
#include "texto_format1.h"
#include "texto_model_web.h"
#include "texto_passphrase.h"
#include "texto_passphrase_rule.h"
#include "platform/PassphraseWords.h"
#include "text/Exceptions.h"
#include "text/LineBreaks.h"
#include "text/Strings.h"
#include "toolcalls/OutsideTools.h"
#include "toolio.h"
#include "uu.h"

namespace {

// The most the text area holds, as bytes of the text (web/CMakeLists.txt
// says why): a larger text, or a result that would be larger, is refused as
// the window's editor refuses a text past its capacity.
constexpr std::size_t kCapacity = VEXTREL_PAGE_CAPACITY;

// The mode the uu tools write on a begin line.
constexpr unsigned kMode = 0644;
// The name texto.exe -u puts on its begin line.
constexpr const char* kRevealedName = "TEXTO.OUT";

// Why a command failed, as the window tells it.
struct Failed {
  std::string reason;
};
// A sealed text and no passphrase: the window asks for one.
struct NeedsPassphrase {
  std::string reason;
};
// A sealed text the passphrase does not open: the window tells it as any
// failure, and the page puts the passphrase right.
struct WrongPassphrase {
  std::string reason;
};

// A tool's error line, as the window shows the last line a tool wrote.
Failed ToolSaid(const char* tool, const std::string& action, const std::string& file,
                const std::string& reason) {
  return {std::string(tool) + ": " + toolio::Failure(action, toolio::Shortened(file), reason).what()};
}

// Runs one tool's step; running out of memory is reported as the tool
// reports it.
template <typename Step>
auto RunTool(const char* tool, const char* action, const char* file, Step step) {
  try {
    return step();
  } catch (const std::bad_alloc&) {
    throw ToolSaid(tool, action, file, "out of memory");
  }
}

// The uuencoded bytes decoded, or the error line `tool` gives for them.
uu::Decoded DecodeUu(const std::string& uuencoded, const char* tool, const std::string& action,
                     const std::string& file) {
  try {
    return uu::Decode(uuencoded);
  } catch (const uu::DecodeError& e) {
    const std::string where = e.line() ? "line " + std::to_string(e.line()) + ": " : "";
    throw ToolSaid(tool, action, file, where + e.what());
  }
}

// The text area's refusal of a text of `size` bytes, `what` it is, as the
// window's editor refuses one.
Failed OverCapacity(std::size_t size, const std::string& what, const std::string& whatToDo) {
  return {CapacityMessage(EInvalidOperation(size, kCapacity), what, whatToDo)};
}

// A text of `size` bytes past the capacity is refused; without `sizeKnown`,
// `size` is only the least it can be.
void RefuseOverCapacity(std::size_t size, bool sizeKnown = true) {
  if (size > kCapacity) throw OverCapacity(sizeKnown ? size : 0, "the text", "Shorten it, or turn it in parts.");
}

// What a result too large for the text area is, and what to do.
struct Result {
  const char* what;
  const char* whatToDo;
};
constexpr Result kDisguised{"the disguised text", kDisguiseInParts};
constexpr Result kTurnedBack{"the text turned back",
                             "The desktop program holds larger texts: turn it back there."};

// What the editor shows of a tool's output file: cut at the first NUL, line
// breaks made CR LF, no more than it holds.
std::string LoadedAsEditorText(std::string bytes, const Result& result) {
  const std::size_t nul = bytes.find('\0');
  if (nul != std::string::npos) bytes.resize(nul);
  const std::size_t size = bytes.size() + CountLoneBreaks(bytes, LeadByteSet{});
  if (size > kCapacity) throw OverCapacity(size, result.what, result.whatToDo);
  NormaliseLineBreaks(bytes, LeadByteSet{});
  return bytes;
}

std::string Encode(std::string text, const texto::Passphrase* passphrase) {
  RefuseOverCapacity(text.size());
  StringBuffer buffer(std::move(text));
  TStrings lines(buffer);
  lines.Insert(0, toolcalls::kMarkerLine);
  const std::string uuencoded = RunTool("uuencode.com", "cannot encode", toolcalls::kPlainText,
                                        [&] { return uu::Encode(buffer.Text(), toolcalls::kPlainText, kMode); });
  buffer.SetText({});
  std::string disguised = RunTool("texto.exe", "cannot disguise", toolcalls::kEncodedUu, [&] {
    return texto::Disguise(DecodeUu(uuencoded, "texto.exe", "cannot read uuencoded data", toolcalls::kEncodedUu).data,
                           passphrase);
  });
  return LoadedAsEditorText(std::move(disguised), kDisguised);
}

// texto.exe -u's reveal. Here a format's model comes only once a text asks
// for it, and a text of the first format, whose words are compiled in, asks
// for none: where a model is missing, the first format reads the text before
// the model is fetched. A text of no format that is here could be of the
// missing model's, which is then fetched to tell.
std::string Reveal(std::string_view text, const texto::Passphrase* passphrase, texto::RevealNotes& notes) {
  try {
    return texto::Reveal(text, kCapacity, notes, passphrase);
  } catch (const web::ModelMissing&) {
    try {
      return texto::format1::Reveal(text, kCapacity, &notes);
    } catch (const texto::RevealError& e) {
      if (e.kind() != texto::RevealError::Kind::NotDisguised) throw;
    }
    throw;
  }
}

// The warnings of a command that worked, as texto.exe writes them and the
// window shows them: one a line.
std::string& Notice() {
  static std::string notice;
  return notice;
}

// texto.exe's warnings for what `notes` says of the text revealed.
std::string Warnings(const texto::RevealNotes& notes, const texto::Passphrase* passphrase) {
  std::string warnings;
  const auto warn = [&](const std::string& what) {
    if (!warnings.empty()) warnings += '\n';
    warnings += std::string("texto.exe: warning: ") + toolcalls::kPlainText + ": " + what;
  };
  if (passphrase != nullptr && !notes.sealed) warn(texto::kNotSealedWarning);
  if (!notes.Warning().empty()) warn(notes.Warning());
  return warnings;
}

std::string Decode(std::string text, const texto::Passphrase* passphrase) {
  RefuseOverCapacity(text.size());
  std::string uuencoded = RunTool("texto.exe", "cannot reveal", toolcalls::kPlainText, [&] {
    try {
      texto::RevealNotes notes;
      std::string revealed = uu::Encode(Reveal(text, passphrase, notes), kRevealedName, kMode);
      Notice() = Warnings(notes, passphrase);
      return revealed;
    } catch (const texto::TooLargeError&) {
      // Refused as soon as it passed the limit: how much larger is not known.
      throw OverCapacity(0, kTurnedBack.what, kTurnedBack.whatToDo);
    } catch (const texto::RevealError& e) {
      Failed said = ToolSaid("texto.exe", "cannot reveal", toolcalls::kPlainText, e.what());
      if (e.kind() == texto::RevealError::Kind::Sealed) throw NeedsPassphrase{std::move(said.reason)};
      if (e.kind() == texto::RevealError::Kind::WrongPassphrase) throw WrongPassphrase{std::move(said.reason)};
      throw said;
    }
  });
  text = std::string();
  std::string data = RunTool("uudecode.com", "cannot decode", toolcalls::kRevealedUu, [&] {
    uu::Decoded decoded = DecodeUu(uuencoded, "uudecode.com", "", toolcalls::kRevealedUu);
    // A browser has no locale: a name reads as UTF-8, as under the desktop's.
    if (const char* why = uu::WhyNotPlainName(decoded.name, uu::NameEncoding::Utf8))
      throw ToolSaid("uudecode.com", "refusing the name on the begin line", toolcalls::kRevealedUu,
                     uu::Printable(decoded.name) + " " + why);
    return std::move(decoded.data);
  });
  uuencoded = std::string();
  StringBuffer buffer(LoadedAsEditorText(std::move(data), kTurnedBack));
  // Only the marker line goes: text disguised elsewhere keeps its first line.
  const std::string_view marker = toolcalls::kMarkerLine;
  const std::string& loaded = buffer.Text();
  if (loaded.starts_with(marker) &&
      (loaded.size() == marker.size() || std::string_view(loaded).substr(marker.size()).starts_with("\r\n"))) {
    TStrings lines(buffer);
    lines.Delete(0);
  }
  return buffer.Text();
}

// What the last call left for the page to read: the result, the reason it
// failed, or the name of the model it needs.
std::string& Outcome() {
  static std::string outcome;
  return outcome;
}

enum Status : int { kDone = 0, kFailed = 1, kNeedsModel = 2, kNeedsPassphrase = 3, kWrongPassphrase = 4 };

// The passphrase the page handed over for one command, in memory that is
// wiped when the command is done; none when it handed over none. One the
// rule refuses (a line break in it) is refused here as in texto.exe and
// the window, so that it never seals as something the field did not show.
std::optional<texto::Passphrase> PassphraseOf(const char* bytes, std::size_t size) {
  if (size == 0) return std::nullopt;
  const std::string problem = texto::PassphraseProblem(std::string_view(bytes, size));
  if (!problem.empty()) throw Failed{passphrase_words::Sentence(problem)};
  return texto::Passphrase(std::string_view(bytes, size));
}

template <typename Command>
int Run(const char* bytes, std::size_t size, const char* passphraseBytes, std::size_t passphraseSize,
        Command command) {
  std::string& outcome = Outcome();
  outcome = std::string();
  Notice() = std::string();
  try {
    const std::optional<texto::Passphrase> passphrase = PassphraseOf(passphraseBytes, passphraseSize);
    outcome = command(size ? std::string(bytes, size) : std::string(), passphrase ? &*passphrase : nullptr);
    return kDone;
  } catch (const web::ModelMissing& missing) {
    outcome = missing.name();
    return kNeedsModel;
  } catch (const NeedsPassphrase& needs) {
    outcome = needs.reason;
    return kNeedsPassphrase;
  } catch (const WrongPassphrase& wrong) {
    outcome = wrong.reason;
    return kWrongPassphrase;
  } catch (const Failed& failed) {
    outcome = failed.reason;
  } catch (const Exception& e) {
    outcome = e.Message();
  } catch (const std::bad_alloc&) {
    outcome = EOutOfMemory().Message();
  } catch (const std::length_error&) {
    outcome = EOutOfMemory().Message();
  }
  return kFailed;
}

}  // namespace

extern "C" {

// Each command takes the text's bytes and the passphrase's (size 0: none).
EMSCRIPTEN_KEEPALIVE int vx_encode(const char* text, std::size_t size, const char* passphrase,
                                   std::size_t passphraseSize) {
  return Run(text, size, passphrase, passphraseSize, Encode);
}

EMSCRIPTEN_KEEPALIVE int vx_decode(const char* text, std::size_t size, const char* passphrase,
                                   std::size_t passphraseSize) {
  return Run(text, size, passphrase, passphraseSize, Decode);
}

// Refuses a text of `size` bytes or more when that is past the capacity,
// without its bytes (so without its exact size).
EMSCRIPTEN_KEEPALIVE int vx_refuse_size(std::size_t size) {
  return Run(nullptr, 0, nullptr, 0, [size](std::string, const texto::Passphrase*) {
    RefuseOverCapacity(size, false);
    return std::string();
  });
}

// Leaves as the outcome the warning the tools give for a weak passphrase,
// or nothing: the same rule everywhere.
EMSCRIPTEN_KEEPALIVE int vx_passphrase_warning(const char* passphrase, std::size_t size) {
  Outcome() = texto::PassphraseWarning(std::string_view(passphrase, size));
  return kDone;
}

EMSCRIPTEN_KEEPALIVE const char* vx_outcome() { return Outcome().data(); }

EMSCRIPTEN_KEEPALIVE std::size_t vx_outcome_size() { return Outcome().size(); }

EMSCRIPTEN_KEEPALIVE void vx_outcome_clear() { Outcome() = std::string(); }

// The warnings of the last command, when it worked (empty: none).
EMSCRIPTEN_KEEPALIVE const char* vx_notice() { return Notice().data(); }

EMSCRIPTEN_KEEPALIVE std::size_t vx_notice_size() { return Notice().size(); }

// Takes over `bytes` (from malloc) as the model `name`, or frees them and
// leaves the reason as the outcome.
EMSCRIPTEN_KEEPALIVE int vx_adopt_model(const char* name, char* bytes, std::size_t size) {
  try {
    web::AdoptModel(name, bytes, size);
    return kDone;
  } catch (const std::exception& e) {
    std::free(bytes);
    Outcome() = e.what();
    return kFailed;
  }
}

}  // extern "C"
