#!/usr/bin/env bash
# Installs the build into a temporary prefix and runs the installed
# programs on the example icon: exactly the package's files must be there,
# man must find the pages, and the programs must work from there.
set -euo pipefail
build=$1 source=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null
installed=$(cd "$prefix" && find . -type f | sort | tr '\n' ' ')
expected="./bin/bitrows ./bin/iconflip ./share/doc/bitmap-tools/changelog.gz \
./share/doc/bitmap-tools/copyright ./share/lintian/overrides/bitmap-tools \
./share/man/man1/bitrows.1.gz ./share/man/man1/iconflip.1.gz "
if [ "$installed" != "$expected" ]; then
  echo "installed: $installed"; echo "expected:  $expected"; exit 1
fi

for page in iconflip bitrows; do
  found=$(man -M "$prefix/share/man" -w "$page")
  [ "$found" = "$prefix/share/man/man1/$page.1.gz" ] || { echo "man found $page at '$found'"; exit 1; }
  zcat "$found" | cmp - "$source/$page/$page.1"
  warnings=$(zcat "$found" | groff -ww -z -mandoc 2>&1)
  [ -z "$warnings" ] || { echo "$page.1: $warnings"; exit 1; }
done

# The copyright file's licence is LICENSE's, word for word.
doc=$prefix/share/doc/bitmap-tools
licence_paragraph=$(awk 'BEGIN { RS = "" } END { print }' "$doc/copyright")
[ "$(head -n 1 <<<"$licence_paragraph")" = "License: Expat" ]
[ "$(tail -n +2 <<<"$licence_paragraph" | sed 's/^ //; s/^\.$//')" = "$(sed '1,/^Copyright/d' "$source/LICENSE" | tail -n +2)" ]
zcat "$doc/changelog.gz" | cmp - "$source/packaging/changelog"

cd "$prefix"
"$prefix/bin/iconflip" "$source/examples/smiley.xbm" smiley.txt
[ "$(wc -l < smiley.txt)" -eq 48 ]
"$prefix/bin/bitrows" smiley.txt
[ "$(head -c 96 out.dat)" = "$(printf '0%.0s' {1..8})1111$(printf '0%.0s' {1..84})" ]
echo "installed programs, manual pages and package documents work"
