#!/usr/bin/env bash
# Fails when any of the project's C++ files differs from its clang-format form.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h' | while read -r f; do [ -f "$f" ] && echo "$f"; done)
[ ${#files[@]} -eq 0 ] && exit 0
if ! clang-format --dry-run --Werror "${files[@]}"; then
    echo "Unformatted C++ above: run scripts/format.sh" >&2
    exit 1
fi
