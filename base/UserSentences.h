#pragma once
// The sentence in the user's words that leads every message of the two
// windows and the page, above the detail (a tool's own line, the program's
// own text), which names what the user never sees: texto.exe, Z.txt. One
// table for all three: the page's build copies its rows into the page's
// script (web/assemble.cmake reads them from this file), so each row stays
// on one line, in the form below, with no '"', '\' or '|' inside a text.

#include <string>
#include <string_view>

namespace base {

struct UserSentenceRow {
  const char* sentence;
  // What a line of the detail holds when the sentence tells it: any of
  // these, parted by '|'.
  const char* fragments;
};

// In order: the first row a line matches tells it.
// clang-format off
inline constexpr UserSentenceRow kUserSentenceRows[] = {
  {"vextrel could not start one of its tools, so nothing was done: it may not be installed whole.", "Could not start the RunTime Module: "},
  {"Another vextrel window is working in this folder: try again once it is done.", "Another conversion is running in this folder."},
  {"The text is too large for the editor.", "Text exceeds memo capacity"},
  {"Files of yours in this folder have the names vextrel works with, so it has left them alone and done nothing.", "which this program did not write"},
  {"The disk is full: there is no room for the files vextrel works with.", "No space left on device|the disk is full|Disk quota exceeded|disk quota is used up|not enough space on the disk"},
  {"vextrel cannot write its work files in this folder.", "Cannot create file|cannot be written|Read-only file system|Permission denied|Access is denied"},
  {"There was not enough memory for this text.", "Out of memory|out of memory"},
  {"This passphrase cannot be used: a passphrase is one line of characters you can see.", "holds a line break; a passphrase is one line|holds a tab or another control character|passphrase is not UTF-8 text"},
  {"The passphrase does not open this text, or the text was changed on its way.", "wrong passphrase, or the text was changed"},
  {"This text is sealed: only its passphrase turns it back.", "sealed with a passphrase; give it with"},
  {"This text was not sealed: anyone could have written it.", "not sealed, although a passphrase was given"},
  {"This text holds no disguised message.", "does not hold disguised text"},
  {"This text was disguised by a newer vextrel, which this one cannot read.", "newer than this texto.exe reads"},
  {"This text was changed or cut short on its way, so it cannot be turned back.", "the text is damaged|is not a word of the disguise vocabulary|the text ends before all it carries"},
  {"The message in this text is larger than vextrel turns back at once.", "more than the limit of|more than is read of one"},
  {"Only the first disguised message in this text was turned back: another follows it.", "more disguised text follows after line"},
  {"The text was turned back, but only in part: it holds a byte the editor cannot show.", "where a NUL byte stands"},
  {"The turned-back text is damaged, so it cannot be given back.", "uudecode.com: "},
  {"One of vextrel's tools was stopped before it finished.", " was stopped by signal "},
  {"The page could not fetch the language model it needs: try again once the network is back.", "The language model could not be loaded"},
  {"The browser kept the clipboard from the page: select the text and copy it yourself.", "The browser did not let the page use the clipboard"},
};
// clang-format on

// For a detail that no row tells: of a failure, and of a command that
// worked but has something to tell.
inline constexpr const char* kGenericSentence = "Something went wrong: the lines below say what.";
inline constexpr const char* kGenericNoticeSentence = "It worked, and the lines below tell more.";

// The sentence for `detail`: that of the first row any of whose fragments
// it holds, or the generic sentence. A failure is told by one sentence,
// whatever the lines of its detail (a tool that cannot start names the
// system's reason on a line of its own).
inline const char* UserSentence(std::string_view detail) {
  for (const UserSentenceRow& row : kUserSentenceRows) {
    for (std::string_view fragments = row.fragments; !fragments.empty();) {
      const std::size_t bar = fragments.find('|');
      if (detail.find(fragments.substr(0, bar)) != std::string_view::npos) return row.sentence;
      fragments.remove_prefix(bar == std::string_view::npos ? fragments.size() : bar + 1);
    }
  }
  return kGenericSentence;
}

// The sentences for a detail of lines that each tell something of their own
// (the warnings of a command that worked): each line's in turn, each once,
// or the generic notice when no line matches a row.
inline std::string UserSentencesOfEachLine(std::string_view detail) {
  std::string told;
  while (!detail.empty()) {
    const std::size_t end = detail.find('\n');
    const std::string sentence = UserSentence(detail.substr(0, end));
    detail.remove_prefix(end == std::string_view::npos ? detail.size() : end + 1);
    if (sentence == kGenericSentence || told.find(sentence) != std::string::npos) continue;
    told += (told.empty() ? "" : " ") + sentence;
  }
  return told.empty() ? kGenericNoticeSentence : told;
}

}  // namespace base
