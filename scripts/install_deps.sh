#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those missing.
# Runs apt-get directly as root, through sudo otherwise.
set -euo pipefail

BUILD_PKGS=(
    cmake ninja-build g++ pkg-config ccache mold git
    libgtest-dev libgmock-dev libbenchmark-dev
    libmupdf-dev libharfbuzz-dev libjbig2dec0-dev libopenjp2-7-dev libjpeg-dev libgumbo-dev libmujs-dev
    libfreetype-dev libfontconfig-dev zlib1g-dev libssl-dev liblcms2-dev
    libgtk-3-dev libwxgtk3.2-dev libxerces-c-dev libtiff-dev gsoap libgsoap-dev libsqlite3-dev
    libegl-dev libgles-dev python3-markdown
)
RUN_PKGS=(xvfb xauth fonts-urw-base35 fonts-dejavu-core poppler-data libegl-mesa0 libgl1-mesa-dri)
TEST_PKGS=(
    qpdf ghostscript mupdf-tools poppler-utils libxml2-utils jq curl
    libgeos-dev libpolyclipping-dev
    python3 python3-shapely python3-scipy python3-sympy python3-numpy python3-fonttools
    zbar-tools dmtx-utils zxing-cpp-tools locales locales-all
    python3-pdfminer python3-reportlab python3-pikepdf python3-pil python3-freetype python3-cairo
    t1utils fontforge-nox fonts-ipafont-gothic fonts-ipafont-mincho fonts-wqy-zenhei fonts-noto-cjk fonts-thai-tlwg fonts-liberation
    liblcms2-utils argyll icc-profiles-free colord-data libimage-exiftool-perl zint potrace
    imagemagick sqlite3 python3-lxml libtiff-tools time psutils libpodofo-utils libopenjp2-tools
    groff-base parallel openbox xdotool x11-utils
    # The guide's runs on several machines: an ssh server of the test's own on 127.0.0.1 (the
    # package's own service is the system's to start), and rsync for GNU parallel's transfers.
    openssh-server openssh-client rsync
    texlive-extra-utils texlive-latex-recommended texlive-luatex img2pdf
    libreoffice-writer-nogui libreoffice-draw-nogui
)

want=("${BUILD_PKGS[@]}" "${RUN_PKGS[@]}")
if [ "${1:-}" = "--tests" ]; then
    want+=("${TEST_PKGS[@]}")
fi

missing=()
for p in "${want[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
SUDO=()
[ "$(id -u)" -ne 0 ] && SUDO=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get update -qq
"${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
