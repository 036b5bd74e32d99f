#!/usr/bin/env bash
# Installs what is needed, builds in Release and starts Ledgerwind.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
exec "$BUILD/app/ledgerwind"
