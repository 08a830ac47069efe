# Sourced: prepares Wine for the cross-built tests and the main job.
#   - a throwaway prefix inside build/win32 (made once, then reused),
#   - Xvfb on a free display for the tests that open windows,
#   - no crash dialog, unmanaged windows (no 2 s waits without a window manager),
#     the fonts Wine ships, the plug-in's update check switched off (these machines
#     reach no outside server; the update tests bring their own loopback server and
#     settings), and a warm wineserver started outside ctest so that
#     Wine's service processes do not hold ctest's pipes open.
# Call wine_env_stop when done.
KV_ROOT=${KV_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
export WINEPREFIX=${KV_WINEPREFIX:-$KV_ROOT/build/win32/wineprefix}
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
KV_WINE_TMP=$(mktemp -d)

wine_env_start() {
  exec 7>"$KV_WINE_TMP/display"
  Xvfb -displayfd 7 -screen 0 1280x800x24 -nolisten tcp >"$KV_WINE_TMP/xvfb.log" 2>&1 &
  KV_XVFB_PID=$!
  exec 7>&-
  for _ in $(seq 100); do [ -s "$KV_WINE_TMP/display" ] && break; sleep 0.05; done
  export DISPLAY=:$(head -1 "$KV_WINE_TMP/display")

  mkdir -p "$WINEPREFIX"
  if [ ! -f "$WINEPREFIX/.kv-ready-2" ]; then
    wineserver -k >/dev/null 2>&1 || true
    wineserver -p </dev/null >/dev/null 2>&1
    wine wineboot -i </dev/null >/dev/null 2>&1
    cat >"$KV_WINE_TMP/kv.reg" <<'REG'
REGEDIT4

[HKEY_CURRENT_USER\Software\Wine\X11 Driver]
"Managed"="N"

[HKEY_CURRENT_USER\Software\Wine\WineDbg]
"ShowCrashDialog"=dword:00000000

[HKEY_CURRENT_USER\Software\Korvane\Mirel\Velmora]
"network_off"=dword:00000001
REG
    wine reg import "$(winepath -w "$KV_WINE_TMP/kv.reg" 2>/dev/null)" </dev/null >/dev/null 2>&1
    cp /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w >/dev/null 2>&1 || true
    touch "$WINEPREFIX/.kv-ready-2"
  fi
  wineserver -p </dev/null >/dev/null 2>&1
  wine wineboot </dev/null >/dev/null 2>&1
}

wine_env_stop() {
  wineserver -k >/dev/null 2>&1 || true
  [ -n "${KV_XVFB_PID:-}" ] && kill "$KV_XVFB_PID" 2>/dev/null || true
  rm -rf "$KV_WINE_TMP"
}
