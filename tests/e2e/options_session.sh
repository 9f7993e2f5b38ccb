#!/usr/bin/env bash
# The options by real keys (options_session.py has the steps), in the setting
# of play_session.sh, with SDL's disk audio so that a volume is heard.
# Usage: options_session.sh <vimbrot executable> <source dir>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export PLAY_SESSION_SCRIPT=options_session.py SDL_AUDIODRIVER=disk
exec bash "$here/play_session.sh" "$@"
