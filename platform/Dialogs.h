#pragma once
// The two ways the program speaks to the user outside its window.

#include <string>

// A modal box with the application title as caption, the text, no icon and
// one "OK" button (default and escape). The text can be selected, with the
// mouse or (after Tab) the keys, and copied. While the application is
// terminating it closes itself once it has handled its first event.
void ShowMessage(const std::string& text);

// A modal question with Yes and No, No the default and the escape; true for
// Yes. Asked even while the application is terminating: the answer decides
// how it ends.
bool AskYesNo(const std::string& question);

// The desktop's beep. `type` names the sound where a desktop tells sounds
// apart; here there is one.
void MessageBeep(unsigned type);

// How many beeps this process has given: a beep leaves no other trace.
unsigned long BeepCount();
