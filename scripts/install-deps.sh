#!/usr/bin/env bash
# Installs the Debian packages that building and testing diascope need.
# Only missing packages are installed, so running it again is cheap.
set -euo pipefail

PACKAGES=(
  # toolchain and test frameworks
  g++ cmake ninja-build pkg-config make
  libgtest-dev libgmock-dev libbenchmark-dev
  # libraries the platform layer is built on
  libfreetype-dev libfontconfig-dev libjpeg62-turbo-dev libpng-dev zlib1g-dev
  libsdl2-dev libzip-dev libx11-dev libxext-dev libxinerama-dev
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev
  libmagickwand-6.q16-dev libfluidsynth-dev
  # the General MIDI SoundFont MIDI sounds are rendered with (default-GM.sf2)
  timgm6mb-soundfont
  # fonts that caption drawing falls back on
  fonts-liberation fonts-dejavu-core
  # the loudspeaker mark of the Go To Slide dialog (U+1F508)
  fonts-symbola
  # photographs of the demo show
  mate-backgrounds
  # real tools that make and check test fixtures
  zip unzip imagemagick ffmpeg sox libjpeg-turbo-progs
  # locale sources, compiled by a test into a scratch folder
  locales
  # the Debian package: dpkg-deb and dpkg-shlibdeps
  dpkg-dev
  # reading the installed manual pages in the package test
  man-db
  # a virtual display for window tests
  xvfb xdotool x11-xserver-utils
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
SUDO=()
if [ "$(id -u)" -ne 0 ]; then
  SUDO=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get update -qq
"${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
