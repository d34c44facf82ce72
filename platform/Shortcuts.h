#pragma once
// Keys and menu entries as the window code names them, the same on every
// platform: a shortcut is a key with the keys held with it, and an entry of
// the editor's context menu says what it does when chosen.

#include <functional>
#include <string>

// The keys held with a shortcut's key.
enum TShortcutModifier : unsigned { smCtrl = 1, smShift = 2, smAlt = 4 };

// A key with its modifiers: `key` is an upper-case letter or digit ('P');
// none when 0.
struct TShortCut {
  unsigned key = 0;
  unsigned modifiers = 0;
};

// The name the menus show for `shortcut`: "Ctrl+Shift+P"; empty for none.
inline std::string ShortCutText(TShortCut shortcut) {
  if (shortcut.key == 0) return {};
  std::string text;
  if (shortcut.modifiers & smCtrl) text += "Ctrl+";
  if (shortcut.modifiers & smShift) text += "Shift+";
  if (shortcut.modifiers & smAlt) text += "Alt+";
  text += static_cast<char>(shortcut.key);
  return text;
}

// An entry the editor's context menu shows after its own (Undo, Cut, Copy,
// Paste, Delete, Select All). `caption` as the user reads it; `shortcut`, when
// given, is shown beside it (the form's own shortcut, TForm::AddShortcut,
// does the same); `hint` tells what it does. `enabled`, when given, is asked
// each time the menu opens.
struct TMenuEntry {
  std::string caption;
  TShortCut shortcut;
  std::string hint;
  std::function<bool()> enabled;
  std::function<void()> onClick;
};
