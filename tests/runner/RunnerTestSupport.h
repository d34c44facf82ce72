#pragma once
// What the runner's tests share: a host that records what the runner asks of
// it, a fresh current folder per test, and the helper programs. Folders and
// counts come from the support every test shares (tests/common).

#include <gtest/gtest.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "runner/RunHost.h"
#include "runner/RunResult.h"
#include "tests/common/ProcessCounts.h"
#include "tests/common/TempFolder.h"

namespace runner_test {

inline std::int64_t MonotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// Records every call, in order: "events", "beep", or "message:" + text.
class RecordingHost : public runner::RunHost {
public:
  void ProcessMessages() override {
    calls.push_back("events");
    passTimesNs.push_back(MonotonicNs());
    if (onPass) onPass();
  }
  void Beep() override { calls.push_back("beep"); }
  void ShowMessage(const std::string& text) override { calls.push_back("message:" + text); }

  std::vector<std::string> calls;
  std::vector<std::int64_t> passTimesNs;
  std::function<void()> onPass;
};

// A helper program's command line: its path in double quotes, then `arguments`.
inline std::string HelperLine(const std::string& name, const std::string& arguments = "") {
  std::string line = "\"" + std::string(RUNNER_HELPER_DIR) + "/" + name + "\"";
  if (!arguments.empty()) line += " " + arguments;
  return line;
}

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each test runs in a fresh temporary folder as its current folder, with PATH
// put back afterwards.
class InTempFolder : public ::testing::Test {
protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    if (const char* path = std::getenv("PATH")) savedPath_ = path;
    temp_.emplace();
    folder_ = temp_->Path();
    std::filesystem::current_path(folder_);
  }
  void TearDown() override {
    std::filesystem::current_path(previous_);
    if (savedPath_) {
      setenv("PATH", savedPath_->c_str(), 1);
    } else {
      unsetenv("PATH");
    }
    temp_.reset();
  }

  std::filesystem::path folder_;

private:
  std::optional<TempFolder> temp_;
  std::filesystem::path previous_;
  std::optional<std::string> savedPath_;
};

}  // namespace runner_test
