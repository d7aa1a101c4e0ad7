# Shared by run.sh and test.sh: installs the Debian packages the build and the
# tests need (as root directly, otherwise through sudo), then configures and
# builds. Sourced, not run.

TAVRIN_BUILD_PACKAGES=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev qtkeychain-qt6-dev
    libgl-dev libx11-dev zlib1g-dev
    libssl3
)
TAVRIN_TEST_PACKAGES=(
    tinymux
    dbus dbus-daemon gnome-keyring
    xvfb xauth
    clang libclang-rt-14-dev
    poppler-utils desktop-file-utils shared-mime-info
    openssl
    dpkg-dev file appstream
)

tavrin_install_packages() {
    local missing=() pkg
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing Debian packages: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}"
}

# tavrin_build DIR [cmake options...]
tavrin_build() {
    local dir=$1
    shift
    cmake -S "$TAVRIN_ROOT" -B "$TAVRIN_ROOT/$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
    cmake --build "$TAVRIN_ROOT/$dir"
}
