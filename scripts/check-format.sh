#!/usr/bin/env bash
# Checks that every C++ source follows .clang-format; lists the files that do
# not and fails. Installs clang-format when it is missing (Debian 12: 14).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

if ! command -v clang-format >/dev/null; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq clang-format
fi

git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror
