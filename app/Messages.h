#pragma once
// The window's words for the faults that these checks find, in one place:
// a user's own file where a work file would go, no display to open the
// window on, and a tool that is still running when the window is closed
// again.

#include <string>
#include <vector>

namespace messages {

// A command finds files of the user's own at its work files' names, in
// `folder`. Shown as the reason in the command's failure message.
inline std::string UsersFilesInTheWay(const std::string& folder, const std::vector<std::string>& names) {
  std::string listed;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) listed += i + 1 == names.size() ? " and " : ", ";
    listed += names[i];
  }
  const bool one = names.size() == 1;
  return "The folder " + folder + " holds " + listed + ", which this program did not write. It works through " +
         (one ? "a file of that name" : "files of those names") + " and would overwrite and then delete " +
         (one ? "it" : "them") + ", so it has not started: rename or move " + (one ? "it" : "them") +
         ", or start the program in another folder.";
}

// vextrel started where no window can be shown; `why` names what is missing.
inline std::string NoDisplay(const std::string& why) {
  return "no display to open the window on: " + why +
         ". Start vextrel in a desktop session, or name a display with -display.";
}

// The window closed a second time while a command's tool still runs.
inline constexpr const char* kStopTheTool =
    "A command is still running: its tool has not ended yet.\n\n"
    "Stop the tool now? The command then fails, the text stays as it was, and the program ends.\n"
    "No waits for the tool, and the program ends when it does.";

}  // namespace messages
