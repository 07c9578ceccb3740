#!/bin/sh
# Thirty days of the default world from two copies of an empty data folder: the computer factions
# go to war and take settlements from each other, leave the player in peace, and both runs print the
# same report (but for the roaming squads, which are random) and leave the same strategic and
# settlement files.
# usage: thirty_days.sh VASK_STRATEGY WORK_DIR
set -e
runner=$1
work=$2
rm -rf "$work"
mkdir -p "$work/a" "$work/b"
"$runner" --data-dir "$work/a" --days 30 > "$work/a.json"
"$runner" --data-dir "$work/b" --days 30 > "$work/b.json"
# Roaming squads are drawn at random (ids, sizes, routes): the rest must match.
sed 's/"squads":\[[^]]*\]/"squads":[]/' "$work/a.json" > "$work/a.same.json"
sed 's/"squads":\[[^]]*\]/"squads":[]/' "$work/b.json" > "$work/b.same.json"
cmp "$work/a.same.json" "$work/b.same.json"
cmp "$work/a/worlds/default/diplomacy.json" "$work/b/worlds/default/diplomacy.json"
cmp "$work/a/worlds/default/settlements.json" "$work/b/worlds/default/settlements.json"
grep -q '"day":30,' "$work/a.json" || { echo "the report is not of day 30"; exit 1; }
grep -Eq '"factionB":[1-5],"relation":1,' "$work/a.json" || { echo "no war between computer factions"; exit 1; }
grep -q 'NPC instant conquest succeeded' "$work/a.json" || { echo "no settlement changed hands"; exit 1; }
if grep -Eq '"factionB":99,"relation":1,' "$work/a.json"; then echo "a war on the player"; exit 1; fi
echo "thirty days: same report twice, wars and conquests between computer factions, none on the player"
