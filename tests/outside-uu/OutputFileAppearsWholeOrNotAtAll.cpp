// The frame's output file, on both of its paths: the unnamed file and the
// named temporary that stands in for it on file systems without unnamed
// files. The tools' own tests cover the unnamed path end to end.

#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

}  // namespace
