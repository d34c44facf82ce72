// The five text operations through the editor's line view, on a real editor
// and real files in a fresh temporary folder.

#include <QScrollBar>
#include <QTest>
#include <QTextCursor>
#include <functional>
#include <gtest/gtest.h>
#include <string>

#include "platform/qt/EditorText.h"
#include "platform/Memo.h"
#include "tests/common/TempFolder.h"
#include "tests/platform/QtTestApp.h"
#include "tests/text/Printable.h"
#include "text/Exceptions.h"
#include "text/LineBreaks.h"

namespace {

// Gives each test a fresh folder and a fresh editor, but the rows inside one test share that
// editor, so every row must set its text first. Members are built in the order they are declared:
// app_ has to stay above memo_, because Qt needs the application object before a widget is made.
class MemoLines : public testing::Test {
protected:
  std::string Path(const char* name) const { return dir_ / name; }

  // Reads through the line view, which may answer from bytes it has kept. Tests also call it just
  // to make the view read those bytes before a change.
  std::string Text() const { return memo_.Lines->Buffer().Text(); }
  // Goes straight to the widget and past the line view, so a later Text() also shows that the view
  // noticed a change it did not make.
  void SetText(const std::string& bytes) { memo_.setPlainText(BytesToEditorText(bytes)); }

  QApplication& app_ = TestApp();  // before any widget
  TempFolder dir_;
  TMemo memo_;
};

TEST_F(MemoLines, InsertPutsTheLineInFront) {
  struct Row {
    std::string before, after;
  };
  // An empty editor still gets the break after the inserted line, and a first line that already
  // equals the inserted one is not merged with it.
  for (const Row& row : {Row{"", "BEGIN\r\n"}, Row{"abc", "BEGIN\r\nabc"},
                         Row{"BEGIN", "BEGIN\r\nBEGIN"}, Row{"\r\nx\xE9", "BEGIN\r\n\r\nx\xE9"}}) {
    SetText(row.before);
    memo_.Lines->Insert(0, "BEGIN");
    EXPECT_EQ(Text(), row.after) << row.before;
  }
}

TEST_F(MemoLines, DeleteRemovesTheFirstLineAndOneBreak) {
  struct Row {
    std::string before, after;
  };
  // Only one break goes with the line, so an empty second line survives. The last row removes five
  // bytes that the editor holds as three UTF-16 units (a surrogate pair and one escape), so byte
  // counts and editor positions can't be mixed up.
  for (const Row& row : {Row{"BEGIN\r\nabc", "abc"}, Row{"BEGIN\r\n", ""}, Row{"BEGIN", ""},
                         Row{"\r\nabc", "abc"}, Row{"", ""},
                         Row{"BEGIN\r\n\r\nabc", "\r\nabc"},
                         Row{"\xF0\x9F\x98\x80\xFF\r\n\xC2\xA0z", "\xC2\xA0z"}}) {
    SetText(row.before);
    memo_.Lines->Delete(0);
    EXPECT_EQ(Text(), row.after) << row.before;
  }
}

TEST_F(MemoLines, SaveWritesExactlyTheEditorBytes) {
  const std::string path = Path("Z.txt");
  // Longer than the text saved next, so a save that failed to cut the file short would leave a
  // tail behind.
  WriteBytes(path, "a much longer earlier content");
  // Includes a no-break space, which QPlainTextEdit's toPlainText() would turn into an ordinary
  // space.
  const std::string text = "a\r\nb \xC2\xA0 \xE9\xF0\x9F\x98\x80";
  SetText(text);
  memo_.Lines->SaveToFile(path);
  EXPECT_EQ(ReadBytes(path), text);
  SetText("");
  memo_.Lines->SaveToFile(path);
  EXPECT_EQ(ReadBytes(path), "");
}

TEST_F(MemoLines, LoadNormalisesBreaksAndStopsAtNul) {
  const std::string path = Path("Z1.txt");
  // The length 5 is needed: without it the string would end at the leading NUL and the tail would
  // never reach the file. LF followed by CR counts as two breaks, which gives the empty line
  // before the last one.
  WriteBytes(path, std::string("a\nb\rc\r\nd\n\re\xE9") + std::string("\0tail", 5));
  SetText("old text");
  memo_.Lines->LoadFromFile(path);
  EXPECT_EQ(Text(), "a\r\nb\r\nc\r\nd\r\n\r\ne\xE9");
  EXPECT_TRUE(memo_.updatesEnabled());
}

TEST_F(MemoLines, LoadOfMissingFileKeepsTheText) {
  SetText("kept");
  EXPECT_THROW(memo_.Lines->LoadFromFile(Path("missing.txt")), EFOpenError);
  EXPECT_EQ(Text(), "kept");
  // Painting must be on again after a load that throws too, or the editor would stop redrawing.
  EXPECT_TRUE(memo_.updatesEnabled());
}

TEST_F(MemoLines, LoadOfEqualTextLeavesCaretSelectionAndScrollAlone) {
  std::string text;
  // With one position per break this makes 10*7 + 90*8 + 300*9 = 3490 positions, so the selection
  // at 1500 to 1520 lies well inside the text.
  for (int i = 0; i < 400; ++i) text += "line " + std::to_string(i) + "\r\n";
  SetText(text);
  memo_.resize(300, 200);
  memo_.show();
  QTextCursor cursor = memo_.textCursor();
  cursor.setPosition(1500);
  // KeepAnchor moves only the caret end, leaving a selection of 20 positions.
  cursor.setPosition(1520, QTextCursor::KeepAnchor);
  memo_.setTextCursor(cursor);
  memo_.verticalScrollBar()->setValue(memo_.verticalScrollBar()->maximum() / 2);
  const int scroll = memo_.verticalScrollBar()->value();
  // If the view had not scrolled, the check after the load would pass even for a load that jumps
  // to the top.
  ASSERT_GT(scroll, 0);

  const std::string path = Path("same.txt");
  WriteBytes(path, text);
  memo_.Lines->LoadFromFile(path);

  EXPECT_EQ(memo_.textCursor().anchor(), 1500);
  EXPECT_EQ(memo_.textCursor().position(), 1520);
  EXPECT_EQ(memo_.verticalScrollBar()->value(), scroll);
  EXPECT_EQ(Text(), text);
}

// The load tells an equal text from a different one without reading the
// editor back as bytes (or from the bytes it has read already): texts that
// differ only at their end, or that the editor holds in a form of its own,
// must still be told right.
TEST_F(MemoLines, LoadReplacesTheTextOnlyWhenItsBytesDiffer) {
  struct Row {
    const char16_t* editor;
    std::string file;
    bool replaced;
  };
  const std::string paragraphs = "caf\xC3\xA9\r\n\xFF\r\n\r\nlast \xF0\x9F\x98\x80";
  // In the editor strings U+2029 is a break and U+DCFF is the stray byte FF. The row with "ab" and
  // "a" before the break has the same characters on both sides and differs only in where the break
  // falls. The last row sets two UTF-16 units against six bytes, so lengths alone decide nothing.
  for (const Row& row : {
           Row{u"", "", false},
           Row{u"", "x", true},
           Row{u"abc", "", true},
           Row{u"caf\u00e9\u2029\xDCFF\u2029\u2029last \U0001F600", paragraphs, false},
           Row{u"caf\u00e9\u2029\xDCFF\u2029\u2029last \U0001F600", paragraphs + "!", true},
           Row{u"caf\u00e9\u2029\xDCFF\u2029\u2029last \U0001F600", paragraphs + "\r\n", true},
           Row{u"caf\u00e9\u2029\xDCFF\u2029\u2029last \U0001F600", "cafe\r\n\xFF\r\n\r\nlast", true},
           Row{u"a\u2028b\u2029c", "a\r\nb\r\nc", false},
           Row{u"ab\u2029c", "a\r\nbc", true},
           Row{u"\u20ac\u20ac", "\xE2\x82\xAC\xE2\x82\xAC", false},
       }) {
    // Whether or not the line view has read the editor's bytes already.
    for (const bool bytesRead : {false, true}) {
      const QString before = QString::fromUtf16(row.editor);
      memo_.setPlainText(before);
      if (bytesRead) (void)Text();
      int changes = 0;
      // Connected after setPlainText, so only changes made by the load are counted.
      const auto counter = QObject::connect(memo_.document(), &QTextDocument::contentsChanged,
                                            [&] { ++changes; });
      const std::string path = Path("Z1.txt");
      WriteBytes(path, row.file);
      memo_.Lines->LoadFromFile(path);
      // The lambda holds a reference to this pass's counter, which is gone when the next pass sets
      // its text.
      QObject::disconnect(counter);
      EXPECT_EQ(changes > 0, row.replaced) << Printable(row.file) << " " << bytesRead;
      // An unchanged editor is compared in raw form, since as bytes U+2028 and U+2029 both read as
      // CR LF and a swap would go unseen.
      if (row.replaced) EXPECT_EQ(Text(), row.file) << Printable(row.file);
      else EXPECT_EQ(memo_.document()->toRawText(), before) << Printable(row.file);
    }
  }
}

// With a double-byte code page an LF after a lead byte stays alone, which
// the editor shows as the full break it already holds there.
// Whether or not the line view has read the editor's bytes already.
TEST_F(MemoLines, LoadOfALoneBreakTheEditorAlreadyShowsChangesNothing) {
  const std::string path = Path("Z1.txt");
  WriteBytes(path, "\xA4\nx");
  for (const bool bytesRead : {false, true}) {
    SetText("\xA4\r\nx");
    if (bytesRead) (void)Text();
    int changes = 0;
    const auto counter =
        QObject::connect(memo_.document(), &QTextDocument::contentsChanged, [&] { ++changes; });
    // A4 counts as a lead byte here, so the loaded bytes stay A4 0A 78 while the editor reads back
    // as A4 0D 0A 78. Comparing the two byte for byte would wrongly call for a replacement.
    memo_.Lines->LoadFromFile(path, LeadByteSet().set(0xA4));
    QObject::disconnect(counter);
    EXPECT_EQ(changes, 0) << bytesRead;
    EXPECT_EQ(Text(), "\xA4\r\nx") << bytesRead;
  }
}

TEST_F(MemoLines, TextPastCapacityIsRefusedAndTheEditorKeepsItsText) {
  SetText("kept");
  const std::string path = Path("big.txt");
  WriteBytes(path, std::string(kMemoCapacity + 1, 'x'));
  try {
    memo_.Lines->LoadFromFile(path);
    ADD_FAILURE() << "the editor took a text past its capacity";
  } catch (const EInvalidOperation& refused) {
    // How large it was and the capacity, for the message that tells them.
    EXPECT_EQ(refused.Size(), kMemoCapacity + 1);
    EXPECT_EQ(refused.Capacity(), kMemoCapacity);
    EXPECT_EQ(CapacityMessage(refused, "the text", "Shorten it."),
              "Text exceeds memo capacity: the text is 33.6 MB (33554433 bytes), and the editor holds at most "
              "33.6 MB (33554432 bytes). Shorten it.");
  }
  EXPECT_EQ(Text(), "kept");
  EXPECT_TRUE(memo_.updatesEnabled());
}

// The line view keeps the document's bytes between calls: whatever changed
// the document last, the text it gives is what the editor reads back now.
TEST_F(MemoLines, TheTextIsWhatTheEditorHoldsAfterEveryKindOfChange) {
  struct Row {
    const char* name;
    const char16_t* editor;
    std::function<void(TMemo&)> change;
  };
  // The bytes are captured by value because the returned lambda is run later, after the parameter
  // is gone.
  const auto setText = [](std::string bytes) {
    return [bytes](TMemo& memo) { memo.Lines->Buffer().SetText(bytes); };
  };
  const auto type = [](const char* keys) {
    return [keys](TMemo& memo) {
      memo.setFocus();
      QTest::keyClicks(&memo, keys);
    };
  };
  for (const Row& row : {
           // The editor gives lone breaks back as CR LF, so the view can't simply keep the bytes
           // it was handed: "a\rb" must read as "a\r\nb".
           Row{"lone CR set", u"abc", setText("a\rb")},
           Row{"lone LF set", u"abc", setText("a\nb\r\r\nc")},
           Row{"line with a lone CR put in front", u"abc", [](TMemo& m) { m.Lines->Insert(0, "x\r"); }},
           Row{"line put in front of a lone LF", u"abc", [](TMemo& m) {
                 m.Lines->Buffer().SetText("\nabc");
                 m.Lines->Insert(0, "BEGIN");
               }},
           Row{"first line ended by a line separator taken away", u"a\u2028b\u2029c",
               [](TMemo& m) { m.Lines->Delete(0); }},
           Row{"first line with a stray surrogate taken away", u"a\xD800\u2029c",
               [](TMemo& m) { m.Lines->Delete(0); }},
           Row{"typing after a line put in front", u"abc", [type](TMemo& m) {
                 m.Lines->Insert(0, "BEGIN");
                 type("xyz")(m);
               }},
           Row{"undo after typing", u"abc", [&](TMemo& m) {
                 m.setFocus();
                 QTest::keyClicks(&m, "q");
                 (void)m.Lines->Buffer().Text();
                 // The read just before this made the view keep bytes that include the typed "q",
                 // so undo must make it drop them.
                 m.undo();
               }},
       }) {
    memo_.setPlainText(QString::fromUtf16(row.editor));
    (void)Text();  // the bytes are known before the change
    row.change(memo_);
    // The right side is converted afresh from the document and owes nothing to the kept bytes.
    EXPECT_EQ(Text(), EditorTextToBytes(memo_.document()->toRawText())) << row.name;
  }
}

TEST_F(MemoLines, LineEditsStayOutOfUndoWhileTypingIsUndoable) {
  memo_.show();
  memo_.setFocus();
  QTest::keyClicks(&memo_, "abc");
  memo_.Lines->Insert(0, "BEGIN");
  // Undo takes back neither the inserted line nor the "abc" typed before it.
  memo_.undo();
  EXPECT_EQ(Text(), "BEGIN\r\nabc");

  // The caret moved along with its text when the line went in front, so typing continues after
  // "abc".
  QTest::keyClicks(&memo_, "xyz");
  EXPECT_EQ(Text(), "BEGIN\r\nabcxyz");
  memo_.undo();
  EXPECT_EQ(Text(), "BEGIN\r\nabc");

  QTest::keyClicks(&memo_, "q");
  memo_.Lines->Delete(0);
  // The same holds for a removed line: the "q" typed before the deletion stays.
  memo_.undo();
  EXPECT_EQ(Text(), "abcq");
}

} // namespace
