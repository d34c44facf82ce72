#pragma once
// The work files of one command, claimed under the folder's lock before the
// command writes any of them, and deleted when it ends.
//
// A file standing at a work file's name may be the user's own (a letter
// called Z.txt, a TEXTO.OUT kept from the tools used by hand): a command
// never overwrites or deletes it, but refuses to start. What a command that
// was killed outright left behind is told apart by the journal the command
// writes before its first work file, naming the work files it is about to
// write; it is removed after them, so a journal that is still there names
// leftovers, which the next command deletes. A file of a work file's name
// that no journal names is the user's.

#include <initializer_list>
#include <string>
#include <vector>

// The journal's name, in the current folder beside the work files.
inline constexpr const char* kWorkJournal = ".vextrel-work";

class WorkFiles {
public:
  // Deletes the leftovers a journal names, then claims `names` (all of them
  // work file names) unless a file stands at one of them. Call with the
  // folder's lock held.
  explicit WorkFiles(std::initializer_list<const char*> names);
  // A claim's work files are deleted, and its journal after them.
  ~WorkFiles();
  WorkFiles(const WorkFiles&) = delete;
  WorkFiles& operator=(const WorkFiles&) = delete;

  // Why the command must not start (the files it found, and what to do),
  // for the user; empty when the names are claimed.
  const std::string& Refusal() const { return refusal_; }

private:
  std::vector<const char*> names_;
  std::string refusal_;
  bool journaled_ = false;
};
