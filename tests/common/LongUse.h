#pragma once
// Long use of the real main window in one process: encode and decode clicks
// in turn over the same text, with the process's open descriptors, children
// and resident memory read from /proc between them. Shared by the soak
// test (pass or fail) and the soak benchmark (run by hand, prints figures).

#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/Unit1.h"
#include "tests/common/ProcessCounts.h"

namespace soak {

struct Sample {
  int command = 0;
  int descriptors = 0;  // what the program holds, without the toolkit's pooled threads' own
  int children = 0;
  long residentKiB = 0;
  double seconds = 0;
};

inline long ResidentKiB() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The program looks for its tools beside itself, then on PATH; the soak
// binaries live in a folder of their own, so the tools' folder goes first
// on PATH.
inline void FindToolsIn(const std::string& toolFolder) {
  const char* path = std::getenv("PATH");
  const std::string joined = toolFolder + (path != nullptr ? ":" + std::string(path) : "");
  ::setenv("PATH", joined.c_str(), 1);
}

// A few kilobytes of text with line breaks and letters outside ASCII, so
// every command has real work to do.
inline std::string SampleText() {
  std::string text;
  for (int line = 0; line < 60; ++line)
    text += "Line " + std::to_string(line) + ": \xC3\xA9t\xC3\xA9 caf\xC3\xA9 \xE2\x82\xAC 42 -- "
            "the quick brown fox jumps over the lazy dog\r\n";
  return text;
}

class Run {
public:
  explicit Run(TForm1& form) : form_(form) {
    // A failed command shows a modal box, which would stop the run: record
    // what it said and close it.
    boxWatch_.setInterval(20);
    QObject::connect(&boxWatch_, &QTimer::timeout, [this] {
      if (QWidget* box = QApplication::activeModalWidget()) {
        if (auto* message = qobject_cast<QMessageBox*>(box))
          messages_.push_back(message->text().toStdString());
        else
          messages_.push_back("a modal window");
        box->close();
      }
    });
    boxWatch_.start();
  }

  // Clicks encode and decode in turn, `commands` clicks in all. After each
  // decode the editor must hold the original text again. Calls `sample`
  // with the process figures after every command listed in `sampleAfter`.
  // Returns the number of commands that went wrong.
  int Clicks(int commands, const std::vector<int>& sampleAfter,
             const std::function<void(const Sample&)>& sample) {
    const std::string original = SampleText();
    form_.Memo1->Lines->Buffer().SetText(original);
    int wrong = 0;
    bool encode = true;
    const auto start = std::chrono::steady_clock::now();
    for (int command = 1; command <= commands; ++command) {
      const std::size_t messagesBefore = messages_.size();
      (encode ? form_.Button1 : form_.Button2)->click();
      const std::string text = form_.Memo1->Lines->Buffer().Text();
      const bool ok = messages_.size() == messagesBefore &&
                      (encode ? text != original : text == original);
      if (ok) {
        encode = !encode;
      } else {
        // Start the next pair from the original text.
        ++wrong;
        form_.Memo1->Lines->Buffer().SetText(original);
        encode = true;
      }
      for (int at : sampleAfter) {
        if (at != command) continue;
        Sample s;
        s.command = command;
        s.descriptors = HeldDescriptorCount();
        s.children = ChildProcessCount();
        s.residentKiB = ResidentKiB();
        s.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        sample(s);
      }
    }
    return wrong;
  }

  const std::vector<std::string>& Messages() const { return messages_; }

private:
  TForm1& form_;
  QTimer boxWatch_;
  std::vector<std::string> messages_;
};

}  // namespace soak
