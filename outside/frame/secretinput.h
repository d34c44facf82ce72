#pragma once
// A secret (a passphrase) read as a tool takes one: a file or an inherited
// descriptor that holds one line of text, or a line typed on the terminal
// without echo. Never from the command line or the environment, which other users
// and processes can read. What is read goes to the caller's sink a few
// bytes at a time; every buffer it passed through is wiped.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/UniqueFd.h"

namespace toolio {

using SecretSink = std::function<void(std::string_view)>;

// The most a secret may hold, in bytes.
inline constexpr std::size_t kMostSecretBytes = 4096;

// Reads `fd` up to its end or its first line end and hands what comes
// before it to `take`: an LF ends the line, a CR just before it or at the
// very end is taken off too. Reads a byte at a time, so that nothing past
// the line is taken from a pipe. Throws Failure("cannot read", name, ...),
// also for a line longer than kMostSecretBytes.
void ReadSecretLine(int fd, const std::string& name, const SecretSink& take);

// Reads all of `fd` as a passphrase file holds one and hands it to `take`
// as UTF-8: text in UTF-8 (with or without a byte-order mark) or in UTF-16
// with its byte-order mark (as Notepad saves it), one line, whose line end
// (LF, CR LF or CR, and blank lines after it) is not part of it. Throws
// Failure("cannot read", name, ...) for bytes that are not such text, for
// a second line, and for more than kMostSecretBytes.
void ReadSecretText(int fd, const std::string& name, const SecretSink& take);

// The inherited descriptor `number` names, owned from now on: on Windows
// `number` is an inherited handle's value. Throws Failure("cannot read",
// name, ...) when nothing is open under it.
base::UniqueFd InheritedDescriptor(std::uint64_t number, const std::string& name);

// Shows `prompt` on the terminal (/dev/tty; on Windows the console) and
// hands the line typed, not echoed, to `take`. Throws Failure("cannot ask
// for the passphrase", ...) where there is no terminal.
void AskSecret(std::string_view prompt, const SecretSink& take);

}  // namespace toolio
