#pragma once
// The two conversions behind the window's buttons, as sequences of editor,
// work-file and tool steps. They know nothing of the window: the form hands
// them the editor's line view and a way to run one tool.

#include <functional>
#include <string>

#include "runner/RunResult.h"
#include "text/Strings.h"

// Runs one tool command line to its end. False when the program could not be
// started, without a word to the user: the conversion's reason then says it
// (the runner's own text, "Could not start the RunTime Module: " and the
// command line).
using RunTool = std::function<bool(const std::string& commandLine, runner::RunResult* result)>;

struct ConversionResult {
  bool done = false;
  // Why it failed, for the user.
  std::string reason;
  // What the user should hear although it worked (a tool's warning); empty
  // when there is nothing.
  std::string notice;
};

// Puts "BEGIN" in front of the text, then uuencodes and disguises it; the
// disguised text replaces the editor text.
ConversionResult EncodeText(TStrings& lines, const RunTool& run);

// Turns disguised text back into the text it came from and removes the
// "BEGIN" line that encoding put in front of it. When the text holds more
// disguised text after the part turned back, the notice says so.
ConversionResult DecodeText(TStrings& lines, const RunTool& run);

// Whatever happens, a conversion leaves the editor either with its result or
// with the text it had before, and leaves none of its work files on disk.
