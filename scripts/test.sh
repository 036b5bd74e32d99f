#!/usr/bin/env bash
# Installs what is needed, builds in Release, checks the layout of the C++
# sources and runs the whole test suite.
# The tests run inside a private network namespace (loopback only) where the
# machine allows it, plainly otherwise.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
bash "$ROOT/scripts/check-format.sh"

run_ctest="cd '$BUILD' && ctest --output-on-failure -j$(nproc)"
if unshare -n true 2>/dev/null; then
  exec unshare -n bash -c "ip link set lo up && $run_ctest"
fi
echo "No private network namespace here; running the tests plainly."
exec bash -c "$run_ctest"
