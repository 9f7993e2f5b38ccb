#!/usr/bin/env bash
# The Windows packages against the build and the tree, without running
# them: the zip holds exactly vimbrot.exe, README.txt and LICENSE.txt in a
# folder of its own name; README.txt is the player's README
# (packaging/windows/README.txt) with Windows' line endings and what it must
# tell (the controls, where the score, settings and log are kept, the exit
# codes of README.md's table, uninstalling, SmartScreen), LICENSE.txt the
# tree's LICENSE; its vimbrot.exe is the built game stripped (same code and
# resources, no debug sections, a GUI program); the installer is a 64-bit
# program that asks for no rights at its start (asInvoker), shows the game's
# own icon and names product, version and company as the game does.
# Usage: bash package_contents.sh <zip> <setup.exe> <vimbrot.exe> <source dir>
set -euo pipefail
for file in "$1" "$2"; do
  [ -f "$file" ] || { echo "FAIL: no $file (cmake --build <tree> --target package makes it)"; exit 1; }
done
zip=$(realpath "$1")
setup=$(realpath "$2")
exe=$(realpath "$3")
src=$(realpath "$4")
objcopy=x86_64-w64-mingw32-objcopy
objdump=x86_64-w64-mingw32-objdump
for tool in unzip wrestool icotool $objcopy $objdump; do
  command -v "$tool" >/dev/null || { echo "package_contents: $tool missing: skipped"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

top=$(basename "$zip" .zip)
listed=$(unzip -Z1 "$zip" | grep -v '/$' | sort | tr '\n' ' ')
wanted="$top/LICENSE.txt $top/README.txt $top/vimbrot.exe "
[ "$listed" = "$wanted" ] || fail "the zip holds '$listed', not '$wanted'"
unzip -q "$zip" -d "$work/zip"
readme=$work/zip/$top/README.txt
version=${top#Vimbrot-}
version=${version%-win64}
# Every line ends in CR LF, and without the CRs it is the tree's text.
if grep -q $'[^\r]$' "$readme" || grep -q '^$' "$readme" || [ "$(tail -c 2 "$readme" | od -An -tx1 | tr -d ' ')" != 0d0a ]; then
  fail "README.txt has lines that do not end in CR LF"
fi
sed "s/@PROJECT_VERSION@/$version/g" "$src/packaging/windows/README.txt" > "$work/readme.lf"
tr -d '\r' < "$readme" | cmp -s - "$work/readme.lf" || fail "README.txt is not packaging/windows/README.txt"
for told in 'HKEY_CURRENT_USER\SOFTWARE\Orvo\Vimbrot' 'Data ' 'Fullscreen ' 'Mute ' '%LOCALAPPDATA%\Vimbrot\message.log' \
  'F11 or Alt+Enter' 'F12 ' 'Escape ' 'Space, J or Enter' 'Left arrow or A' 'Right arrow or D' 'M   ' \
  '%LOCALAPPDATA%\Programs\Vimbrot' 'Program Files\Vimbrot' 'Uninstall.exe /S' '/CurrentUser' '/AllUsers' '/Desktop' \
  'Windows protected your PC' 'Unknown publisher' '"More info"' '"Run anyway"' 'are not signed'; do
  grep -qF -- "$told" "$readme" || fail "README.txt does not tell '$told'"
done
# The exit codes of README.md's table, but for the signals, which Windows
# does not send.
while read -r code; do
  grep -qE "^  $code +[a-z-]" "$readme" || fail "README.txt does not explain exit code $code"
done < <(sed -n '/^### Exit codes/,/^### /p' "$src/README.md" | sed -n 's/^| \([0-9][0-9]*\) |.*/\1/p')
cmp -s "$work/zip/$top/LICENSE.txt" "$src/LICENSE" || fail "LICENSE.txt is not the tree's LICENSE"
echo "zip: $listed"

# Stripping drops symbols and debug sections; code and resources stay.
packed=$work/zip/$top/vimbrot.exe
for section in .text .rsrc; do
  $objcopy -O binary -j "$section" "$exe" "$work/built$section"
  $objcopy -O binary -j "$section" "$packed" "$work/packed$section"
  [ -s "$work/built$section" ] && cmp -s "$work/built$section" "$work/packed$section" \
    || fail "the zip's vimbrot.exe has another $section than the built one"
done
# (Whole outputs are kept: grep -q ending a pipe early fails it under pipefail.)
headers=$($objdump -h -p "$packed")
! grep -q '\.debug' <<<"$headers" || fail "the zip's vimbrot.exe keeps debug sections"
grep -q 'Subsystem.*(Windows GUI)' <<<"$headers" || fail "the zip's vimbrot.exe is not a GUI program"
echo "zip's vimbrot.exe: $(stat -c %s "$packed") bytes (built: $(stat -c %s "$exe")), same code and resources"

grep -q 'file format pei-x86-64' <<<"$($objdump -f "$setup")" || fail "the installer is not a 64-bit program"
# The installer's icon, image by image, is the game's APPICONID.
wrestool -x --type=14 --name=APPICONID "$exe" > "$work/game.ico"
wrestool -x --type=14 "$setup" > "$work/setup.ico"
mkdir "$work/game-icons" "$work/setup-icons"
icotool -x -o "$work/game-icons" "$work/game.ico"
icotool -x -o "$work/setup-icons" "$work/setup.ico"
game_icons=$(cd "$work/game-icons" && ls | sed 's/^game_//' | sort)
setup_icons=$(cd "$work/setup-icons" && ls | sed 's/^setup_//' | sort)
[ -n "$game_icons" ] && [ "$game_icons" = "$setup_icons" ] || fail "the installer's icon images ($setup_icons) are not the game's ($game_icons)"
for image in $game_icons; do
  cmp -s "$work/game-icons/game_$image" "$work/setup-icons/setup_$image" || fail "the installer's icon $image differs from the game's"
done
echo "installer: 64-bit, the game's icon ($(echo $game_icons))"

# A per-user install must never meet a UAC prompt: the installer asks for
# nothing when it starts and raises itself for all users alone.
wrestool -x --raw --type=24 "$setup" > "$work/setup.manifest"
grep -q 'requestedExecutionLevel level="asInvoker"' "$work/setup.manifest" \
  || fail "the installer's manifest asks for $(grep -o 'requestedExecutionLevel level="[a-zA-Z]*"' "$work/setup.manifest" || echo nothing)"
# The version resources, read as the structure Windows lays out.
wrestool -x --raw --type=16 "$exe" > "$work/game.version" || true
wrestool -x --raw --type=16 "$setup" > "$work/setup.version" || true
version_strings() {
  python3 - "$1" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
if len(data) < 6:
    sys.exit(0)  # no version resource: every value is found missing
def block(pos):
    length, value_length, kind = struct.unpack_from("<HHH", data, pos)
    end = pos + length
    key_end = pos + 6
    while data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = data[pos + 6:key_end].decode("utf-16-le")
    value_at = (key_end + 2 + 3) & ~3
    size = value_length * 2 if kind == 1 else value_length
    value = data[value_at:value_at + size]
    children = []
    child = (value_at + size + 3) & ~3
    while child < end:
        children.append(block(child))
        child = (child + children[-1][3] + 3) & ~3
    return key, value, children, length
root = block(0)
ms, ls = struct.unpack_from("<II", root[1], 16)  # dwProductVersionMS, LS
print("fixed product version: %d.%d.%d.%d" % (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF))
for info in root[2]:
    if info[0] == "StringFileInfo":
        for table in info[2]:
            for key, value, _, _ in table[2]:
                print("%s: %s" % (key, value.decode("utf-16-le").rstrip("\0")))
PY
}
game_version=$(version_strings "$work/game.version")
setup_version=$(version_strings "$work/setup.version")
for key in "fixed product version" ProductName ProductVersion CompanyName; do
  game_value=$(grep "^$key: " <<<"$game_version" || true)
  setup_value=$(grep "^$key: " <<<"$setup_version" || true)
  [ -n "$game_value" ] && [ "$game_value" = "$setup_value" ] || fail "the installer's $key is '${setup_value#*: }', the game's '${game_value#*: }'"
done
grep -qx "ProductVersion: $version" <<<"$setup_version" || fail "the installer's ProductVersion is not $version"
echo "installer: asInvoker; $(grep -E '^(ProductName|ProductVersion|CompanyName): ' <<<"$setup_version" | tr '\n' ' ')"

[ "$failures" -eq 0 ] || exit 1
echo PASS
