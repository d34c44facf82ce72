// Where a program named on a command line is found, and what is passed over.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "runner/ProgramSearch.h"
#include "RunnerTestSupport.h"

namespace {

namespace fs = std::filesystem;
using runner::FindProgram;
using runner::ProgramSearchFolders;
using Folders = std::vector<std::string>;

TEST(ProgramSearchFolders, OwnFolderThenLibexecThenPathWithoutEmptyEntries) {
  EXPECT_EQ(ProgramSearchFolders("/opt/v/bin", "/usr/bin:/bin"),
            (Folders{"/opt/v/bin", "/opt/v/bin/../libexec/vextrel", "/usr/bin", "/bin"}));
  // Empty entries would mean the current folder: leading, doubled, trailing.
  EXPECT_EQ(ProgramSearchFolders("/b", ":/usr/bin::/bin:"),
            (Folders{"/b", "/b/../libexec/vextrel", "/usr/bin", "/bin"}));
  // "." names the current folder on purpose and is kept.
  EXPECT_EQ(ProgramSearchFolders("/b", ".:/bin"), (Folders{"/b", "/b/../libexec/vextrel", ".", "/bin"}));
  EXPECT_EQ(ProgramSearchFolders("", ""), Folders{});
  EXPECT_EQ(ProgramSearchFolders("", ":"), Folders{});
}

class FindProgramIn : public runner_test::InTempFolder {
protected:
  fs::path MakeFile(const fs::path& path, mode_t mode) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "#!/bin/sh\n";
    chmod(path.c_str(), mode);
    return path;
  }
};

TEST_F(FindProgramIn, FirstRegularExecutableFileInOrder) {
  MakeFile(folder_ / "a/tool.exe", 0644);               // not executable
  fs::create_directories(folder_ / "b/tool.exe");       // a folder
  MakeFile(folder_ / "c/tool.exe", 0755);
  MakeFile(folder_ / "d/tool.exe", 0755);
  fs::create_symlink(folder_ / "d/tool.exe", folder_ / "e-link");
  const Folders folders{(folder_ / "a").string(), (folder_ / "b").string(),
                        (folder_ / "c").string() + "/", (folder_ / "d").string()};
  EXPECT_EQ(FindProgram("tool.exe", folders), (folder_ / "c/tool.exe").string());
  // Nothing found: refused when a file of the name is there, else missing.
  int whyNot = 0;
  EXPECT_EQ(FindProgram("tool.exe", {(folder_ / "a").string()}, &whyNot), std::nullopt);
  EXPECT_EQ(whyNot, EACCES);
  EXPECT_EQ(FindProgram("tool.exe", {(folder_ / "b").string()}, &whyNot), std::nullopt);
  EXPECT_EQ(whyNot, EACCES);
  EXPECT_EQ(FindProgram("other.exe", folders, &whyNot), std::nullopt);
  EXPECT_EQ(whyNot, ENOENT);
  EXPECT_EQ(FindProgram("", folders), std::nullopt);
  // A link to a program counts as the program.
  EXPECT_EQ(FindProgram("e-link", {folder_.string()}), (folder_ / "e-link").string());
}

TEST_F(FindProgramIn, NameWithSlashIsTakenAsGiven) {
  EXPECT_EQ(FindProgram("./tool.exe", {"/bin"}), "./tool.exe");
  EXPECT_EQ(FindProgram("/no/such/tool", {}), "/no/such/tool");
}

}  // namespace
