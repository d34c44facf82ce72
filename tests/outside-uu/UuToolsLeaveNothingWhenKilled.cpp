// A tool stopped at any moment of a large run leaves its folder as it found
// it or holding the whole output: never a partial file, never a temporary.
// Each round kills the tool a little later than the last, until a round
// finds it done.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "../common/TempFolder.h"
#include "../common/ToolRun.h"

namespace {

namespace fs = std::filesystem;

// Every entry of the folder, hidden ones included, with its size: the tools
// never write their input, and the output's content is checked apart.
std::map<std::string, std::uintmax_t> Listing(const fs::path& folder) {
  std::map<std::string, std::uintmax_t> entries;
  for (const auto& entry : fs::directory_iterator(folder))
    entries[entry.path().filename().string()] = entry.file_size();
  return entries;
}

std::string RandomBytes(std::size_t size) {
  std::mt19937_64 random(3);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

TEST(UuToolsKilled, LeaveTheFolderAsItWasOrWithTheWholeOutput) {
  TempFolder scratch;
  const std::string data = RandomBytes(4 << 20);
  WriteBytes(scratch / "data.bin", data);
  ASSERT_EQ(tool_run::Run("uuencode.com", {"data.bin"}, scratch.Path()).status, 0);
  const std::string encoded = ReadBytes(scratch / "data.UUE");

  struct Case {
    const char* tool;
    const char* input;
    const std::string* inputBytes;
    const char* output;
    const std::string* outputBytes;
  } cases[] = {
      {"uuencode.com", "data.bin", &data, "data.UUE", &encoded},
      {"uudecode.com", "data.UUE", &encoded, "data.bin", &data},
  };
  for (const Case& c : cases) {
    for (bool replacing : {false, true}) {
      for (int signal : {SIGKILL, SIGTERM}) {
        SCOPED_TRACE(std::string(c.tool) + (replacing ? " replacing, " : " new, ") + strsignal(signal));
        bool killedMidway = false;
        bool finished = false;
        for (auto delay = std::chrono::microseconds(0); !finished;
             delay = delay * 2 + std::chrono::milliseconds(1)) {
          ASSERT_LT(delay, std::chrono::seconds(30)) << "the tool never finished";
          TempFolder folder;
          WriteBytes(folder / c.input, *c.inputBytes);
          if (replacing) WriteBytes(folder / c.output, "the old output");
          const auto before = Listing(folder.Path());

          const pid_t pid = tool_run::Start(c.tool, {"-o", c.input}, folder.Path());
          std::this_thread::sleep_for(delay);
          ::kill(pid, signal);
          int status = 0;
          ASSERT_EQ(::waitpid(pid, &status, 0), pid);

          const auto after = Listing(folder.Path());
          if (after == before) {
            killedMidway = true;
            continue;
          }
          finished = true;
          ASSERT_EQ(after.size(), 2u);
          EXPECT_TRUE(ReadBytes(folder / c.output) == *c.outputBytes) << "a partial output";
        }
        EXPECT_TRUE(killedMidway) << "no round stopped the tool before its end";
      }
    }
  }
}

}  // namespace
