#pragma once
// The window's passphrase controls as the user meets them, the same on every
// system: the seal mark beside the buttons and the editor menu's two entries.

namespace passphrase_controls {

inline constexpr const char* kSetCaption = "Set Passphrase\u2026";
inline constexpr const char* kForgetCaption = "Forget Passphrase";

inline constexpr const char* kSealMarkName = "SealMark";
inline constexpr const char* kSealMarkCaption = "Passphrase set: Vextrel seals";
inline constexpr const char* kSealMarkToolTip =
    "Vextrel seals the text with the passphrase you set. Forget Passphrase, in the text's menu, ends it.";
// Told after a reveal with the passphrase set failed as wrong (or the text
// changed): sealing goes on until the user ends it.
inline constexpr const char* kKeptAfterAFailedReveal =
    "The passphrase you set is kept: Vextrel still seals with it. Forget Passphrase, in the text's menu, ends it.";
// Right of the buttons, on their row, stretching with the window's width so
// that it never widens the area the window scrolls to.
inline constexpr int kSealMarkLeft = 232, kSealMarkTop = 0, kSealMarkWidth = 193, kSealMarkHeight = 25;
inline constexpr const char* kSealMarkAnchors = "akLeft,akTop,akRight";

}  // namespace passphrase_controls
