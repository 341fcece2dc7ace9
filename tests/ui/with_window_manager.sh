#!/bin/sh
# Runs a program in the X server of $DISPLAY under openbox, as a user's desktop frames windows:
# the window's tests of its frame need the frame a window manager adds, and a window manager's
# say in where a window goes. Without openbox the program runs alone.
#
#   with_window_manager.sh PROGRAM [ARGUMENTS...]
if ! command -v openbox >/dev/null 2>&1; then
    exec "$@"
fi
ready=$(mktemp -u "${TMPDIR:-/tmp}/velmora-wm.XXXXXX")
# openbox runs its startup command once it manages the screen.
openbox --sm-disable --startup "touch $ready" >/dev/null 2>&1 &
wm=$!
tries=0
while [ ! -e "$ready" ] && [ $tries -lt 200 ]; do
    sleep 0.05
    tries=$((tries + 1))
done
rm -f "$ready"
"$@"
status=$?
kill "$wm" 2>/dev/null
wait "$wm" 2>/dev/null
exit $status
