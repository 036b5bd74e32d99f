#!/usr/bin/env bash
# Backup, restore and the account copy as a user meets them: the real program
# on a virtual X display with a window manager, driven with xdotool through
# Qt's own file dialogs.
#
#   backup_restore.sh <ledgerwind> <walkthrough_data> [folder for screenshots]
#
# Backs up into backups/Saves (the files land beside it), deletes a holding,
# restores through the open dialog with its preset name in that folder and
# finds the holding back; then Merge and OK at once change nothing.
# Exits 77 (skipped) when Xvfb, openbox, xdotool or xprop is missing.
set -euo pipefail

APP=$1
DATA=$2
SHOTS=${3:-}

for tool in Xvfb openbox xdotool xprop; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed"
    exit 77
  fi
done

WORK=$(mktemp -d /tmp/walkthrough.XXXXXX)
PIDS=()
cleanup() {
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  shot failure
  exit 1
}

shot() {
  if [ -n "$SHOTS" ] && command -v import >/dev/null; then
    mkdir -p "$SHOTS"
    import -display "$DISPLAY" -window root "$SHOTS/backup_restore-$1.png" 2>/dev/null || true
  fi
}

# Waits (up to 60 s) for a visible window whose title matches, prints its id.
window() {
  timeout 60 xdotool search --sync --onlyvisible --name "$1" 2>/dev/null | head -n 1
}

# Polls a condition for up to 60 s.
until_true() {
  local deadline=$((SECONDS + 60))
  until "$@"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.2
  done
}

no_window() {
  ! xdotool search --onlyvisible --name "$1" >/dev/null 2>&1
}

click() { # window x y: a click at a place in the window's client area
  xdotool mousemove --window "$1" "$2" "$3" click 1
  sleep 0.2
}

# In the file dialog titled $1: go to folder $2 by its path, then press
# Return on the name $3, the name the dialog offers.
file_dialog() {
  local dialog
  dialog=$(window "^$1\$") || true
  [ -n "$dialog" ] || fail "no \"$1\" dialog"
  xdotool windowactivate --sync "$dialog"
  xdotool key --clearmodifiers ctrl+a
  xdotool type --delay 5 "$2/"
  xdotool key Return
  sleep 0.5
  xdotool key --clearmodifiers ctrl+a
  xdotool type --delay 5 "$3"
  shot "$1-dialog"
  xdotool key Return
}

# --- a display, a window manager, the program on a small data folder
exec 3>"$WORK/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
PIDS+=($!)
exec 3>&-
until_true test -s "$WORK/display" || fail "Xvfb did not start"
export DISPLAY=:$(cat "$WORK/display")
openbox --sm-disable >/dev/null 2>&1 &
PIDS+=($!)
wm_up() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
until_true wm_up || fail "openbox did not start"

mkdir -p "$WORK/run/backups/Saves" "$WORK/home" "$WORK/xdg"
chmod 700 "$WORK/xdg"
"$DATA" seed "$WORK/run"
# Peer discovery stays on loopback: the walkthrough sends nothing anywhere else.
mkdir -p "$WORK/home/.config/Ledgerwind"
printf '[tethering]\nLoopbackOnly=true\nDiscoveryPort=0\n' >"$WORK/home/.config/Ledgerwind/Ledgerwind.conf"
(cd "$WORK/run" && HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/home/.config" XDG_RUNTIME_DIR="$WORK/xdg" QT_QPA_PLATFORM=xcb \
  exec "$APP" >"$WORK/app.log" 2>&1) &
APP_PID=$!
PIDS+=($APP_PID)

MAIN=$(window '^Windledger - ') || true
[ -n "$MAIN" ] || fail "the main window did not show"
# A fixed place and size, so the controls are where this script clicks.
xdotool windowmove --sync "$MAIN" 0 0
xdotool windowsize --sync "$MAIN" 1161 649
sleep 0.5
# Places in the main window's client area at that size.
OPTIONS_TAB=(1068 597)
QUOTES_TAB=(336 597)
FIRST_HOLDING=(315 95)
DELETE_BUTTON=(274 38)
MERGE_BUTTON=(482 38)
RESTORE_RADIO=(670 458)
BACKREST_BUTTON=(888 458)
shot start

holdings() { "$DATA" list "$WORK/run/DataFiles/Summary.cds"; }
SEEDED=$(holdings)

# --- backup into backups/Saves
click "$MAIN" "${OPTIONS_TAB[@]}"
click "$MAIN" "${BACKREST_BUTTON[@]}"
file_dialog Backup "$WORK/run/backups/Saves" Backup.d
backed_up() { [ -f "$WORK/run/backups/SavesAccounts.cds" ]; }
until_true backed_up || fail "no backup beside backups/Saves"
for f in Summary Purchases History Accounts; do
  [ -f "$WORK/run/backups/Saves$f.cds" ] || fail "backups/Saves$f.cds missing"
done
[ -z "$(ls -A "$WORK/run/backups/Saves")" ] || fail "the chosen folder itself received files"
shot backed-up

# --- delete the first holding
click "$MAIN" "${QUOTES_TAB[@]}"
click "$MAIN" "${FIRST_HOLDING[@]}"
click "$MAIN" "${DELETE_BUTTON[@]}"
CONFIRM=$(window '^Message Window$') || true
[ -n "$CONFIRM" ] || fail "no question before the delete"
click "$CONFIRM" 63 138 # OK
until_true no_window '^Message Window$' || fail "the question stayed"
shot deleted

# --- restore through the open dialog: its preset name in backups/Saves
click "$MAIN" "${OPTIONS_TAB[@]}"
click "$MAIN" "${RESTORE_RADIO[@]}"
click "$MAIN" "${BACKREST_BUTTON[@]}"
file_dialog Restore "$WORK/run/backups/Saves" Restore.d
sleep 0.5
if xdotool search --onlyvisible --name '^Restore$' >/dev/null 2>&1; then
  fail "the open dialog refused the name in the backup's folder"
fi
# Yes to each "Do you want to Replace the File ?" until the four files are back.
restored() {
  local question
  question=$(xdotool search --onlyvisible --name '^Windledger$' 2>/dev/null | head -n 1) || true
  if [ -n "$question" ]; then
    xdotool windowactivate --sync "$question" 2>/dev/null || true
    xdotool key --clearmodifiers alt+y
    return 1
  fi
  [ "$(find "$WORK/run/DataFiles" -name '*.cds' -newer "$WORK/run/backups/SavesAccounts.cds" | wc -l)" -ge 4 ]
}
until_true restored || fail "the restore did not replace the four data files"
[ "$(holdings)" = "$SEEDED" ] || fail "the deleted holding is not back: $(holdings | tr '\n' ' ')"
shot restored

# --- Merge, then OK at once: nothing is copied
click "$MAIN" "${QUOTES_TAB[@]}"
click "$MAIN" "${MERGE_BUTTON[@]}"
MERGE=$(window '^Merge Accounts$') || true
[ -n "$MERGE" ] || fail "no Merge Accounts dialog"
sleep 0.3
shot merge
click "$MERGE" 66 203 # OK
sleep 0.5
click "$MERGE" 222 203 # Close

# --- quit; the files hold what the program wrote
xdotool windowactivate --sync "$MAIN" 2>/dev/null || true
xdotool key --clearmodifiers alt+F4
quit() { ! kill -0 "$APP_PID" 2>/dev/null; }
until_true quit || fail "the program did not quit"
[ "$(holdings)" = "$SEEDED" ] || fail "after Merge and OK the holdings are: $(holdings | tr '\n' ' ')"
echo "PASS"
