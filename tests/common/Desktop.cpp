#include "tests/common/Desktop.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace e2e {
namespace {

const char* const kWindowName = "^Vextrel- A TextTo Interface$";
const char* const kBoxName = "^vextrel$";

// Where the stored form puts the controls, in the window's client area.
constexpr int kButtonY = 12;
constexpr int kVextrelX = 8 + 97 / 2;
constexpr int kUnVextrelX = 120 + 97 / 2;
constexpr int kEditorX = 200, kEditorY = 250;
// Where a message box's text begins, inside the box.
constexpr int kMessageTextX = 34, kMessageTextY = 12;

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::vector<char*> Pointers(std::vector<std::string>& words) {
  std::vector<char*> pointers;
  for (auto& word : words) pointers.push_back(word.data());
  pointers.push_back(nullptr);
  return pointers;
}

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

std::optional<int> ExitCode(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return std::nullopt;
}

}  // namespace

fs::path ProgramUnderTest() {
  if (const std::string program = Env("VEXTREL_PROGRAM"); !program.empty()) return program;
  const std::string bin = Env("VEXTREL_BIN_DIR");
  if (bin.empty()) throw std::runtime_error("set VEXTREL_PROGRAM or VEXTREL_BIN_DIR");
  return fs::path(bin) / "vextrel";
}

fs::path RealTool(const std::string& name) {
  const fs::path own = fs::canonical(ProgramUnderTest()).parent_path();
  for (const fs::path& folder : {own, own / ".." / "libexec" / "vextrel", fs::path(Env("VEXTREL_BIN_DIR"))}) {
    if (!folder.empty() && fs::exists(folder / name)) return fs::canonical(folder / name);
  }
  throw std::runtime_error("no " + name + " beside " + ProgramUnderTest().string());
}

std::string Capture(const std::vector<std::string>& argv, int* status, std::chrono::milliseconds limit) {
  return Capture(argv, status, limit, true);
}

std::string Capture(const std::vector<std::string>& argv, int* status, std::chrono::milliseconds limit,
                    bool keepOutput) {
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // A helper that leaves a child behind in the background (xclip serving
  // the clipboard) would hold the pipe open: give it none.
  if (keepOutput) posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  else posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> words = argv;
  auto args = Pointers(words);
  pid_t pid = -1;
  const int failed = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (failed != 0) {
    close(out[0]);
    throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(failed));
  }
  std::string text;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  bool killed = false;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      kill(pid, SIGKILL);
      killed = true;
      break;
    }
    pollfd p{out[0], POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[65536];
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  close(out[0]);
  int raw = 0;
  waitpid(pid, &raw, 0);
  if (status) *status = killed ? -1 : ExitCode(raw).value_or(-1);
  return text;
}

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(50ms);
  }
}

const std::vector<std::string>& WorkFileNames() {
  static const std::vector<std::string> names{"Z.txt", "Z.UUE", "Z1.txt", "Z1.UUE", "TEXTO.OUT"};
  return names;
}

std::vector<std::string> WorkFilesIn(const fs::path& folder) {
  std::vector<std::string> found;
  for (const auto& name : WorkFileNames()) {
    std::error_code error;
    if (fs::symlink_status(folder / name, error).type() != fs::file_type::not_found) found.push_back(name);
  }
  return found;
}

Desktop::Desktop(LaunchOptions options) : options_(std::move(options)) {
  std::vector<std::string> words = options_.wrapper;
  words.push_back(options_.program.string());
  words.insert(words.end(), options_.args.begin(), options_.args.end());

  std::vector<std::string> env;
  auto overridden = [&](const std::string& entry) {
    const std::string name = entry.substr(0, entry.find('='));
    return std::any_of(options_.env.begin(), options_.env.end(),
                       [&](const std::string& mine) { return mine.substr(0, mine.find('=')) == name; });
  };
  for (char** e = environ; *e; ++e)
    if (!overridden(*e)) env.emplace_back(*e);
  env.emplace_back("LC_ALL=C.UTF-8");
  for (const auto& entry : options_.env) env.push_back(entry);

  auto args = Pointers(words);
  auto envp = Pointers(env);
  pid_ = fork();
  if (pid_ == 0) {
    if (chdir(options_.folder.c_str()) != 0) _exit(126);
    const int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    execvpe(args[0], args.data(), envp.data());
    _exit(127);
  }
  if (pid_ < 0) throw std::runtime_error("fork failed");

  // A minimised window is not mapped, so it is never visible: it shows as
  // the window the window manager has taken on as iconic.
  const bool shown = WaitUntil(
      [&] {
        if (!Running()) return true;
        std::vector<std::string> search{"xdotool", "search", "--all", "--pid", std::to_string(pid_), "--name",
                                        kWindowName};
        if (!options_.minimized) search.insert(search.begin() + 3, "--onlyvisible");
        window_ = FirstLine(Capture(search));
        return !window_.empty() &&
               (!options_.minimized || Capture({"xprop", "-id", window_, "WM_STATE"}).find("Iconic") != std::string::npos);
      },
      30s);
  if (!shown || window_.empty())
    throw std::runtime_error("the window of " + options_.program.string() + " did not appear");
  // The window manager has framed and placed it once it reports the frame.
  WaitUntil([&] { return Capture({"xprop", "-id", window_, "_NET_FRAME_EXTENTS"}).find('=') != std::string::npos; },
            10s);
  // Mapped is not yet painted: until the program first paints, the window's
  // pixels are black, which a look at the screen (ShowsSealMark) would take
  // for dark letters on a loaded machine. Its editor and buttons are light.
  if (!options_.minimized) {
    WaitUntil(
        [&] {
          const std::string mean =
              Capture({"import", "-window", window_, "-colorspace", "Gray", "-format", "%[fx:mean]", "info:"});
          return !mean.empty() && std::stod(mean) > 0.3;
        },
        10s);
  }
}

Desktop::~Desktop() {
  if (Running()) {
    kill(pid_, SIGKILL);
    WaitForExit(10s);
  }
}

bool Desktop::Running() {
  if (exit_) return false;
  int status = 0;
  const pid_t done = waitpid(pid_, &status, WNOHANG);
  if (done == pid_) {
    exit_ = ExitCode(status).value_or(-1);
    return false;
  }
  return done == 0;
}

std::optional<int> Desktop::WaitForExit(std::chrono::milliseconds limit) {
  WaitUntil([&] { return !Running(); }, limit);
  return exit_;
}

void Desktop::Activate(const std::string& window) {
  Capture({"xdotool", "windowactivate", "--sync", window}, nullptr, 10s);
}

void Desktop::ClickAt(int x, int y) {
  Activate(window_);
  Capture({"xdotool", "mousemove", "--window", window_, std::to_string(x), std::to_string(y), "click", "1"});
}

void Desktop::PointAtEditor() {
  Capture({"xdotool", "mousemove", "--window", window_, std::to_string(kEditorX), std::to_string(kEditorY)});
}

void Desktop::Click(Button button) {
  ClickAt(button == Button::Vextrel ? kVextrelX : kUnVextrelX, kButtonY);
}

void Desktop::DoubleClick(Button button, std::chrono::milliseconds apart) {
  Activate(window_);
  Capture({"xdotool", "mousemove", "--window", window_,
           std::to_string(button == Button::Vextrel ? kVextrelX : kUnVextrelX), std::to_string(kButtonY), "click",
           "--repeat", "2", "--delay", std::to_string(apart.count()), "1"});
}

bool Desktop::LooksEnabled(Button button) {
  // A disabled caption is drawn in grey; an enabled one has black pixels.
  const int left = button == Button::Vextrel ? 8 : 120;
  const std::string crop = "61x13+" + std::to_string(left + 18) + "+6";
  const std::string darkest = Capture({"import", "-window", window_, "-crop", crop, "-colorspace", "Gray",
                                       "-format", "%[fx:minima]", "info:"});
  return !darkest.empty() && std::stod(darkest) < 0.2;
}

void Desktop::SetClipboard(const std::string& utf8, const char* selection) {
  const fs::path file = scratch_.Path() / "clipboard-in";
  std::ofstream(file, std::ios::binary) << utf8;
  // xclip keeps serving the text from the background until another owner
  // takes the clipboard; make sure it serves before anything pastes.
  Capture({"xclip", "-selection", selection, "-t", "UTF8_STRING", "-i", file.string()}, nullptr, 20s, false);
  WaitUntil([&] { return Capture({"xclip", "-o", "-selection", selection, "-t", "UTF8_STRING"}) == utf8; }, 10s);
}

std::optional<std::string> Desktop::CopiedText(const std::vector<std::string>& keys,
                                               std::chrono::milliseconds limit) {
  // A copy of nothing leaves the clipboard alone, so a text that nobody
  // copied still shows as this mark.
  const std::string mark = "\x01not copied " + std::to_string(++copies_);
  SetClipboard(mark);
  std::vector<std::string> press{"xdotool", "key", "--clearmodifiers"};
  press.insert(press.end(), keys.begin(), keys.end());
  Capture(press);
  std::string text;
  const bool copied = WaitUntil(
      [&] {
        text = Capture({"xclip", "-o", "-selection", "clipboard", "-t", "UTF8_STRING"});
        return text != mark;
      },
      limit);
  if (!copied) return std::nullopt;
  return text;
}

void Desktop::TypeText(const std::string& ascii) {
  ClickAt(kEditorX, kEditorY);
  Capture({"xdotool", "key", "ctrl+a", "Delete"});
  // xdotool types a line break as nothing: press Enter between the lines.
  std::string::size_type start = 0;
  for (;;) {
    const auto end = ascii.find('\n', start);
    const std::string line = ascii.substr(start, end == std::string::npos ? end : end - start);
    if (!line.empty()) Capture({"xdotool", "type", "--delay", "5", line}, nullptr, 120s);
    if (end == std::string::npos) break;
    Capture({"xdotool", "key", "Return"});
    start = end + 1;
  }
}

void Desktop::PasteText(const std::string& utf8) {
  SetClipboard(utf8);
  ClickAt(kEditorX, kEditorY);
  Capture({"xdotool", "key", "ctrl+a", "ctrl+v"});
}

void Desktop::MiddleClickPaste(const std::string& utf8) {
  SetClipboard(utf8, "primary");
  Activate(window_);
  Capture({"xdotool", "mousemove", "--window", window_, std::to_string(kEditorX), std::to_string(kEditorY), "click",
           "2"});
}

void Desktop::SetText(const std::string& utf8) {
  const bool shortAscii = utf8.size() < 200 && std::all_of(utf8.begin(), utf8.end(), [](char c) {
                            return (c >= ' ' && c < 127) || c == '\n';
                          });
  shortAscii ? TypeText(utf8) : PasteText(utf8);
  // Typing and pasting are done once the editor holds the whole text.
  WaitUntil([&] { return Text() == utf8; }, 60s);
}

void Desktop::PressInEditor(const std::vector<std::string>& keys) {
  ClickAt(kEditorX, kEditorY);
  std::vector<std::string> press{"xdotool", "key", "--delay", "20"};
  press.insert(press.end(), keys.begin(), keys.end());
  Capture(press);
}

std::string Desktop::Text() {
  // A click puts the focus in the editor; after a command it is on the button.
  ClickAt(kEditorX, kEditorY);
  // Without a selection there is nothing to copy: the editor is empty then.
  return CopiedText({"ctrl+a", "ctrl+c"}, 3s).value_or("");
}

std::optional<std::string> Desktop::WaitForTextOtherThan(const std::string& before,
                                                         std::chrono::milliseconds limit) {
  // A command changes the text on its way (the encode puts its marker line
  // in front first): its result is there only once the command has ended,
  // which removes the work files it held from its first save on. The text
  // read must also be the one the command ended with, not one read just
  // before its end.
  const fs::path folder = fs::path("/proc") / std::to_string(pid_) / "cwd";
  auto idle = [&] {
    const auto held = WorkFilesIn(folder);
    return std::none_of(held.begin(), held.end(), [&](const std::string& name) {
      std::error_code error;
      return fs::is_regular_file(folder / name, error);
    });
  };
  std::string now;
  auto finished = [&] { return idle() && (now = Text()) != before && idle() && Text() == now; };
  if (!WaitUntil([&] { return MessageBoxWindow() || finished(); }, limit)) return std::nullopt;
  if (now == before) return std::nullopt;
  return now;
}

std::optional<std::string> Desktop::MessageBoxWindow() {
  // The pattern is not case-sensitive, so it matches the main window too:
  // look at each window's own title.
  std::istringstream found(
      Capture({"xdotool", "search", "--all", "--onlyvisible", "--pid", std::to_string(pid_), "--name", kBoxName}));
  for (std::string box; std::getline(found, box);) {
    if (box != window_ && Capture({"xdotool", "getwindowname", box}) == "vextrel\n") return box;
  }
  return std::nullopt;
}

std::optional<std::string> Desktop::WaitForMessage(std::chrono::milliseconds limit) {
  std::optional<std::string> box;
  if (!WaitUntil([&] { return (box = MessageBoxWindow()).has_value(); }, limit)) return std::nullopt;
  Activate(*box);
  // The OK button has the focus; the text comes next in the focus chain.
  auto text = CopiedText({"Tab", "ctrl+a", "ctrl+c"}, 10s);
  Capture({"xdotool", "key", "shift+Tab"});
  return text;
}

std::optional<std::string> Desktop::CopyMessageWithTheMouse() {
  const auto box = MessageBoxWindow();
  if (!box) return std::nullopt;
  Activate(*box);
  // From the first letter of the text (where the box's layout puts it) to
  // past its last, above the OK button.
  std::istringstream geometry(Capture({"xdotool", "getwindowgeometry", "--shell", *box}));
  int width = 0, height = 0;
  for (std::string line; std::getline(geometry, line);) {
    if (line.starts_with("WIDTH=")) width = std::stoi(line.substr(6));
    if (line.starts_with("HEIGHT=")) height = std::stoi(line.substr(7));
  }
  const std::string mark = "\x01not copied " + std::to_string(++copies_);
  SetClipboard(mark);
  Capture({"xdotool", "mousemove", "--window", *box, std::to_string(kMessageTextX), std::to_string(kMessageTextY),
           "mousedown", "1", "mousemove", "--window", *box, std::to_string(width / 2), std::to_string(height / 3),
           "mousemove", "--window", *box, std::to_string(width - 8), std::to_string(height - 50), "mouseup", "1"});
  Capture({"xdotool", "key", "--clearmodifiers", "ctrl+c"});
  std::string text;
  if (!WaitUntil([&] { return (text = Capture({"xclip", "-o", "-selection", "clipboard", "-t", "UTF8_STRING"})) != mark; },
                 10s))
    return std::nullopt;
  return text;
}

bool Desktop::AnswerMessage(const std::string& key) {
  const auto box = MessageBoxWindow();
  if (!box) return false;
  Activate(*box);
  Capture({"xdotool", "key", key});
  return WaitUntil([&] { return !MessageBoxWindow(); }, 10s);
}

std::optional<std::string> Desktop::PassphraseDialog() {
  for (const char* title : {"^Set Passphrase$", "^Passphrase$"}) {
    const std::string dialog = FirstLine(
        Capture({"xdotool", "search", "--all", "--onlyvisible", "--pid", std::to_string(pid_), "--name", title}));
    if (!dialog.empty()) return dialog;
  }
  return std::nullopt;
}

bool Desktop::AnswerPassphrase(const std::optional<std::string>& passphrase, std::chrono::milliseconds limit) {
  std::optional<std::string> dialog;
  if (!WaitUntil([&] { return (dialog = PassphraseDialog()).has_value(); }, limit)) return false;
  Activate(*dialog);
  if (passphrase) {
    // The focus starts in the first field; Tab leads to the second.
    Capture({"xdotool", "type", "--delay", "10", *passphrase});
    if (Capture({"xdotool", "getwindowname", *dialog}) == "Set Passphrase\n") {
      Capture({"xdotool", "key", "Tab"});
      Capture({"xdotool", "type", "--delay", "10", *passphrase});
    }
  }
  Capture({"xdotool", "key", passphrase ? "Return" : "Escape"});
  return WaitUntil([&] { return !PassphraseDialog(); }, 10s);
}

bool Desktop::ShowsSealMark() {
  // Right of the buttons, on their row: dark letters where the mark stands.
  const std::string darkest = Capture({"import", "-window", window_, "-crop", "180x13+232+6", "-colorspace", "Gray",
                                       "-format", "%[fx:minima]", "info:"});
  return !darkest.empty() && std::stod(darkest) < 0.2;
}

void Desktop::Screenshot(const fs::path& png) {
  // Above the window, so no pointer or hover shows in the picture.
  Capture({"xdotool", "mousemove", "--window", window_, "300", "-40"});
  Capture({"import", "-window", window_, png.string()});
}

std::optional<int> Desktop::Close(std::chrono::milliseconds limit) {
  if (!Running()) return exit_;
  Activate(window_);
  Capture({"xdotool", "key", "alt+F4"});
  return WaitForExit(limit);
}

ToolBench::ToolBench() {
  program_ = folder_.Path() / "vextrel";
  // A copy, not a link: the program looks for its tools beside its own file.
  fs::copy_file(ProgramUnderTest(), program_);
}

void ToolBench::AddRealTool(const std::string& name) {
  fs::create_symlink(RealTool(name), folder_.Path() / name);
}

void ToolBench::AddFakeTool(const std::string& name, const std::string& script) {
  const fs::path tool = folder_.Path() / name;
  std::ofstream(tool) << "#!/bin/sh\nREAL='" << RealTool(name).string() << "'\n" << script << "\n";
  fs::permissions(tool, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

std::string ToolBench::BarePath() { return "PATH=/usr/local/bin:/usr/bin:/bin"; }

}  // namespace e2e
