// The rows of the documents views of a window as the window drew them: for each shown row of a
// folder or a document, the box its text was measured to and where its text's ink lies in the
// window's own image (numpy, tests/support/text_ink.py). A pane that cuts a row's text shows ink
// up to its edge and short of the measured end.
#pragma once

#include <string>
#include <vector>

#include "support/shown_area.h"
#include "support/window_check.h"

class DocsView;
class wxSplitterWindow;
class wxTopLevelWindow;

namespace fptest {

struct DocsRowInk {
    std::string view;          // the view's class, and which of several
    std::string text;          // the row's text (UTF-8)
    WindowRect measured;       // its text's box as the view measured it, in window coordinates
    int inkLeft = -1;          // the first column of its ink, -1 when there is none
    int inkRight = -1;         // one past the last
    int viewRight = 0;         // one past the last column of the view's client area
    double fontPixels = 0;     // the text's size in pixels
};

// Every shown, wholly visible folder and document row of each documents view in the window
// (pages are left out: their pictures fit the view's width), with its ink read from the
// window's image as `png`, where the image is written. Empty when the image could not be read.
std::vector<DocsRowInk> docsRowsInk(wxTopLevelWindow* top, const std::string& png);

// The rows whose text does not show whole, each with why: its box past the view's edge, its ink
// at that edge, or its ink ending short of the measured end. Empty when every row is whole.
std::string cutDocsRows(const std::vector<DocsRowInk>& rows);

// What is wrong with the rows of the window's documents views, read from its image written as
// `stem` with the language and the run's dpi (FP_TEST_DPI, 96 unless set): `folders` rows of the
// open documents expected, then cutDocsRows. Empty when all is well.
std::string docsRowsFault(wxTopLevelWindow* top, const std::string& stem, bool german, int folders);

// How far, in pixels, the paper of the view's thumbnails (white) ends short of the right edge of
// its client area in the window's image, in the rows of its thumbnails: 2 or less when it
// reaches the edge (a thumbnail cut), -1 when the view shows no paper.
int thumbnailsGap(const WindowImage& image, DocsView* docs);

// Shows the pages of the view's first document (expanding it as a click on its knob would) and
// waits until they are drawn; false when it has none.
bool showFirstDocumentsPages(wxTopLevelWindow* top, DocsView* docs);

// Moves the splitter's sash by `by` as a drag ends (the panes take their widths, then the
// splitter tells of the new place) and waits until the view, its width changed, shows its
// thumbnails whole, as far short of its right edge as before (within the room of a vertical
// scroll bar): they fit its new width. Thumbnails at their largest may keep their size instead.
// Writes the image as `png`; empty when all is well, else what was seen.
std::string sashMoveThumbnailsFault(wxTopLevelWindow* top, wxSplitterWindow* splitter,
                                    DocsView* docs, int by, const std::string& png);

} // namespace fptest
