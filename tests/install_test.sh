#!/usr/bin/env bash
# Installs the build into a temporary prefix and runs the installed
# programs on the example icon: exactly the programs and the manual pages
# must be there, and they must work from there.
set -euo pipefail
build=$1 examples=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null
installed=$(cd "$prefix" && find . -type f | sort | tr '\n' ' ')
expected="./bin/bitrows ./bin/iconflip ./share/man/man1/bitrows.1 ./share/man/man1/iconflip.1 "
if [ "$installed" != "$expected" ]; then
  echo "installed: $installed"; echo "expected:  $expected"; exit 1
fi

cd "$prefix"
"$prefix/bin/iconflip" "$examples/smiley.xbm" smiley.txt
[ "$(wc -l < smiley.txt)" -eq 48 ]
"$prefix/bin/bitrows" smiley.txt
[ "$(head -c 96 out.dat)" = "$(printf '0%.0s' {1..8})1111$(printf '0%.0s' {1..84})" ]
for page in iconflip bitrows; do
  warnings=$(groff -ww -z -mandoc "$prefix/share/man/man1/$page.1" 2>&1)
  [ -z "$warnings" ] || { echo "$page.1: $warnings"; exit 1; }
done
echo "installed programs and manual pages work"
