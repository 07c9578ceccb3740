#!/bin/sh
# A player's taps on the map's shop button, the daily gift and the energy refill: the gift's count
# and the refill's purchase time land in the profile's progress file and the gems in the profile's
# currency file; past the 04:00 UTC restock, with the shop still open, the gift is claimed again.
# usage: shop_by_tap.sh VASK WORK_DIR
set -e
vask=$1
work=$2
rm -rf "$work"
mkdir -p "$work"
cat > "$work/script.txt" <<'SCRIPT'
seconds 1
state
tap-ui Shop Button
seconds 0.5
tap-ui Shop/Card_DailyGift/Buy
seconds 0.5
tap-ui Shop/Card_EnergyRefill/Buy
seconds 0.5
state
clock +2m
seconds 1.5
tap-ui Shop/Card_DailyGift/Buy
seconds 0.5
state
quit
SCRIPT
# The tutorial of a first launch hides the map's panels, the shop button with them.
"$vask" --headless --no-tutorial --clock 2026-01-10T03:58:30Z --data-dir "$work/data" --script "$work/script.txt" \
    > "$work/state.txt" 2> "$work/log.txt" || { echo "the run failed"; cat "$work/log.txt"; exit 1; }
gems() { sed -n "$1p" "$work/state.txt" | sed 's/.*"GEM":\([0-9-]*\).*/\1/'; }
start=$(gems 1)
bought=$(gems 2)
again=$(gems 3)
# the gift gives 5 gems, the refill costs 10
[ "$bought" -eq $((start + 5 - 10)) ] || { echo "gems $start -> $bought after the gift and the refill"; exit 1; }
[ "$again" -eq $((bought + 5)) ] || { echo "gems $bought -> $again after the gift past the restock"; exit 1; }
grep -q "\"GEM\":$again" "$work/data/currency_global_cache.json" || { echo "currency file: $(cat "$work/data/currency_global_cache.json")"; exit 1; }
progress=$(cat "$work/data/shop_offer_progress.json")
echo "$progress" | grep -q '"DailyGift":{"purchasesMade":1,' || { echo "progress: $progress"; exit 1; }
echo "$progress" | grep -q '"EnergyRefill":{"purchasesMade":0,"lastPurchaseTimeBinary":[1-9]' || { echo "progress: $progress"; exit 1; }
grep -q "Restock for 2026-01-10T04:00:00.000Z" "$work/log.txt" || { echo "no restock at 04:00"; exit 1; }
echo "shop by tap: gems $start -> $bought -> $again, the gift claimed again after the restock"
