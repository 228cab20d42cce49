#!/usr/bin/env bash
# Remakes brivo.ico (the Windows program's icon group) from the brand mark: the mark in ink on a
# light rounded tile, in the seven sizes the program's resources carry, 32-bit colour.
# Needs rsvg-convert (librsvg2-bin) and ImageMagick's convert (imagemagick).
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
{
  echo '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 200 200" width="256" height="256">'
  echo '<rect x="4" y="4" width="192" height="192" rx="44" fill="#FCF8F5"/>'
  echo '<g transform="translate(14 18) scale(0.86)">'
  grep '<path' ../brand/mark.svg | sed 's/#000000/#14110E/g'
  echo '</g></svg>'
} >"$work/tile.svg"
sizes=(16 24 32 48 64 128 256)
cd "$work"
for s in "${sizes[@]}"; do
  rsvg-convert -w "$s" -h "$s" "$work/tile.svg" -o "$s.png"
done
convert "${sizes[@]/%/.png}" "$OLDPWD/brivo.ico"
