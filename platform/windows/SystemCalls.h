#pragma once
// The system calls whose names the platform's own functions share
// (MessageBeep) or that need the system's header, kept out of the files that
// define those functions. Defined in Application.cpp.

#include <string>
#include <vector>

void SystemBeep(unsigned type);
// A modal box over `owner` (an HWND, or null) with `caption`, `text` and OK.
void SystemMessageBox(void* owner, const std::string& caption, const std::string& text);
// A modal question over `owner` with Yes and No (the default); true for Yes.
bool SystemYesNoBox(void* owner, const std::string& caption, const std::string& text);
// Whether the busy cursor is shown (ShowBusyCursor).
bool BusyCursorShown();
// The program's arguments after its name, in UTF-8, as the system splits
// its command line.
std::vector<std::string> ProgramArguments();
