// Save failures that need a file system of their own: a full one and a
// read-only one. Root writes to read-only files, so only a mount shows these.
// The mounts live in a private mount namespace and vanish with the process.

#include <sched.h>
#include <sys/mount.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "ExpectException.h"
#include "../common/TempFolder.h"
#include "text/Exceptions.h"
#include "text/Strings.h"

using namespace std::string_literals;

namespace {

// Empty when this process may mount; otherwise why not.
std::string PrivateMountNamespace() {
  static const std::string problem = [] {
    if (unshare(CLONE_NEWNS) != 0) return "cannot enter a mount namespace: "s + std::strerror(errno);
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      return "cannot make mounts private: "s + std::strerror(errno);
    return std::string();
  }();
  return problem;
}

class SmallFileSystem : public ::testing::Test {
protected:
  void SetUp() override {
    const std::string problem = PrivateMountNamespace();
    if (!problem.empty()) GTEST_SKIP() << "mounting a tmpfs needs CAP_SYS_ADMIN; " << problem;
    std::filesystem::create_directory(mountPoint);
    // Sixteen pages: far smaller than the texts written here.
    if (mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=64k") != 0)
      GTEST_SKIP() << "cannot mount a tmpfs: " << std::strerror(errno);
    mounted = true;
  }
  void TearDown() override {
    if (mounted) umount2(mountPoint.c_str(), MNT_DETACH);
  }

  TempFolder folder;
  const std::string mountPoint = folder / "fs";
  const std::string file = mountPoint + "/Z.txt";
  bool mounted = false;
};

}  // namespace

TEST_F(SmallFileSystem, ShortWriteOnAFullDiskRaisesEWriteErrorAndKeepsWhatReachedTheFile) {
  std::string text;
  for (int i = 0; text.size() < (1u << 20); ++i) text += "line " + std::to_string(i) + "\r\n";
  StringBuffer buffer(text);
  ExpectException<EWriteError, EFilerError>([&] { TStrings(buffer).SaveToFile(file); }, "Stream write error");
  const std::string written = ReadBytes(file);
  EXPECT_GT(written.size(), 0u);
  EXPECT_LT(written.size(), text.size());
  EXPECT_EQ(written, text.substr(0, written.size()));
  EXPECT_EQ(buffer.Text(), text);
}

TEST_F(SmallFileSystem, SaveOnAReadOnlyFileSystemRaisesEFCreateErrorAndLeavesTheFile) {
  WriteBytes(file, "what was there");
  ASSERT_EQ(mount(nullptr, mountPoint.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0)
      << std::strerror(errno);
  StringBuffer buffer("new text");
  ExpectException<EFCreateError, EStreamError>([&] { TStrings(buffer).SaveToFile(file); },
                                               "Cannot create file " + file);
  EXPECT_EQ(ReadBytes(file), "what was there");
  EXPECT_FALSE(DeleteFile(file));
  EXPECT_EQ(ReadBytes(file), "what was there");
}
