// The frame's output file, on both of its paths: the unnamed file and the
// named temporary that stands in for it on file systems without unnamed
// files. The tools' own tests cover the unnamed path end to end.

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "../common/TempFolder.h"
#include "outputfile.h"

namespace {

using toolio::Existing;
using toolio::OutputFile;
using toolio::Unfinished;

// Every entry of the folder, hidden ones included, with its content.
std::map<std::string, std::string> Listing(const TempFolder& folder) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
    entries[entry.path().filename().string()] = ReadBytes(entry.path().string());
  return entries;
}

mode_t ModeOf(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

const Unfinished kBothWays[] = {Unfinished::Unnamed, Unfinished::NamedTemporary};

TEST(OutputFile, PublishesTheWholeFileOnlyUnderItsOwnName) {
  for (Unfinished way : kBothWays) {
    SCOPED_TRACE(way == Unfinished::Unnamed ? "unnamed" : "named temporary");
    TempFolder folder;
    const std::string path = folder / "out.txt";
    {
      OutputFile out(path, Existing::Refuse, 0600, way);
      out.Write("one ");
      out.Write("two");
      EXPECT_EQ(Listing(folder).size(), way == Unfinished::Unnamed ? 0u : 1u);
      out.Publish();
    }
    EXPECT_EQ(Listing(folder), (std::map<std::string, std::string>{{"out.txt", "one two"}}));
    EXPECT_EQ(ModeOf(path), 0600u);

    // Refused: the file there stays as it was, and nothing else is left.
    EXPECT_THROW(OutputFile(path, Existing::Refuse, 0666, way), toolio::Failure);
    // Replaced: the new content under the old file's permissions.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    {
      OutputFile out(path, Existing::Replace, 0666, way);
      out.Write("three");
      out.Publish();
    }
    EXPECT_EQ(Listing(folder), (std::map<std::string, std::string>{{"out.txt", "three"}}));
    EXPECT_EQ(ModeOf(path), 0640u);

    // Given up before publishing: nothing new, nothing changed.
    {
      OutputFile out(path, Existing::Replace, 0666, way);
      out.Write("four");
      OutputFile other(folder / "other.txt", Existing::Refuse, 0666, way);
      other.Write("five");
    }
    EXPECT_EQ(Listing(folder), (std::map<std::string, std::string>{{"out.txt", "three"}}));
  }
}

// A named temporary holds what the user may mean to hide, so the signals
// that end a session take it with them.
TEST(OutputFile, ANamedTemporaryGoesWithTheSignalsThatEndASession) {
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    TempFolder folder;
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
      try {
        OutputFile out(folder / "secret.txt", Existing::Refuse, 0666, Unfinished::NamedTemporary);
        out.Write("the plain text");
        if (::write(ready[1], "x", 1) != 1) ::_exit(1);
        for (;;) ::pause();
      } catch (...) {
        ::_exit(1);
      }
    }
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    const auto during = Listing(folder);
    ASSERT_EQ(during.size(), 1u);
    EXPECT_EQ(during.begin()->first[0], '.');
    EXPECT_EQ(during.begin()->second, "the plain text");

    ::kill(child, signal);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "dies of the signal itself";
    EXPECT_TRUE(Listing(folder).empty());
  }
}

// A run killed outright while its file stood under a hidden name leaves it
// there; the next output of that name removes it, and only what is proven
// such a leftover: anything else in the folder stays as it is, whatever its
// name.
TEST(OutputFile, RemovesOnlyProvenLeftoversOfTheSameOutput) {
  const std::string ours = toolio::UnfinishedNamePrefix("out.txt");
  TempFolder outside;
  WriteBytes(outside / "target", "not ours");
  for (Unfinished way : kBothWays) {
    SCOPED_TRACE(way == Unfinished::Unnamed ? "unnamed" : "named temporary");
    TempFolder folder;
    struct Case {
      std::string name;
      bool removed;
      std::function<void(const std::string&)> make;
    };
    const auto file = [](const std::string& path) { WriteBytes(path, "x"); };
    int lockedFd = -1;
    std::vector<Case> cases = {
        {ours + "abcdefghij", true, file},
        {ours + "0123456789", true, [&](const std::string& path) {  // a write-only output's
           file(path);
           ::chmod(path.c_str(), 0200);
         }},
        {ours + "lockedlive", false, [&](const std::string& path) {  // its writer still at work
           file(path);
           lockedFd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
           ::flock(lockedFd, LOCK_EX);
         }},
        {toolio::UnfinishedNamePrefix("other.txt") + "abcdefghij", false, file},
        {ours + "ABCDEFGHIJ", false, file},
        {ours + "abcdefghi", false, file},
        {ours + "abcdefghijk", false, file},
        {".tmp-abcdefghij", false, file},
        {ours + "symlinkabc", false, [&](const std::string& path) { ::symlink((outside / "target").c_str(), path.c_str()); }},
        {ours + "folderabcd", false, [](const std::string& path) { ::mkdir(path.c_str(), 0700); }},
        {ours + "fifoabcdef", false, [](const std::string& path) { ::mkfifo(path.c_str(), 0600); }},
        {ours + "twolinksab", false, [&](const std::string& path) {
           file(path);
           ::link(path.c_str(), (folder / "second link").c_str());
         }},
    };
    // Only root can give a file to another user.
    if (::geteuid() == 0)
      cases.push_back({ours + "nobodysabc", false, [&](const std::string& path) {
                         file(path);
                         ::chown(path.c_str(), 65534, 65534);
                       }});
    for (const Case& c : cases) c.make(folder / c.name);
    WriteBytes(folder / "out.txt", "before");

    // A live writer of the same output in the same folder keeps its file.
    OutputFile first(folder / "out.txt", Existing::Replace, 0666, way);
    first.Write("first");
    {
      OutputFile second(folder / "out.txt", Existing::Replace, 0666, way);
      second.Write("second");
      second.Publish();
    }
    EXPECT_EQ(ReadBytes(folder / "out.txt"), "second");
    first.Publish();
    EXPECT_EQ(ReadBytes(folder / "out.txt"), "first");
    ::close(lockedFd);

    std::set<std::string> after;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
      after.insert(entry.path().filename().string());
    for (const Case& c : cases) {
      EXPECT_EQ(after.count(c.name), c.removed ? 0u : 1u) << c.name;
      after.erase(c.name);
    }
    EXPECT_EQ(after, (std::set<std::string>{"out.txt", "second link"}));
    EXPECT_EQ(ReadBytes(outside / "target"), "not ours");
  }
}

}  // namespace
