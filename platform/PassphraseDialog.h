#pragma once
// The small dialog that asks for a passphrase (AskPassphrase): a masked
// field, a "Show" toggle, for sealing a second field to type it again, a
// line that warns of a weak one or says why OK was refused, OK and Cancel.

#include <functional>
#include <string>
#include <string_view>

#include "base/SecretBytes.h"
#include "platform/Form.h"

// What the passphrase is asked for: to seal a text (typed twice), or to
// reveal a sealed one (typed once).
enum class TPassphrasePurpose { ppSeal, ppReveal };

// The rule a passphrase is held to: `problem` gives why one is refused (empty
// when it is not); `warning` one plain sentence on one that is weak (empty
// when it is not). Both see the passphrase's UTF-8 bytes.
struct TPassphraseRules {
  std::function<std::string(std::string_view)> problem;
  std::function<std::string(std::string_view)> warning;
};

// Asks for a passphrase in the dialog, modal over `parent`. True, with
// `passphrase` set, once the user gave one the rules allow and pressed OK;
// false when they cancelled (or the program is ending), `passphrase` as it
// was. The fields are emptied when the dialog closes, and every copy of
// what was typed that this program made is wiped.
bool AskPassphrase(TForm* parent, TPassphrasePurpose purpose, const TPassphraseRules& rules,
                   base::SecretBytes& passphrase);
