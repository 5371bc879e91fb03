#!/usr/bin/env bash
# Installs what this machine is missing to build and run Plastivox: the Debian packages of
# scripts/packages.txt and the font packages from npm. Safe to run again: it only installs what
# is not there yet. Needs root, or sudo.
set -euo pipefail
cd "$(dirname "$0")/.."

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

missing=()
while read -r pkg; do
  [ -z "$pkg" ] && continue
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done < scripts/packages.txt

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing ${missing[*]}"
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Node.js and npm only fetch the fonts; take Debian's when the machine has none.
if ! command -v npm >/dev/null 2>&1; then
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends nodejs npm
fi

# Fonts: Source Sans Pro and Font Awesome 5 (regular and solid), copied to Resources/Fonts,
# which the build places next to the program as "Fonts/".
fonts=Resources/Fonts
if [ ! -f "$fonts/.installed" ]; then
  mkdir -p build/npm "$fonts"
  npm install --silent --no-audit --no-fund --prefix build/npm \
    source-sans-pro@3 @fortawesome/fontawesome-free@5 >/dev/null
  cp build/npm/node_modules/source-sans-pro/OTF/*.otf "$fonts"/
  cp build/npm/node_modules/@fortawesome/fontawesome-free/webfonts/fa-regular-400.ttf \
     build/npm/node_modules/@fortawesome/fontawesome-free/webfonts/fa-solid-900.ttf "$fonts"/
  touch "$fonts/.installed"
fi
