#!/usr/bin/python3
"""The real program as a screen reader sees and drives it: through the
accessibility bus (AT-SPI) on a virtual display, with the real tools.

Run by CTest inside tests/x11-session and tests/a11y/a11y-session; needs
Debian's python3-pyatspi (hence /usr/bin/python3), xdotool and x11-utils.
VEXTREL_BIN_DIR names the folder of the program and its tools.
"""

import os
import re
import shutil
import subprocess
import tempfile
import time
import unittest
import warnings

import pyatspi
from gi.repository import GLib

# pyatspi reaches the library through calls it has since renamed.
warnings.filterwarnings("ignore", category=DeprecationWarning)

BIN = os.environ["VEXTREL_BIN_DIR"]
TITLE = "Vextrel- A TextTo Interface"
SCREEN = (0, 0, 1280, 1024)  # what tests/x11-session gives
TEXT = "Meet me at the old mill at nine.\nBring the map."
TOOLS = ("uuencode.com", "texto.exe", "uudecode.com")


def pump(seconds):
    """Waits, handing the accessibility events that come in to their listeners."""
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while True:
        while context.pending():
            context.iteration(False)
        if time.monotonic() >= end:
            return
        time.sleep(0.005)


def wait_until(check, limit=30.0):
    """Polls `check` until it gives something true or `limit` seconds have gone; its last answer."""
    deadline = time.monotonic() + limit
    while True:
        value = check()
        if value or time.monotonic() > deadline:
            return value
        pump(0.05)


def capture(*argv):
    return subprocess.run(argv, capture_output=True, text=True, timeout=20).stdout


def find(root, role, name=None):
    if root is None:
        return None
    return pyatspi.findDescendant(
        root, lambda a: a is not None and a.getRole() == role and (name is None or a.name == name))


def action(accessible, name):
    actions = accessible.queryAction()
    for i in range(actions.nActions):
        if actions.getName(i) == name:
            return lambda: actions.doAction(i)
    raise AssertionError(f"{accessible.name!r} has no action {name!r}")


def focused(accessible):
    return accessible.getState().contains(pyatspi.STATE_FOCUSED)


def busy(accessible):
    return accessible.getState().contains(pyatspi.STATE_BUSY)


def all_text(accessible):
    """Everything a screen reader can read out of `accessible` and below it."""
    parts = [accessible.name or "", accessible.description or ""]
    try:
        text = accessible.queryText()
        parts.append(text.getText(0, -1))
    except NotImplementedError:
        pass
    for child in accessible:
        if child is not None:
            parts.append(all_text(child))
    return "\n".join(parts)


class Program:
    """One running copy of the program, started in a fresh folder.

    `tools` maps a tool's name to a shell script that stands in for it ("$REAL"
    in it names the real tool); the other tools are the real ones. The program
    is then a copy in a folder of its own, where it finds exactly those.
    """

    def __init__(self, tools=None, env=None):
        self.folders = [tempfile.mkdtemp(prefix="vextrel-a11y-work-")]
        self.work = self.folders[0]
        program = os.path.join(BIN, "vextrel")
        if tools is not None:
            bench = tempfile.mkdtemp(prefix="vextrel-a11y-bin-")
            self.folders.append(bench)
            shutil.copy(program, bench)
            program = os.path.join(bench, "vextrel")
            for name in TOOLS:
                real = os.path.realpath(os.path.join(BIN, name))
                if name in tools:
                    path = os.path.join(bench, name)
                    with open(path, "w") as script:
                        script.write(f"#!/bin/sh\nREAL='{real}'\n{tools[name]}\n")
                    os.chmod(path, 0o755)
                else:
                    os.symlink(real, os.path.join(bench, name))
        environment = dict(os.environ, LC_ALL="C.UTF-8", PATH="/usr/local/bin:/usr/bin:/bin")
        environment.update(env or {})
        self.process = subprocess.Popen([program], cwd=self.work, env=environment, stdin=subprocess.DEVNULL)
        self.app = wait_until(self._application)
        assert self.app is not None, "the program did not show up on the accessibility bus"
        self.window = wait_until(lambda: find(self.app, pyatspi.ROLE_FRAME, TITLE))
        assert self.window is not None, "no window named by its title"
        self.editor = find(self.window, pyatspi.ROLE_TEXT, "Text")
        self.vextrel = find(self.window, pyatspi.ROLE_PUSH_BUTTON, "Vextrel")
        self.unvextrel = find(self.window, pyatspi.ROLE_PUSH_BUTTON, "UnVextrel")

    def _application(self):
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.get_process_id() == self.process.pid and app.childCount > 0:
                return app
        return None

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait(10)
        for folder in self.folders:
            shutil.rmtree(folder, ignore_errors=True)

    def text(self):
        return self.editor.queryText().getText(0, -1)

    def set_text(self, text):
        self.editor.queryEditableText().setTextContents(text)
        assert wait_until(lambda: self.text() == text, 10), self.text()

    def alert(self):
        return find(self.app, pyatspi.ROLE_ALERT)

    def work_files(self):
        return sorted(n for n in ("Z.txt", "Z.UUE", "Z1.txt", "Z1.UUE", "TEXTO.OUT")
                      if os.path.exists(os.path.join(self.work, n)))

    def x_window(self):
        found = capture("xdotool", "search", "--all", "--onlyvisible", "--pid", str(self.process.pid),
                        "--name", f"^{TITLE}$").split()
        return found[0] if found else None

    def outer_frame(self):
        """The window's frame on the screen in pixels (x, y, width, height), once framed."""
        window = self.x_window()
        if not window:
            return None
        extents = re.search(r"= (\d+), (\d+), (\d+), (\d+)", capture("xprop", "-id", window, "_NET_FRAME_EXTENTS"))
        if not extents:
            return None
        left, right, top, bottom = map(int, extents.groups())
        info = capture("xwininfo", "-id", window)

        def number(label):
            return int(re.search(re.escape(label) + r":\s*(-?\d+)", info).group(1))

        return (number("Absolute upper-left X") - left, number("Absolute upper-left Y") - top,
                number("Width") + left + right, number("Height") + top + bottom)


def held_uuencode(control):
    """A uuencode.com that says it started, then waits until `control`/go exists."""
    return (f"echo \"$@\" >> '{control}/started'\n"
            f"while [ ! -e '{control}/go' ]; do sleep 0.05; done\nexec \"$REAL\" \"$@\"")


SEAL_MARK = "Passphrase set: Vextrel seals"


def showing_label(program):
    """The seal mark, when it is on screen."""
    mark = find(program.window, pyatspi.ROLE_LABEL, SEAL_MARK)
    return mark if mark is not None and mark.getState().contains(pyatspi.STATE_SHOWING) else None


def looks_disguised(text, plain):
    words = re.findall(r"[A-Za-z']+", text)
    return (plain.split()[0] not in text and len(words) >= 20 and "begin" not in text.lower().split()
            and all(len(line) < 200 for line in text.splitlines()))


class ScreenReaderView(unittest.TestCase):
    def start(self, **options):
        program = Program(**options)
        self.addCleanup(program.close)
        return program

    def test_controls_are_named_and_described_by_what_they_hold_and_do(self):
        program = self.start()
        self.assertEqual(program.window.name, TITLE)
        self.assertIsNotNone(program.editor, "no text control named 'Text'")
        self.assertIn("text", program.editor.description.lower())
        self.assertTrue(program.editor.getState().contains(pyatspi.STATE_EDITABLE))
        self.assertTrue(program.editor.getState().contains(pyatspi.STATE_MULTI_LINE))
        self.assertTrue(focused(program.editor), "the editor has the focus at start")
        for button, description in ((program.vextrel, "Turns the text into disguised English prose"),
                                    (program.unvextrel, "Turns disguised text back into the original")):
            with self.subTest(button=button.name):
                self.assertEqual(button.description, description)
                self.assertTrue(button.getState().contains(pyatspi.STATE_FOCUSABLE))
                self.assertFalse(busy(program.window))

    def test_the_buttons_tooltips_say_what_they_do(self):
        program = self.start()
        window = program.x_window()
        for x, description in ((8 + 48, "Turns the text into disguised English prose"),
                               (120 + 48, "Turns disguised text back into the original")):
            with self.subTest(description=description):
                capture("xdotool", "mousemove", "--window", window, str(x), "12")
                tip = wait_until(lambda: find(program.app, pyatspi.ROLE_TOOL_TIP), 10)
                self.assertIsNotNone(tip, "no tooltip")
                self.assertIn(description, all_text(tip))
                capture("xdotool", "mousemove", "--window", window, "200", "250")
                wait_until(lambda: find(program.app, pyatspi.ROLE_TOOL_TIP) is None, 10)

    def test_press_runs_the_real_commands_and_the_text_comes_back(self):
        program = self.start()
        program.set_text(TEXT)
        action(program.vextrel, "Press")()
        self.assertTrue(wait_until(lambda: not busy(program.window) and program.text() != TEXT
                                   and not program.work_files(), 60))
        disguised = program.text()
        self.assertTrue(looks_disguised(disguised, TEXT), disguised)

        action(program.unvextrel, "Press")()
        self.assertTrue(wait_until(lambda: not busy(program.window) and program.text() != disguised
                                   and not program.work_files(), 60))
        self.assertEqual(program.text(), TEXT)
        self.assertIsNone(program.alert())

    def test_a_failure_is_an_alert_whose_text_can_be_read(self):
        program = self.start(tools={"uuencode.com": "echo 'uuencode.com: the disk is on fire' >&2; exit 3"})
        program.set_text(TEXT)
        action(program.vextrel, "Press")()
        alert = wait_until(program.alert, 60)
        self.assertIsNotNone(alert, "no alert")
        told = all_text(alert)
        for part in ("Something went wrong: the lines below say what.", "The text could not be disguised.",
                     "uuencode.com: the disk is on fire",
                     "The text is as it was."):
            self.assertIn(part, told)
        action(find(alert, pyatspi.ROLE_PUSH_BUTTON, "OK"), "Press")()
        self.assertTrue(wait_until(lambda: program.alert() is None, 10))
        self.assertEqual(program.text(), TEXT)
        self.assertEqual(program.work_files(), [])

    def test_the_passphrase_is_set_and_forgotten_by_mouse_in_the_editors_menu_and_all_is_named(self):
        program = self.start()
        self.assertIsNone(showing_label(program), "a seal mark with no passphrase set")
        # A popup menu is no child of the application on the bus: a screen
        # reader learns of its entries as they take the focus.
        entries = []

        def on_focus(event):
            try:
                if event.detail1 and event.source is not None and event.source.getRole() == pyatspi.ROLE_MENU_ITEM:
                    entries.append(event.source)
            except GLib.Error:
                pass  # an entry of a menu that has closed since

        pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
        self.addCleanup(pyatspi.Registry.deregisterEventListener, on_focus, "object:state-changed:focused")

        def click_last_menu_entry(name):
            """Opens the editor's menu with the right button; Up names its last entry that can be
            chosen, which is then clicked where the screen reader says it is."""
            entries.clear()
            capture("xdotool", "mousemove", "--window", program.x_window(), "200", "250", "click", "3")
            pump(0.5)
            capture("xdotool", "key", "Up")
            entry = wait_until(lambda: entries[-1] if entries else None, 10)
            self.assertIsNotNone(entry, "no menu entry took the focus")
            self.assertEqual(entry.name, name)
            x, y, width, height = entry.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            capture("xdotool", "mousemove", str(x + width // 2), str(y + height // 2), "click", "1")

        # With none set, Forget cannot be chosen: the last entry is Set.
        click_last_menu_entry("Set Passphrase\u2026")
        dialog = wait_until(lambda: find(program.app, pyatspi.ROLE_DIALOG, "Set Passphrase"), 10)
        self.assertIsNotNone(dialog, "no dialog named 'Set Passphrase'")
        fields = [find(dialog, pyatspi.ROLE_PASSWORD_TEXT, name) for name in ("Passphrase", "Passphrase again")]
        self.assertNotIn(None, fields, "the masked fields are not named")
        self.assertIsNotNone(find(dialog, pyatspi.ROLE_CHECK_BOX, "Show passphrase"))
        for name in ("OK", "Cancel"):
            self.assertIsNotNone(find(dialog, pyatspi.ROLE_PUSH_BUTTON, name), name)
        self.assertTrue(wait_until(lambda: focused(fields[0]), 10), "the focus is not in the first field")

        capture("xdotool", "type", "lantern over the north")
        capture("xdotool", "key", "Tab")
        capture("xdotool", "type", "lantern over the north")
        capture("xdotool", "key", "Return")
        self.assertTrue(wait_until(lambda: find(program.app, pyatspi.ROLE_DIALOG, "Set Passphrase") is None, 10))
        self.assertTrue(wait_until(lambda: showing_label(program), 10), "no seal mark a screen reader finds")
        self.assertIn("Forget Passphrase", showing_label(program).description)
        self.assertTrue(wait_until(lambda: focused(program.editor), 10), "the focus did not come back")

        click_last_menu_entry("Forget Passphrase")
        self.assertTrue(wait_until(lambda: showing_label(program) is None, 10), "the seal mark stays")

    def test_the_focus_stays_on_the_pressed_button_while_its_command_runs_and_after(self):
        for how in ("Space", "Enter", "Press action"):
            with self.subTest(pressed_by=how):
                self.check_focus_stays(how)

    def check_focus_stays(self, how):
        control = tempfile.mkdtemp(prefix="vextrel-a11y-control-")
        self.addCleanup(shutil.rmtree, control, True)
        program = self.start(tools={"uuencode.com": held_uuencode(control)})
        program.set_text(TEXT)
        action(program.vextrel, "SetFocus")()
        self.assertTrue(wait_until(lambda: focused(program.vextrel), 10))

        gained = []

        def on_focus(event):
            if event.detail1:
                gained.append(f"{event.source.getRoleName()} {event.source.name!r}")

        pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
        self.addCleanup(pyatspi.Registry.deregisterEventListener, on_focus, "object:state-changed:focused")

        if how == "Press action":
            action(program.vextrel, "Press")()
        else:
            capture("xdotool", "windowactivate", "--sync", program.x_window())
            capture("xdotool", "key", {"Space": "space", "Enter": "Return"}[how])
        self.assertTrue(wait_until(lambda: os.path.exists(os.path.join(control, "started")), 30))

        # While the tool is held: the command runs, the window says it is
        # busy, the focus stays put, and a press of the other button is
        # refused without a word.
        samples = []
        end = time.monotonic() + 1.5
        while time.monotonic() < end:
            samples.append([a.name for a in (program.editor, program.vextrel, program.unvextrel) if focused(a)])
            pump(0.01)
        self.assertTrue(all(sample == ["Vextrel"] for sample in samples), samples)
        self.assertEqual(gained, [], "the focus moved when the command started")
        self.assertTrue(busy(program.window), "the window does not say it is busy")
        self.assertFalse(program.editor.getState().contains(pyatspi.STATE_EDITABLE),
                         "the editor takes edits while the command runs")
        action(program.unvextrel, "Press")()
        pump(1.0)
        self.assertTrue(focused(program.vextrel))
        self.assertIsNone(program.alert())
        self.assertEqual(program.work_files(), ["Z.txt"])

        open(os.path.join(control, "go"), "w").close()
        self.assertTrue(wait_until(lambda: not busy(program.window) and not program.work_files(), 60))
        pump(0.5)
        self.assertTrue(looks_disguised(program.text(), TEXT), program.text())
        self.assertTrue(program.editor.getState().contains(pyatspi.STATE_EDITABLE))
        self.assertTrue(focused(program.vextrel))
        self.assertFalse(focused(program.unvextrel))
        self.assertFalse(focused(program.editor))
        self.assertEqual(gained, [], "the focus moved while the command ran")
        # The listener does hear focus moves: one made on purpose is heard.
        action(program.editor, "SetFocus")()
        self.assertTrue(wait_until(lambda: any("'Text'" in moved for moved in gained), 10), gained)
        with open(os.path.join(control, "started")) as runs:
            self.assertEqual(len(runs.readlines()), 1)


class ScaledScreens(unittest.TestCase):
    """The window's frame on a 1280 x 1024 screen, read from the window manager."""

    def test_the_window_fits_the_screen(self):
        rows = (
            ("96 ppi, the stored place", {}, (383, 223, 436, 541)),
            ("scale factor 2", {"QT_SCALE_FACTOR": "2"}, None),
            ("font at 192 ppi", {"QT_FONT_DPI": "192"}, None),
        )
        for name, env, exactly in rows:
            with self.subTest(name):
                program = Program(env=env)
                try:
                    # The program fits its frame once the window manager has drawn one.
                    frame = None

                    def settled():
                        nonlocal frame
                        before = program.outer_frame()
                        pump(0.3)
                        frame = program.outer_frame()
                        return frame is not None and frame == before

                    self.assertTrue(wait_until(settled, 20), frame)
                    x, y, width, height = frame
                    if exactly:
                        self.assertEqual(frame, exactly)
                    self.assertGreaterEqual(x, SCREEN[0], frame)
                    self.assertGreaterEqual(y, SCREEN[1], frame)
                    self.assertLessEqual(x + width, SCREEN[0] + SCREEN[2], frame)
                    self.assertLessEqual(y + height, SCREEN[1] + SCREEN[3], frame)
                    if not exactly:
                        # Twice the stored width fits and is kept; the height
                        # is as much of the screen as there is.
                        # (A frame line of an odd number of pixels is
                        # rounded up to whole unscaled ones: 2 pixels of slack.)
                        self.assertLessEqual(abs(width - 2 * 436), 2, frame)
                        self.assertGreaterEqual(height, SCREEN[3] - 2, frame)
                finally:
                    program.close()


if __name__ == "__main__":
    # Keep the filter above: unittest would otherwise show every warning again.
    unittest.main(verbosity=2, warnings=False)
