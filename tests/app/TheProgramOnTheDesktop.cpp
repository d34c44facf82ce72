// The real program, started as a child process on its own display and seen
// and driven from outside through the window manager, as a person would.

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QRect& r, std::ostream* os) {
  *os << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
}
QT_END_NAMESPACE

namespace {

QString Capture(const QString& program, const QStringList& args) {
  QProcess process;
  process.start(program, args);
  process.waitForFinished(10000);
  return QString::fromUtf8(process.readAllStandardOutput());
}

int Number(const QString& text, const QString& label) {
  const QRegularExpression re(QRegularExpression::escape(label) + QStringLiteral(":\\s*(-?\\d+)"));
  const auto match = re.match(text);
  return match.hasMatch() ? match.captured(1).toInt() : -99999;
}

class TheProgram : public testing::Test {
protected:
  void SetUp() override {
    const QByteArray bin = qgetenv("VEXTREL_BIN_DIR");
    ASSERT_FALSE(bin.isEmpty()) << "VEXTREL_BIN_DIR is not set";
    ASSERT_TRUE(work_.isValid());
    program_.setWorkingDirectory(work_.path());
    program_.setProcessChannelMode(QProcess::ForwardedChannels);
    program_.start(QString::fromLocal8Bit(bin) + QStringLiteral("/vextrel"), {});
    ASSERT_TRUE(program_.waitForStarted(5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !(window_ = FindWindow()).isEmpty(); }, 10000))
        << "no window appeared";
    // Mapped and framed: the window manager has written the frame extents.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return Capture("xprop", {"-id", window_, "_NET_FRAME_EXTENTS"}).contains('='); },
        5000));
  }

  void TearDown() override {
    if (program_.state() != QProcess::NotRunning) {
      program_.kill();
      program_.waitForFinished(5000);
    }
  }

  QString FindWindow() {
    return Capture("xdotool", {"search", "--onlyvisible", "--name", "^Vextrel- A TextTo Interface$"})
        .section('\n', 0, 0)
        .trimmed();
  }

  QString Artifacts() const {
    const QByteArray dir = qgetenv("VEXTREL_ARTIFACTS");
    const QString path = dir.isEmpty() ? QDir::currentPath() : QString::fromLocal8Bit(dir);
    QDir().mkpath(path);
    return path;
  }

  QTemporaryDir work_;
  QProcess program_;
  QString window_;
};

TEST_F(TheProgram, ShowsItsWindowFramedAtTheStoredPlaceUnderItsName) {
  const QString props =
      Capture("xprop", {"-id", window_, "WM_CLASS", "_NET_WM_NAME", "_NET_WM_ICON"});
  EXPECT_TRUE(props.contains("WM_CLASS(STRING) = \"vextrel\", \"vextrel\"")) << props.toStdString();
  EXPECT_TRUE(props.contains("_NET_WM_NAME(UTF8_STRING) = \"Vextrel- A TextTo Interface\""))
      << props.toStdString();
  EXPECT_TRUE(props.contains("Icon (32 x 32)")) << "no 32 x 32 icon";

  // The outer frame is the client area plus the extents the window manager
  // reports (left, right, top, bottom). The program fits its client area to
  // the frame once the window manager has drawn one, so give it that moment.
  const QRegularExpression extentsRe(
      QStringLiteral("_NET_FRAME_EXTENTS\\(CARDINAL\\) = (\\d+), (\\d+), (\\d+), (\\d+)"));
  QRect outer;
  const bool settled = QTest::qWaitFor(
      [&] {
        const auto extents =
            extentsRe.match(Capture("xprop", {"-id", window_, "_NET_FRAME_EXTENTS"}));
        if (!extents.hasMatch()) return false;
        const int left = extents.captured(1).toInt(), right = extents.captured(2).toInt();
        const int top = extents.captured(3).toInt(), bottom = extents.captured(4).toInt();
        const QString info = Capture("xwininfo", {"-id", window_});
        outer = QRect(Number(info, "Absolute upper-left X") - left,
                      Number(info, "Absolute upper-left Y") - top,
                      Number(info, "Width") + left + right, Number(info, "Height") + top + bottom);
        return outer == QRect(383, 223, 436, 541);
      },
      5000);
  EXPECT_TRUE(settled);
  EXPECT_EQ(outer, QRect(383, 223, 436, 541));

  const QString shot = Artifacts() + QStringLiteral("/window.png");
  Capture("import", {"-window", "root", "-crop",
                 QStringLiteral("436x541+383+223"), "+repage", shot});
  EXPECT_TRUE(QFileInfo(shot).size() > 0) << "no screenshot at " << shot.toStdString();
}

TEST_F(TheProgram, TakesTypingAndEndsWithCodeZeroWhenClosedWithText) {
  Capture("xdotool", {"windowactivate", "--sync", window_});
  Capture("xdotool", {"type", "--delay", "20", "some text"});
  Capture("xdotool", {"key", "Return", "Tab"});
  Capture("xdotool", {"type", "--delay", "20", "x"});
  QTest::qWait(200);
  // Alt+F4 asks the window manager to close the window, as a person would.
  Capture("xdotool", {"key", "alt+F4"});
  ASSERT_TRUE(program_.waitForFinished(5000)) << "still running after the close";
  EXPECT_EQ(program_.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program_.exitCode(), 0);
  EXPECT_TRUE(QDir(work_.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot))
      << "the program must store nothing";
}

} // namespace
