#pragma once
// The one rule for passphrases, the same in texto.exe, the window and the
// page: the empty passphrase is refused, and so is one that holds a line
// break or another control character (a field shows it otherwise or drops
// it, so what was shown would not be what seals), or bytes that are not
// UTF-8; one shorter than
// kStrongPassphraseLength characters, or made of fewer than
// kStrongPassphraseKinds different characters, is taken with a warning.
// Characters are Unicode code points of the UTF-8 as typed (a byte that is
// not valid UTF-8 counts as one). No cryptography here, so that anything
// can link it.

#include <cstddef>
#include <string>
#include <string_view>

namespace texto {

inline constexpr std::size_t kStrongPassphraseLength = 12;
inline constexpr std::size_t kStrongPassphraseKinds = 5;

// Why `passphrase` is refused, or empty when it is not.
std::string PassphraseProblem(std::string_view passphrase);

// One plain sentence (lower case first, no full stop, as a message's tail)
// when `passphrase` is weak by the rule above, or empty.
std::string PassphraseWarning(std::string_view passphrase);

}  // namespace texto
