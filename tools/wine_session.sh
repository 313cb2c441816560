#!/bin/sh
# One wine server for a whole test run, so that each of the many short runs of a Windows program
# starts in a fraction of a second instead of starting a server of its own; and the prefix it
# serves, made once (in WINEPREFIX, which the caller sets) with the null display driver, so that a
# console can be had without a display.
#   tools/wine_session.sh start     makes the prefix when it is not there, starts the server
#   tools/wine_session.sh stop      stops the server and whatever still runs under it
set -u
: "${WINEPREFIX:?set WINEPREFIX to the prefix of the run}"
export WINEDEBUG="${WINEDEBUG:--all}"
# Neither Mono nor Gecko: no program here needs them, and their installers would ask.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
case "${1:-}" in
  start)
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      echo "Making the wine prefix $WINEPREFIX"
      mkdir -p "$WINEPREFIX"
      wineboot -i >/dev/null 2>&1 &&
        wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1 || exit 1
      wineserver -w
    fi
    wineserver -p
    # The session's own processes start now rather than in the first test's time.
    wineboot >/dev/null 2>&1
    ;;
  stop)
    wineserver -k 2>/dev/null
    ;;
  *)
    echo "usage: $0 start|stop" >&2
    exit 2
    ;;
esac
exit 0
