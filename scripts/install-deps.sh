#!/usr/bin/env bash
# Installs what building, running and testing Velmira needs on a Debian 12 machine.
# Runs apt-get only when a package is missing, so a prepared machine starts at once.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev zlib1g-dev libjpeg62-turbo-dev libpcre2-dev
  libfreetype-dev libfontconfig-dev libharfbuzz-dev libgif-dev libcups2-dev
  # TIFF as scanners and fax programs write it: every compression and
  # colour space libtiff knows.
  libtiff-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # The map component fetches its pictures over HTTP on the generating thread.
  libcurl4-openssl-dev
  fonts-liberation2 fonts-wine fonts-dejavu-core
  qpdf poppler-utils imagemagick xvfb emf2svg
  # The toolbars' real-input tests drive an X server; the X connection
  # tells whether a compositing manager runs, and xcompmgr is one the
  # themes' test starts to see popup shadows blend.
  xdotool libxcb1-dev xcompmgr
  # The preview's placement is checked under a window manager that frames
  # its windows with a title bar; the end-to-end check reads the frames
  # (xprop, xwininfo) and waits for openbox with a probe window (xmessage).
  openbox x11-utils
  # xclip reads the pictures the program puts on the clipboard and offers
  # its own.
  xclip
  # xvfb-run, which the end-to-end check runs the program under, needs
  # xauth, which xvfb only recommends.
  xauth
  ccache mold qt6-translations-l10n locales libc-l10n
  # The tree builds with clang too: CI compiles the fuzz targets with it and
  # libFuzzer, whose runtime comes with clang's compiler-rt.
  clang libclang-rt-14-dev
  # The unity-build check lists each unit's file-local names.
  universal-ctags
  fp-compiler fp-units-rtl
  sqlite3 python3
  # LibreOffice's Draw reads our metafiles back in the metafile checks.
  libreoffice-draw-nogui
  # LibreOffice's Writer reads the RTF corpus and our RTF files; unrtf
  # reads their flow texts.
  libreoffice-writer-nogui unrtf
  # The barcode checks read our symbols back; zint draws the symbols ours
  # are compared with.
  zbar-tools dmtx-utils zxing-cpp-tools zint
  # Our workbooks are read back by olefile, xlrd and LibreOffice's Calc;
  # Carlito stands for the spreadsheets' default font, Calibri.
  python3-olefile python3-xlrd python3-xlwt fonts-crosextra-carlito libreoffice-calc-nogui
  # The page images are checked by each format's own checker; libwmf's
  # wmf2svg reads our Windows metafiles back, its texts drawn with the URW
  # fonts, which libwmf only recommends.
  pngcheck jpeginfo giflib-tools libwmf-bin fonts-urw-base35
  # Right-to-left text in PDF files; the PDF checks read font subsets back
  # and draw the listing benchmark's counterpart.
  libfribidi-dev python3-fonttools python3-reportlab
  # The PDF benchmark draws the same listing with libharu, in C.
  libhpdf-dev
  # Encrypted PDF files are opened with their passwords.
  python3-pikepdf
  # The colour profile of PDF/A files is loaded and applied by LittleCMS.
  python3-pil
  # The zipped XML workbook is written through zlib's minizip; openpyxl,
  # xmllint and unzip read it back.
  libminizip-dev python3-openpyxl libxml2-utils unzip
  # Web pages are validated by xmllint against the XHTML 1.0 document types.
  w3c-sgml-lib
  # Text heights and widths are checked against the font files themselves.
  libharfbuzz-bin
  # A font collection: one of its faces is embedded in PDF files alone.
  fonts-wqy-microhei
  # E-mail goes to the desktop's mail composer through xdg-email, or to a
  # mail server over SMTP; the SMTP tests run aiosmtpd on the loopback.
  xdg-utils python3-aiosmtpd
  # Menus sound through the desktop's sound theme; the library is loaded
  # when the first sound plays.
  libcanberra0
  # The HTML export is compared with what a browser shows of it, headless.
  chromium
  # The spooler tests print through a CUPS scheduler of their own
  # (scripts/with-test-printer.sh) to a cups-pdf queue.
  cups printer-driver-cups-pdf
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

if ((${#missing[@]})); then
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update
  "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi

# The Brazilian locale, in which the tests check that the system's messages
# reach the user in Portuguese.
if ! locale -a 2>/dev/null | grep -qix 'pt_BR\.utf-\?8'; then
  "${sudo_cmd[@]}" localedef -i pt_BR -f UTF-8 pt_BR.UTF-8
fi
