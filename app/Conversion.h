#pragma once
// The two conversions behind the window's buttons, as sequences of editor,
// work-file and tool steps. They know nothing of the window: the form hands
// them the editor's line view and a way to run one tool.

#include <functional>
#include <string>

#include "base/SecretBytes.h"
#include "runner/RunResult.h"
#include "text/Strings.h"

// Runs one tool command line to its end. False when the program could not be
// started, without a word to the user: the conversion's reason then says it
// (the runner's own text, "Could not start the RunTime Module: " and the
// command line, then the system's reason from `result`). `inheritedFd`, unless -1, is the descriptor that tool alone
// inherits (the passphrase's pipe, which its command line names).
using RunTool =
    std::function<bool(const std::string& commandLine, runner::RunResult* result, int inheritedFd)>;

// The passphrase, for the conversions. `held` is the one set for the running
// program (empty: none; no `held`: the conversions know of none). With one,
// the encode seals. The decode of a sealed text with none held calls `ask`,
// which fills `held` and returns true, or returns false when the user
// declined. A passphrase asked for that texto.exe finds wrong is forgotten
// (`held` emptied), so that the next command asks again; one that was held
// already stays held (a failed reveal never ends sealing), and the failure
// says so.
struct Sealing {
  base::SecretBytes* held = nullptr;
  std::function<bool()> ask;
};

struct ConversionResult {
  bool done = false;
  // Why it failed, for the user.
  std::string reason;
  // What the user should hear although it worked (a tool's warning); empty
  // when there is nothing.
  std::string notice;
  // Not done because the user declined to give a passphrase: the text is as
  // it was, and there is nothing to tell.
  bool declined = false;
};

// Puts "BEGIN" in front of the text, then uuencodes and disguises it (sealed
// with the passphrase held, if any); the disguised text replaces the editor
// text.
ConversionResult EncodeText(TStrings& lines, const RunTool& run, const Sealing& sealing = {});

// Turns disguised text back into the text it came from and removes the
// "BEGIN" line that encoding put in front of it. When the text holds more
// disguised text after the part turned back, the notice says so. A sealed
// text is unsealed with the passphrase held, or asked for (see Sealing).
ConversionResult DecodeText(TStrings& lines, const RunTool& run, const Sealing& sealing = {});

// Whatever happens, a conversion leaves the editor either with its result or
// with the text it had before, and leaves none of its work files on disk.
// One that finds a file of the user's at one of its work files' names does
// not start: its reason names the files (see WorkFiles.h).
