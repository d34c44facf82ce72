#pragma once
// Where a program named on a command line is looked for. The current working
// directory holds the work files, which anyone who can write there may plant,
// so it is never searched on its own account: only when PATH itself names it.

#include <optional>
#include <string>
#include <vector>

namespace runner {

// The folders searched, in order: `ownFolder` (the folder of the running
// program), then `ownFolder`/../libexec/vextrel, where an installed program
// keeps its tools, then each entry of `pathVariable`. Empty PATH entries,
// which would mean the current folder, are left out; an entry such as "."
// stays, since it names the folder on purpose. An empty `ownFolder` (not
// known) contributes nothing.
std::vector<std::string> ProgramSearchFolders(const std::string& ownFolder,
                                              const std::string& pathVariable);

// The first `folder/name` among `folders` that is a regular file we may
// execute. A name with a "/" in it is a path chosen by the caller: it is
// returned as it stands, unsearched, and the start reports it if it does not
// lead to a program. An empty name finds nothing. When nothing is found,
// `whyNot` (when given) gets the system's error for it, as a search by the
// system would report it: no right to run a file of that name that is there
// (EACCES; on Windows a file is never refused here), else not found (ENOENT;
// on Windows ERROR_FILE_NOT_FOUND).
std::optional<std::string> FindProgram(const std::string& name,
                                       const std::vector<std::string>& folders, int* whyNot = nullptr);

// The folders for this process: the folder of /proc/self/exe and the current
// PATH (none when PATH is unset).
std::vector<std::string> OwnProgramSearchFolders();

}  // namespace runner
