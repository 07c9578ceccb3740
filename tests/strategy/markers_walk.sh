#!/bin/sh
# The campaign markers from the strategy runner: after two day ends on an empty data folder the first
# campaigns show (between computer factions, so the party may not engage them); and a campaign on a
# player town, whose marker marches while the party walks, arrives days early and lays its siege,
# which the threat indicators then point at.
# usage: markers_walk.sh VASK_STRATEGY WALK_DATA WORK_DIR
set -e
runner=$1
data=$2
work=$3
rm -rf "$work"
mkdir -p "$work/empty" "$work/walk"
"$runner" --data-dir "$work/empty" --days 2 --frames 3 > "$work/empty.json"
grep -q '"markers":\[{"id":"campaign_[A-Za-z]*_2_[0-9]*","mode":"Campaign","position":\[[-0-9.e]*,[-0-9.e]*\],"inputEnabled":false}' "$work/empty.json" ||
    { echo "no campaign marker after two days"; exit 1; }
cp -R "$data/." "$work/walk/"
"$runner" --data-dir "$work/walk" --frames 300 --walk -40,-8 > "$work/walk.json"
grep -q '"day":2,' "$work/walk.json" || { echo "a day ended during the walk"; exit 1; }
grep -q '"campaigns":\[\]' "$work/walk.json" || { echo "the campaign did not arrive"; exit 1; }
grep -q 'Player settlement siege started: Sands -> main.ctr_beliza' "$work/walk.json" || { echo "no siege of the town"; exit 1; }
grep -q '"markers":\[{"id":"siege_4_main.ctr_beliza_2","mode":"Siege"' "$work/walk.json" || { echo "no siege marker"; exit 1; }
grep -q '"threats":\[{"key":"Siege:siege_4_main.ctr_beliza_2","badge":"5d","shown":true,' "$work/walk.json" ||
    { echo "no threat indicator for the siege, out of view behind the walked party"; exit 1; }
echo "markers: campaigns show after two days; a walked-to campaign arrives early and besieges; its threat shows"
