#!/usr/bin/env bash
# Installs every Debian 12 package that building, testing and benchmarking Quorlen needs.
# Idempotent: packages already present are not downloaded again.
set -euo pipefail

# Usage: setup-deps.sh [--bench]
# With --bench it adds the programs that the peer comparisons in bench/ measure against, the
# encoders that make the photograph fixtures and bench pictures, an X server for
# tests/screenshot.sh, and headless Chromium for looking at the run's index.html.

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev libgl-dev
  libjpeg62-turbo-dev libpng-dev zlib1g-dev libgif-dev libtiff-dev libopenjp2-7-dev
  libgraphicsmagick1-dev
  libheif-dev libdav1d-dev libwebp-dev libjxl-dev libraw-dev libexif-dev liblcms2-dev libturbojpeg0-dev
  libexiv2-dev libqpdf-dev qpdf poppler-utils mupdf-tools python3-gi gir1.2-poppler-0.18
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-liberation2 fonts-dejavu-core
  librsvg2-bin qt6-tools-dev qt6-l10n-tools
  desktop-file-utils appstream man-db dpkg-dev file lintian xdg-utils libglib2.0-bin
  shared-mime-info
  libimage-exiftool-perl tidy
  slurm-wlm munge parallel
)
if [ "${1:-}" = "--bench" ]; then
  packages+=(imagemagick graphicsmagick libvips-tools libjpeg-turbo-progs xvfb xauth xdotool
             libheif-examples libavif-bin webp libjxl-tools openbox chromium python3-pil
             python3-numpy liblcms2-utils icc-profiles-free libgs-common colord-data time)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
