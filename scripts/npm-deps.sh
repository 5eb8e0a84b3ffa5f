#!/usr/bin/env bash
# Installs the npm packages the tests use (axe-core for the browser test's accessibility check)
# exactly as tests/web/axe/package-lock.json names them, into tests/web/axe/node_modules; again
# only when the lock file changed since.
set -euo pipefail
cd "$(dirname "$0")/../tests/web/axe"
if [ -f node_modules/.package-lock.json ] && cmp -s package-lock.json node_modules/.installed-lock.json; then
    exit 0
fi
npm ci --no-audit --no-fund --ignore-scripts --loglevel=error
cp package-lock.json node_modules/.installed-lock.json
