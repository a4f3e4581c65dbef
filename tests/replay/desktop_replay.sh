#!/usr/bin/env bash
# A desktop session recorded and replayed headless: the desktop program under an Xvfb
# of its own, driven by synthetic window events
# from xdotool through the menu into level 1 and some play, with --record and --trace;
# then the recording played by the headless program must give the same trace, line for
# line. The bug report of F9 must replay to the same trace up to the frame it was saved.
# usage: desktop_replay.sh COLONY_PROGRAM
set -euo pipefail
colony=$1
command -v xdotool >/dev/null || { echo "xdotool is not installed (apt-get install xdotool)"; exit 1; }
work=$(mktemp -d /tmp/colony-replay.XXXXXX)
xvfb_pid=
cleanup() {
  [ -n "${game_pid:-}" ] && kill "$game_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  [ "${KEEP:-0}" = 1 ] || rm -rf "$work"
}
trap cleanup EXIT
# An X server of its own: other tests' windows on a shared display could take the events.
command -v Xvfb >/dev/null || { echo "Xvfb is not installed (apt-get install xvfb)"; exit 1; }
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x720x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start"; exit 1; }
export DISPLAY=:$(head -1 "$work/display")
cd "$work"
fail() {
  echo "FAIL: $*"
  echo "--- desktop stderr"; tail -20 live.err || true
  exit 1
}
# Waits up to $2 seconds for a trace line matching $1.
wait_for() {
  for _ in $(seq $(($2 * 10))); do
    grep -q "$1" live.jsonl 2>/dev/null && return 0
    sleep 0.1
  done
  fail "the desktop trace never showed $1"
}

SDL_AUDIODRIVER=dummy "$colony" --prefs "$work/prefs.sqlite" --record rec.json --trace live.jsonl \
  --watch Player --seconds 24 --width 1280 --height 720 2>live.err &
game_pid=$!
window=
for _ in $(seq 100); do
  window=$(xdotool search --name '^Colony$' 2>/dev/null | head -1) && [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || fail "no window called Colony appeared"
# X coordinates from the top left of the 1280x720 window.
click() { xdotool mousemove --window "$window" "$1" "$2" click 1; }
wait_for '"dialog":"shown"' 10
sleep 0.3
click 640 456                        # Accept in the terms dialog
wait_for '"dialog":"closed"' 5
sleep 0.3
click 180 380                        # Levels
wait_for '"path":"Canvas/Levels"' 5
sleep 0.3
click 410 250                        # Level 1
wait_for '"shown":"shown"' 10        # the interstitial before play
sleep 0.5
click 1228 52                        # its close control
sleep 0.5
click 640 360                        # tap to continue
wait_for '"build_index":1' 10
sleep 1
xdotool keydown --window "$window" w; sleep 1.5; xdotool keyup --window "$window" w
xdotool keydown --window "$window" d shift; sleep 0.6; xdotool keyup --window "$window" d shift
xdotool mousemove --window "$window" 900 300 mousedown 1 mousemove --window "$window" 960 310 \
  mousemove --window "$window" 1040 320 mouseup 1
xdotool key --window "$window" space
xdotool keydown --window "$window" w; sleep 1; xdotool key --window "$window" F9; sleep 0.5
xdotool keyup --window "$window" w
wait "$game_pid" || fail "the desktop program failed"
game_pid=

grep -q '"build_index":1,"event":"scene"' live.jsonl || fail "the level never started"
positions=$(grep '"event":"position"' live.jsonl | sed 's/.*"position":\(\[[^]]*\]\).*/\1/' | sort -u | wc -l)
[ "$positions" -ge 5 ] || fail "the player hardly moved ($positions places)"
report=$(ls colony-report-*.json 2>/dev/null | head -1)
[ -n "$report" ] || fail "F9 wrote no bug report"
ls colony-report-*.png >/dev/null 2>&1 || fail "F9 wrote no screenshot"

"$colony" --headless --script rec.json --trace replay.jsonl --watch Player 2>replay.err ||
  fail "the replay failed: $(cat replay.err)"
if ! diff live.jsonl replay.jsonl >trace.diff; then
  head -20 trace.diff
  fail "the replay's trace differs from the desktop's ($(grep -c '^[<>]' trace.diff) lines)"
fi
# The report: the same session up to the frame F9 was pressed in.
"$colony" --headless --script "$report" --trace report.jsonl --watch Player 2>report.err ||
  fail "the bug report does not replay: $(cat report.err)"
last=$(tail -1 report.jsonl | sed 's/.*"frame":\([0-9]*\).*/\1/')
grep -v '"event":"exit"' report.jsonl >report.body
awk -v last="$last" 'match($0, /"frame":[0-9]+/) { f = substr($0, RSTART + 8, RLENGTH - 8) + 0; if (f <= last && $0 !~ /"event":"exit"/) print }' \
  live.jsonl >live.head
diff live.head report.body >report.diff || { head -20 report.diff; fail "the bug report replays differently"; }
echo "replayed $(wc -l <live.jsonl) trace lines of a $(grep -c . rec.json) line recording; the report's $(wc -l <report.body) lines match"
