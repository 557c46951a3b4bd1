# Sourced by the scripts that run the test suites: what every run needs around ctest.
# Offscreen windows, a private runtime folder, and a throw-away home for the registration and
# scratch files the tests write.
export QT_QPA_PLATFORM=offscreen
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    export XDG_RUNTIME_DIR="$(mktemp -d)"
    chmod 700 "$XDG_RUNTIME_DIR"
fi
export XDG_DATA_HOME="$(mktemp -d)"
export XDG_CONFIG_HOME="$(mktemp -d)"
# The machine's own machine-wide class registry is not the tests' either.
export XDG_CONFIG_DIRS="$(mktemp -d)"
