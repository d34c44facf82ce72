// How the runner waits: events handled at least every slice while the child
// runs, one more pass after its end, and back at once when it has ended.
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
  ASSERT_FALSE(host.calls.empty());
  EXPECT_EQ(host.calls.size(), 1u) << "only a child slower than a slice to end gets more";
}

TEST_F(RunnerWait, EventsFlowEverySliceAndTheCallEndsWithTheChild) {
  // The end falls mid-slice, so a runner that waited slices out would be late.
  const std::int64_t startNs = MonotonicNs();
  RecordingHost host;
  RunResult result;
  ASSERT_TRUE(RunProgramAndWaitForRelease(HelperLine("sleep-ms", "1050"), host, &result));
  const std::int64_t returnedNs = MonotonicNs();
  const std::int64_t childEndNs = std::stoll(result.errorTail);

  // About one pass per 100 ms: neither long gaps nor a busy loop.
  const auto& passes = host.passTimesNs;
  EXPECT_GE(passes.size(), 9u);
  EXPECT_LE(passes.size(), 14u);
  std::int64_t previous = startNs;
  for (std::int64_t pass : passes) {
    EXPECT_LE(pass - previous, 160 * kMs);
    previous = pass;
  }
  // The last pass comes after the child's end, and promptly; so does the return.
  EXPECT_GT(passes.back(), childEndNs);
  EXPECT_LT(passes.size() >= 2 ? passes[passes.size() - 2] : startNs, childEndNs);
  EXPECT_LT(returnedNs - childEndNs, 30 * kMs);
}

TEST_F(RunnerWait, CallNestedInAnEventPassWaitsForItsOwnChildOnly) {
  // As when a button click during a wait runs a command of its own.
  RecordingHost outerHost;
  RecordingHost innerHost;
  RunResult inner;
  bool innerStarted = false;
  outerHost.onPass = [&] {
    if (outerHost.passTimesNs.size() == 1) {
      innerStarted = RunProgramAndWaitForRelease(HelperLine("exit-three"), innerHost, &inner);
    }
  };
  RunResult outer;
  EXPECT_TRUE(RunProgramAndWaitForRelease(HelperLine("sleep-ms", "300"), outerHost, &outer));
  EXPECT_TRUE(innerStarted);
  EXPECT_EQ(inner.exitStatus, 3);
  EXPECT_EQ(outer.exitStatus, 0);
  EXPECT_FALSE(outer.errorTail.empty());
  EXPECT_TRUE(runner_test::HasNoChildren());
}

TEST_F(RunnerWait, ExceptionFromAnEventPassLeavesNoChildAndNoDescriptor) {
  const int fdsBefore = runner_test::CountOpenDescriptors();
  RecordingHost host;
  host.onPass = [] { throw std::runtime_error("handler failed"); };
  EXPECT_THROW(RunProgramAndWaitForRelease(HelperLine("sleep-ms", "200"), host), std::runtime_error);
  EXPECT_TRUE(runner_test::HasNoChildren());
  EXPECT_EQ(runner_test::CountOpenDescriptors(), fdsBefore);
}

}  // namespace
