#!/usr/bin/env bash
# Installs what building, running and testing Velmira needs on a Debian 12 machine.
# Runs apt-get only when a package is missing, so a prepared machine starts at once.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev zlib1g-dev libjpeg62-turbo-dev libpcre2-dev
  libfreetype-dev libfontconfig-dev libharfbuzz-dev libgif-dev libcups2-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-liberation2 fonts-wine fonts-dejavu-core
  qpdf poppler-utils imagemagick xvfb emf2svg
  ccache mold qt6-translations-l10n
  fp-compiler fp-units-rtl
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if ((${#missing[@]})); then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update
  "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi
