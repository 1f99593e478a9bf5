# Sourced by the run and test scripts: a private runtime dir when the session has none (root on
# a fresh machine), so GTK, WebKit and D-Bus have somewhere to put their sockets.
if [ -z "${XDG_RUNTIME_DIR:-}" ] || [ ! -w "${XDG_RUNTIME_DIR:-/nonexistent}" ]; then
  export XDG_RUNTIME_DIR="${TMPDIR:-/tmp}/quorvilander-runtime-$(id -u)"
  mkdir -p "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
fi
export NO_AT_BRIDGE=1
