// Saving, loading and deleting work files on real files in a fresh folder.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

#include "ExpectException.h"
#include "../common/ProcessCounts.h"
#include "../common/TempFolder.h"
#include "text/Exceptions.h"
#include "text/Strings.h"

using namespace std::string_literals;
namespace fs = std::filesystem;

// Callers catch by these base classes.
static_assert(std::is_base_of_v<Exception, EStreamError> && std::is_base_of_v<Exception, EHeapException>);
static_assert(std::is_base_of_v<EStreamError, EFCreateError> && std::is_base_of_v<EStreamError, EFOpenError>);
// EWriteError is a stream error by way of EFilerError, so one handler for EStreamError catches
// failures to create, open and write alike.
static_assert(std::is_base_of_v<EStreamError, EFilerError> && std::is_base_of_v<EFilerError, EWriteError>);
static_assert(std::is_base_of_v<Exception, EInvalidOperation> && std::is_base_of_v<EHeapException, EOutOfMemory>);

namespace {

// A text that records how it is driven, and that can refuse texts above a
// capacity or fail for lack of memory, as the on-screen editor can.
class RecordingBuffer final : public TextBuffer {
public:
  // The default capacity is the largest size_t, so a buffer built without one refuses no text.
  explicit RecordingBuffer(std::string text, std::size_t capacity = std::string::npos)
      : text_(std::move(text)), capacity_(capacity) {}
  std::string Text() const override {
    // Only reading the text fails under this flag; SetText ignores it. The tests expect this
    // std::bad_alloc to reach the caller of TStrings as EOutOfMemory.
    if (outOfMemory) throw std::bad_alloc();
    return text_;
  }
  void SetText(std::string bytes) override {
    // The check comes before any change, so a refused text leaves both the old text and
    // setTextCalls as they were. A text of exactly the capacity is accepted.
    if (bytes.size() > capacity_) throw EInvalidOperation();
    text_ = std::move(bytes);
    ++setTextCalls;
  }
  // Counting both calls lets a test prove that each begun update is ended, also when an exception
  // cuts the operation short.
  void BeginUpdate() override { ++beginUpdates; }
  void EndUpdate() override { ++endUpdates; }

  bool outOfMemory = false;
  int setTextCalls = 0;
  int beginUpdates = 0;
  int endUpdates = 0;

private:
  std::string text_;
  std::size_t capacity_;
};

class WorkFiles : public ::testing::Test {
protected:
  TempFolder folder;
  // Initialised from folder, so it must stay declared after it: members are built in declaration
  // order.
  const std::string file = folder / "Z.txt";
};

}  // namespace

TEST_F(WorkFiles, SaveWritesExactlyTheBytesOfTheTextOverWhateverWasThere) {
  const std::vector<std::string> texts = {
      "", "a\r\nb", "a\nb\rc", "\x80\xFF\xE9\t\x01 ", "ends in a break\r\n", std::string(1 << 20, 'q')};
  for (const auto& text : texts) {
    SCOPED_TRACE(text.substr(0, 20));
    // The old content is 100 bytes longer than the new, so a save that overwrote without
    // truncating would leave a tail of 'o' and fail the comparison.
    WriteBytes(file, std::string(text.size() + 100, 'o'));
    StringBuffer buffer(text);
    TStrings(buffer).SaveToFile(file);
    EXPECT_EQ(ReadBytes(file), text);
    EXPECT_EQ(buffer.Text(), text);
  }
}

TEST_F(WorkFiles, LoadReplacesTheTextWithTheFileNormalisedAndCutAtTheFirstNul) {
  struct Case {
    std::string file, text;
  };
  // The s suffix keeps the bytes after a NUL; a plain literal would end there. In "x\n\0\n"s the
  // cut leaves "x\n", whose lone LF then becomes CR LF.
  const std::vector<Case> cases = {
      {"a\nb\rc\r\nd\n\re", "a\r\nb\r\nc\r\nd\r\n\r\ne"},
      {"ends\r\n", "ends\r\n"},
      {"no final break", "no final break"},
      {"", ""},
      {"ab\0cd"s, "ab"},
      {"\0abc"s, ""},
      {"x\n\0\n"s, "x\r\n"},
      {"\x80\xFF\xC3\xA9", "\x80\xFF\xC3\xA9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    WriteBytes(file, c.file);
    RecordingBuffer buffer("what the user had");
    TStrings(buffer).LoadFromFile(file);
    EXPECT_EQ(buffer.Text(), c.text);
    EXPECT_EQ(buffer.beginUpdates, 1);
    EXPECT_EQ(buffer.endUpdates, 1);
    EXPECT_EQ(ReadBytes(file), c.file) << "a load changed the file";
  }
}

// Equality is judged on the file's text after the NUL cut and normalisation: "a\nb\r\n" on disk
// equals "a\r\nb\r\n" in the buffer, so SetText is not called, yet the update is still closed.
TEST_F(WorkFiles, LoadLeavesAnEqualTextUntouched) {
  for (const auto& [fileBytes, text] : std::vector<std::pair<std::string, std::string>>{
           {"a\nb\r\n", "a\r\nb\r\n"}, {"same", "same"}, {"", ""}, {"ab\0cd"s, "ab"}}) {
    SCOPED_TRACE(text);
    WriteBytes(file, fileBytes);
    RecordingBuffer buffer(text);
    TStrings(buffer).LoadFromFile(file);
    EXPECT_EQ(buffer.setTextCalls, 0);
    EXPECT_EQ(buffer.endUpdates, 1);
  }
}

// The save writes lone breaks unchanged; the load converts them. Here the LF after "one" and the
// CR after "three" each grow to CR LF, while the two existing pairs stay.
TEST_F(WorkFiles, SaveThenLoadGivesBackTheTextWithLoneBreaksAsCrLf) {
  StringBuffer buffer("one\ntwo\r\nthree\rfour\r\n");
  TStrings lines(buffer);
  lines.SaveToFile(file);
  lines.LoadFromFile(file);
  EXPECT_EQ(buffer.Text(), "one\r\ntwo\r\nthree\r\nfour\r\n");
}

TEST_F(WorkFiles, LoadOfAFileThatIsNotThereOrNotAFileRaisesEFOpenError) {
  fs::create_directory(folder / "a folder");
  for (const std::string& name : {folder / "missing", folder / "a folder", folder / "no/such/folder/Z1.txt"}) {
    SCOPED_TRACE(name);
    RecordingBuffer buffer("kept");
    ExpectException<EFOpenError, EStreamError>([&] { TStrings(buffer).LoadFromFile(name); },
                                               "Cannot open file " + name);
    EXPECT_EQ(buffer.Text(), "kept");
    // Compared with each other rather than with a number, so the test holds whether or not an
    // update begins before the open fails.
    EXPECT_EQ(buffer.beginUpdates, buffer.endUpdates);
  }
}

TEST_F(WorkFiles, SaveWhereNoFileCanBeCreatedRaisesEFCreateError) {
  fs::create_directory(file);
  // A file inside the directory shows that the failed save neither replaced nor emptied it.
  WriteBytes(folder / "Z.txt/inside", "kept");
  const std::string missingFolder = folder / "no/such/folder/Z.txt";
  for (const std::string& name : {file, missingFolder}) {
    SCOPED_TRACE(name);
    StringBuffer buffer("text");
    ExpectException<EFCreateError, EStreamError>([&] { TStrings(buffer).SaveToFile(name); },
                                                 "Cannot create file " + name);
  }
  EXPECT_TRUE(fs::is_directory(file));
  EXPECT_EQ(ReadBytes(folder / "Z.txt/inside"), "kept");
  // A failed save must not create the missing parent folders either.
  EXPECT_FALSE(fs::exists(folder / "no"));
}

TEST_F(WorkFiles, SaveDoesNotFollowALinkPlantedAtTheName) {
  const fs::path target = folder / "precious";
  WriteBytes(target, "kept");
  fs::create_symlink(target, file);
  StringBuffer buffer("text");
  ExpectException<EFCreateError, EStreamError>([&] { TStrings(buffer).SaveToFile(file); },
                                               "Cannot create file " + std::string(file));
  EXPECT_EQ(ReadBytes(target), "kept");
}

// The commands pass bare names; they resolve against the current folder and
// an error names the file as it was passed.
TEST_F(WorkFiles, RelativeNamesResolveAgainstTheCurrentFolder) {
  // The current folder belongs to the whole process, so it is put back before the test ends; later
  // tests would otherwise start in a removed or foreign folder.
  const fs::path before = fs::current_path();
  fs::current_path(folder.Path());
  StringBuffer buffer("abc");
  TStrings lines(buffer);
  lines.SaveToFile("Z.txt");
  EXPECT_EQ(ReadBytes(file), "abc");
  ExpectException<EFOpenError, Exception>([&] { lines.LoadFromFile("Z1.txt"); }, "Cannot open file Z1.txt");
  EXPECT_TRUE(DeleteFile("Z.txt"));
  fs::current_path(before);
  EXPECT_FALSE(fs::exists(file));
}

TEST_F(WorkFiles, LoadOfATextTheEditorRefusesRaisesEInvalidOperationAndKeepsTheText) {
  WriteBytes(file, "far too long");
  // The file's 12 bytes exceed the capacity of 5, while the 4 bytes of "kept" fit.
  RecordingBuffer buffer("kept", 5);
  ExpectException<EInvalidOperation, Exception>([&] { TStrings(buffer).LoadFromFile(file); },
                                                "Text exceeds memo capacity");
  EXPECT_EQ(buffer.Text(), "kept");
  EXPECT_EQ(buffer.beginUpdates, 1);
  EXPECT_EQ(buffer.endUpdates, 1);
}

TEST_F(WorkFiles, NoMemoryForACopyOfTheTextRaisesEOutOfMemory) {
  RecordingBuffer buffer("kept");
  buffer.outOfMemory = true;
  TStrings lines(buffer);
  // Insert has to read the present text to build the new one, and that read is what fails.
  ExpectException<EOutOfMemory, EHeapException>([&] { lines.Insert(0, "BEGIN"); }, "Out of memory");

  WriteBytes(file, "old content");
  ExpectException<EOutOfMemory, Exception>([&] { lines.SaveToFile(file); }, "Out of memory");
  EXPECT_EQ(ReadBytes(file), "") << "the save had already emptied its file";

  WriteBytes(file, "new");
  // Loading reads the buffer's text too, so it fails even though the file itself is tiny.
  ExpectException<EOutOfMemory, Exception>([&] { lines.LoadFromFile(file); }, "Out of memory");
  EXPECT_EQ(buffer.endUpdates, buffer.beginUpdates);

  // Must be cleared before the next check, since Text() would throw there as well.
  buffer.outOfMemory = false;
  EXPECT_EQ(buffer.Text(), "kept");
  EXPECT_EQ(buffer.setTextCalls, 0);
}

TEST_F(WorkFiles, NoOperationLeavesAFileOpen) {
  const int before = OpenDescriptorCount();
  // Capacity 6 lets the 4 bytes of "text" load and refuses the 15 bytes written later, so one
  // buffer serves both the successful and the refused load.
  RecordingBuffer buffer("text", 6);
  TStrings lines(buffer);
  lines.SaveToFile(file);
  lines.LoadFromFile(file);
  WriteBytes(file, "longer than six");
  EXPECT_THROW(lines.LoadFromFile(file), EInvalidOperation);
  fs::create_directory(folder / "dir");
  EXPECT_THROW(lines.SaveToFile(folder / "dir"), EFCreateError);
  EXPECT_THROW(lines.LoadFromFile(folder / "dir"), EFOpenError);
  // Compared after successes and failures together: a descriptor leaked on any of these paths
  // raises the count.
  EXPECT_EQ(OpenDescriptorCount(), before);
}

TEST_F(WorkFiles, DeleteFileSaysWhetherTheFileIsGone) {
  WriteBytes(file, "x");
  EXPECT_TRUE(DeleteFile(file));
  EXPECT_FALSE(fs::exists(file));
  // A name with nothing behind it gives false, so a second delete does not count as success.
  EXPECT_FALSE(DeleteFile(file));
  fs::create_directory(folder / "dir");
  EXPECT_FALSE(DeleteFile(folder / "dir"));
  EXPECT_TRUE(fs::is_directory(folder / "dir"));
  EXPECT_FALSE(DeleteFile(""));
}
