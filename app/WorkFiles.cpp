#include "app/WorkFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string_view>

#include "app/Messages.h"
#include "base/Retry.h"
#include "base/SystemFiles.h"
#include "base/UniqueFd.h"
#include "text/Exceptions.h"
#include "text/Strings.h"
#include "toolcalls/OutsideTools.h"

namespace {

// The journal's first line, before the names it lists one a line.
constexpr std::string_view kJournalHeader = "vextrel work files";

bool Stands(const std::string& name) {
  std::error_code unknown;
  return std::filesystem::symlink_status(name, unknown).type() != std::filesystem::file_type::not_found;
}

bool IsWorkFileName(std::string_view name) {
  for (const char* work : {toolcalls::kPlainText, toolcalls::kEncodedUu, toolcalls::kDisguised,
                           toolcalls::kRevealedUu, toolcalls::kDecodedText})
    if (name == work) return true;
  return false;
}

// Deletes the work files that a journal left by a command killed outright
// names, and the journal. A journal that cannot be read deletes nothing but
// itself; only work file names are ever taken from it.
void RemoveLeftovers() {
  if (!Stands(kWorkJournal)) return;
  std::string listing;
  try {
    std::size_t firstNul = std::string::npos;
    listing = ReadTextFile(kWorkJournal, firstNul);
  } catch (const Exception&) {
  }
  std::string_view rest = listing;
  bool header = true;
  while (!rest.empty()) {
    const auto end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (header) {
      if (line != kJournalHeader) break;
      header = false;
    } else if (IsWorkFileName(line)) {
      DeleteFile(std::string(line));
    }
  }
  DeleteFile(kWorkJournal);
}

// Writes the journal naming `names`; false when it could not be written
// whole (a full disk, a folder that cannot be written: the command's own
// save then fails and says why).
bool WriteJournal(const std::vector<const char*>& names) {
  std::string text(kJournalHeader);
  text += '\n';
  for (const char* name : names) text.append(name).append("\n");
  base::UniqueFd journal(base::RetryOnInterrupt([] { return ::open(kWorkJournal, base::kCreateNew, 0600); }));
  if (!journal.Valid()) return false;
  std::string_view left = text;
  while (!left.empty()) {
    const auto written = base::RetryOnInterrupt([&] { return ::write(journal.Get(), left.data(), static_cast<unsigned>(left.size())); });
    if (written <= 0) break;
    left.remove_prefix(static_cast<std::size_t>(written));
  }
  if (journal.Close() && left.empty()) return true;
  DeleteFile(kWorkJournal);
  return false;
}

}  // namespace

WorkFiles::WorkFiles(std::initializer_list<const char*> names) {
  RemoveLeftovers();
  std::vector<std::string> users;
  for (const char* name : names)
    if (Stands(name)) users.emplace_back(name);
  if (!users.empty()) {
    std::error_code unknown;
    refusal_ = messages::UsersFilesInTheWay(std::filesystem::current_path(unknown).string(), users);
    return;
  }
  names_.assign(names);
  journaled_ = WriteJournal(names_);
}

WorkFiles::~WorkFiles() {
  for (const char* name : names_) DeleteFile(name);
  if (journaled_) DeleteFile(kWorkJournal);
}
