#!/usr/bin/env bash
# Installs what is missing, builds the program in release mode and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMIRA_TESTS=OFF -DVELMIRA_BENCH=OFF
cmake --build "$build" --target velmira
exec "$build/app/velmira" "$@"
