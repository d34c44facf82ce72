// Many encode and decode clicks in one running program: every round trip
// gives the text back, and the program ends up holding the descriptors,
// children and memory it held after the first few commands.

#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

#include "app/Unit1.h"
#include "tests/common/TempFolder.h"
#include "tests/common/LongUse.h"
#include "tests/app/WindowTestApp.h"

#if defined(__SANITIZE_ADDRESS__)
#define VEXTREL_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VEXTREL_UNDER_ASAN 1
#endif
#endif

namespace {

TEST(LongUse, TwoHundredCommandsLeaveNoDescriptorChildOrMemoryBehind) {
  const char* bin = std::getenv("VEXTREL_BIN_DIR");
  ASSERT_NE(bin, nullptr) << "VEXTREL_BIN_DIR must name the folder holding the tools";
  soak::FindToolsIn(bin);
  TestApplication();
  TempFolder folder;
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(folder.Path());

  TForm1 form;
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  soak::Run run(form);
  soak::Sample early{}, late{};
  const int wrong = run.Clicks(200, {10, 200}, [&](const soak::Sample& s) {
    (s.command == 10 ? early : late) = s;
  });
  std::filesystem::current_path(previous);

  EXPECT_EQ(wrong, 0);
  EXPECT_TRUE(run.Messages().empty()) << run.Messages().front();
  EXPECT_EQ(late.command, 200);
  EXPECT_EQ(late.descriptors, early.descriptors) << "descriptors after command 10 and 200";
  EXPECT_EQ(late.children, 0) << "children not reaped";
  EXPECT_EQ(early.children, 0) << "children not reaped";
#ifndef VEXTREL_UNDER_ASAN
  // The sanitizer's quarantine keeps freed memory, so only a plain build
  // shows what the program itself holds. 60 KiB grow in 1000 commands in a
  // plain build; keeping one command's text (tens of KiB) would pass 2 MiB.
  EXPECT_LT(late.residentKiB - early.residentKiB, 2048) << "resident KiB after command 10: "
                                                        << early.residentKiB << ", after 200: "
                                                        << late.residentKiB;
#endif
  EXPECT_TRUE(std::filesystem::is_empty(folder.Path())) << "work files left behind";
}

}  // namespace
