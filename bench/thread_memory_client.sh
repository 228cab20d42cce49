#!/usr/bin/env bash
# The memory a long thread takes in the whole program: Brivo (a local build, in build/) against
# the fake service with a 10,000-message conversation in it, on a virtual X display. It signs in
# as a user does the first time (Google's page, followed by a stand-in for the system browser;
# the introduction skipped), opens the conversation from the list of all chats, pages up to the
# oldest message a screen at a time (loading every earlier page as it reaches the top, so every
# row is laid out once) and back down to the newest, and reads the program's proportional set
# size (PSS) from /proc at each stage, beside the PSS of a bare Qt Widgets window
# (brivo_bare_window) on the same display. Targets, as brivo_thread_memory_bench's: the open
# thread adds at most 40 MiB, and back at the newest end its share is within 10 % of what it was
# when opened. In the whole program the thread takes the place of the home screen, which weighs
# about as much, so its share can be nothing or less: then the program back at the newest end is
# held to within 10 % of the program with the thread just opened.
#   bench/thread_memory_client.sh [--shots DIR]   (DIR: a picture of the screen at each stage;
#   BENCH_KEEP=1 keeps the run's folder, with the program's and the service's logs)
# Needs Xvfb, xdotool, ImageMagick's import and curl, and the port 8787 free. Run by hand, not in
# CI: it takes about a quarter of an hour.
set -euo pipefail
cd "$(dirname "$0")/.."

shots=""
while [ $# -gt 0 ]; do
  case "$1" in
    --shots)
      shots="$(mkdir -p "$2" && cd "$2" && pwd)"
      shift 2
      ;;
    *)
      echo "usage: $0 [--shots DIR]" >&2
      exit 2
      ;;
  esac
done

missing=()
for tool in Xvfb xdotool import curl flock; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "missing: ${missing[*]} (apt-get install xvfb xdotool imagemagick curl)" >&2
  exit 1
fi

readonly port=8787
readonly messages=10000
readonly page=50  # the messages of one page the thread loads
readonly target_open_mib=40
readonly target_return=10  # per cent

echo "Building Brivo, its local service and the bare window in build/..." >&2
BUILD_DIR=build BRIVO_ENV=local BUILD_TARGETS="brivo brivo_fake_service brivo_bare_window" \
  scripts/build >&2

if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
  echo "port $port is taken (another local run?): the local build only speaks to it" >&2
  exit 1
fi

work="$(mktemp -d)"
service="" xvfb="" brivo=""
cleanup() {
  for pid in $brivo $service $xvfb; do kill "$pid" 2>/dev/null || true; done
  for pid in $brivo $service $xvfb; do wait "$pid" 2>/dev/null || true; done
  [ -n "${BENCH_KEEP:-}" ] || rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

fail() {
  echo "$*" >&2
  if [ -n "$shots" ]; then import -window root "$shots/failed.png" 2>/dev/null || true; fi
  [ -f "$work/brivo.log" ] && tail -n 20 "$work/brivo.log" >&2
  exit 1
}

# Everything the run keeps stays in its own folder: no keyring, no settings of the user's.
mkdir -p "$work/home/.config" "$work/home/.local/share" "$work/home/.cache" "$work/run" "$work/bin"
chmod 700 "$work/run"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" \
  XDG_DATA_HOME="$work/home/.local/share" XDG_CACHE_HOME="$work/home/.cache" \
  XDG_RUNTIME_DIR="$work/run"
unset DBUS_SESSION_BUS_ADDRESS
# The system browser of this run: it follows the sign-in page of the local service back to
# Brivo's loopback page and keeps what that page says; it opens nothing else.
cat >"$work/bin/xdg-open" <<EOF
#!/bin/sh
case "\$1" in
  http://127.0.0.1:$port/*) exec curl -sL --max-time 20 -o "$work/browser-page.html" "\$1" ;;
esac
EOF
chmod +x "$work/bin/xdg-open"
export PATH="$work/bin:$PATH"

# A display of its own (-displayfd picks a free number), kept as it is when its last client
# leaves (a reset then races the next client).
Xvfb -displayfd 4 -screen 0 1280x1024x24 -nolisten tcp -noreset 4>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 1 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
[ -s "$work/display" ] || fail "Xvfb did not start"
display="$(head -n 1 "$work/display")"
export DISPLAY=":$display"
for _ in $(seq 1 50); do
  xdotool getdisplaygeometry >/dev/null 2>&1 && break
  sleep 0.1
done
xdotool getdisplaygeometry >/dev/null 2>&1 ||
  fail "the virtual display $DISPLAY does not answer: $(tail -n 5 "$work/xvfb.log")"

build/tests/brivo_fake_service "$port" >"$work/service.log" 2>&1 &
service=$!
# It listens before its routes are in place: it is ready once it says where it is.
for _ in $(seq 1 300); do
  kill -0 "$service" 2>/dev/null || fail "the fake service did not start"
  grep -q "^fake service on" "$work/service.log" && break
  sleep 0.1
done
curl -sf --max-time 60 -d "{\"conversationId\":\"c-long\",\"title\":\"A long thread\",\"count\":$messages}" \
  "http://127.0.0.1:$port/_fake/long-thread" >/dev/null || fail "the long thread was not made"

bare_kib="$(BRIVO_REPORT_PSS=1 timeout 60 build/bench/brivo_bare_window 2>/dev/null |
  awk '/^pss-kib / { print $2 }')"
[ -n "$bare_kib" ] || fail "the bare window did not report its PSS"

pss() {
  kill -0 "$brivo" 2>/dev/null || fail "Brivo has ended"
  awk '/^Pss:/ { print $2; exit }' "/proc/$brivo/smaps_rollup"
}
# The PSS, in KiB, once it has stopped moving (three readings half a second apart within 1 % of
# each other, at most 30 s), in $settled.
settle_pss() {
  local a b c
  a="$(pss)"
  sleep 0.5
  b="$(pss)"
  for _ in $(seq 1 60); do
    sleep 0.5
    c="$(pss)"
    if [ -z "$a" ] || [ -z "$b" ] || [ -z "$c" ]; then
      fail "/proc/$brivo/smaps_rollup cannot be read"
    fi
    if awk -v a="$a" -v b="$b" -v c="$c" 'function d(x, y) { return (x > y ? x - y : y - x) / y }
        BEGIN { exit !(d(a, c) < 0.01 && d(b, c) < 0.01) }'; then
      break
    fi
    a="$b" b="$c"
  done
  settled="$c"
  # Beside it, the program's anonymous memory (its heap and buffers), which unlike the PSS of
  # the libraries does not move with the other processes of the machine.
  anonymous="$(awk '/^Anonymous:/ { print $2; exit }' "/proc/$brivo/smaps_rollup")"
}
click() { xdotool mousemove --window "$window" "$1" "$2" click 1; }
shot() { [ -z "$shots" ] || import -window root "$shots/$1.png"; }
# What the thread shows, between the location bar and the composer's hint, left of the scroll
# bar: its checksum, and that of a band across the middle of its first row (where "Load earlier
# messages" is written when the thread is at its top).
look() {
  import -window "$window" -crop 460x680+0+100 +repage rgb:- >"$work/view.rgb"
  view_sum="$(md5sum <"$work/view.rgb")"
  top_sum="$(head -c $((27 * 460 * 3)) "$work/view.rgb" | tail -c $((20 * 460 * 3)) | md5sum)"
}

# The sign-in binds the fixed loopback port the loopback tests bind: it waits for them.
exec 9<>/tmp/brivo-loopback-port.lock
flock -w 600 9 || fail "the loopback port stayed taken"
build/runner/brivo >"$work/brivo.log" 2>&1 9>&- &
brivo=$!
window="$(timeout 60 xdotool search --sync --onlyvisible --name '^Brivo$' | head -n 1)" ||
  fail "Brivo's window did not show"
[ "$(xdotool getwindowgeometry --shell "$window" | grep -E '^(WIDTH|HEIGHT)=' | tr '\n' ' ')" = \
  "WIDTH=480 HEIGHT=900 " ] || fail "Brivo's window is not 480 × 900: the clicks would miss"
sleep 3
shot 1-sign-in
# "Continue with Google"; the browser comes back to the loopback page.
click 240 617
for _ in $(seq 1 200); do
  [ -s "$work/browser-page.html" ] && break
  sleep 0.1
done
grep -q "signed in" "$work/browser-page.html" 2>/dev/null || fail "the sign-in did not finish"
sleep 3
flock -u 9
exec 9>&-
# The introduction's "Skip", then "Dismiss" on the notice that the sign-in lasts until Brivo
# closes (no keyring here).
click 443 26
sleep 3
click 398 103
sleep 2
shot 2-home
settle_pss
before_kib="$settled" before_anon="$anonymous"

# The drawer's "All chats", then the newest conversation, the long one.
click 37 34
sleep 2
click 83 269
sleep 3
shot 3-all-chats
settle_pss
list_kib="$settled" list_anon="$anonymous"
look
list_sum="$view_sum"
click 199 144
sleep 3
settle_pss
opened_kib="$settled" opened_anon="$anonymous"
look
[ "$view_sum" != "$list_sum" ] || fail "the conversation did not open"
shot 4-opened

# Up a screen at a time (the thread takes Page Up once it has the focus: a click beside the
# rows); at the top, "Load earlier messages", until the top holds the oldest message instead.
# Ten screens that change nothing mean the top (looked at again after a pause, in case Brivo was
# still busy); the first top reached has the row, which gives its look.
click 4 400
screens_up=0
loads=0
load_row=""
clicked=""
stuck=0
look
opened_sum="$view_sum"
last=""
for _ in $(seq 1 3000); do
  xdotool key --delay 20 --repeat 10 Prior
  screens_up=$((screens_up + 10))
  sleep 0.05
  look
  if [ "$view_sum" = "$last" ]; then
    sleep 0.3
    look
    if [ "$view_sum" = "$last" ]; then
      [ -n "$load_row" ] || load_row="$top_sum"
      [ "$top_sum" = "$load_row" ] || break
    fi
  fi
  if [ -n "$load_row" ] && [ "$top_sum" = "$load_row" ]; then
    # The same row on the same screen after a click: the click did nothing.
    if [ "$view_sum" = "$clicked" ]; then
      stuck=$((stuck + 1))
      [ "$stuck" -lt 20 ] || fail "\"Load earlier messages\" does not load: is the thread open?"
    else
      stuck=0
      loads=$((loads + 1))
    fi
    clicked="$view_sum"
    click 235 117
    sleep 0.2
    last=""
    continue
  fi
  last="$view_sum"
done
[ "$view_sum" != "$opened_sum" ] || fail "the thread did not scroll: is the conversation open?"
settle_pss
oldest_kib="$settled" oldest_anon="$anonymous"
shot 5-oldest

screens_down=0
last=""
for _ in $(seq 1 3000); do
  xdotool key --delay 20 --repeat 10 Next
  screens_down=$((screens_down + 10))
  sleep 0.05
  look
  if [ "$view_sum" = "$last" ]; then
    sleep 0.3
    look
    [ "$view_sum" = "$last" ] && break
  fi
  last="$view_sum"
done
# Back at the newest end, Brivo lets go of the older pages once the reader has stayed there two
# seconds: the reading follows such a rest, as a reader's would.
sleep 5
settle_pss
back_kib="$settled" back_anon="$anonymous"
shot 6-back

# The first page comes with the thread; each load brings a page, and one that brings a full page
# leaves the row for another (which, after the oldest, brings none).
expected_loads=$((messages / page))
[ "$loads" -eq "$expected_loads" ] ||
  fail "$loads earlier pages loaded, not $expected_loads: the oldest was not reached"

echo "PSS in KiB: bare $bare_kib, home $before_kib, list $list_kib, opened $opened_kib," \
  "oldest $oldest_kib, back $back_kib; anonymous: home $before_anon, opened $opened_anon," \
  "oldest $oldest_anon, back $back_anon" >&2
awk -v bare="$bare_kib" -v before="$before_kib" -v list="$list_kib" -v opened="$opened_kib" \
  -v oldest="$oldest_kib" -v back="$back_kib" -v loads="$loads" -v up="$screens_up" \
  -v down="$screens_down" -v messages="$messages" -v target_open="$target_open_mib" \
  -v target_return="$target_return" -v anon_before="$before_anon" -v anon_opened="$opened_anon" \
  -v anon_oldest="$oldest_anon" -v anon_back="$back_anon" '
  function mib(kib) { return kib / 1024 }
  BEGIN {
    added = opened - before
    back_added = back - before
    printf "Brivo against the fake service: a thread of %d messages, %d earlier pages loaded, " \
           "%d presses of Page Up and %d of Page Down\n", messages, loads, up, down
    printf "bare Qt window (a process of its own): PSS %.1f MiB\n", mib(bare)
    printf "Brivo, home shown: PSS %.1f MiB (%.1f times the bare window)\n", mib(before),
           before / bare
    printf "the list of all chats shown: PSS %.1f MiB, %+.1f MiB\n", mib(list), mib(list - before)
    printf "the thread open at its newest end: PSS %.1f MiB, %+.1f MiB (target at most %d: %s)\n",
           mib(opened), mib(added), target_open, (mib(added) <= target_open ? "met" : "MISSED")
    printf "scrolled to the oldest message: PSS %.1f MiB, %+.1f MiB\n", mib(oldest),
           mib(oldest - before)
    # A thread that added nothing on opening has no share to measure the return against: the
    # program with it open is the measure.
    if (added > 0) {
      returned = back_added <= added * (1 + target_return / 100)
      share = sprintf("%+.0f %% of what the thread added", 100 * (back_added - added) / added)
    } else {
      returned = back <= opened * (1 + target_return / 100)
      share = sprintf("%+.0f %% of the program with it open", 100 * (back - opened) / opened)
    }
    printf "back at the newest end: PSS %.1f MiB, %+.1f MiB, %+.1f MiB against the open " \
           "thread, %s (target within %d %%: %s)\n", mib(back), mib(back_added),
           mib(back - opened), share, target_return, (returned ? "met" : "MISSED")
    printf "anonymous memory (heap and buffers): home %.1f MiB, opened %.1f, oldest %.1f, " \
           "back %.1f (%+.1f MiB against the open thread)\n", mib(anon_before), mib(anon_opened),
           mib(anon_oldest), mib(anon_back), mib(anon_back - anon_opened)
  }'
