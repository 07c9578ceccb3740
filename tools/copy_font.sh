#!/usr/bin/env bash
# Copies the game's font (DejaVu Sans, from Debian's fonts-dejavu-core) and its licence into data/fonts/.
set -euo pipefail
cd "$(dirname "$0")/.."
src=/usr/share/fonts/truetype/dejavu
doc=/usr/share/doc/fonts-dejavu-core/copyright
if [ ! -f "$src/DejaVuSans.ttf" ] || [ ! -f "$doc" ]; then
  echo "copy_font: install fonts-dejavu-core first (scripts/setup)" >&2
  exit 1
fi
mkdir -p data/fonts
cp "$src/DejaVuSans.ttf" "$src/DejaVuSans-Bold.ttf" data/fonts/
cp "$doc" data/fonts/DejaVu-LICENSE.txt
echo "copy_font: data/fonts/ has DejaVuSans.ttf, DejaVuSans-Bold.ttf and DejaVu-LICENSE.txt"
