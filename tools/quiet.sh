#!/bin/sh
# The Makefile's steps, saying only what a user needs:
#   quiet.sh log LOG WHAT COMMAND...  one line (WHAT, and where the whole
#       output goes), the command's output into LOG; on failure its tail.
#   quiet.sh build COMMAND...  a build's warnings and errors as they come,
#       its progress as a percentage (one line redrawn on a terminal, a line
#       at every tenth elsewhere); nothing when there is nothing to build.
set -u
mode=$1
shift
case $mode in
  log)
    log=$1 what=$2
    shift 2
    mkdir -p "$(dirname "$log")"
    echo "$what (the whole output: $log)"
    "$@" >"$log" 2>&1 </dev/null
    status=$?
    if [ "$status" -ne 0 ]; then
      tail -n 30 "$log"
      echo "failed ($status); the whole output is in $log"
    fi
    exit "$status" ;;
  build)
    [ -t 1 ] && on_terminal=1 || on_terminal=0
    { "$@" 2>&1; echo "build status $?"; } | awk -v on_terminal="$on_terminal" '
      function end_progress() {
        if (shown && on_terminal) printf "\r\033[K"
        shown = 0
      }
      /^build status / { status = $3; next }
      # "[ 42%] Building ...", "[ 42%] Linking ...": progress; "Built target"
      # lines come also when nothing is built, and say nothing.
      /^\[ *[0-9]+%\] / {
        if ($0 ~ /Built target/) next
        percent = $0; sub(/^\[ */, "", percent); sub(/%.*/, "", percent); percent += 0
        if (on_terminal) { printf "\rbuilding: %d%%", percent; shown = 1 }
        else if (percent >= next_tenth) { print "building: " percent "%"; next_tenth = percent - percent % 10 + 10 }
        fflush(); next
      }
      # cmake configuring again when the build files changed says "-- ...".
      /Entering directory|Leaving directory|Consolidate compiler generated|^Scanning dependencies|^-- / { next }
      { end_progress(); print; fflush() }
      END { end_progress(); exit status }' ;;
  *)
    echo "quiet.sh: log or build, not $mode" >&2
    exit 2 ;;
esac
