#!/bin/sh
# A player's taps on the map's diplomacy button, the Sands row and "Declare War" leave the pair of
# the player and Sands at War in the world's diplomacy file, with one war declared.
# usage: declare_war_by_tap.sh VASK WORK_DIR
set -e
vask=$1
work=$2
rm -rf "$work"
mkdir -p "$work"
printf 'seconds 1\ntap-ui DiplomacyButton\nseconds 0.5\ntap-ui FactionRow_Sands\nseconds 0.5\ntap-ui DeclareWar\nseconds 0.5\nquit\n' > "$work/script.txt"
"$vask" --headless --no-tutorial --data-dir "$work/data" --script "$work/script.txt" > "$work/log.txt" 2>&1
grep -q '"factionA":4,"factionB":99,"relation":1,"truceDaysRemaining":0,"capturesByA":0,"capturesByB":0,"warsDeclared":1' \
    "$work/data/worlds/default/diplomacy.json" || { echo "the player and Sands are not at war in diplomacy.json"; exit 1; }
echo "declared by tap: the player and Sands at War, one war declared"
