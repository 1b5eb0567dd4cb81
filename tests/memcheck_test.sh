#!/usr/bin/env bash
# Runs both programs under valgrind's memcheck on two-item inputs: any read
# of memory that was never written, or any other error, fails.
set -euo pipefail
valgrind=$1 iconflip=$2 bitrows=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
printf '#define w 48\n#define h 48\n{0x01,0x02,' > icon.xbm
printf '0x01,0x02,' > list.txt
memcheck=("$valgrind" --quiet --error-exitcode=99 --track-origins=yes)
"${memcheck[@]}" "$iconflip" icon.xbm bytes.txt
"${memcheck[@]}" "$bitrows" list.txt
[ "$(cat bytes.txt)" = "0x80,0x40," ]
[ "$(cat out.dat)" = "00000000000000010000000000000010" ]
echo "memcheck: no errors"
