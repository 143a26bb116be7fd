# Sourced by the window scripts. kelvo_in_xvfb BUILD SCRIPT ARGS...: outside
# the virtual display, makes a data set in a fresh folder, runs SCRIPT ARGS...
# FOLDER on a 1024 x 768 Xvfb screen, removes the folder and exits with the
# script's status; inside it (the second run), returns at once.
# KELVO_XVFB_OPTIONS adds to the server's options (-extension GLX: no OpenGL).
kelvo_in_xvfb() {
    [ -z "${KELVO_IN_XVFB:-}" ] || return 0
    local build="$1"
    shift
    folder="$(mktemp -d)"
    trap 'rm -rf "$folder"' EXIT
    "$build/datagen" "$folder" >/dev/null
    # -noreset: without a window manager the game is the server's only
    # client, and a server that resets as it ends refuses the next start.
    KELVO_IN_XVFB=1 xvfb-run -a -s "-screen 0 1024x768x24 -noreset ${KELVO_XVFB_OPTIONS:-}" "$@" "$folder"
    exit
}
