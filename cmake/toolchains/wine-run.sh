#!/bin/sh
# Runs a Windows program of the build under wine: wine-run.sh STATE_DIR
# PROGRAM [ARGUMENT...]. The wine prefix lives in STATE_DIR, made once (under
# a lock: tests start many at a time), and one wine server is kept running
# between the programs so that each start costs little.
set -eu
state=$1
shift
export WINEPREFIX="$state/prefix"
export WINEDEBUG=-all
# wine turns a Windows file name into the host's through the host's locale:
# without a UTF-8 one (a bare machine has none set) a name beyond ASCII
# cannot be made at all. C.UTF-8 is in every glibc since 2.35, and LC_ALL
# outranks whatever else the caller's environment sets.
export LC_ALL=C.UTF-8
# No debugger dialog for a program that crashes, and no Mono or Gecko
# installers when the prefix is made: none is needed.
export WINEDLLOVERRIDES="winedbg.exe=d;mscoree=d;mshtml=d"
mkdir -p "$state"
(
    flock 9
    # Nothing started here may keep the lock (9>&-) or the caller's output.
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        wineboot --init </dev/null >/dev/null 2>&1 9>&-
    fi
    # The server stays up for a minute after its last program. When it is
    # new, a first program starts wine's own services, which live as long
    # as the server: a caller reading the output to its end would wait for
    # them if they had it.
    if wineserver -p60 </dev/null >/dev/null 2>&1 9>&-; then
        wine cmd.exe /c exit </dev/null >/dev/null 2>&1 9>&- || true
    fi
) 9>"$state/lock"
# Not exec'ed: a program that ends with a failure gets a line saying so
# and with what status, which tells wine's own failures (nothing written
# before it) from the program's.
status=0
wine "$@" || status=$?
if [ "$status" -ne 0 ]; then
    echo "wine-run.sh: $1 ended with status $status" >&2
fi
exit "$status"
