#!/usr/bin/env bash
# The real program's frame rate in play. Starts the built program the way a
# player does (./run.sh with a fresh home, so no save is continued; the
# default 1280 x 720 window; real frame times; the renderer's default thread
# count) under its own virtual X server with Mesa's software OpenGL, leaves
# the title with Space and drives with the player's keys along the road to
# the first cave, down into it and on through it. The drive is paced by the
# program's -trace file, never by the wall clock: the car's position picks
# each key, a jump's Space is held for game time, and the limits count game
# time, so a slow machine (the game runs slower than real time below 15
# frames a second) drives the same route, only slower. The figures cover
# the frames of 12 s of game time from the moment the car drops into the
# cave's mouth: frames, seconds, mean frames per second and the 5 % /
# median / 95 % frame times; the road before it gets a line of its own. An
# F5 screenshot 6 s of game time into the cave shows where the car was.
#
#   bench/play_frame_rate.sh [build-dir [console-line ...]]
#
# build-dir defaults to build; each console line goes into the run's
# autoexec.cfg, e.g. 'lightEnable 0' to see what the lighting costs.
#
# A drive that cannot finish (the car short of the cave after a minute of
# game time, or the wall-clock budget spent on a very slow machine) stops
# early: the figures then cover the frames it had, and a line says how far
# the car got. A measurement, not a test: it is not registered with ctest
# and judges no figure. It fails when a tool is missing, the window never
# shows, the title is never left, the trace shows no frame of play or the
# program ends with a non-zero status. The run's folder (trace, screenshot,
# stderr, the route driven) is kept and named at the end.
set -euo pipefail

# Game-time seconds in the cave that the figures cover.
readonly kCaveSeconds=12
# The screenshot is taken this far into the cave (game time).
readonly kShotSeconds=6
# The road to the cave's mouth takes about 11 s of game time at the car's
# top speed; a car still on it after this much game time stops the drive.
readonly kRoadSecondsLimit=60
# Wall-clock seconds from leaving the title after which the drive stops
# wherever it is: at 2 frames a second the game runs at 0.13 of real time,
# and the whole route takes about 200 s.
readonly kWallSecondsLimit=300
# A jump holds W for this much game time (the jump's drive lasts while
# it is held, up to 0.3 s).
readonly kJumpMs=400
# The car counts as stopped against a wall when it moved less than 3 units
# over this much game time while driving.
readonly kStallMs=600
# The whole run's wall-clock limit, for a program that hangs.
readonly kRunLimit=$((kWallSecondsLimit + 120))

fail() {
  echo "play_frame_rate.sh: $*" >&2
  exit 1
}

# ---------------------------------------------------------------------------
# The drive, run inside xvfb-run by the outer half below (the same file with
# --drive). Writes into the current folder: trace.txt, stderr.txt, marks.txt
# ("name line": the trace's line count when the drive starts, the car enters
# the cave, the screenshot is taken and the drive ends), route.txt (each
# phase of the route as it was entered), stopped.txt (why and where a drive
# stopped early) and status.txt (the program's exit status).
# Exit codes: 0 the program quit on request; 2 the window never showed; 3
# the title was never left; 4 the program ended before it was asked to; 5
# it did not end on the quit request.
drive() {
  local runner=$1 exe=$2 trace=$PWD/trace.txt
  VORLASSA_RUN_EXE=$exe bash "$runner" -windowed -trace:"$trace" 2>stderr.txt &
  pid=$!

  # The window appears after the first level reset; polled, since a search
  # can fail on a window that is being made.
  local win="" i=0
  while [ -z "$win" ] && [ $i -lt 120 ] && kill -0 $pid 2>/dev/null; do
    win=$(xdotool search --onlyvisible --name Vorlassa 2>/dev/null | head -n 1 || true)
    [ -n "$win" ] || sleep 0.5
    i=$((i + 1))
  done
  if ! kill -0 $pid 2>/dev/null; then
    record_exit
    return 4
  fi
  if [ -z "$win" ]; then
    stop_program
    return 2
  fi
  sleep 1
  xdotool windowfocus --sync "$win" 2>/dev/null || xdotool windowfocus "$win"
  sleep 0.5

  # Space leaves the title; a press that comes while the title is still
  # loading is lost, so each of four tries waits up to 10 s for play.
  local tries=0
  until in_play; do
    if ! kill -0 $pid 2>/dev/null; then
      record_exit
      return 4
    fi
    if [ $tries -ge 4 ]; then
      stop_program
      return 3
    fi
    xdotool key --delay 120 space
    i=0
    while ! in_play && [ $i -lt 40 ]; do sleep 0.25; i=$((i + 1)); done
    tries=$((tries + 1))
  done

  echo "start $(wc -l <"$trace")" >marks.txt
  local start_ms="" cave_ms="" shot_taken=0 wall_start
  phase="" held="" heading=east speed=0 last_x="" last_y="" last_time="" stall_x="" stall_time=""
  read_wall_clock
  wall_start=$wall
  while :; do
    if ! kill -0 $pid 2>/dev/null; then
      record_exit
      return 4
    fi
    read_wall_clock
    if [ $((wall - wall_start)) -ge $((kWallSecondsLimit * 1000)) ]; then
      stopped_early "the wall-clock budget of $kWallSecondsLimit s was spent"
      break
    fi
    # Nothing is decided twice on one frame: the keys act on the next.
    if ! read_car || [ "$car_time" = "$last_time" ]; then
      sleep 0.05
      continue
    fi
    [ -n "$start_ms" ] || start_ms=$car_time
    if [ -z "$cave_ms" ]; then
      if [ $((car_time - start_ms)) -ge $((kRoadSecondsLimit * 1000)) ]; then
        stopped_early "the car was not in the cave after $kRoadSecondsLimit s of game time"
        break
      fi
    elif [ $((car_time - cave_ms)) -ge $((kCaveSeconds * 1000)) ]; then
      break
    elif [ $shot_taken -eq 0 ] && [ $((car_time - cave_ms)) -ge $((kShotSeconds * 1000)) ]; then
      xdotool key F5
      echo "shot $(wc -l <"$trace")" >>marks.txt
      shot_taken=1
    fi
    local before=$phase
    route_phase
    if [ "$phase" != "$before" ]; then
      local t=$((car_time - start_ms))
      echo "$((t / 1000)).$((t % 1000 / 100)) $phase $car_x $car_y" >>route.txt
      if [ -z "$cave_ms" ] && [[ $phase != road && $phase != *-the-mouth ]]; then
        cave_ms=$car_time
        echo "cave $(wc -l <"$trace")" >>marks.txt
      fi
    fi
    hold_phase_key
    sleep 0.05
  done
  hold_key ""
  echo "end $(wc -l <"$trace")" >>marks.txt

  # SIGTERM is the window's close: the program quits normally with 0.
  kill -TERM $pid
  i=0
  while kill -0 $pid 2>/dev/null && [ $i -lt 60 ]; do sleep 0.5; i=$((i + 1)); done
  if kill -0 $pid 2>/dev/null; then
    kill -KILL $pid
    wait $pid 2>/dev/null || true
    return 5
  fi
  record_exit
}

# Why the drive stopped early, with the car's last place and phase and the
# game time driven.
stopped_early() {
  local driven=0
  [ -z "$start_ms" ] || [ -z "$last_time" ] || driven=$((last_time - start_ms))
  local where="in the cave"
  [ -n "$cave_ms" ] || where="short of the cave, whose mouth is at x 1300"
  echo "$1; the car got to x ${last_x:-?}, y ${last_y:-?} ($where, phase ${phase:-none yet}) after" \
    "$((driven / 1000)).$((driven % 1000 / 100)) s of game time" >stopped.txt
}

stop_program() {
  kill $pid 2>/dev/null || true
  wait $pid 2>/dev/null || true
}

record_exit() {
  local code=0
  wait $pid || code=$?
  echo $code >status.txt
}

# Milliseconds of wall time into `wall`: only the budget that stops a drive
# on a very slow machine reads it. The drive polls the trace twenty times a
# second, so its helpers set variables rather than fork.
read_wall_clock() {
  wall=${EPOCHREALTIME/./}
  wall=$((wall / 1000))
}

# The newest frame line into `frame` (the program may be writing the one
# after it).
read_newest_frame() {
  local recent i
  frame=""
  mapfile -t recent < <(tail -n 8 trace.txt 2>/dev/null)
  for ((i = ${#recent[@]} - 1; i >= 0; --i)); do
    if [[ ${recent[i]} == "OnFrameMove "*" title="* ]]; then
      frame=${recent[i]}
      return 0
    fi
  done
}
in_play() {
  read_newest_frame
  [[ $frame == *" title=0"* ]]
}

# The car's x and y in whole units and the game time in ms, from the newest
# frame line, into car_x, car_y and car_time; false before a line with the
# car.
read_car() {
  read_newest_frame
  [[ $frame == *" player="[-0-9]* ]] || return 1
  local field=${frame#* player=}
  field=${field%% *}
  car_x=${field%%,*}
  field=${field#*,}
  car_y=${field%%,*}
  car_x=${car_x%.*}
  car_y=${car_y%.*}
  car_time=${frame#* gameTime=}
  car_time=${car_time%% *}
}

# Sets `phase` from where the car is on the built-in world's way into the
# first cave, `speed` (units per second of game time, east positive) from
# the frames before, and `stalled` when the car has moved less than 3 units
# over kStallMs of game time. The waypoints it relies on: the road runs east
# at y 2085 or above from the start to the cave's mouth (x 1300 to 1380),
# and its walls and steps, wherever they stand, stop the car, which then
# jumps them from their feet. The mouth is too narrow to drop into at the
# car's top speed (about 290): the car slows down from x 1130, and backs
# into it when it stops on or passes the far lip. Below the road a tunnel
# runs down to the east into a small room (floor at y 1490) with a shaft at
# x 2000 to 2060, taken the same way as the mouth; from its foot a second
# slope runs down to the east into the missile tank's room (x 2060 to 2420,
# y 970 to 1050), where the car drives to and fro until the time is up.
route_phase() {
  local x=$car_x y=$car_y time=$car_time
  if [ -n "$last_time" ] && [ "$time" -gt "$last_time" ]; then
    speed=$(((x - last_x) * 1000 / (time - last_time)))
  fi
  last_x=$x
  last_y=$y
  last_time=$time
  if [ -z "$stall_time" ] || [ $((x - stall_x)) -gt 3 ] || [ $((stall_x - x)) -gt 3 ]; then
    stall_x=$x
    stall_time=$time
  fi
  stalled=0
  [ $((time - stall_time)) -lt $kStallMs ] || stalled=1
  if [ "$y" -ge 2085 ]; then
    if [ "$x" -lt 1130 ]; then phase=road
    elif [ "$x" -lt 1300 ]; then
      if [ "$speed" -gt 120 ]; then phase=slow-for-the-mouth; else phase=on-to-the-mouth; fi
    else phase=back-into-the-mouth
    fi
  elif [ "$y" -ge 1420 ]; then
    if [ "$x" -lt 1950 ]; then phase=down-the-tunnel
    elif [ "$x" -lt 2045 ]; then
      if [ "$speed" -gt 80 ]; then phase=slow-for-the-shaft; else phase=on-to-the-shaft; fi
    else phase=back-into-the-shaft
    fi
  elif [ "$y" -ge 1060 ] || { [ "$phase" != room-east ] && [ "$phase" != room-west ] && [ "$x" -lt 2350 ]; }; then
    phase=down-the-second-slope
  else
    if [ "$x" -ge 2380 ]; then heading=west
    elif [ "$x" -le 2140 ]; then heading=east
    fi
    phase=room-$heading
  fi
}

# The key each phase holds: D drives right, A left, S brakes. A car that
# drives and stands still has met a wall or a step: it jumps.
hold_phase_key() {
  case $phase in
    road | on-to-the-mouth | down-the-tunnel | on-to-the-shaft | down-the-second-slope | room-east) hold_key d ;;
    slow-for-the-mouth | slow-for-the-shaft) hold_key s ;;
    back-into-the-mouth | back-into-the-shaft | room-west) hold_key a ;;
    *) hold_key "" ;;
  esac
  if [ "$stalled" = 1 ] && [[ $held == [da] ]]; then
    echo "$(((car_time - start_ms) / 1000)).$(((car_time - start_ms) % 1000 / 100)) jump $car_x $car_y" >>route.txt
    jump
    stall_time=""
  fi
}

# W (jump) held for kJumpMs of game time (the drive key stays down), then
# let go; the hold ends after 30 s of wall time without a new frame.
jump() {
  local from=$car_time i=0 seen=$car_time
  xdotool keydown w
  while [ $i -lt 600 ]; do
    sleep 0.05
    if read_car && [ "$car_time" != "$seen" ]; then
      seen=$car_time
      i=0
      [ $((car_time - from)) -lt $kJumpMs ] || break
    else
      i=$((i + 1))
    fi
  done
  xdotool keyup w
}

# Holds one key (or none), releasing the one held before.
hold_key() {
  [ "$1" != "$held" ] || return 0
  [ -z "$held" ] || xdotool keyup "$held"
  [ -z "$1" ] || xdotool keydown "$1"
  held=$1
}

if [ "${1:-}" = "--drive" ]; then
  code=0
  drive "$2" "$3" || code=$?
  exit $code
fi

# ---------------------------------------------------------------------------
# The outer half: checks, a fresh home, the run under xvfb-run, the figures.
checkout=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
[ -d "$build" ] || build=$checkout/$build
[ -d "$build" ] || fail "no build folder \"${1:-build}\" (build the vorlassa target first)"
exe=$(cd "$build" && pwd)/vorlassa
[ -x "$exe" ] || fail "no program at $exe (cmake --build $build --target vorlassa)"
for tool in xvfb-run Xvfb xdotool timeout awk sort date; do
  command -v "$tool" >/dev/null 2>&1 ||
    fail "$tool is missing (xvfb-run and Xvfb are in the package xvfb, xdotool in xdotool)"
done

run=$(mktemp -d "${TMPDIR:-/tmp}/vorlassa_play_fps.XXXXXX")
folder=$run/home/.local/share/vorlassa
mkdir -p "$folder"
[ $# -le 1 ] || printf '%s\n' "${@:2}" >"$folder/autoexec.cfg"
cd "$run"
status=0
env -u LP_NUM_THREADS -u XDG_DATA_HOME HOME="$run/home" \
  SDL_VIDEODRIVER=x11 LIBGL_ALWAYS_SOFTWARE=1 ALSOFT_DRIVERS=null \
  timeout -k 10 $kRunLimit xvfb-run -a -s "-screen 0 1280x1024x24" \
  bash "$checkout/bench/$(basename "$0")" --drive "$checkout/run.sh" "$exe" || status=$?

stderr_tail() {
  if [ -s stderr.txt ]; then
    echo "the program's stderr, last lines:" >&2
    tail -n 5 stderr.txt >&2
  fi
}
case $status in
  0) ;;
  2) stderr_tail; fail "the program's window never showed (run folder $run)" ;;
  3) stderr_tail; fail "Space never left the title screen (run folder $run)" ;;
  4) stderr_tail; fail "the program ended before the drive was over, with status $(cat status.txt) (run folder $run)" ;;
  5) fail "the program did not end on the quit request (run folder $run)" ;;
  124 | 137) fail "the run did not finish within $kRunLimit s (run folder $run)" ;;
  *) stderr_tail; fail "the run failed with status $status (run folder $run)" ;;
esac
program_status=$(cat status.txt 2>/dev/null || echo unknown)
if [ "$program_status" != 0 ]; then
  stderr_tail
  fail "the program exited with status $program_status (run folder $run)"
fi

mark() { sed -n "s/^$1 //p" marks.txt; }
start_line=$(mark start)
end_line=$(mark end)
[ -n "$start_line" ] && [ -n "$end_line" ] || fail "the drive's marks are incomplete (marks.txt in $run)"
cave_line=$(mark cave)
shot_line=$(mark shot)
shot=$folder/snapshots/snapshot_0000.png

# The frame lines of the road and of the cave: "elapsed" is the real time
# since the frame before, the frame time a player sees. The screenshot is
# written inside a frame (on this renderer it takes most of a second), so
# the longest of the five frames after the key press is left out.
rm -f road_frame_times.txt cave_frame_times.txt
awk -v start="$start_line" -v cave="${cave_line:-$end_line}" -v shotline="${shot_line:-0}" -v last="$end_line" '
  NR > start && NR <= last && /^OnFrameMove / {
    e = ""; g = ""; pos = ""
    for (i = 2; i <= NF; ++i) {
      if ($i ~ /^elapsed=/) e = substr($i, 9)
      else if ($i ~ /^gameTime=/) g = substr($i, 10)
      else if ($i ~ /^player=/) { split(substr($i, 8), p, ","); pos = sprintf("%.0f, %.0f", p[1], p[2]) }
    }
    if (e == "") next
    if (NR <= cave) {
      print e > "road_frame_times.txt"
      if (r0 == "") r0 = g
      r1 = g; rall += e
      next
    }
    t[++n] = e
    all += e
    if (g0 == "") g0 = g
    g1 = g
    if (NR <= shotline) { shotpos = pos; shot = n }
  }
  END {
    if (rall > 0) printf "%.1f %.2f\n", (r1 - r0) / 1000, (r1 - r0) / 1000 / rall > "road_drive.txt"
    if (n == 0) exit
    drop = 0
    if (shot > 0) {
      drop = shot + 1
      for (i = shot + 2; i <= shot + 5 && i <= n; ++i) if (t[i] + 0 > t[drop] + 0) drop = i
    }
    for (i = 1; i <= n; ++i) if (i != drop) print t[i] > "cave_frame_times.txt"
    printf "%.1f %.2f %.0f %s\n", (g1 - g0) / 1000, (g1 - g0) / 1000 / all, drop ? t[drop] * 1000 : 0, shotpos > "cave_drive.txt"
  }
' trace.txt
[ -s cave_frame_times.txt ] || [ -s road_frame_times.txt ] || fail "the trace holds no frame of play (run folder $run)"

# "frames seconds mean-fps p5-ms median-ms p95-ms" of a file of frame times
# in seconds (percentiles by nearest rank).
figures() {
  sort -g "$1" | awk '
    function rank(p,   r) { r = int(p * NR + 0.999999); if (r < 1) r = 1; return t[r] * 1000 }
    { t[NR] = $1; sum += $1 }
    END { printf "%d %.1f %.1f %.1f %.1f %.1f\n", NR, sum, NR / sum, rank(0.05), rank(0.5), rank(0.95) }'
}

renderer=$(sed -n 's/^summary .* renderer="\([^"]*\)".*/\1/p' trace.txt)
if [ -s cave_frame_times.txt ]; then
  read -r frames seconds fps p5 median p95 < <(figures cave_frame_times.txt)
  read -r game_seconds game_pace shot_ms shot_pos <cave_drive.txt
  echo "Frame rate in play, $game_seconds s of game time driving through the first cave (1280 x 720, $renderer)"
  [ $# -le 1 ] || echo "  console lines: $(printf "'%s' " "${@:2}")"
  echo "  frames:                 $frames"
  echo "  seconds:                $seconds"
  echo "  mean frames per second: $fps"
  echo "  frame time 5 % / median / 95 %: $p5 / $median / $p95 ms"
  [ "$shot_ms" = 0 ] || echo "  (the screenshot's frame, $shot_ms ms, left out)"
  echo "  game time: $game_seconds s, $game_pace of real time"
else
  echo "Frame rate in play, on the road (the car never reached the cave; 1280 x 720, $renderer)"
  [ $# -le 1 ] || echo "  console lines: $(printf "'%s' " "${@:2}")"
fi
if [ -s road_frame_times.txt ]; then
  read -r frames seconds fps p5 median p95 < <(figures road_frame_times.txt)
  read -r road_game road_pace <road_drive.txt
  road="the road before it"
  [ -s cave_frame_times.txt ] || road="the road"
  echo "  $road: $frames frames in $seconds s, $fps frames per second, median $median ms," \
    "95 % $p95 ms; game time $road_game s, $road_pace of real time"
fi
if [ -s stopped.txt ]; then
  echo "  stopped early: $(cat stopped.txt)"
fi
echo "  route (game seconds from the start, phase, car x y):"
[ ! -s route.txt ] || sed 's/^/    /' route.txt
if [ -s "$shot" ]; then
  echo "  screenshot $kShotSeconds s of game time into the cave, car at $shot_pos: $shot"
elif [ -n "$shot_line" ]; then
  echo "  no screenshot was written (looked for $shot)"
fi
echo "  $(nproc) cores usable, load average $(cut -d' ' -f1-3 /proc/loadavg); run folder $run"
