#!/usr/bin/env bash
# Runs test programs on a hospital desktop: a virtual screen (Xvfb) with a real window manager
# (openbox), so windows get a title bar, are placed and maximised by the window manager, and
# lists have only the room it leaves them.
#   desktop_session.sh WIDTHxHEIGHT TASKBAR PROGRAM FILTER [PROGRAM FILTER...]
# TASKBAR is the height in px the window manager keeps free at the bottom of the screen, as a
# task bar does (0 for none). Each PROGRAM runs with --gtest_filter=FILTER in turn; the first
# that fails makes the whole run fail, after every program has run. The display number is the
# first free one from RAVELLE_DESKTOP_DISPLAY_FIRST (default 70) on, so that sessions running at
# once never meet. Exits 77 (skipped) when Xvfb, openbox or xprop is missing.
set -uo pipefail
[ $# -ge 4 ] && [ $(( ($# - 2) % 2 )) -eq 0 ] || {
  echo "desktop_session: WIDTHxHEIGHT TASKBAR PROGRAM FILTER [PROGRAM FILTER...]" >&2; exit 2; }
# Without the virtual screen or the window manager there is no desktop to run on: skipped
# (77, which ctest reports as a skip), saying what is missing.
missing=()
for tool in Xvfb openbox xprop; do command -v "$tool" >/dev/null 2>&1 || missing+=("$tool"); done
if [ ${#missing[@]} -gt 0 ]; then
  echo "desktop_session: skipped, ${missing[*]} not installed (tools/install-deps installs them)"
  exit 77
fi
screen=$1 taskbar=$2
shift 2
[[ "$screen" =~ ^[0-9]+x[0-9]+$ && "$taskbar" =~ ^[0-9]+$ ]] || { echo "desktop_session: bad screen $screen/$taskbar" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/ravelle-desktop.XXXXXX")
xvfb_pid="" wm_pid=""
cleanup() {
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The task bar: the window manager keeps the strip free, maximised windows stop above it and
# the screen's work area (_NET_WORKAREA) leaves it out, as with a panel's strut.
cat >"$work/rc.xml" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <margins><top>0</top><bottom>$taskbar</bottom><left>0</left><right>0</right></margins>
  <desktops><number>1</number></desktops>
  <focus><focusNew>yes</focusNew></focus>
</openbox_config>
EOF

# Waits up to 20 s for a command to succeed.
await() {
  local i
  for ((i = 0; i < 200; i++)); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}

display=""
first=${RAVELLE_DESKTOP_DISPLAY_FIRST:-70}
for ((n = first; n < first + 30; n++)); do
  [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
  Xvfb ":$n" -screen 0 "${screen}x24" -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  # Another session may have taken the number in the meantime: its Xvfb is the one answering
  # only if ours is still running.
  if await xprop -display ":$n" -root && kill -0 "$xvfb_pid" 2>/dev/null; then
    display=":$n"
    break
  fi
  kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; xvfb_pid=""
done
[ -n "$display" ] || { echo "desktop_session: no free display from :$first" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=$display

openbox --config-file "$work/rc.xml" >"$work/wm.log" 2>&1 &
wm_pid=$!
wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id' && xprop -root _NET_WORKAREA | grep -q '='; }
await wm_ready || { echo "desktop_session: the window manager did not start" >&2; cat "$work/wm.log" >&2; exit 1; }
echo "desktop_session: $screen on $display, $(xprop -root _NET_WORKAREA)"

export QT_QPA_PLATFORM=xcb
# The tests' own check that they run under a window manager on a screen of this size.
export RAVELLE_DESKTOP="$screen/$taskbar"
status=0
while [ $# -gt 0 ]; do
  program=$1 filter=$2
  shift 2
  "$program" --gtest_filter="$filter" || status=1
done
exit $status
