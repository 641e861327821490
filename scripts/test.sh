#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset dev
cmake --build --preset dev
# The score file's fuzz target for a minute; `bash scripts/fuzz.sh SECONDS` runs it longer.
bash scripts/fuzz.sh 60
ctest --preset dev
