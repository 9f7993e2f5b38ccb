"""The Windows installer as a player meets it, in one fresh Wine prefix,
case after case, each leaving the prefix as the next one expects it:

1. An upgrade over Vimbrot 1.0 (its layout written as a fixture, below):
   `setup.exe /S /Desktop` with no mode switch follows the installed game,
   so it installs for all users into Program Files\\Vimbrot, replaces 1.0's
   files, shortcuts and both of its keys (and the then empty HKLM
   Software\\Orvo), keeps its play folder with the log, registers the
   unversioned Add/Remove entry in HKLM, and puts the game's shortcut,
   starting in the install folder, in the common Start menu and on the
   common desktop. The game started by that shortcut, unable to write its
   log in the install folder, keeps it in %LOCALAPPDATA%\\Vimbrot.
2. `Uninstall.exe /S` of that install removes all of it with the player's
   log folder, and an empty HKLM Software\\Orvo, and keeps the best score
   and the settings in HKCU.
3. `setup.exe /S` on a machine without the game installs for the current
   user: %LOCALAPPDATA%\\Programs\\Vimbrot, the entry in HKCU, nothing
   machine-wide (no HKLM key, nothing in Program Files or the common Start
   menu), no desktop shortcut; the game started by its shortcut (whose
   "Start in", read from the .lnk file itself, is %LOCALAPPDATA%\\Vimbrot)
   reaches its menu and writes message.log there, never beside itself.
4. Its `Uninstall.exe /S` removes all of it with the play folder and its
   log, and the game's key and HKCU Software\\Orvo once they are empty.
5. The mode switches, one after another: /AllUsers installs for all users;
   a later /S without a switch upgrades that install in place; /CurrentUser
   installs a second, per-user copy beside it; both uninstall.
6. The wizard, driven by keys: its first page offers the current user, the
   desktop box ticked there makes a desktop shortcut, and "Run Vimbrot" on
   its last page starts the game in its play folder.

Under Wine every process has administrator rights, so what "no administrator
needed" means here is that a per-user install touches nothing machine-wide;
the installer's manifest (asInvoker) is package_contents.sh's to check.
Every step waits for what it checks (a window's pixels, a file, a key gone),
never for a fixed time.

Run inside a private X server (installer_check.sh) with WINEPREFIX set.
Usage: installer_check.py <setup.exe> <vimbrot.exe> <source dir> <work dir>"""

import hashlib
import os
import re
import struct
import subprocess
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(sys.argv[3], "tests", "e2e"))
import numpy as np  # noqa: E402
import screen as S  # noqa: E402
from play_session import rc4  # noqa: E402

TIMEOUT = float(os.environ.get("WINDOWS_E2E_TIMEOUT", "120"))
SELECTED = S.rgb255(0.5, 0.5, 0.75)
OPTIONS_SELECTED = S.Text("OPTIONS", 960, 150, 72, SELECTED)
EXIT_SELECTED = S.Text("EXIT", 960, 40, 80, SELECTED)
GAME_KEY = r"HKCU\SOFTWARE\Orvo\Vimbrot"
UNINSTALL = r"Software\Microsoft\Windows\CurrentVersion\Uninstall"
ENTRY = UNINSTALL + r"\Vimbrot"
LEGACY_ENTRY = UNINSTALL + r"\Vimbrot 1.0"
LEGACY_RECORD = r"Software\Orvo\Vimbrot 1.0"
INSTALLED = {"vimbrot.exe", "Uninstall.exe", "README.txt", "LICENSE.txt"}
WORK = None  # the test's own folder, set by main


def fail(text):
    print("FAIL: " + text, flush=True)
    sys.exit(1)


def wine(*args, timeout=TIMEOUT):
    return subprocess.run(["wine", *args], capture_output=True, text=True, timeout=timeout)


def windows_env(*names):
    """The values of Windows environment variables, asked of one cmd."""
    values = wine("cmd", "/c", "echo " + "#".join("%" + n + "%" for n in names)).stdout.strip().split("#")
    for name, value in zip(names, values):
        if not value or "%" in value:
            fail("Wine's cmd has no %s" % name)
    return values


def unix_path(windows):
    return subprocess.run(["winepath", "-u", windows], capture_output=True, text=True,
                          check=True).stdout.strip()


def reg_values(key):
    """The key's values as {name: text}, or None when there is no such key."""
    found = wine("reg", "query", key)
    if found.returncode != 0:
        return None
    values = {}
    for line in found.stdout.splitlines():
        m = re.match(r"^    (\S.*?)    (REG_\w+)    (.*)$", line)
        if m:
            values[m.group(1)] = m.group(3)
    return values


def read_shell_link(path):
    """Target and "Start in" of a .lnk file, read as the shell link format
    lays them out: the header, the item ID list, the link info (whose local
    base path is the target) and then the counted strings, of which the
    working folder is the third kind."""
    data = open(path, "rb").read()
    header, = struct.unpack_from("<I", data, 0)
    if header != 0x4C or data[4:20] != bytes.fromhex("0114020000000000c000000000000046"):
        fail("%s is not a shell link" % path)
    flags, = struct.unpack_from("<I", data, 0x14)
    pos, target = header, None
    if flags & 0x1:  # HasLinkTargetIDList
        size, = struct.unpack_from("<H", data, pos)
        pos += 2 + size
    if flags & 0x2:  # HasLinkInfo
        size, = struct.unpack_from("<I", data, pos)
        info = data[pos:pos + size]
        info_header, info_flags = struct.unpack_from("<II", info, 4)
        if info_flags & 0x1:  # VolumeIDAndLocalBasePath
            if info_header >= 0x24:
                offset, = struct.unpack_from("<I", info, 0x1C)
                end = offset
                while info[end:end + 2] != b"\0\0":
                    end += 2
                target = info[offset:end].decode("utf-16-le")
            else:
                offset, = struct.unpack_from("<I", info, 0x10)
                target = info[offset:info.index(b"\0", offset)].decode("latin-1")
        pos += size
    unicode = bool(flags & 0x80)
    strings = {}
    for bit, name in ((0x4, "name"), (0x8, "relative"), (0x10, "workdir"), (0x20, "arguments"), (0x40, "icon")):
        if flags & bit:
            count, = struct.unpack_from("<H", data, pos)
            pos += 2
            size = 2 * count if unicode else count
            raw = data[pos:pos + size]
            strings[name] = (raw.decode("utf-16-le") if unicode else raw.decode("latin-1")).rstrip("\0")
            pos += size
    return target, strings.get("workdir")


def sections(path):
    """The code and the resources of a PE file: the same in a stripped copy."""
    out = []
    for section in (".text", ".rsrc"):
        out.append(subprocess.run(["x86_64-w64-mingw32-objcopy", "-O", "binary", "-j", section, path, "/dev/stdout"],
                                  capture_output=True, check=True).stdout)
    return out


def wait_for(what, ready, timeout=TIMEOUT):
    deadline = time.monotonic() + timeout
    while not ready():
        if time.monotonic() > deadline:
            fail("%s: not within %.0f s" % (what, timeout))
        time.sleep(0.05)
    print("  " + what, flush=True)


def same_path(a, b):
    return os.path.realpath(a) == os.path.realpath(b)


def start_menu_links(roots):
    links = []
    for root in roots:
        for folder, _, files in os.walk(root):
            links += [os.path.join(folder, f) for f in files if "vimbrot" in folder.lower() or "vimbrot" in f.lower()]
    return links


def play_through_shortcut(link, logdir, installdir, kept=()):
    """Starts the game as the Start menu does (the shell resolves the link and
    starts its target in its "Start in" folder), then plays it to its end."""
    # The game inherits start's output: a pipe there would outlive start.
    if subprocess.run(["wine", "start", "/unix", link], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                      timeout=TIMEOUT).returncode != 0:
        fail("wine start of the shortcut failed")
    play_to_exit("the shortcut", logdir, installdir, kept)


def play_to_exit(started_by, logdir, installdir, kept=()):
    """Sees the game's menu, empties its log with F12 (which leaves an empty
    message.log in logdir, and nothing beside the game but what kept names)
    and quits with EXIT. Whoever started it hands back no process of the
    game's, so its end is its window's."""
    window = S.find_window("Vimbrot", TIMEOUT)
    if window is None:
        fail("%s opened no window named Vimbrot" % started_by)
    display = S.Display()
    if not S.wait_for_title(display, window, TIMEOUT):
        fail("the game started by %s never showed its menu" % started_by)
    print("  the menu on screen", flush=True)
    keys = S.Keys(window)
    keys.tap("F12")
    log = os.path.join(logdir, "message.log")
    wait_for("an empty message.log in %s" % logdir, lambda: os.path.isfile(log) and os.path.getsize(log) == 0)
    stray = sorted(set(os.listdir(installdir)) - INSTALLED - set(kept))
    if stray:
        fail("the game wrote %s beside itself" % stray)
    keys.tap("Down")
    wait_for("OPTIONS selected", lambda: S.find_text(display.grab(window), OPTIONS_SELECTED)[0])
    keys.tap("Down")
    wait_for("EXIT selected", lambda: S.find_text(display.grab(window), EXIT_SELECTED)[0])
    keys.tap("Return")
    wait_for("the game's window closed by EXIT", lambda: display.size(window) is None)


def run_wizard(setup):
    """Goes through the installer's pages as a player does with the keys:
    ticks the desktop box on the first page (Alt+D), leaves everything else
    as offered (Enter: Next, I Agree, Install) and ends on the last page with
    Enter, "Run Vimbrot" being ticked. Each key waits for the page it is
    meant for: the window's pixels changed by the key before, or, for the
    last page, its wide blue picture on the left."""
    wizard = subprocess.Popen(["wine", setup], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    window = S.find_window("Vimbrot Setup", TIMEOUT)
    if window is None:
        fail("setup.exe opened no window named Vimbrot Setup")
    display = S.Display()
    keys = S.Keys(window)

    def settled():
        """The window's picture once two grabs agree."""
        last = None
        deadline = time.monotonic() + TIMEOUT
        while time.monotonic() < deadline:
            now = display.grab(window)
            if now is not None and last is not None and now.shape == last.shape and (now == last).all():
                return now
            last = now
            time.sleep(0.1)
        fail("the installer's window never settled")

    for key, what in (("alt+d", "the desktop box ticked"), ("Return", "the license page"),
                      ("Return", "the folder page"), ("Return", "installing")):
        before = settled()
        keys.tap(key)
        wait_for(what, lambda: not np.array_equal(display.grab(window), before))

    def finish_page():
        rgb = display.grab(window)
        if rgb is None:
            return False
        r, g, b = (int(v) for v in rgb[rgb.shape[0] // 3, 20])
        return b > 100 and b > 2 * max(r, g)
    wait_for("the last page", finish_page)
    settled()
    keys.tap("Return")
    try:
        code = wizard.wait(timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        fail("the installer did not end on Finish")
    if code != 0:
        fail("the installer ended with code %d" % code)
    print("  the wizard ended on Finish", flush=True)


class Machine:
    """The prefix's folders, Windows and Unix names of each."""

    def __init__(self):
        names = ("ProgramFiles", "LOCALAPPDATA", "APPDATA", "ProgramData", "PUBLIC", "USERPROFILE")
        pf, local, roaming, data, public, profile = windows_env(*names)
        self.all_dir = pf + r"\Vimbrot"
        self.user_dir = local + r"\Programs\Vimbrot"
        self.play_dir = local + r"\Vimbrot"
        self.user_menu = unix_path(roaming + r"\Microsoft\Windows\Start Menu\Programs")
        self.common_menu = unix_path(data + r"\Microsoft\Windows\Start Menu\Programs")
        self.user_desktop = unix_path(profile + r"\Desktop")
        self.common_desktop = unix_path(public + r"\Desktop")

    def links(self):
        """Every Vimbrot shortcut anywhere: {unix path: (target, start in)}."""
        found = {}
        for root in (self.user_menu, self.common_menu):
            for link in start_menu_links([root]):
                found[link] = read_shell_link(link)
        for root in (self.user_desktop, self.common_desktop):
            link = os.path.join(root, "Vimbrot.lnk")
            if os.path.exists(link):
                found[link] = read_shell_link(link)
        return found


def vimbrot_entries():
    """Every Add/Remove key whose name starts with Vimbrot, in both roots."""
    found = []
    for root in ("HKLM", "HKCU"):
        listing = wine("reg", "query", root + "\\" + UNINSTALL).stdout
        found += [root + "\\" + UNINSTALL + "\\" + m.group(1)
                  for m in re.finditer(r"\\Uninstall\\(Vimbrot[^\r\n]*)", listing)]
    return sorted(found)


def reg_import(text):
    """Writes registry keys as a .reg file says, through one reg import."""
    path = os.path.join(WORK, "fixture.reg")
    with open(path, "wb") as f:
        f.write(b"\xff\xfe" + ("Windows Registry Editor Version 5.00\r\n\r\n" + text.replace("\n", "\r\n"))
                .encode("utf-16-le"))
    if wine("reg", "import", path).returncode != 0:
        fail("wine reg import of the fixture failed")


def reg_escape(text):
    return text.replace("\\", "\\\\").replace('"', '\\"')


def write_file(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def legacy_fixture(machine, readme_md):
    """Vimbrot 1.0 as its installer (CPack's NSIS script, all users, run
    with /S) left a machine, read off a real install of it: its two HKLM
    keys with their values, its four files in Program Files\\Vimbrot, the
    game's shortcut in the installing user's Start menu folder "Vimbrot",
    the uninstall shortcut in the common one, and the play folder with a
    log. Building that installer in the test would take minutes, so its
    traces are written here. The shortcuts' contents are stand-ins: the
    upgrade finds them by name, never reads them."""
    pf = machine.all_dir
    reg_import("\n".join([
        "[HKEY_LOCAL_MACHINE\\%s]" % LEGACY_ENTRY,
        '"Contact"="Orvo <vimbrot@orvo.example>"',
        '"DisplayIcon"="%s"' % reg_escape(pf + r"\vimbrot.exe"),
        '"DisplayName"="Vimbrot"',
        '"DisplayVersion"="1.0"',
        '"NoModify"="1"',
        '"NoRepair"="1"',
        '"Publisher"="Orvo"',
        '"StartMenu"="Vimbrot"',
        '"UninstallString"="%s"' % reg_escape('"%s\\Uninstall.exe"' % pf),
        '"URLInfoAbout"="https://github.com/orvo/vimbrot"',
        "",
        "[HKEY_LOCAL_MACHINE\\%s]" % LEGACY_RECORD,
        '@="%s"' % reg_escape(pf),
        '"Start Menu Folder"="Vimbrot"',
        "",
    ]))
    installdir = unix_path(pf)
    for name, data in (("vimbrot.exe", b"MZ Vimbrot 1.0"), ("Uninstall.exe", b"MZ Vimbrot 1.0's uninstaller"),
                       ("README.txt", readme_md), ("LICENSE.txt", b"Vimbrot 1.0's license")):
        write_file(os.path.join(installdir, name), data)
    write_file(os.path.join(machine.user_menu, "Vimbrot", "Vimbrot.lnk"), b"1.0's game shortcut")
    write_file(os.path.join(machine.common_menu, "Vimbrot", "Uninstall.lnk"), b"1.0's uninstall shortcut")
    write_file(os.path.join(unix_path(machine.play_dir), "message.log"), b"1.0's log\n")


def check_entry(root, installdir_win, version):
    """The Add/Remove entry under root: its values, EstimatedSize against
    the installed files."""
    key = root + "\\" + ENTRY
    entry = reg_values(key)
    if entry is None:
        fail("no Add/Remove entry %s" % key)
    expected = {"DisplayName": "Vimbrot", "DisplayVersion": version, "Publisher": "Orvo",
                "InstallLocation": installdir_win,
                "UninstallString": '"%s\\Uninstall.exe"' % installdir_win,
                "QuietUninstallString": '"%s\\Uninstall.exe" /S' % installdir_win,
                "DisplayIcon": installdir_win + r"\vimbrot.exe"}
    for name, value in expected.items():
        if entry.get(name, "").lower() != value.lower():
            fail("%s's %s is %r, not %r" % (key, name, entry.get(name), value))
    installdir = unix_path(installdir_win)
    size = sum(os.path.getsize(os.path.join(installdir, f)) for f in os.listdir(installdir))
    estimated = entry.get("EstimatedSize", "")
    if not estimated.startswith("0x") or abs(int(estimated, 16) - size / 1024) > len(INSTALLED):
        fail("%s's EstimatedSize is %r for %d bytes installed" % (key, estimated, size))
    print("  %s: DisplayVersion %s, InstallLocation %s, EstimatedSize %d KiB" %
          (key, entry["DisplayVersion"], entry["InstallLocation"], int(estimated, 16)), flush=True)


def check_files(installdir_win, built_exe, readme_txt, src):
    installdir = unix_path(installdir_win)
    held = sorted(os.listdir(installdir)) if os.path.isdir(installdir) else "nothing"
    if held != sorted(INSTALLED):
        fail("%s holds %s, not %s" % (installdir_win, held, sorted(INSTALLED)))
    if open(os.path.join(installdir, "README.txt"), "rb").read() != readme_txt:
        fail("the installed README.txt is not the player's README with CR LF line endings")
    if open(os.path.join(installdir, "LICENSE.txt"), "rb").read() != open(os.path.join(src, "LICENSE"), "rb").read():
        fail("the installed LICENSE.txt is not the tree's LICENSE")
    if sections(os.path.join(installdir, "vimbrot.exe")) != sections(built_exe):
        fail("the installed vimbrot.exe is not the built one (code or resources differ)")
    print("  %s: %s" % (installdir_win, " ".join(sorted(INSTALLED))), flush=True)


def check_links(machine, expected):
    """The shortcuts are exactly {unix path: (target, start in)} (Windows
    paths, compared without case)."""
    found = machine.links()
    if sorted(found) != sorted(expected):
        fail("the shortcuts are %s, not %s" % (sorted(found), sorted(expected)))
    for link, (target, workdir) in expected.items():
        got_target, got_workdir = found[link]
        if (got_target or "").lower() != target.lower():
            fail("%s starts %r, not %r" % (link, got_target, target))
        if workdir is not None and (got_workdir or "").lower() != workdir.lower():
            fail("%s starts in %r, not %r" % (link, got_workdir, workdir))
    print("  shortcuts: " + ", ".join("%s (Start in %s)" % (os.path.join(*link.split(os.sep)[-2:]), found[link][1])
                                      for link in sorted(found)), flush=True)


def install(setup, *switches):
    started = time.monotonic()
    result = wine(setup, *switches)
    if result.returncode != 0:
        fail("setup %s ended with code %d" % (" ".join(switches), result.returncode))
    print("setup %s: %.1f s" % (" ".join(switches), time.monotonic() - started), flush=True)


def uninstall(installdir_win, *gone):
    """Uninstall.exe /S, which runs on from a copy of itself and returns at
    once, then waits for each (what, check) of gone."""
    result = wine(installdir_win + r"\Uninstall.exe", "/S")
    if result.returncode != 0:
        fail("%s\\Uninstall.exe /S ended with code %d" % (installdir_win, result.returncode))
    print("Uninstall.exe /S in %s" % installdir_win, flush=True)
    wait_for(installdir_win + " gone", lambda: not os.path.exists(unix_path(installdir_win)))
    for what, done in gone:
        wait_for(what, done)


def main():
    global WORK
    setup, built_exe, src, WORK = sys.argv[1:5]
    version = re.match(r"Vimbrot-(.+)-win64-setup\.exe$", os.path.basename(setup)).group(1)
    readme_source = open(os.path.join(src, "packaging", "windows", "README.txt"), "rb").read()
    readme_txt = readme_source.replace(b"@PROJECT_VERSION@", version.encode()).replace(b"\n", b"\r\n")
    machine = Machine()
    all_exe = machine.all_dir + r"\vimbrot.exe"
    user_exe = machine.user_dir + r"\vimbrot.exe"
    common_folder = os.path.join(machine.common_menu, "Vimbrot")
    user_folder = os.path.join(machine.user_menu, "Vimbrot")

    # The player's best score and settings, as the game stores them.
    best = rc4(hashlib.md5(b"Rm4x#275816pka=7").digest(), b"VIMBROT_DATA_STRUCT_FOR_HIGHSCORE::::4321").hex().upper()
    kept = {"Data": best, "Fullscreen": "false", "Mute": "true"}
    reg_import("[%s]\n" % GAME_KEY.replace("HKCU", "HKEY_CURRENT_USER") +
               "".join('"%s"="%s"\n' % item for item in kept.items()))

    print("1. upgrade over Vimbrot 1.0", flush=True)
    legacy_fixture(machine, open(os.path.join(src, "README.md"), "rb").read())
    install(setup, "/S", "/Desktop")
    check_entry("HKLM", machine.all_dir, version)
    if vimbrot_entries() != ["HKLM\\" + ENTRY]:
        fail("the Add/Remove entries are %s, not the one unversioned HKLM entry" % vimbrot_entries())
    for key in ("HKLM\\" + LEGACY_RECORD, r"HKLM\Software\Orvo"):
        if reg_values(key) is not None:
            fail("%s is still there" % key)
    check_files(machine.all_dir, built_exe, readme_txt, src)
    check_links(machine, {os.path.join(common_folder, "Vimbrot.lnk"): (all_exe, machine.all_dir),
                          os.path.join(common_folder, "Uninstall.lnk"): (machine.all_dir + r"\Uninstall.exe", None),
                          os.path.join(machine.common_desktop, "Vimbrot.lnk"): (all_exe, machine.all_dir)})
    playdir = unix_path(machine.play_dir)
    if open(os.path.join(playdir, "message.log"), "rb").read() != b"1.0's log\n":
        fail("the upgrade changed the log in %s" % machine.play_dir)
    # The game started from the common shortcut, in Program Files, keeps its
    # log in the player's %LOCALAPPDATA%\Vimbrot when it cannot write there.
    # Under Wine (run as root here) Program Files can be written, so a folder
    # named message.log is what stops the game's log there.
    blocker = os.path.join(unix_path(machine.all_dir), "message.log")
    os.mkdir(blocker)
    play_through_shortcut(os.path.join(common_folder, "Vimbrot.lnk"), playdir, unix_path(machine.all_dir),
                          kept=["message.log"])
    os.rmdir(blocker)

    print("2. uninstall for all users", flush=True)
    # Vimbrot 1.0's uninstaller left HKLM Software\Orvo behind, empty. (Wine's
    # reg add gives a new key an empty default value; reg import does not.)
    reg_import("[HKEY_LOCAL_MACHINE\\Software\\Orvo]\n")
    uninstall(machine.all_dir,
              ("no shortcut left", lambda: not machine.links() and not os.path.exists(common_folder)),
              ("the Add/Remove entry gone", lambda: not vimbrot_entries()),
              ("the empty HKLM Software\\Orvo gone", lambda: reg_values(r"HKLM\Software\Orvo") is None),
              ("the play folder and its log gone", lambda: not os.path.exists(unix_path(machine.play_dir))))
    if reg_values(GAME_KEY) != kept:
        fail("the uninstaller changed the player's %s: %s" % (GAME_KEY, reg_values(GAME_KEY)))
    print("  the best score and the settings are still in %s" % GAME_KEY, flush=True)

    print("3. per-user install", flush=True)
    install(setup, "/S")
    check_entry("HKCU", machine.user_dir, version)
    if vimbrot_entries() != ["HKCU\\" + ENTRY]:
        fail("the Add/Remove entries are %s, not the one unversioned HKCU entry" % vimbrot_entries())
    if reg_values(r"HKLM\Software\Orvo") is not None or os.path.exists(unix_path(machine.all_dir)):
        fail("the per-user install wrote into HKLM or Program Files")
    check_files(machine.user_dir, built_exe, readme_txt, src)
    game_link = os.path.join(user_folder, "Vimbrot.lnk")
    check_links(machine, {game_link: (user_exe, machine.play_dir),
                          os.path.join(user_folder, "Uninstall.lnk"): (machine.user_dir + r"\Uninstall.exe", None)})
    if not os.path.isdir(playdir):
        fail("no play folder %s" % machine.play_dir)
    play_through_shortcut(game_link, playdir, unix_path(machine.user_dir))

    print("4. per-user uninstall", flush=True)
    # The game's key with nothing in it any more: it goes, with Orvo.
    if wine("reg", "delete", GAME_KEY, "/f").returncode != 0:
        fail("wine reg delete failed")
    reg_import("[%s]\n" % GAME_KEY.replace("HKCU", "HKEY_CURRENT_USER"))
    uninstall(machine.user_dir,
              ("no shortcut left", lambda: not machine.links() and not os.path.exists(user_folder)),
              ("the Add/Remove entry gone", lambda: not vimbrot_entries()),
              ("the play folder and its log gone", lambda: not os.path.exists(playdir)),
              ("the empty HKCU Software\\Orvo gone", lambda: reg_values(r"HKCU\Software\Orvo") is None))

    print("5. the mode switches", flush=True)
    install(setup, "/S", "/AllUsers")
    install(setup, "/S")
    install(setup, "/S", "/CurrentUser")
    wanted = sorted(["HKLM\\" + ENTRY, "HKCU\\" + ENTRY])
    if vimbrot_entries() != wanted:
        fail("after /AllUsers, a plain /S and /CurrentUser the entries are %s, not %s" % (vimbrot_entries(), wanted))
    check_entry("HKLM", machine.all_dir, version)
    check_entry("HKCU", machine.user_dir, version)
    check_links(machine, {os.path.join(common_folder, "Vimbrot.lnk"): (all_exe, machine.all_dir),
                          os.path.join(common_folder, "Uninstall.lnk"): (machine.all_dir + r"\Uninstall.exe", None),
                          game_link: (user_exe, machine.play_dir),
                          os.path.join(user_folder, "Uninstall.lnk"): (machine.user_dir + r"\Uninstall.exe", None)})
    uninstall(machine.user_dir, ("the HKCU entry gone", lambda: vimbrot_entries() == ["HKLM\\" + ENTRY]))
    uninstall(machine.all_dir, ("no entry left", lambda: not vimbrot_entries()),
              ("no shortcut left", lambda: not machine.links()))

    print("6. the wizard, as offered, with a desktop shortcut", flush=True)
    run_wizard(setup)
    # The game "Run Vimbrot" started, in the folder its shortcut names.
    play_to_exit("Run Vimbrot", playdir, unix_path(machine.user_dir))
    if vimbrot_entries() != ["HKCU\\" + ENTRY]:
        fail("the wizard's install made the entries %s, not the per-user one" % vimbrot_entries())
    check_entry("HKCU", machine.user_dir, version)
    check_links(machine, {game_link: (user_exe, machine.play_dir),
                          os.path.join(user_folder, "Uninstall.lnk"): (machine.user_dir + r"\Uninstall.exe", None),
                          os.path.join(machine.user_desktop, "Vimbrot.lnk"): (user_exe, machine.play_dir)})
    uninstall(machine.user_dir, ("no entry left", lambda: not vimbrot_entries()),
              ("no shortcut left", lambda: not machine.links()),
              ("the play folder and its log gone", lambda: not os.path.exists(playdir)))
    print("PASS", flush=True)


main()
