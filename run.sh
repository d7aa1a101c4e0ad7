#!/usr/bin/env bash
# Builds Tavrin into build/ and starts it: ./run.sh [FILE.mud]
set -euo pipefail
TAVRIN_ROOT=$(cd "$(dirname "$0")" && pwd)
. "$TAVRIN_ROOT/scripts/setup.sh"
tavrin_install_packages "${TAVRIN_BUILD_PACKAGES[@]}"
tavrin_build build
exec "$TAVRIN_ROOT/build/tavrin" "$@"
