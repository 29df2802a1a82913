#!/usr/bin/env bash
# Writes seed corpora for the package, archive and transition harnesses.
#   fuzz/make_seeds.sh BUILD_DIR OUT_DIR
# BUILD_DIR is a build that has written the demo show (demo/demo.bld).
# OUT_DIR receives a folder per harness. Archives are made with the real
# zip tool, with and without the archive password.
set -euo pipefail
build=$1
out=$2
password=${DIASCOPE_ARCHIVE_PASSWORD:-diaz}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"/{zip_master,launcher_preview,package_layout,transitions,entry_name}

cp "$build/demo/demo.bld" "$work/Show.bld"
convert -size 4x3 xc:red "$work/pic.bmp"
convert -size 5x5 xc:blue "$work/Pic.JPG"
printf 'fake sound' > "$work/tick.wav"
printf 'fake font' > "$work/face.ttf"

archives=()
make_zip() {  # name, zip options, files...
  local name=$1 opts=$2
  shift 2
  (cd "$work" && zip -q $opts "$name.zip" "$@")
  archives+=("$name")
}
make_zip show "" Show.bld
make_zip show_pw "-P $password" Show.bld
make_zip stored "-0" pic.bmp Pic.JPG
make_zip stored_pw "-0 -P $password" pic.bmp Pic.JPG
make_zip full "" Show.bld pic.bmp Pic.JPG tick.wav face.ttf
make_zip full_pw "-P $password" Show.bld pic.bmp Pic.JPG tick.wav face.ttf
make_zip wrong_pw "-P wrong" Show.bld pic.bmp

# Archives whose names the launcher must not write where they point, or
# that reuse the names of the launcher's own files.
python3 - "$work" <<'EOF2'
import sys, zipfile
work = sys.argv[1]
show = open(f"{work}/Show.bld", "rb").read()
sets = {
    "hostile": ["../evil", "/tmp/abs", "a\\b", "C:x", "sub/", "..", "."],
    "own_names": ["QORVARC.ZIP", "UnzDLL.dll", "Show~p", "x.ttf"],
    "duplicates": ["pic.bmp", "PIC.BMP", "pic.bmp"],
    "wildcards": ["*", "?.bmp", "*.*", "*.wav"],
}
for name, entries in sets.items():
    with zipfile.ZipFile(f"{work}/{name}.zip", "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("Show.bld", show)
        for e in entries:
            z.writestr(zipfile.ZipInfo(e), b"payload of " + e.encode())
    with zipfile.ZipFile(f"{work}/{name}_first.zip", "w", zipfile.ZIP_DEFLATED) as z:
        for e in entries:
            z.writestr(zipfile.ZipInfo(e), b"payload of " + e.encode())
        z.writestr("Show.bld", show)
# A sound that inflates from about 20 KiB to 20 MiB.
with zipfile.ZipFile(f"{work}/bomb.zip", "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
    z.writestr("Show.bld", show)
    z.writestr("zeros.wav", bytes(20 << 20))
EOF2
archives+=(hostile own_names duplicates wildcards hostile_first own_names_first duplicates_first wildcards_first bomb)

for a in "${archives[@]}"; do
  cp "$work/$a.zip" "$out/zip_master/$a.zip"
  # The launcher's packed form: 1, a library length, the archive.
  { printf '\x01\x05'; cat "$work/$a.zip"; } > "$out/launcher_preview/$a"
done

# Whole program files: a Windows stub, the package field, a library block
# and the archive, the package offset at byte 48.
python3 - "$work" "$out" "${archives[@]}" <<'EOF'
import struct, sys
work, out, names = sys.argv[1], sys.argv[2], sys.argv[3:]
for n in names:
    archive = open(f"{work}/{n}.zip", "rb").read()
    for lib in (b"", b"library block"):
        stub = bytearray(128)
        stub[0:2] = b"MZ"
        stub[48:52] = struct.pack("<I", len(stub))
        program = bytes(stub) + bytes(8) + struct.pack("<I", len(lib)) + lib + struct.pack("<I", len(archive)) + archive
        tag = "lib" if lib else "nolib"
        open(f"{out}/package_layout/{n}_{tag}", "wb").write(program)
        open(f"{out}/launcher_preview/raw_{n}_{tag}", "wb").write(b"\x00" + program)

# Transition records: a head (picture size, depth, timing, abort, design
# size, random entry, style) and a record for a spread of catalogue entries.
def record(number, ms, direction, band, smoothing, block=100, newest=True):
    r = struct.pack("<Bi", number, ms) + bytes([1, 0]) + struct.pack("<I", 0) + bytes([1, 0])
    r += struct.pack("<HH", block, block) + bytes([0, 0, direction, 0, 0]) + struct.pack("<i", band)
    if newest:
        r += bytes([0, smoothing, 0, 1, 0])
    return r
i = 0
for number in list(range(0, 166, 3)) + [255]:
    for size_bits, timing in ((0, 0), (2, 200), (1, 0)):
        head = bytes([size_bits | 0x80, timing, 0]) + struct.pack("<hh", 800, 600) + bytes([number % 166]) + bytes(4)
        body = record(number, 500, number % 11, 40, number % 4)
        open(f"{out}/transitions/t{i:03d}", "wb").write(head + body)
        i += 1
EOF
# Name and mask pairs, split by a 0 byte.
printf 'Show.bld\0*.BLD' > "$out/entry_name/plain"
printf 'abcabd\0*ab?' > "$out/entry_name/stars"
printf 'font.ttf.bak\0*.ttf' > "$out/entry_name/miss"

echo "seeds written to $out"
