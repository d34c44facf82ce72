#pragma once
// What every outside tool needs around its codec: reading its input, writing
// its output so that no partial file is ever left behind (see outputfile.h
// for output written in pieces), and one shape for error messages:
// "tool: what failed: file: reason".

#include <cstdint>
#include <cstdio>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/types.h>

#include "base/UniqueFd.h"

namespace toolio {

// What parts a path into folders and a last part: "/", and on Windows "\"
// and the ":" after a drive letter too.
#if defined(_WIN32)
inline constexpr const char* kPathSeparators = "/\\:";
#else
inline constexpr const char* kPathSeparators = "/";
#endif

// Called first thing in every tool's main. On Windows it puts the arguments
// in UTF-8, read from the wide command line (names are UTF-8 everywhere in
// the tools), sets standard input, output and error to binary and has
// Ctrl+C or a closed console remove an unfinished output (see
// removeonsignal.h). Elsewhere it leaves everything as it is.
void StartTool(int& argc, char**& argv);

// A failure a tool reports and then exits non-zero on. Any of the three parts
// may be empty; empty parts are left out of the message.
class Failure : public std::runtime_error {
public:
  Failure(std::string action, std::string file, std::string reason);
  const std::string& action() const { return action_; }
  const std::string& file() const { return file_; }
  const std::string& reason() const { return reason_; }

private:
  std::string action_;
  std::string file_;
  std::string reason_;
};

// `text` as a message shows it: cut after 60 characters, with "...", so that a
// huge name cannot bury the message. Never cuts a UTF-8 character in two.
std::string Shortened(std::string_view text);

// Writes `line`, UTF-8, to standard error as it stands; on Windows a console
// is given it in UTF-16, so that any name in it shows as it should.
void WriteErrorLine(std::string_view line);

// "tool: action: file: reason" on standard error, empty parts left out, the
// file's name shortened.
void PrintError(std::string_view tool, std::string_view action, std::string_view file,
                std::string_view reason);
void PrintError(std::string_view tool, const Failure& failure);

// The file at `path`, open for reading. Throws Failure("cannot read", path,
// <system reason>).
base::UniqueFd OpenToRead(const std::string& path);

// The size of the regular file open as `fd`, or nothing for anything else
// (a pipe, a terminal, a device).
std::optional<std::uint64_t> RegularFileSize(int fd);

// Whether `a` and `b` both exist and lead to one file, by whatever names.
bool SameFile(const std::string& a, const std::string& b);

// Everything readable from `fd` until end of file; `name` names it in errors.
std::string ReadAll(int fd, const std::string& name);

// Reads from `fd` until `buffer` is full or the input ends; returns how many
// bytes it holds. Throws Failure("cannot read", name, reason).
std::size_t ReadFull(int fd, char* buffer, std::size_t size, const std::string& name);

// One read() from `fd` of at most `size` bytes; 0 at the end of the input.
// Throws Failure("cannot read", name, reason).
std::size_t ReadSome(int fd, char* buffer, std::size_t size, const std::string& name);

// Writes all of `data` to `fd`, retrying short writes. Throws Failure.
void WriteAll(int fd, std::string_view data, const std::string& name);

// What to do when something already stands at the output path.
enum class Existing {
  Refuse,   // fail, atomically: nothing already there is ever replaced
  Replace,  // replace a regular file; still refuse a symbolic link,
            // a folder or any other non-regular file
};

// Writes `data` to the file at `path` through an OutputFile: whole or not at
// all, on disk before it takes its name, a new file with `mode` less the
// umask, a replaced one keeping its permission bits. Never follows a
// symbolic link at `path`. Throws Failure; when the output exists under
// Existing::Refuse the Failure's action is "output file exists".
void WriteFileAtomically(const std::string& path, std::string_view data, Existing existing,
                         mode_t mode = 0666);

// The frame every tool's main shares: the usage line and exit 2 on a wrong
// call, the usage and `help` with exit 0 for --help, otherwise `run(args)`
// with one error line and exit 1 on any failure. `outOfMemory(args)` gives
// the action and file an out-of-memory failure is reported under.
template <typename Arguments, typename Run, typename Describe>
int ToolMain(const char* tool, const char* usage, const char* help,
             const std::optional<Arguments>& args, Run run, Describe outOfMemory) {
  if (!args) {
    std::fputs(usage, stderr);
    return 2;
  }
  if (args->help) {
    std::fputs(usage, stdout);
    std::fputs(help, stdout);
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
  }
  try {
    run(*args);
  } catch (const Failure& failure) {
    PrintError(tool, failure);
    return 1;
  } catch (const std::bad_alloc&) {
    const auto [action, file] = outOfMemory(*args);
    PrintError(tool, action, file, "out of memory");
    return 1;
  }
  return 0;
}

}  // namespace toolio
