// How the runner waits: events handled all through the child's run, a pass
// after its end, and back once it has ended.
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>

#include "runner/Runner.h"
#include "RunnerTestSupport.h"

namespace {

using runner::RunProgramAndWaitForRelease;
using runner_test::HelperLine;
using runner_test::MonotonicNs;
using runner_test::RecordingHost;
constexpr std::int64_t kMs = 1000000;

class RunnerWait : public runner_test::InTempFolder {};

TEST_F(RunnerWait, ChildThatEndsAtOnceGetsOnePassThenTrue) {
  RecordingHost host;
  EXPECT_TRUE(RunProgramAndWaitForRelease(HelperLine("exit-now"), host));
  // One pass on an idle machine; a loaded one may let a slice or two expire
  // before the child is seen to end.
  ASSERT_FALSE(host.calls.empty());
  EXPECT_LE(host.calls.size(), 3u) << "only a child slower than a slice to end gets more";
}

TEST_F(RunnerWait, EventsFlowWhileTheChildRunsAndTheCallEndsWithTheChild) {
  // Properties with room for a loaded machine and the sanitizers; the exact
  // figures (a pass every 100 ms, back within a millisecond of the end) are
  // measured by the runner benchmark.
  const std::int64_t startNs = MonotonicNs();
  RecordingHost host;
  runner::RunResult result;
  ASSERT_TRUE(RunProgramAndWaitForRelease(HelperLine("sleep-ms", "1050"), host, &result));
  const std::int64_t returnedNs = MonotonicNs();
  const std::int64_t childEndNs = std::stoll(result.errorTail);

  // Events keep flowing through a second of waiting, and the wait is no busy
  // loop: a spinning runner would make thousands of passes.
  const auto& passes = host.passTimesNs;
  EXPECT_GE(passes.size(), 3u);
  EXPECT_LE(passes.size(), 100u);
  std::int64_t previous = startNs;
  for (std::int64_t pass : passes) {
    EXPECT_LE(pass - previous, 600 * kMs) << "the window went unserved for too long";
    previous = pass;
  }
  // A pass comes after the child's end, so what it left behind is handled,
  // and the call does not outlive the child by more than a stall.
  EXPECT_GT(passes.back(), childEndNs);
  EXPECT_LT(returnedNs - childEndNs, 600 * kMs);
}

TEST_F(RunnerWait, CallNestedInAnEventPassWaitsForItsOwnChildOnly) {
  // As when a button click during a wait runs a command of its own.
  RecordingHost outerHost;
  RecordingHost innerHost;
  runner::RunResult inner;
  bool innerStarted = false;
  outerHost.onPass = [&] {
    if (outerHost.passTimesNs.size() == 1) {
      innerStarted = RunProgramAndWaitForRelease(HelperLine("exit-three"), innerHost, &inner);
    }
  };
  runner::RunResult outer;
  EXPECT_TRUE(RunProgramAndWaitForRelease(HelperLine("sleep-ms", "300"), outerHost, &outer));
  EXPECT_TRUE(innerStarted);
  EXPECT_EQ(inner.exitStatus, 3);
  EXPECT_EQ(outer.exitStatus, 0);
  EXPECT_FALSE(outer.errorTail.empty());
  EXPECT_TRUE(HasNoChildren());
}

TEST_F(RunnerWait, ExceptionFromAnEventPassLeavesNoChildAndNoDescriptor) {
  const int fdsBefore = OpenDescriptorCount();
  RecordingHost host;
  host.onPass = [] { throw std::runtime_error("handler failed"); };
  EXPECT_THROW(RunProgramAndWaitForRelease(HelperLine("sleep-ms", "200"), host), std::runtime_error);
  EXPECT_TRUE(HasNoChildren());
  EXPECT_EQ(OpenDescriptorCount(), fdsBefore);
}

}  // namespace
