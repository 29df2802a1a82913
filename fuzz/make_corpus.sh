#!/bin/sh
# Seeds for the fuzz harnesses: the byte-built fixtures of the tests and
# small files written by ImageMagick and FFmpeg. Usage:
#   fuzz/make_corpus.sh OUT_DIR
# makes OUT_DIR/<harness>/ for each harness of fuzz/. Harnesses that take a
# selector byte get each seed once for every reader it may pick.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
out=$1
raw=$out/raw
mkdir -p "$raw"
ref=$raw/reference.png
convert -size 7x5 xc:white -fill red -draw 'rectangle 0,0 2,3' -fill lime -draw 'rectangle 3,0 4,3' \
  -fill blue -draw 'rectangle 5,0 6,3' -type TrueColor "$ref"
cp "$ref" "$raw/ref.png"
convert "$ref" -type Palette "$raw/palette.png"
convert "$ref" -alpha set -channel A -evaluate set 50% "$raw/alpha.png"
convert "$ref" bmp3:"$raw/ref.bmp"
convert "$ref" tiff:"$raw/ref.tif"
convert "$ref" -compress LZW tiff:"$raw/lzw.tif"
convert "$ref" tga:"$raw/ref.tga"
convert "$ref" -compress RLE tga:"$raw/rle.tga"
convert "$ref" -orient TopLeft tga:"$raw/topleft.tga"
convert "$ref" -colorspace Gray tga:"$raw/gray.tga"
convert "$ref" pcx:"$raw/ref.pcx"
convert "$ref" -type Palette pcx:"$raw/palette.pcx"
convert "$ref" -monochrome gif:- | convert - pcx:"$raw/mono.pcx"
convert "$ref" -colorspace Gray -depth 2 -define quantum:polarity=min-is-white tiff:"$raw/white-is-zero.tif"
convert "$ref" rose: tiff:"$raw/pages.tif"
convert "$ref" -set gamma 1.0 png:"$raw/gamma1.png"
convert "$ref" sgi:"$raw/ref.sgi"
convert "$ref" psd:"$raw/ref.psd"
convert "$ref" ppm:"$raw/ref.ppm"
convert "$ref" -compress none ppm:"$raw/plain.ppm"
convert "$ref" -monochrome pbm:"$raw/ref.pbm"
convert "$ref" gif:"$raw/ref.gif"
convert "$ref" ico:"$raw/ref.ico"
convert -size 16x16 xc:red -define icon:auto-resize=16 "$raw/png16.ico" 2>/dev/null || true
convert "$ref" -quality 90 jpg:"$raw/ref.jpg"
convert "$ref" -interlace JPEG jpg:"$raw/progressive.jpg"
convert "$ref" -colorspace CMYK jpg:"$raw/cmyk.jpg"
convert "$ref" -colorspace Gray jpg:"$raw/gray.jpg"
if command -v ffmpeg >/dev/null 2>&1; then
  ffmpeg -loglevel error -y -f lavfi -i testsrc=size=16x12:rate=5 -t 0.4 -c:v mjpeg "$raw/mjpeg.avi"
  ffmpeg -loglevel error -y -f lavfi -i testsrc=size=16x12:rate=5 -t 0.4 -c:v rawvideo -pix_fmt bgr24 "$raw/raw.avi"
  ffmpeg -loglevel error -y -f lavfi -i testsrc=size=16x12:rate=5 -t 0.4 -c:v mpeg4 "$raw/mpeg4.avi"
  ffmpeg -loglevel error -y -f lavfi -i sine=duration=0.2 -c:a pcm_s16le "$raw/audio.avi"
fi
writer=$out/write_seeds
c++ -std=c++20 -O1 -I"$root/src" -I"$root/tests/images" -o "$writer" "$root/fuzz/seeds/write_seeds.cpp" \
  "$root/tests/images/built_fixtures.cpp" "$root/tests/images/metafile_fixtures.cpp" \
  "$root/tests/images/fixtures.cpp" -lgtest -lz -pthread
"$writer" "$raw" "$raw/ref.bmp" "$raw/ref.tif" "$raw/ref.jpg"

# seed DIR SELECTOR FILE...: copies each file behind the selector byte (or
# as it is when SELECTOR is "-").
seed() {
  dir=$out/$1
  sel=$2
  shift 2
  mkdir -p "$dir"
  for f in "$@"; do
    [ -f "$f" ] || continue
    name=$(basename "$f")
    if [ "$sel" = - ]; then
      cp "$f" "$dir/$name"
    else
      { printf "\\$(printf %03o "$sel")"; cat "$f"; } > "$dir/$sel-$name"
    fi
  done
}
seed fuzz_own_readers 0 "$raw"/*.pic
seed fuzz_own_readers 1 "$raw"/*.psp
seed fuzz_own_readers 2 "$raw"/*.rla
seed fuzz_own_readers 3 "$raw"/*.ico
seed fuzz_own_readers 4 "$raw"/*.tga
seed fuzz_own_readers 5 "$raw"/*.pcx
seed fuzz_metafile - "$raw"/*.wmf "$raw"/*.emf
seed fuzz_recognise - "$raw"/*
seed fuzz_jpeg - "$raw"/*.jpg
seed fuzz_png - "$raw"/*.png
seed fuzz_movie - "$raw"/*.avi
# fuzz_magick: the selector is the index in its table of formats.
seed fuzz_magick 0 "$raw"/*.tif
seed fuzz_magick 1 "$raw"/*.eps
seed fuzz_magick 2 "$raw"/*.sgi
seed fuzz_magick 3 "$raw"/*.psd
seed fuzz_magick 4 "$raw"/*.ppm "$raw"/*.pbm
seed fuzz_magick 6 "$raw"/*.gif
seed fuzz_magick 7 "$raw"/*.cut
# fuzz_picture_load: the selector is the kind, the position of the
# extension in the table (bmp 0, wmf 1, ico 2, jpg 3, tga 8, pcx 9, cut 13,
# emf 14, pic 24, png 25, rla 44, psp 48, cel 52).
seed fuzz_picture_load 0 "$raw"/*.bmp
seed fuzz_picture_load 1 "$raw"/*.wmf
seed fuzz_picture_load 14 "$raw"/*.emf
seed fuzz_picture_load 2 "$raw"/*.ico
seed fuzz_picture_load 3 "$raw"/*.jpg
seed fuzz_picture_load 8 "$raw"/*.tga
seed fuzz_picture_load 9 "$raw"/*.pcx
seed fuzz_picture_load 25 "$raw"/*.png
seed fuzz_picture_load 24 "$raw"/*.pic
seed fuzz_picture_load 52 "$raw"/*.pic
seed fuzz_picture_load 44 "$raw"/*.rla
seed fuzz_picture_load 48 "$raw"/*.psp
seed fuzz_picture_load 13 "$raw"/*.cut
