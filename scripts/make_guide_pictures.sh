#!/usr/bin/env bash
# Makes the user's guide's pictures (docs/images/) again, from the windows' own drawings as the
# window tests write them, with a fresh user folder at a user's usual place.
#
#     scripts/make_guide_pictures.sh [BUILD_DIR]        (default: build/, built by ./test.sh)
#
# The user folder is "$FP_GUIDE_HOME/.config/Korvantis/Folioprep/" (FP_GUIDE_HOME: default
# /home/guide, made for the run and removed after it; an existing folder is refused), so the
# pictures show the paths a new user's windows show. One host session
# (ShellUI.TheGuidesPicturesShowWhatANewUserSees) draws the menu, the palette, the palette pages
# and the window tools over the build's sample (put in FP_GUIDE_HOME) into
# BUILD_DIR/guide_images/; the pages the session cannot reach (a set the user makes
# first) come from their window tests' images in BUILD_DIR/window_images/. Look at every picture
# before committing it.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
home=${FP_GUIDE_HOME:-/home/guide}
if [ -e "$home" ]; then
    echo "make_guide_pictures: $home exists; give FP_GUIDE_HOME a folder that does not" >&2
    exit 2
fi
mkdir -p "$home/.config/Korvantis/Folioprep"
trap 'rm -rf "$home"' EXIT

# docs/images/<picture>.png  <-  the image a test writes, and the test.
pictures=(
    "menu guide_images/menu.png ShellUI.TheGuidesPicturesShowWhatANewUserSees"
    "palette guide_images/palette.png ShellUI.TheGuidesPicturesShowWhatANewUserSees"
    "preflight-report guide_images/preflight-report.png ShellUI.TheGuidesPicturesShowWhatANewUserSees"
    "colour-management guide_images/colour-management.png ShellUI.TheGuidesPicturesShowWhatANewUserSees"
    "trapping guide_images/trapping.png ShellUI.TheGuidesPicturesShowWhatANewUserSees"
    "object-editor guide_images/object-editor.png ShellUI.TheGuidesPicturesShowWhatANewUserSees"
    "spot-colours guide_images/spot-colours.png ShellUI.TheGuidesPicturesShowWhatANewUserSees"
    "separations guide_images/separations.png ShellUI.TheGuidesPicturesShowWhatANewUserSees"
    "coating guide_images/coating.png ShellUI.TheGuidesPicturesShowWhatANewUserSees"
    "compare guide_images/compare.png ShellUI.TheGuidesPicturesShowWhatANewUserSees"
    "document-assembly guide_images/document-assembly.png ShellUI.TheGuidesPicturesShowWhatANewUserSees"
    "page-assembly guide_images/page-assembly.png ShellUI.TheGuidesPicturesShowWhatANewUserSees"
    "register-control guide_images/register-control.png ShellUI.TheGuidesPicturesShowWhatANewUserSees"
    "varnish-3d guide_images/varnish-3d.png ShellUI.TheGuidesPicturesShowWhatANewUserSees"
    "imposition-editor guide_images/imposition-editor.png ShellUI.TheGuidesPicturesShowWhatANewUserSees"
    "versioning guide_images/versioning.png ShellUI.TheGuidesPicturesShowWhatANewUserSees"
    "view-acceleration guide_images/view-acceleration.png ShellUI.TheGuidesPicturesShowWhatANewUserSees"
    "parameter-sets guide_images/parameter-sets.png ShellUI.TheGuidesPicturesShowWhatANewUserSees"
    "screening window_images/dlg_screening_edit_default.png ScreeningWindows.ThePalettePageWithBothPagesPassesTheWindowCheck"
    "page-geometry window_images/dlg_geometry_page_sizes_default.png GeometryWindows.ThePalettePageWithEachOfItsPagesPassesTheWindowCheck"
    "optimise window_images/dlg_optimize_images_default.png OptimiseWindows.ThePalettePageWithItsImagesPagePassesTheWindowCheck"
    "barcodes-and-marks window_images/barcode_frame_placed_placed.png BarcodeEditorTest.TheFrameShowsItsTabsListAndDeviceControlsAndClosesWithItsDocument"
    "pdfvt-record-control window_images/dlg_pdfvt_default.png DlgPDFVTTest.WindowCheckBoundToADocument"
)
tests=$(for p in "${pictures[@]}"; do set -- $p; echo "^$3\$"; done | sort -u | paste -sd'|')
rm -rf "$build/guide_images"
(cd "$build" && FP_GUIDE_USER="$home/.config/Korvantis/Folioprep" FP_GUIDE_HOME="$home" LC_ALL=C \
    xvfb-run -a -s "-screen 0 1600x1200x24" ctest -R "$tests" --output-on-failure)
for p in "${pictures[@]}"; do
    set -- $p
    cp "$build/$2" "$top/docs/images/$1.png"
    echo "docs/images/$1.png <- $2"
done
