# Sourced by scripts/suites/host-e2e and scripts/screenshots: what the real program window needs
# on a machine without a screen. The caller sets `root` and `tmp` and keeps the `pids` array,
# whose processes it stops on exit.

# A headless X server (Xvfb picks a free display and writes its number to fd 3) with a window
# manager; exports DISPLAY and sets display_pid to the server's process. Fails when the server or
# the window manager does not start within a busy machine's wait.
start_display() {
  exec 3>"$tmp/display"
  Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp >"$tmp/xvfb.log" 2>&1 &
  display_pid=$!
  pids+=("$display_pid")
  # As long as a slow machine with every processor busy needs (60 s).
  for _ in $(seq 600); do [ -s "$tmp/display" ] && break; sleep 0.1; done
  exec 3>&-
  [ -s "$tmp/display" ] || return 1
  export DISPLAY=":$(head -n1 "$tmp/display")"
  openbox --sm-disable >"$tmp/openbox.log" 2>&1 &
  pids+=($!)
  # The window manager manages the screen once it has named its check window on the root window;
  # a window mapped before then would go unmanaged.
  for _ in $(seq 600); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
    sleep 0.1
  done
  return 1
}

# Runs the command; on a machine without a firmware table (a virtual one), as root, it runs in a
# private mount namespace where /sys/firmware holds the table of the laptop of
# tests/guest/laptop.json, with ZORVAN_E2E_FIRMWARE=1, so that the program can tell the device.
# The machine's own /sys is not touched.
with_firmware_table() {
  if [ ! -e /sys/firmware/dmi/tables/DMI ] && [ "$(id -u)" -eq 0 ] \
    && node "$root/tests/e2e/firmware_table.mjs" "$tmp/firmware" \
    && unshare -m sh -c 'mount --bind "$0" /sys/firmware' "$tmp/firmware" 2>/dev/null; then
    ZORVAN_E2E_FIRMWARE=1 unshare -m sh -c 'mount --bind "$0" /sys/firmware && exec "$@"' "$tmp/firmware" "$@"
  else
    "$@"
  fi
}
