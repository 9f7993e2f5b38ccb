"""The Windows game under Wine, as a player has it, with its registry store:
the menu, a run left to itself until the game-over screen, the best score in
HKCU "SOFTWARE\\Orvo\\Vimbrot" value "Data" checked against this file's own
RC4 and MD5, a larger stored value kept by a lower run, EXIT ending with code
0, and the music audible in SDL's disk audio output; the options' volumes and
a rebound key kept as registry values and shown again by the next start. Then what a Windows
player meets beyond that: a fullscreen start that takes the keys without a
click, a best score of the wrong type reported and kept, the log moved to
%LOCALAPPDATA%\\Vimbrot when the working folder cannot take it, and the
command line's answers on a pipe or, with no console, in a message box.
Every step waits for the screen's pixels, never for a fixed time.

Run inside a private X server (registry_session.sh) with WINEPREFIX set.
Usage: registry_session.py <vimbrot.exe> <source dir> <work dir>"""

import glob
import hashlib
import os
import subprocess
import sys
import time

import numpy as np

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(sys.argv[2], "tests", "e2e"))
import screen as S  # noqa: E402
from play_session import rc4  # noqa: E402

TITLE = S.rgb255(0.2, 0.5, 0.26)
BEST = S.rgb255(0.12, 0.3, 0.156)
SELECTED = S.rgb255(0.5, 0.5, 0.75)
MENU_TITLE = S.Text("Vimbrot", 960, 570, 224, TITLE)
START_SELECTED = S.Text("START", 960, 260, 100, SELECTED)
OPTIONS_SELECTED = S.Text("OPTIONS", 960, 150, 72, SELECTED)
EXIT_SELECTED = S.Text("EXIT", 960, 40, 80, SELECTED)
# The menu once a best run is kept: WATCH second, each entry a little smaller.
WATCH_W_SELECTED = S.Text("WATCH", 960, 200, 64, SELECTED)
OPTIONS_W_SELECTED = S.Text("OPTIONS", 960, 115, 64, SELECTED)
EXIT_W_SELECTED = S.Text("EXIT", 960, 30, 64, SELECTED)
START_W_SELECTED = S.Text("START", 960, 290, 90, SELECTED)
GAME_OVER = S.Text("Game Over", 960, 570, 200, TITLE)
OPTIONS_TITLE = S.Text("Options", 960, 640, 150, TITLE)
CONTROLS_TITLE = S.Text("Controls", 960, 640, 150, TITLE)
ENTRY = S.rgb255(0.2, 0.2, 0.25)
PREFIX = b"VIMBROT_DATA_STRUCT_FOR_HIGHSCORE::::"
KEY_TEXT = b"Rm4x#275816pka=7"
TIMEOUT = float(os.environ.get("WINDOWS_E2E_TIMEOUT", "240"))


def stored_hex(score):
    return rc4(hashlib.md5(KEY_TEXT).digest(), PREFIX + str(score).encode()).hex().upper()


def reg(*args):
    return subprocess.run(["wine", "reg"] + list(args), capture_output=True, text=True)


def read_store():
    out = reg("query", r"HKCU\SOFTWARE\Orvo\Vimbrot", "/v", "Data").stdout
    for line in out.splitlines():
        parts = line.split()
        if len(parts) == 3 and parts[0] == "Data":
            if parts[1] != "REG_SZ":
                sys.exit("FAIL: the value is %s, not REG_SZ" % parts[1])
            return parts[2]
    return None


def fail(text):
    print("FAIL: " + text, flush=True)
    sys.exit(1)


class Game:
    def __init__(self, exe, work, args=()):
        self.display = S.Display()
        self.proc = subprocess.Popen(["wine", exe] + list(args), cwd=work, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        self.window = S.find_window("Vimbrot", TIMEOUT, alive=lambda: self.proc.poll() is None)
        if self.window is None:
            fail("no window named Vimbrot (exit code %s)" % self.proc.poll())
        self.keys = S.Keys(self.window)

    def wait(self, what, text):
        deadline = time.monotonic() + TIMEOUT
        detail = "no picture"
        while time.monotonic() < deadline:
            if self.proc.poll() is not None:
                fail("the game ended (code %d) waiting for %s" % (self.proc.returncode, what))
            rgb = self.display.grab(self.window)
            if rgb is not None:
                ok, detail = S.find_text(rgb, text)
                if ok:
                    print("  %s on screen" % what, flush=True)
                    return rgb
            time.sleep(0.05)
        rgb = self.display.grab(self.window)
        if rgb is not None:
            S.save_png(rgb, os.path.join(os.path.dirname(os.environ["SDL_DISKAUDIOFILE"]), "last.png"))
        fail("no %s within %.0f s (window %s): %s" % (what, TIMEOUT, self.display.size(self.window), detail))

    def run_to_game_over(self):
        self.wait("the menu's title", MENU_TITLE)
        self.wait("START selected", START_SELECTED)
        self.keys.tap("Return")
        # Left alone, the ship flies straight on until a gap or a block ends the run.
        self.wait("the game-over screen", GAME_OVER)
        self.keys.tap("Return")
        self.wait("the menu again", MENU_TITLE)

    def tap_until(self, key, what, text, again=True):
        """Taps `key` until `text` is on screen. A tap Wine loses is made
        again, only where a second tap could not overshoot (`again`)."""
        for _ in range(3 if again else 1):
            self.keys.tap(key)
            deadline = time.monotonic() + (15 if again else TIMEOUT)
            while time.monotonic() < deadline:
                if self.proc.poll() is not None:
                    fail("the game ended (code %d) waiting for %s" % (self.proc.returncode, what))
                rgb = self.display.grab(self.window)
                if rgb is not None and S.find_text(rgb, text)[0]:
                    print("  %s on screen" % what, flush=True)
                    return rgb
                time.sleep(0.05)
        return self.wait(what, text)

    def exit(self, watch=False):
        entries = [("WATCH", WATCH_W_SELECTED), ("OPTIONS", OPTIONS_W_SELECTED), ("EXIT", EXIT_W_SELECTED)] \
            if watch else [("OPTIONS", OPTIONS_SELECTED), ("EXIT", EXIT_SELECTED)]
        for name, text in entries:
            self.keys.tap("Down")
            self.wait(name + " selected", text)
        self.keys.tap("Return")
        try:
            code = self.proc.wait(TIMEOUT)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            fail("EXIT did not end the game")
        if code != 0:
            fail("EXIT ended the game with code %d" % code)


def row(text, index, selected=True):
    return S.Text(text, 960, 500 - 80 * index, 56, SELECTED if selected else ENTRY)


def option_values():
    """The options' values in the game's registry key, by name (the best
    score's value aside)."""
    values = {}
    for line in reg("query", r"HKCU\SOFTWARE\Orvo\Vimbrot").stdout.splitlines():
        parts = line.split()
        if len(parts) == 3 and parts[1] == "REG_SZ" and parts[0] != "Data":
            values[parts[0]] = parts[2]
    return values


def change_options(game):
    """From the menu after a first run that set the best (so WATCH is there),
    START selected: the music and the effects a step down, Left bound to Q,
    and back to the menu with START selected."""
    game.tap_until("Down", "WATCH selected", WATCH_W_SELECTED)
    game.tap_until("Down", "OPTIONS selected", OPTIONS_W_SELECTED)
    game.tap_until("Return", "the options page", row("MUSIC  100%", 0))
    # Each step is a level the next tap would move again: no second tap.
    game.tap_until("Left", "MUSIC at 90 %", row("MUSIC  90%", 0), again=False)
    game.tap_until("Down", "EFFECTS selected", row("EFFECTS  100%", 1))
    game.tap_until("Left", "EFFECTS at 90 %", row("EFFECTS  90%", 1), again=False)
    # With a best run kept, GHOST comes after PICTURE.
    for index, text in ((2, "DISPLAY  WINDOW"), (3, "PICTURE  AUTO"), (4, "GHOST  ON"), (5, "CONTROLS")):
        game.tap_until("Down", text, row(text, index))
    game.tap_until("Return", "the controls page", CONTROLS_TITLE)
    game.tap_until("Return", "LEFT waiting for a key", row("LEFT  PRESS A KEY", 0))
    game.tap_until("q", "LEFT bound to Q", row("LEFT  Q", 0))
    game.tap_until("Escape", "the options page again", OPTIONS_TITLE)
    game.tap_until("Escape", "the menu again", OPTIONS_W_SELECTED)
    game.tap_until("Up", "WATCH selected", WATCH_W_SELECTED)
    game.tap_until("Up", "START selected", START_W_SELECTED)


def options_kept(game):
    """The next start shows what the registry holds; back to START."""
    game.tap_until("Down", "OPTIONS selected", OPTIONS_SELECTED)
    game.tap_until("Return", "the options as they were left", row("MUSIC  90%", 0))
    game.wait("EFFECTS as it was left", row("EFFECTS  90%", 1, selected=False))
    for index, text in ((1, "EFFECTS  90%"), (2, "DISPLAY  WINDOW"), (3, "PICTURE  AUTO"), (4, "CONTROLS")):
        game.tap_until("Down", text, row(text, index))
    game.tap_until("Return", "Left still bound to Q", row("LEFT  Q", 0))
    game.tap_until("Escape", "the options page again", OPTIONS_TITLE)
    game.tap_until("Escape", "the menu again", OPTIONS_SELECTED)
    game.tap_until("Up", "START selected", START_SELECTED)


def selected_in(rgb, top, bottom):
    """How many pixels of a band of rows (fractions of the height) have the
    selection's colour: the fullscreen picture is scaled by the presenter's
    filter, so the entries are told apart by where that colour is."""
    band = rgb[int(rgb.shape[0] * top):int(rgb.shape[0] * bottom)].astype(np.int32)
    return int((np.abs(band - np.array(SELECTED)).sum(axis=2) < 40).sum())


def fullscreen_session(exe, work):
    """A fullscreen start takes the keys without a click (no focus is given
    by the test either), with a REG_DWORD best score and a working folder
    whose message.log cannot be written."""
    if reg("add", r"HKCU\SOFTWARE\Orvo\Vimbrot", "/v", "Data", "/t", "REG_DWORD", "/d", "5",
           "/f").returncode != 0:
        fail("wine reg add failed")
    # A folder in message.log's place stands in for Program Files, which a
    # player cannot write (the test may run as root, whom no mode stops).
    folder = os.path.join(work, "readonly")
    os.makedirs(os.path.join(folder, "message.log"))
    game = Game(exe, folder, ["--fullscreen"])
    # START, OPTIONS and EXIT in turn, where the 1080-high picture lands on
    # the 1200-high screen.
    bands = ((0.55, 0.70), (0.70, 0.795), (0.80, 0.92))
    deadline = time.monotonic() + TIMEOUT
    selected, rgb = 0, None
    while time.monotonic() < deadline:
        if game.proc.poll() is not None:
            fail("the fullscreen game ended (code %d)" % game.proc.returncode)
        rgb = game.display.grab(game.window)
        if rgb is not None and rgb.shape[0] == 1200:
            inks = [selected_in(rgb, top, bottom) for top, bottom in bands]
            if inks[selected] > 300 and sum(inks) - inks[selected] < 50:
                print("  fullscreen menu: entry %d selected" % selected, flush=True)
                if selected == 2:
                    break
                selected += 1
                subprocess.run(["xdotool", "key", "Down"], check=True)
        time.sleep(0.05)
    else:
        if rgb is not None:
            S.save_png(rgb, os.path.join(work, "last.png"))
        fail("the fullscreen game did not take the keys (entry %d selected last)" % (selected - 1))
    print("  Down moved the selection to EXIT twice without a click", flush=True)
    subprocess.run(["xdotool", "key", "Return"], check=True)
    try:
        code = game.proc.wait(TIMEOUT)
    except subprocess.TimeoutExpired:
        game.proc.kill()
        fail("EXIT did not end the fullscreen game")
    if code != 0:
        fail("EXIT ended the fullscreen game with code %d" % code)

    query = reg("query", r"HKCU\SOFTWARE\Orvo\Vimbrot", "/v", "Data").stdout.split()
    if query[-3:] != ["Data", "REG_DWORD", "0x5"]:
        fail("the REG_DWORD best score was not kept: %s" % query)
    if os.listdir(os.path.join(folder, "message.log")):
        fail("something was written into the folder in message.log's place")
    logs = glob.glob(os.path.join(os.environ["WINEPREFIX"], "drive_c", "users", "*", "AppData", "Local",
                                  "Vimbrot", "message.log"))
    if len(logs) != 1:
        fail("no message.log in %LOCALAPPDATA%\\Vimbrot: " + str(logs))
    log = open(logs[0], encoding="utf-8", errors="replace").read()
    for expected in ["message.log cannot be written in the folder the game started in (",
                     'Cannot read the best score from HKEY_CURRENT_USER\\SOFTWARE\\Orvo\\Vimbrot value "Data": '
                     "it is not a text value (REG_SZ), the type the game writes\n"]:
        if log.count(expected) != 1:
            fail("the moved log does not hold %r once:\n%s" % (expected, log))
    print("  the log moved to %LOCALAPPDATA%\\Vimbrot and names the REG_DWORD value, which was kept", flush=True)


def command_line(exe, work):
    """The help, the version and a usage error: on the standard streams the
    program was given, and in a message box when it has none."""
    for args in (["--help"], ["/?"]):
        answer = subprocess.run(["wine", exe] + args, cwd=work, capture_output=True, text=True, timeout=TIMEOUT)
        if answer.returncode != 0 or not answer.stdout.startswith("Usage: vimbrot ") or \
                not answer.stdout.endswith("Controls, files and exit codes: README.txt beside vimbrot.exe\n"):
            fail("%s answered %d: %r" % (args, answer.returncode, answer.stdout[-200:]))
    print("  --help and /? on a pipe name the README", flush=True)
    # Started by "start" from no console, the program has no standard streams.
    display = S.Display()
    for args, code in ((["/?"], 0), (["--bogus"], 64)):
        proc = subprocess.Popen(["wine", "start", "/wait", "/unix", exe] + args, cwd=work,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        box = S.find_window("Vimbrot", TIMEOUT, alive=lambda: proc.poll() is None)
        if box is None:
            fail("no message box for %s (code %s)" % (args, proc.poll()))
        size = display.size(box)
        if size is None or size[0] > 800 or size[1] > 600:
            fail("the window for %s is %s, not a message box" % (args, size))
        # The box is found as soon as it exists; it takes the focus once shown.
        deadline = time.monotonic() + TIMEOUT
        while subprocess.run(["xdotool", "windowfocus", "--sync", str(box)], stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL).returncode != 0:
            if proc.poll() is not None or time.monotonic() > deadline:
                fail("the message box for %s was never shown (code %s)" % (args, proc.poll()))
            time.sleep(0.05)
        subprocess.run(["xdotool", "key", "Return"], check=True)
        try:
            got = proc.wait(TIMEOUT)
        except subprocess.TimeoutExpired:
            proc.kill()
            fail("closing the message box did not end the program")
        if got != code:
            fail("%s ended with %d after its message box, not %d" % (args, got, code))
        print("  %s: a message box, then exit code %d" % (" ".join(args), code), flush=True)


def main():
    exe, _, work = sys.argv[1:4]
    audio = os.environ["SDL_DISKAUDIOFILE"]

    # 1. A first run stores its score as the original program would.
    if read_store() is not None:
        fail("the fresh prefix already holds a best score")
    game = Game(exe, work)
    game.run_to_game_over()
    change_options(game)
    game.exit(watch=True)  # the run set the best: it is kept, and WATCH shows it
    values = option_values()
    for name, expected in (("Music", "90"), ("Effects", "90"), ("KeyLeft", "Q")):
        if values.get(name) != expected:
            fail("the registry holds %s = %s, not %s (%s)" % (name, values.get(name), expected, values))
    print("  the options kept as REG_SZ values: " + ", ".join("%s %s" % kv for kv in sorted(values.items())),
          flush=True)
    value = read_store()
    if value is None:
        fail("no best score in the registry after a run")
    if value != value.upper() or len(value) % 2:
        fail("the stored hex %r is not upper-case byte pairs" % value)
    text = rc4(hashlib.md5(KEY_TEXT).digest(), bytes.fromhex(value))
    if not text.startswith(PREFIX) or not text[len(PREFIX):].isdigit():
        fail("the stored value decrypts to %r" % text)
    score = int(text[len(PREFIX):])
    if value != stored_hex(score):
        fail("stored %s, the cipher gives %s for %d" % (value, stored_hex(score), score))
    print("  stored best %d, as the cipher computes it" % score, flush=True)

    # Its run beside it in %APPDATA%, which the game's --verify re-runs to it.
    runs = glob.glob(os.path.join(os.environ["WINEPREFIX"], "drive_c", "users", "*", "AppData", "Roaming", "Orvo",
                                  "Vimbrot", "best.run"))
    if len(runs) != 1:
        fail("no best.run in %%APPDATA%%\\Orvo\\Vimbrot: %s" % runs)
    verdict = subprocess.run(["wine", exe, "--verify", "Z:" + runs[0]], capture_output=True, text=True,
                             timeout=TIMEOUT, stdin=subprocess.DEVNULL)
    if verdict.returncode != 0 or not verdict.stdout.strip().endswith("reached %d, recorded %d" % (score, score)):
        fail("--verify of best.run: code %d, stdout %r, stderr %r" % (verdict.returncode, verdict.stdout, verdict.stderr))
    print("  best.run, %d bytes: %s" % (os.path.getsize(runs[0]), verdict.stdout.strip()), flush=True)

    samples = np.fromfile(audio, dtype="<i2") if os.path.exists(audio) else np.zeros(0)
    if samples.size == 0 or np.abs(samples.astype(np.int32)).max() < 100:
        fail("the audio output is silent (%d samples)" % samples.size)
    print("  audio: %d samples, peak %d" % (samples.size, np.abs(samples.astype(np.int32)).max()), flush=True)

    # 2. A larger stored best survives a run that scores less.
    larger = score + 1000000
    if reg("add", r"HKCU\SOFTWARE\Orvo\Vimbrot", "/v", "Data", "/t", "REG_SZ", "/d", stored_hex(larger),
           "/f").returncode != 0:
        fail("wine reg add failed")
    game = Game(exe, work)
    game.wait("the stored best on the menu", S.Text("Best %d" % larger, 960, 460, 64, BEST))
    options_kept(game)
    game.run_to_game_over()
    game.exit()
    if read_store() != stored_hex(larger):
        fail("the larger best %d was replaced by %s" % (larger, read_store()))
    print("  the larger best %d was kept" % larger, flush=True)

    # 3. and 4. What a Windows player meets beyond the game itself.
    fullscreen_session(exe, work)
    command_line(exe, work)
    print("PASS", flush=True)


main()
