// Bytes go into the editor and come back unchanged: the editor is a real
// QPlainTextEdit, read back the way the program reads it. The Windows
// editor's conversion (UTF-16 with CR LF) gives back the same bytes, so a
// text saves the same on both systems.

#include <QPlainTextEdit>
#include <gtest/gtest.h>
#include <string>

#include "platform/qt/EditorText.h"
#include "platform/windows/WideText.h"
#include "tests/platform/QtTestApp.h"

namespace {

std::string ThroughEditor(const std::string& bytes) {
  TestApp();
  QPlainTextEdit editor;
  editor.setPlainText(BytesToEditorText(bytes));
  return EditorTextToBytes(editor.document()->toRawText());
}

std::string Utf8(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (c >> 18));
    s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

struct Case {
  const char* name;
  std::string bytes;
};

class BytesThroughTheEditor : public testing::TestWithParam<Case> {};

TEST_P(BytesThroughTheEditor, ComeBackUnchanged) {
  EXPECT_EQ(ThroughEditor(GetParam().bytes), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BytesThroughTheEditor,
    testing::Values(
        Case{"Empty", ""}, Case{"Ascii", "Hello, world\tand a tab"},
        Case{"CrLfLines", "BEGIN\r\nabc\r\n\r\nlast"}, Case{"EndsInCrLf", "abc\r\n"},
        Case{"OnlyBreaks", "\r\n\r\n"},
        Case{"TwoByteUtf8", "caf\xC3\xA9 \xC3\xBC"},
        Case{"Cjk", "\xE6\x96\x87\xE5\xAD\x97 \xE4\xB8\xAD"},
        Case{"Emoji", "smile \xF0\x9F\x98\x80 ok"},
        Case{"NoBreakSpace", "a\xC2\xA0" "b"},
        Case{"Latin1Bytes", "caf\xE9 na\xEFve \xFF\xFE"},
        Case{"EncodedSurrogate", "\xED\xA0\x80"},
        Case{"TruncatedSequence", "ab\xE6\x96"},
        Case{"TruncatedAtLineEnd", "ab\xE6\r\nc"},
        Case{"Overlong", "\xC0\xAF\xE0\x80\xAF"},
        Case{"PastU10FFFF", "\xF4\x90\x80\x80"},
        Case{"LoneContinuation", "\x80\xBF"},
        Case{"SeparatorCharacters", "\xE2\x80\xA8 \xE2\x80\xA9 \xEF\xB7\x90\xEF\xB7\x91"},
        Case{"EscapeLookalike", "\xED\xB2\x80"}),
    [](const testing::TestParamInfo<Case>& row) { return row.param.name; });

// Through the Windows editor's text and back: what the Linux editor gives.
std::string ThroughWindowsEditor(const std::string& bytes) {
  return WideEditorTextToBytes(BytesToWideEditorText(bytes));
}

TEST_P(BytesThroughTheEditor, ComeBackTheSameFromTheWindowsEditor) {
  EXPECT_EQ(ThroughWindowsEditor(GetParam().bytes), GetParam().bytes);
}

TEST(BytesThroughTheWindowsEditor, GiveWhatTheLinuxEditorGives) {
  for (int b = 1; b < 256; ++b) {
    const std::string one(1, static_cast<char>(b));
    EXPECT_EQ(ThroughWindowsEditor("a" + one + "z"), ThroughEditor("a" + one + "z")) << "byte " << b;
  }
  EXPECT_EQ(ThroughWindowsEditor("a\rb\nc\n\rd"), ThroughEditor("a\rb\nc\n\rd"));
  // What the system's editor holds: CR LF, a surrogate pair, a stray byte
  // as U+DC00 plus the byte.
  EXPECT_EQ(BytesToWideEditorText("a\nb \xF0\x9F\x98\x80 \xE9"), L"a\r\nb \xD83D\xDE00 \xDCE9");
  // A lone surrogate typed or pasted in stands for no byte.
  EXPECT_EQ(WideEditorTextToBytes(L"\xD800x"), "\xEF\xBF\xBDx");
}

// The comparison a load makes must agree with reading the text back as
// bytes, also for texts that differ only at their very end.
TEST_P(BytesThroughTheEditor, AreToldEqualOnlyToThemselves) {
  const std::string& bytes = GetParam().bytes;
  const QString text = BytesToEditorText(bytes);
  EXPECT_TRUE(EditorTextEquals(text, bytes));
  std::string changedLast = bytes;
  if (!changedLast.empty()) changedLast.back() ^= 1;
  for (const std::string& other : {bytes + "x", bytes + "\r\n", changedLast,
                                   bytes.substr(0, bytes.size() ? bytes.size() - 1 : 0)}) {
    if (other == bytes) continue;
    EXPECT_FALSE(EditorTextEquals(text, other)) << testing::PrintToString(other);
  }
}

TEST(EditorText, EqualsTheBytesItIsReadBackAs) {
  // Texts the editor can hold that no bytes are shown as.
  EXPECT_TRUE(EditorTextEquals(u"a\u2028b", "a\r\nb"));
  EXPECT_TRUE(EditorTextEquals(u"\xD800", "\xEF\xBF\xBD"));
  EXPECT_FALSE(EditorTextEquals(u"\xD800", "\xED\xA0\x80"));
  EXPECT_EQ(MatchEditorText(u"ab", "abc"), 2u);
  EXPECT_EQ(MatchEditorText(u"ab", "a"), std::string_view::npos);
}

TEST(BytesThroughTheEditor, EveryByteAloneAndAfterAscii) {
  for (int b = 1; b < 256; ++b) {
    if (b == '\r' || b == '\n') continue;
    const std::string one(1, static_cast<char>(b));
    EXPECT_EQ(ThroughEditor(one), one) << "byte " << b;
    EXPECT_EQ(ThroughEditor("a" + one + "z"), "a" + one + "z") << "byte " << b;
  }
}

TEST(BytesThroughTheEditor, EveryCharacterOfTheBasicPlaneAndBeyond) {
  std::string all;
  for (char32_t c = 1; c < 0x10000; ++c) {
    if (c == '\r' || c == '\n' || (c >= 0xD800 && c <= 0xDFFF)) continue;
    all += Utf8(c);
  }
  for (char32_t c : {0x10000u, 0x1F600u, 0x20000u, 0xE0001u, 0x10FFFFu}) all += Utf8(c);
  EXPECT_EQ(ThroughEditor(all), all);
}

TEST(BytesThroughTheEditor, LoneBreaksComeBackAsCrLf) {
  EXPECT_EQ(ThroughEditor("a\rb\nc\n\rd"), "a\r\nb\r\nc\r\n\r\nd");
  const std::string run(37, 'a');
  EXPECT_EQ(ThroughEditor(run + "\r" + run + "\n" + run), run + "\r\n" + run + "\r\n" + run);
}

// Long runs of plain ASCII are taken in blocks: a break or any other byte
// must be seen wherever it falls in a block.
TEST(BytesThroughTheEditor, LongPlainRunsWithABreakOrAnotherByteAnywhere) {
  for (const std::string special : {"\r\n", "\xC3\xA9", "\xE9", "\t", "\x7F"}) {
    for (std::size_t at = 0; at < 40; ++at) {
      const std::string bytes = std::string(at, 'a') + special + std::string(40 - at, 'b') + special;
      EXPECT_EQ(ThroughEditor(bytes), bytes) << testing::PrintToString(special) << " at " << at;
    }
  }
}

TEST(EditorText, ShowsValidUtf8AsCharactersAndStrayBytesAsEscapes) {
  EXPECT_EQ(BytesToEditorText("caf\xC3\xA9"), QString::fromUtf8("caf\xC3\xA9"));
  EXPECT_EQ(BytesToEditorText("\xC2\xA0"), QString(QChar(0x00A0)));
  EXPECT_EQ(BytesToEditorText("a\r\nb"), QString::fromUtf16(u"a\u2029b"));
  const QString stray = BytesToEditorText("\xE9");
  ASSERT_EQ(stray.size(), 1);
  EXPECT_EQ(stray[0].unicode(), 0xDCE9);
}

TEST(EditorText, ReadsLineSeparatorsAsCrLf) {
  EXPECT_EQ(EditorTextToBytes(u"a\u2028b\u2029c"), "a\r\nb\r\nc");
}

} // namespace
