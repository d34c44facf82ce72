#pragma once
// The line view of an editor text: the five operations the commands use on
// it and on disk. A line break is CR LF; the first line is the bytes before
// the first CR LF, or the whole text if it holds none.

#include <string>
#include <string_view>

#include "text/LineBreaks.h"
#include "text/TextBuffer.h"

class TStrings {
public:
  explicit TStrings(TextBuffer& buffer) : buffer_(buffer) {}
  virtual ~TStrings() = default;
  TStrings(const TStrings&) = delete;
  TStrings& operator=(const TStrings&) = delete;

  // Puts `line` and CR LF in front of line `index`; an index below 0 counts
  // as 0, one past the last line appends `line` after a CR LF as the new last
  // line. Throws EOutOfMemory.
  void Insert(int index, std::string_view line);
  // Removes line `index` with the line break that ends it (the last line takes
  // the break before it); a text without CR LF becomes empty. An index with no
  // such line changes nothing. Throws only EOutOfMemory, when the text cannot
  // be copied.
  void Delete(int index);
  // Writes exactly the bytes of the text to `fileName`, replacing the file
  // (never through a link standing at the name). A file it creates is the
  // owner's alone to read (0600): it holds the user's text. Throws
  // EFCreateError, EWriteError or EOutOfMemory.
  void SaveToFile(const std::string& fileName) const;
  // Replaces the text with the file's content, line breaks normalised and cut
  // at the first NUL; leaves the text untouched when it is equal already.
  // `leadBytes` are the lead bytes of the code page the file is written in,
  // whose following byte is never a line break. By default they are the
  // process-wide set (CurrentLeadBytes), which main() takes from the locale
  // at start-up. Throws EFOpenError, EInvalidOperation or EOutOfMemory.
  void LoadFromFile(const std::string& fileName,
                    const LeadByteSet& leadBytes = CurrentLeadBytes());
  // Replaces the text with `bytes` as a load does (ReadTextFile's result).
  // Throws EInvalidOperation or EOutOfMemory.
  void Load(std::string bytes);
  // Replaces the text with `bytes`, as a load does, in one edit that an
  // editor's undo takes back. `bytes` holds no NUL. Throws EInvalidOperation.
  void LoadAsOneEdit(std::string bytes);

  TextBuffer& Buffer() const { return buffer_; }

private:
  TextBuffer& buffer_;
};

// What LoadFromFile would put in the text: the file's content, line breaks
// normalised and cut at the first NUL, whose offset in the file goes to
// `firstNul` (npos when it holds none). Throws EFOpenError or EOutOfMemory.
std::string ReadTextFile(const std::string& fileName, std::size_t& firstNul,
                         const LeadByteSet& leadBytes = CurrentLeadBytes());

// Removes a file. True when it has been removed; raises nothing.
bool DeleteFile(const std::string& fileName);
