#pragma once
// The rule the window holds a passphrase to: the one texto.exe and the page
// hold it to.

#include "platform/PassphraseDialog.h"

TPassphraseRules WindowPassphraseRules();
