# Sourced by ./test, ./run and the ctest emulator: one Wine prefix inside the build folder, a persistent
# wineserver, and a private Xvfb when the caller has no display. Every step checks before it acts, so a second
# call is cheap; a lock keeps parallel test processes from preparing the same prefix twice.
#
# Lanes: the tests that own the keyboard focus, the pointer or the foreground window run one at a time in a lane,
# a prefix of its own (BUILD_DIR/wine-laneN) with its own wineserver and its own Xvfb, so that the lanes run side
# by side and beside the other tests, none seeing another's windows, pointer or clipboard.
#
# SKYGLASS_WINE_DESKTOP=WxH (the tests set it): a new prefix shows every program on a Wine virtual desktop of that
# size. Without a window manager, Wine waits for one on every window shown or hidden; on a virtual desktop it
# draws the frames itself and does not wait. Such prefixes are copies of one made once (BUILD_DIR/wine-template).

wine_env() {  # wine_env BUILD_DIR [LANE]
    WINE_STATE="$1/wine${2:+-lane$2}"
    mkdir -p "$WINE_STATE"
    export WINEPREFIX="$WINE_STATE/prefix"
    export WINEARCH=win32
    export WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree=;mshtml="
}

_wine_display_alive() {  # a display number recorded by us whose Xvfb still runs
    [ -s "$WINE_STATE/xvfb.pid" ] && [ -s "$WINE_STATE/display" ] && kill -0 "$(cat "$WINE_STATE/xvfb.pid")" 2>/dev/null
}

_wine_start_xvfb() {
    rm -f "$WINE_STATE/display" "$WINE_STATE/xvfb.pid"
    # -displayfd picks a free display number and writes it once the server accepts connections.
    setsid Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$WINE_STATE/display" \
        </dev/null >"$WINE_STATE/xvfb.log" 2>&1 9>&- &
    echo $! >"$WINE_STATE/xvfb.pid"
    local i
    for i in $(seq 1 100); do
        [ -s "$WINE_STATE/display" ] && return 0
        kill -0 "$(cat "$WINE_STATE/xvfb.pid")" 2>/dev/null || break
        sleep 0.1
    done
    echo "Xvfb did not start; see $WINE_STATE/xvfb.log" >&2
    return 1
}

# Wine's own faces: Marlett draws the caption buttons, Tahoma stands behind "MS Shell Dlg" and the default GUI
# font. Debian's fonts-wine installs them where a prefix does not look, so each prefix gets a copy.
_wine_install_fonts() {
    local fonts="$WINEPREFIX/drive_c/windows/Fonts" f
    mkdir -p "$fonts"
    for f in marlett.ttf tahoma.ttf tahomabd.ttf; do
        if [ ! -f "$fonts/$f" ]; then
            cp "/usr/share/wine/fonts/$f" "$fonts/$f" || { echo "fonts-wine is missing $f" >&2; return 1; }
        fi
    done
}

_wine_server_alive() {
    [ -s "$WINE_STATE/wineserver.pid" ] && kill -0 "$(cat "$WINE_STATE/wineserver.pid")" 2>/dev/null
}

# A prefix shown on a virtual desktop of SKYGLASS_WINE_DESKTOP's size, made once for the build folder and copied
# (a copy takes a second; making one takes a wineboot).
_wine_make_desktop_template() {  # _wine_make_desktop_template BUILD_DIR
    local template="$1/wine-template"
    (
        flock 8
        if [ ! -f "$template/ready" ]; then
            rm -rf "$template/prefix"
            mkdir -p "$template"
            export WINEPREFIX="$template/prefix"
            wineboot -i </dev/null >"$template/wineboot.log" 2>&1 8>&-
            wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f </dev/null \
                >>"$template/wineboot.log" 2>&1 8>&-
            wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d "$SKYGLASS_WINE_DESKTOP" /f \
                </dev/null >>"$template/wineboot.log" 2>&1 8>&-
            # The registry reaches the files when the server ends.
            wineserver -w
            touch "$template/ready"
        fi
    ) 8>"$1/wine-template.lock"
}

# A copy of the template's prefix. The system's programs and libraries, nearly all of a prefix's 590 MB, are never
# written by a test: the copy shares them with the template (hard links), and the rest is copied.
_wine_copy_template() {  # _wine_copy_template BUILD_DIR: the template's prefix to $WINEPREFIX
    local from="$1/wine-template/prefix" shared=(drive_c/windows/system32 drive_c/windows/winsxs)
    rm -rf "$WINEPREFIX"
    mkdir -p "$WINEPREFIX/drive_c/windows" &&
        tar -C "$from" "${shared[@]/#/--exclude=./}" -cf - . | tar -C "$WINEPREFIX" -xf - &&
        cp -al "${shared[@]/#/$from/}" "$WINEPREFIX/drive_c/windows/"
}

wine_prepare() {  # wine_prepare BUILD_DIR [LANE]: sets DISPLAY and the Wine variables, starts what is missing
    wine_env "$1" "${2:-}"
    local private=0
    if [ -z "${DISPLAY:-}" ] || [ -n "${SKYGLASS_PRIVATE_DISPLAY:-}" ] || [ -n "${2:-}" ]; then
        private=1
    fi
    (
        flock 9
        if [ $private -eq 1 ]; then
            _wine_display_alive || _wine_start_xvfb || exit 1
            # The session below must see the display: its desktop process starts with it.
            export DISPLAY=":$(cat "$WINE_STATE/display")"
        fi
        if [ ! -f "$WINEPREFIX/system.reg" ]; then
            if [ -n "${SKYGLASS_WINE_DESKTOP:-}" ]; then
                [ -f "$1/wine-template/ready" ] || echo "Creating the Wine prefix of the tests (once)..." >&2
                _wine_make_desktop_template "$1" 9>&- || exit 1
                _wine_copy_template "$1" || exit 1
            else
                echo "Creating the Wine prefix $WINEPREFIX (once)..." >&2
                wineboot -i </dev/null >"$WINE_STATE/wineboot.log" 2>&1 9>&-
                wineserver -w
            fi
        fi
        _wine_install_fonts || exit 1
        if ! _wine_server_alive; then
            # Output goes to a file: a wineserver holding the caller's terminal makes the caller hang.
            setsid wineserver -p -f </dev/null >"$WINE_STATE/wineserver.log" 2>&1 9>&- &
            echo $! >"$WINE_STATE/wineserver.pid"
            # Start the session's own processes (services, the desktop) now, once, with their output in a file:
            # started by the first tests they would race each other for the desktop, and hold open the test
            # runner's output pipe.
            wine wineboot </dev/null >>"$WINE_STATE/wineboot.log" 2>&1 9>&-
        fi
    ) 9>"$WINE_STATE/lock" || return 1
    if [ $private -eq 1 ]; then
        export SKYGLASS_PRIVATE_DISPLAY=1
        export DISPLAY=":$(cat "$WINE_STATE/display")"
    fi
}

_wine_shutdown_state() {  # ends the wineserver and the private Xvfb of the state wine_env chose
    wineserver -k >/dev/null 2>&1 || true
    if _wine_server_alive; then kill "$(cat "$WINE_STATE/wineserver.pid")" 2>/dev/null || true; fi
    if _wine_display_alive; then kill "$(cat "$WINE_STATE/xvfb.pid")" 2>/dev/null || true; fi
    rm -f "$WINE_STATE/wineserver.pid" "$WINE_STATE/xvfb.pid" "$WINE_STATE/display"
}

wine_shutdown() {  # wine_shutdown BUILD_DIR: ends the wineservers and private Xvfbs of the build folder and its lanes
    local lane
    wine_env "$1"
    _wine_shutdown_state
    for lane in "$1"/wine-lane*; do
        [ -d "$lane" ] || continue
        wine_env "$1" "${lane##*/wine-lane}"
        _wine_shutdown_state
    done
    wine_env "$1"
}
