#!/usr/bin/env bash
# Installs the Debian 12 packages that building and running Quorlen need, and with options those
# that testing and benchmarking it need too. Idempotent: packages already present are not
# downloaded again.
set -euo pipefail

# Usage: setup-deps.sh [--tests] [--bench]
# Without options: what ./run.sh needs to build the release programs (with the benchmarks) and
# run them, and what scripts/build-deb.sh needs to pack them.
# With --tests (./test.sh): GoogleTest and the tools the tests check files with (PDF and HTML
# checkers, exiftool for the fixtures' dates, lintian, the desktop's validators), and a
# one-node Slurm cluster with its authentication daemon and GNU parallel for the shared run.
# With --bench: the programs that the peer comparisons in bench/ measure against, the encoders
# that make the photograph fixtures and bench pictures, an X server for tests/screenshot.sh, and
# headless Chromium for looking at the run's index.html.

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev libgl-dev
  libjpeg62-turbo-dev libpng-dev zlib1g-dev libgif-dev libtiff-dev libopenjp2-7-dev
  libgraphicsmagick1-dev
  libheif-dev libdav1d-dev libwebp-dev libjxl-dev libraw-dev libexif-dev liblcms2-dev libturbojpeg0-dev
  libexiv2-dev libexpat1-dev libqpdf-dev
  libbenchmark-dev
  fonts-liberation2 fonts-dejavu-core
  librsvg2-bin qt6-tools-dev qt6-l10n-tools
  dpkg-dev file xdg-utils shared-mime-info
)
for option in "$@"; do
  case $option in
    --tests)
      packages+=(libgtest-dev libgmock-dev
                 qpdf poppler-utils mupdf-tools python3-gi gir1.2-poppler-0.18
                 libimage-exiftool-perl tidy
                 desktop-file-utils appstream man-db lintian libglib2.0-bin
                 slurm-wlm munge parallel)
      ;;
    --bench)
      packages+=(imagemagick graphicsmagick libvips-tools libjpeg-turbo-progs xvfb xauth xdotool
                 libheif-examples libavif-bin webp libjxl-tools openbox chromium python3-pil
                 python3-numpy liblcms2-utils icc-profiles-free libgs-common colord-data time
                 libimage-exiftool-perl)
      ;;
    *)
      echo "usage: setup-deps.sh [--tests] [--bench]" >&2
      exit 2
      ;;
  esac
done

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
