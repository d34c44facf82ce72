// The lead-byte set follows the locale's character set: empty for UTF-8 and
// single-byte locales, the lead bytes of a double-byte one otherwise.

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

#include "../common/TempFolder.h"
#include "text/LineBreaks.h"
#include "text/Strings.h"

namespace {

class LocaleLeadBytes : public ::testing::Test {
protected:
  void TearDown() override {
    std::setlocale(LC_CTYPE, "C");
    SetCurrentLeadBytes(LeadBytesOfCurrentLocale());
  }
};

}  // namespace

TEST_F(LocaleLeadBytes, AreNoneInUtf8AndSingleByteLocales) {
  for (const char* name : {"C", "POSIX", "C.UTF-8"}) {
    SCOPED_TRACE(name);
    ASSERT_NE(std::setlocale(LC_CTYPE, name), nullptr);
    EXPECT_TRUE(LeadBytesOfCurrentLocale().none());
  }
}

// Builds a Big5 locale in the test's folder, since machines rarely ship one.
TEST_F(LocaleLeadBytes, AreTheDoubleByteLeadsOfABig5LocaleAndKeepTheirLfOnLoad) {
  TempFolder folder;
  const std::string build = "localedef -c -i zh_TW -f BIG5 '" + (folder / "zh_TW.BIG5") + "' >/dev/null 2>&1";
  std::system(build.c_str());
  setenv("LOCPATH", folder.Path().c_str(), 1);
  const char* locale = std::setlocale(LC_CTYPE, "zh_TW.BIG5");
  unsetenv("LOCPATH");
  if (locale == nullptr) GTEST_SKIP() << "no Big5 locale could be built here (localedef with zh_TW and BIG5)";

  const LeadByteSet leads = LeadBytesOfCurrentLocale();
  for (int b = 0; b < 0x80; ++b) EXPECT_FALSE(leads[static_cast<std::size_t>(b)]) << b;
  EXPECT_TRUE(leads[0xA4]);  // the first byte of the character for "middle"
  EXPECT_TRUE(leads[0xF9]);
  EXPECT_FALSE(leads[0xFF]);

  SetCurrentLeadBytes(leads);
  const std::string file = folder / "Z1.txt";
  WriteBytes(file, "\xA4\n\xA4\xA4\n");
  StringBuffer buffer;
  TStrings(buffer).LoadFromFile(file);
  EXPECT_EQ(buffer.Text(), "\xA4\n\xA4\xA4\r\n");
}
