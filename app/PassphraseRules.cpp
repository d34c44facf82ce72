#include "app/PassphraseRules.h"

#include "texto_passphrase_rule.h"

TPassphraseRules WindowPassphraseRules() {
  return TPassphraseRules{&texto::PassphraseProblem, &texto::PassphraseWarning};
}
