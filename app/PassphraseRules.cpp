#include "app/PassphraseRules.h"

TPassphraseRules WindowPassphraseRules() {
  return TPassphraseRules{
      [](std::string_view passphrase) {
        return passphrase.empty() ? std::string("an empty passphrase seals nothing") : std::string();
      },
      [](std::string_view) { return std::string(); }};
}
