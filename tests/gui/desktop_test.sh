#!/bin/bash
# The desktop program as a Linux user has it: a real X server (Xvfb) with a
# real window manager (openbox), driven with xdotool.
#  - The window reopens where its frame was, start after start, maximised
#    or not, and at a scaled screen; un-maximising gives the normal place.
#  - "Open in browser" starts the desktop's default web browser (a stand-in
#    that records what it is given), not the opener of the file's type.
# Usage: desktop_test.sh CORVANE_GUI SOURCE_FILE. Exits 77 (skipped) when a
# tool is missing.
set -u
gui=$1
source_file=$2
for tool in Xvfb openbox xdotool xwininfo xprop; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done

work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
DISPLAY=":$(head -n1 "$work/display")"
export DISPLAY
openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done

export QT_QPA_PLATFORM=xcb
export CORVANE_SETTINGS_DIR="$work/settings"
ini="$CORVANE_SETTINGS_DIR/設定.ini"

# Absolute position of a window's top left corner.
corner() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} END{print x, y}'
}
# "frameX frameY width height" of the program's window: the frame is the
# window manager's parent of it; the size is the inside's.
place() {
  local frame size
  frame=$(xwininfo -id "$win" -tree | awk '/Parent window id/{print $4}')
  size=$(xwininfo -id "$win" | awk '/^ *Width:/{w=$2} /^ *Height:/{h=$2} END{print w, h}')
  echo "$(corner "$frame") $size"
}
# Starts the program and waits until the window manager has framed the
# window and it stays put.
start() {
  "$gui" "$@" >>"$work/gui.log" 2>&1 &
  gui_pid=$!
  win=""
  for _ in $(seq 200); do
    win=$(xdotool search --onlyvisible --pid "$gui_pid" 2>/dev/null | head -n1)
    [ -n "$win" ] && break
    sleep 0.05
  done
  [ -n "$win" ] || { echo "no window came up"; cat "$work/gui.log"; exit 1; }
  settle
}
root=$(xwininfo -root | awk '/Window id:/{print $4}')
framed() {
  local parent
  parent=$(xwininfo -id "$win" -tree | awk '/Parent window id/{print $4}')
  [ "$parent" != "$root" ] && xwininfo -id "$win" | grep -q 'Map State: IsViewable'
}
settle() {
  local before="" now
  for _ in $(seq 50); do
    sleep 0.2
    framed || continue
    now=$(place)
    [ "$now" = "$before" ] && return
    before=$now
  done
}
# Closes the window the window manager's way (Alt+F4) and waits for the exit.
stop() {
  xdotool windowactivate --sync "$win" >/dev/null 2>&1
  xdotool key --clearmodifiers alt+F4
  for _ in $(seq 100); do kill -0 "$gui_pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$gui_pid" 2>/dev/null; then
    fail "the window did not close"
    kill "$gui_pid"
  fi
  wait "$gui_pid" 2>/dev/null
}
# "Left Top Width Height WindowState" as stored.
stored() {
  local k out=""
  for k in Left Top Width Height WindowState; do
    out="$out $(tr -d '\r' <"$ini" | sed -n "s/^$k=//p" | head -n1)"
  done
  echo "${out# }"
}
# Double-clicks the title bar: openbox maximises or restores the window.
toggle_maximised() {
  local fx fy
  read -r fx fy _ < <(place)
  xdotool mousemove $((fx + 150)) $((fy + 6)) click --repeat 2 --delay 80 1
  settle
}

# --- Restarts at a normal place -----------------------------------------
start
first=$(place)
stop
read -r fx fy w h _ <<<"$first"
[ "$(stored)" = "$fx $fy $w $h 0" ] || fail "first close stored '$(stored)', the window was at '$first'"
for i in $(seq 10); do
  start
  now=$(place)
  stop
  [ "$now" = "$first" ] || fail "start $i: the window is at '$now', it was at '$first'"
  [ "$(stored)" = "$fx $fy $w $h 0" ] || fail "start $i stored '$(stored)'"
done

# --- A place the user chose ---------------------------------------------
start
xdotool windowmove --sync "$win" 137 263
settle
moved=$(place)
stop
read -r mx my w h _ <<<"$moved"
[ "$(stored)" = "$mx $my $w $h 0" ] || fail "after a move stored '$(stored)', the window was at '$moved'"
start
[ "$(place)" = "$moved" ] || fail "after a move the window came back at '$(place)', not at '$moved'"

# --- Maximised: the normal place is kept and comes back ------------------
toggle_maximised
read -r _ _ maxw _ < <(place)
[ "$maxw" = 1024 ] || fail "the window did not maximise (width $maxw)"
stop
[ "$(stored)" = "$mx $my $w $h 2" ] || fail "maximised, stored '$(stored)'"
for i in $(seq 3); do
  start
  read -r _ _ maxw _ < <(place)
  stop
  [ "$maxw" = 1024 ] || fail "maximised start $i: width $maxw"
  [ "$(stored)" = "$mx $my $w $h 2" ] || fail "maximised start $i stored '$(stored)'"
done
start
toggle_maximised
[ "$(place)" = "$moved" ] || fail "un-maximised at '$(place)', the normal place was '$moved'"
stop
[ "$(stored)" = "$mx $my $w $h 0" ] || fail "un-maximised, stored '$(stored)'"

# --- A scaled screen: the same from start to start ----------------------
rm -rf "$CORVANE_SETTINGS_DIR"
export QT_SCALE_FACTOR=1.5
start
stop
# The first place is the window manager's, in screen pixels; stored in
# the program's own, it comes back rounded: from then on it stays.
start
scaled=$(place)
scaled_stored=$(stored)
stop
for i in $(seq 10); do
  start
  now=$(place)
  stop
  [ "$now" = "$scaled" ] || fail "scaled start $i: the window is at '$now', it was at '$scaled'"
  [ "$(stored)" = "$scaled_stored" ] || fail "scaled start $i stored '$(stored)', not '$scaled_stored'"
done
unset QT_SCALE_FACTOR

# --- Open in browser: the default web browser, never the type's opener ---
data="$work/data"
config="$work/config"
mkdir -p "$data/applications" "$config"
cat >"$work/browser" <<EOF
#!/bin/sh
printf '%s\n' "\$@" >"$work/browser.args"
EOF
cat >"$work/editor" <<EOF
#!/bin/sh
printf '%s\n' "\$@" >"$work/editor.args"
EOF
chmod +x "$work/browser" "$work/editor"
cat >"$data/applications/standin-browser.desktop" <<EOF
[Desktop Entry]
Type=Application
Name=Stand-in browser
Exec=$work/browser %u
Categories=Network;WebBrowser;
MimeType=text/html;x-scheme-handler/http;x-scheme-handler/https;
EOF
cat >"$data/applications/standin-editor.desktop" <<EOF
[Desktop Entry]
Type=Application
Name=Stand-in editor
Exec=$work/editor %F
Terminal=true
Categories=Utility;TextEditor;
MimeType=text/plain;text/x-c;text/x-csrc;
EOF
cat >"$config/mimeapps.list" <<EOF
[Default Applications]
x-scheme-handler/http=standin-browser.desktop
x-scheme-handler/https=standin-browser.desktop
text/html=standin-browser.desktop
text/plain=standin-editor.desktop
text/x-c=standin-editor.desktop
text/x-csrc=standin-editor.desktop
EOF
cp "$source_file" "$work/source.cpp"
printf '#define X \\\n  "C:\\\\Temp\\n"\n' >>"$work/source.cpp"
(
  unset BROWSER XDG_CURRENT_DESKTOP DESKTOP_SESSION GNOME_DESKTOP_SESSION_ID KDE_FULL_SESSION
  export XDG_DATA_HOME="$data" XDG_CONFIG_HOME="$config" XDG_DATA_DIRS=/usr/share
  start "$work/source.cpp"
  xdotool windowactivate --sync "$win" >/dev/null 2>&1
  xdotool key --clearmodifiers ctrl+Tab
  sleep 1
  xdotool key --clearmodifiers ctrl+b
  for _ in $(seq 100); do [ -s "$work/browser.args" ] && break; sleep 0.1; done
  # The preview goes with the program: kept for the checks below.
  url=$(head -n1 "$work/browser.args" 2>/dev/null)
  preview=$(python3 -c 'import sys, urllib.parse; print(urllib.parse.unquote(urllib.parse.urlparse(sys.argv[1]).path))' "$url")
  [ -f "$preview" ] && cp "$preview" "$work/copy_TEMP.html"
  stop
)
if [ ! -s "$work/browser.args" ]; then
  fail "the stand-in browser was not started"
else
  url=$(head -n1 "$work/browser.args")
  case $url in
    file:///*_TEMP.html) ;;
    *) fail "the browser was given '$url'" ;;
  esac
  if [ ! -f "$work/copy_TEMP.html" ]; then
    fail "the browser was given no file"
  elif command -v xdg-mime >/dev/null; then
    type=$(XDG_DATA_HOME="$data" XDG_CONFIG_HOME="$config" xdg-mime query filetype "$work/copy_TEMP.html")
    [ "$type" = text/html ] || fail "the desktop takes the preview for $type"
  fi
fi
[ -e "$work/editor.args" ] && fail "the editor was started with $(cat "$work/editor.args")"

if [ "$failures" -ne 0 ]; then
  echo "$failures failures"
  exit 1
fi
echo "all passed"
