#!/bin/sh
# The checked-in tutorial script played on an empty data folder: its last state line shows the
# tutorial closed with "FirstLaunch" 0, the default world's settlements file gives Beliza to the
# player, the screenshots of steps 1, 5 and 8 are written, and a restart does not run the
# tutorial again.
# usage: tutorial_run.sh VASK SCRIPT WORK_DIR
set -e
vask=$1
script=$2
work=$3
rm -rf "$work"
mkdir -p "$work"
cd "$work"
"$vask" --data-dir "$work/data" --script "$script" > out.txt 2> log.txt || { cat log.txt; echo "the tutorial run failed"; exit 1; }
last=$(grep '^{' out.txt | tail -n 1)
echo "$last" | grep -q '"firstLaunch":0' || { echo "$last"; echo "FirstLaunch is not 0 at the end"; exit 1; }
echo "$last" | grep -q '"state":"closed"' || { echo "$last"; echo "the tutorial is not closed"; exit 1; }
grep -q '"main.ctr_beliza":99' "$work/data/worlds/default/settlements.json" ||
    { echo "Beliza is not the player's in settlements.json"; exit 1; }
for step in 1 5 8; do
    test -s "tutorial_step$step.png" || { echo "no screenshot of step $step"; exit 1; }
done
printf 'seconds 3\nstate\nquit\n' > restart.txt
"$vask" --data-dir "$work/data" --script restart.txt > restart_out.txt 2> restart_log.txt
again=$(grep '^{' restart_out.txt | tail -n 1)
echo "$again" | grep -q '"menuVisible":true' || { echo "$again"; echo "a restart does not open at the menu"; exit 1; }
if echo "$again" | grep -q '"state":"running"\|"state":"waiting"'; then
    echo "$again"; echo "the tutorial runs again after a restart"; exit 1
fi
echo "tutorial: played to its reward panel and closed; Beliza is the player's; no second run"
