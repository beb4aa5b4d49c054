#!/usr/bin/env bash
# luacheck over a package's scripts with the runtime's globals.
#   scripts/check-lua.sh CITYCLIENT PACKAGE_SOURCE_DIR
# The standard comes from `cityclient --dump-api=luacheck`; the package's own
# .luacheckrc (its globals, std = "luajit+cityclient") follows it.
set -euo pipefail

client=${1:?usage: check-lua.sh CITYCLIENT PACKAGE_SOURCE_DIR}
package=${2:?usage: check-lua.sh CITYCLIENT PACKAGE_SOURCE_DIR}
command -v luacheck >/dev/null || {
    echo "check-lua: luacheck is missing (Debian package lua-check; scripts/install-deps.sh)" >&2
    exit 1
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$client" --dump-api=luacheck >"$work/config.lua"
cat "$package/.luacheckrc" >>"$work/config.lua"
cd "$package"
luacheck --no-color --config "$work/config.lua" .
