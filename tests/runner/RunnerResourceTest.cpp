// A long series of calls leaves our descriptors and children as they were.
#include <gtest/gtest.h>

#include "runner/Runner.h"
#include "RunnerTestSupport.h"

namespace {

using runner::RunProgramAndWaitForRelease;
using runner_test::HelperLine;

class RunnerResources : public runner_test::InTempFolder {};

TEST_F(RunnerResources, HundredsOfCallsLeaveNoDescriptorAndNoChild) {
  const int fdsBefore = OpenDescriptorCount();
  ASSERT_TRUE(HasNoChildren());
  runner_test::RecordingHost host;
  runner::RunResult result;
  for (int i = 0; i < 300; ++i) {
    ASSERT_TRUE(RunProgramAndWaitForRelease(HelperLine(i % 2 ? "exit-three" : "exit-now"), host, &result));
    if (i % 10 == 0) {
      ASSERT_FALSE(RunProgramAndWaitForRelease(HelperLine("no-such-helper"), host));
    }
  }
  EXPECT_EQ(OpenDescriptorCount(), fdsBefore);
  EXPECT_TRUE(HasNoChildren());
}

}  // namespace
