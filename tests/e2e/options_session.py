"""The options by real keys, as a player has them: OPTIONS from the menu, the
music's level taken to nothing and back and heard so in SDL's disk output,
Left and Pause moved to other keys, a key bound twice refused, Escape
leaving the controls page whatever it is bound to; then a run steered by the
new key, paused by the new key and given up by the pause's MENU; the
settings file; a second start that shows what was chosen, RESET, and the
settings file again.

Run by options_session.sh (through play_session.sh) inside a private X
server, a temporary working directory and HOME, with SDL_AUDIODRIVER=disk.
Every step waits for what the screen shows, never for a fixed time.

Usage: options_session.py <vimbrot executable> <source dir> <shots dir>"""

import os
import sys
import time

import numpy as np

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import play_session as P  # noqa: E402
import screen as S  # noqa: E402

OPTIONS_TITLE = S.Text("Options", 960, 640, 150, P.TITLE)
CONTROLS_TITLE = S.Text("Controls", 960, 640, 150, P.TITLE)
MENU_SELECTED = S.Text("MENU", 960, 150, 80, P.SELECTED)
# The mixer's output: 24000 frames a second, two 16-bit channels.
BYTES_PER_SECOND = 24000 * 2 * 2


def row(text, index, selected=True):
    return S.Text(text, 960, 500 - 80 * index, 56, P.SELECTED if selected else P.ENTRY)


class Options(P.Session):
    def __init__(self, exe, work, shots):
        super().__init__(exe, work, shots)
        self.audio = os.path.join(work, "audio.raw")
        os.environ["SDL_DISKAUDIOFILE"] = self.audio
        self.settings = os.path.join(os.environ["HOME"], ".config", "Orvo", "Vimbrot", "settings")

    def tap_until(self, key, what, *texts):
        self.keys.tap(key)
        return self.wait(what, self.all_found(*texts))

    def samples_after(self, offset, seconds):
        """The output written after `offset` bytes, once `seconds` of it are
        there (the disk driver writes in real time)."""
        wanted = offset + int(seconds * BYTES_PER_SECOND)
        self.wait("%.1f s more of the audio output" % seconds,
                  lambda _: (os.path.getsize(self.audio) >= wanted, "%d bytes" % os.path.getsize(self.audio)))
        with open(self.audio, "rb") as f:
            f.seek(offset)
            return np.frombuffer(f.read(wanted - offset), dtype="<i2")

    def music_shown(self, rgb):
        for level in range(0, 110, 10):
            if S.find_text(rgb, row("MUSIC  %d%%" % level, 0))[0]:
                return level
        return None

    def set_music(self, target):
        """Left or Right, one tap at a time, until the row shows `target`.
        Each tap waits for the row to change; a tap the row does not answer
        within a while is made again, from what the row shows then, so a
        slow frame never makes the level overshoot."""
        for _ in range(40):
            rgb, _ = self.wait("the music's row", lambda rgb: (self.music_shown(rgb) is not None, "no MUSIC row"))
            shown = self.music_shown(rgb)
            if shown == target:
                return
            self.keys.tap("Left" if shown > target else "Right")
            try:
                self.wait("MUSIC to change from %d %%" % shown,
                          lambda rgb: (self.music_shown(rgb) not in (None, shown), "still %s" % shown), timeout=10)
            except P.Failure:
                self.log("a tap at MUSIC %d %% was not answered; tapping again" % shown)
        raise P.Failure("the music's row never showed %d %%" % target)

    def settings_lines(self):
        lines = {}
        for line in open(self.settings).read().splitlines():
            if "=" in line and not line.lstrip().startswith("#"):
                key, value = line.split("=", 1)
                lines[key.strip()] = value.strip()
        return lines

    def run(self, source):
        print("1. OPTIONS from the menu", flush=True)
        self.start("first")
        self.menu(expected_best=0)
        self.tap_until("Down", "OPTIONS selected", P.OPTIONS_SELECTED)
        self.tap_until("Return", "the options page", OPTIONS_TITLE, row("MUSIC  100%", 0))
        self.snapshot("options")

        print("2. the music taken to nothing is silent, and heard again at 10 %", flush=True)
        self.set_music(0)
        # What was mixed before the change may still be on its way.
        quiet = self.samples_after(os.path.getsize(self.audio) + BYTES_PER_SECOND // 4, 0.5)
        if np.abs(quiet.astype(np.int32)).max() != 0:
            raise P.Failure("the music at 0 %% is still heard (peak %d)" % np.abs(quiet.astype(np.int32)).max())
        self.set_music(10)
        start = os.path.getsize(self.audio)
        self.wait("the music heard again", lambda _: (
            np.abs(self.samples_after(start, 0.25).astype(np.int32)).max() > 0, "silent so far"))
        self.log("music: silent at 0 %, heard at 10 %")

        print("3. Left to Q, Pause to P; A refused for Right; Escape leaves the page", flush=True)
        for index, text in ((1, "EFFECTS  100%"), (2, "DISPLAY  WINDOW"), (3, "PICTURE  AUTO"), (4, "CONTROLS")):
            self.tap_until("Down", text, row(text, index))
        self.tap_until("Return", "the controls page", CONTROLS_TITLE, row("LEFT  LEFT", 0))
        self.tap_until("Return", "LEFT waiting for a key", row("LEFT  PRESS A KEY", 0))
        self.tap_until("q", "LEFT bound to Q", row("LEFT  Q", 0))
        self.tap_until("Down", "RIGHT selected", row("RIGHT  RIGHT", 1))
        self.tap_until("Return", "RIGHT waiting for a key", row("RIGHT  PRESS A KEY", 1))
        refused = S.Text("A IS ALREADY BOUND TO LEFT", 960, 40, 40, P.TITLE)
        self.tap_until("a", "A refused for RIGHT", refused, row("RIGHT  PRESS A KEY", 1))
        self.snapshot("refused")
        self.tap_until("Escape", "RIGHT no longer waiting", row("RIGHT  RIGHT", 1))
        self.tap_until("Down", "JUMP selected", row("JUMP  SPACE", 2))
        self.tap_until("Down", "PAUSE selected", row("PAUSE  ESCAPE", 3))
        self.tap_until("Return", "PAUSE waiting for a key", row("PAUSE  PRESS A KEY", 3))
        self.tap_until("p", "PAUSE bound to P", row("PAUSE  P", 3))
        self.snapshot("controls")
        # Escape is no action now, and still leaves the page, then the options.
        self.tap_until("Escape", "the options page again", OPTIONS_TITLE, row("CONTROLS", 4))
        self.tap_until("Escape", "the menu again", P.MENU_TITLE)

        print("4. a run steered by Q, paused by P, given up by MENU", flush=True)
        self.tap_until("Up", "START selected", P.START_SELECTED)
        self.keys.tap("Return")
        rgb, _ = self.wait("the game", self.playing)
        h, w, _ = rgb.shape
        self.wait_frames(2, (int(h * 0.8), h))
        _, base_x, _ = S.ship(self.last)
        self.keys.down("q")
        self.wait("the ship to move left on Q",
                  lambda rgb: ((S.ship(rgb)[1] or w) < base_x - 0.04 * w, "ship at x %s" % S.ship(rgb)[1]))
        self.keys.up("q")
        # Back to the middle, and on until the score has two digits, so that
        # giving the run up has a score to offer.
        self.keys.down("Right")
        self.wait("the ship back in the middle",
                  lambda rgb: ((S.ship(rgb)[1] or 0) >= base_x, "ship at x %s" % S.ship(rgb)[1]))
        self.keys.up("Right")
        two_digits = [c for c in P.score_candidates(2) if len(c) == 2]
        self.wait("a score of two digits", lambda rgb: (
            any(S.find_text(rgb, S.Text(c, 1910, 760, 80, P.TITLE, align="right"))[0] for c in two_digits),
            "not yet"))
        self.tap_until("p", "the pause on P", P.PAUSED, P.RESUME)
        self.tap_until("Down", "MENU selected", MENU_SELECTED)
        self.tap_until("Return", "the title menu after MENU", P.MENU_TITLE)
        self.snapshot("given-up")
        # Its score offered as the best: the menu shows it at once.
        if S.find_text(self.last, P.menu_best(0))[0]:
            raise P.Failure("the menu shows Best 0 after a run given up with a score")
        store = os.path.join(os.environ["XDG_DATA_HOME"], "Orvo", "Vimbrot", "data")
        self.wait("the given-up run's score saved", lambda _: (os.path.exists(store), "no " + store))
        # The run given up is the best run: it is kept, verifies, and the
        # menu offers to WATCH it.
        self.check_run_file(self.check_store())
        self.tap_until("Down", "WATCH selected", P.WATCH_SELECTED, P.START_W_PLAIN)
        self.tap_until("Down", "OPTIONS selected", P.OPTIONS_W_SELECTED)
        self.tap_until("Down", "EXIT selected", P.EXIT_W_SELECTED)
        self.keys.tap("Return")
        if self.wait_exit() != 0:
            raise P.Failure("EXIT ended the game with code %d" % self.proc.returncode)
        lines = self.settings_lines()
        expected = {"music": "10", "key_left": "Q", "key_pause": "P"}
        for key, value in expected.items():
            if lines.get(key) != value:
                raise P.Failure("the settings hold %s = %s, not %s:\n%s" % (key, lines.get(key), value, lines))
        self.log("settings: " + ", ".join("%s = %s" % kv for kv in sorted(lines.items())))

        print("5. a second start shows them; RESET gives the game's own keys", flush=True)
        self.start("second")
        self.wait("the menu", self.all_found(P.MENU_TITLE))
        self.tap_until("Down", "WATCH selected", P.WATCH_SELECTED)
        self.tap_until("Down", "OPTIONS selected", P.OPTIONS_W_SELECTED)
        self.tap_until("Return", "the options as they were left", OPTIONS_TITLE, row("MUSIC  10%", 0))
        # With a best run kept, GHOST comes after PICTURE.
        for index, text in ((1, "EFFECTS  100%"), (2, "DISPLAY  WINDOW"), (3, "PICTURE  AUTO"), (4, "GHOST  ON"),
                            (5, "CONTROLS")):
            self.tap_until("Down", text, row(text, index))
        self.tap_until("Return", "the keys as they were left", CONTROLS_TITLE, row("LEFT  Q", 0),
                       row("PAUSE  P", 3, selected=False))
        for index, text in ((1, "RIGHT  RIGHT"), (2, "JUMP  SPACE"), (3, "PAUSE  P"), (4, "RESET")):
            self.tap_until("Down", text, row(text, index))
        self.tap_until("Return", "the game's own keys", row("LEFT  LEFT", 0, selected=False),
                       row("PAUSE  ESCAPE", 3, selected=False))
        self.tap_until("Escape", "the options page again", OPTIONS_TITLE)
        self.tap_until("Escape", "the menu again", P.MENU_TITLE)
        # Escape is Back again: it quits from the menu.
        self.keys.tap("Escape")
        if self.wait_exit() != 0:
            raise P.Failure("Escape in the menu ended the game with code %d" % self.proc.returncode)
        lines = self.settings_lines()
        if lines.get("key_left") != "LEFT" or lines.get("key_pause") != "ESCAPE":
            raise P.Failure("after RESET the settings hold %s" % lines)
        self.check_stderr()


def main():
    exe, source, shots = sys.argv[1:4]
    session = Options(exe, os.getcwd(), shots)
    try:
        session.run(source)
    except P.Failure as failure:
        print("FAIL: %s" % failure, flush=True)
        session.stop()
        return 1
    finally:
        session.stop()
    print("PASS: the options played", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
