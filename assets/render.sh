#!/bin/sh
# Renders the drawings in src/ into the PNG files in png/ that the build embeds.
# Needs rsvg-convert (librsvg2-bin) and ImageMagick; run it after changing a drawing
# and commit the PNG files beside their sources.
#   page_*.svg   colouring pages: thresholded to pure black and pure white, 1-bit grey PNG
#   icon_*.svg   tool icons: RGBA with soft edges, blended onto the tiles by the program
#   logo_*.svg   program icon: reduced to 16 colours with a 1-bit transparency mask
#   other *.svg  decorations: opaque RGB
# and icons/paint-kettle.svg, the program's icon for desktops, into icons/paint-kettle_N.png at
# the larger sizes the desktop's icon theme has (16 and 32 are logo_16 and logo_32); these are
# installed, not built into the program.
# The Windows program icon, paint-kettle.ico, holds the ladybird at 16 and 32 pixels
# (logo_16, logo_32) and at 48 and 256 (the desktop's icon), with full transparency.
set -eu
cd "$(dirname "$0")"
mkdir -p png
for svg in src/*.svg; do
  name=$(basename "$svg" .svg)
  out=png/$name.png
  case $name in
    page_*)
      rsvg-convert --background-color=white "$svg" |
        convert - -colorspace Gray -threshold 50% -type Bilevel \
          -define png:exclude-chunks=date,time "$out" ;;
    icon_*)
      rsvg-convert "$svg" | convert - -define png:exclude-chunks=date,time -define png:color-type=6 "$out" ;;
    logo_*)
      rsvg-convert "$svg" |
        convert - -channel A -threshold 50% +channel -dither None -colors 16 -define png:exclude-chunks=date,time \
          -define png:color-type=6 "$out" ;;
    *)
      rsvg-convert --background-color=white "$svg" |
        convert - -background white -alpha remove -define png:exclude-chunks=date,time \
          -define png:color-type=2 "$out" ;;
  esac
  echo "$out"
done
for size in 48 64 128 256; do
  out=icons/paint-kettle_$size.png
  rsvg-convert -w $size -h $size icons/paint-kettle.svg |
    convert - -define png:exclude-chunks=date,time -define png:color-type=6 "$out"
  echo "$out"
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
rsvg-convert src/logo_16.svg >"$tmp/16.png"
rsvg-convert src/logo_32.svg >"$tmp/32.png"
convert "$tmp/16.png" "$tmp/32.png" icons/paint-kettle_48.png icons/paint-kettle_256.png \
  -define png:exclude-chunks=date,time paint-kettle.ico
echo paint-kettle.ico
