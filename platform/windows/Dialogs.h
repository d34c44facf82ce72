#pragma once
// The two ways the program speaks to the user outside its window.

#include <string>

// A modal message box with the application title as caption, the text, no
// icon and one "OK" button; Ctrl+C in it copies its text. While the
// application is terminating it is not shown: nobody waits for it.
void ShowMessage(const std::string& text);

// A modal question with Yes and No, No the default and the escape; true for
// Yes. Asked even while the application is terminating: the answer decides
// how it ends.
bool AskYesNo(const std::string& question);

// The system's beep. `type` names the sound (MB_OK and the like; any other
// value gives the simple beep).
void MessageBeep(unsigned type);

// How many beeps this process has given: a beep leaves no other trace.
unsigned long BeepCount();
