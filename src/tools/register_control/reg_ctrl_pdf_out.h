// The register-control sheets of a double-sided document as a new host document: for every pair
// of pages (1-2, 3-4, ...) the back page, turned as the printed sheet turns, lies under the front
// page, which is drawn on a white ground with a little transparency, so that the back shows
// through as it does when the sheet is held against the light. The sheet document is opened in a
// host window with a temporary title and never saved here.
//
// Rotated pages are placed upright through their matrices; neither document is changed.
#pragma once

#include <functional>
#include <string>

#include "base/any_info.h"
#include "fpsdk/pd_types.h"

class PDFTool;

class RegCtrlPDFOut {
public:
    // Side modes: the first page of each pair in front, the second, or a sheet for each.
    enum : int { kSideFront = 0, kSideBack = 1, kSideBoth = 2 };
    // How the page behind is turned: left to right, top to bottom (with the vertical shift), not.
    enum : int { kMirrorHeadToHead = 0, kMirrorHeadToFoot = 1, kMirrorNone = 2 };

    RegCtrlPDFOut() = default;
    virtual ~RegCtrlPDFOut();
    RegCtrlPDFOut(const RegCtrlPDFOut&) = delete;
    RegCtrlPDFOut& operator=(const RegCtrlPDFOut&) = delete;

    // /Creator, /Producer and /Title of the sheet document; the title is also the temporary
    // title of its window.
    void SetInfoTexts(const std::wstring& creator, const std::wstring& producer,
                      const std::wstring& title);

    // Builds the sheets from the source document and opens them in a host window. progress
    // (may be empty) hears 100 * (k + 1) / pairs after pair k. transparency 0..255; shift in
    // points. False when a sheet failed or the window did not open: then no sheet document is
    // left open, and Messages() and ErrorText() tell why.
    bool Create(PDDoc source, const std::function<void(int)>& progress, int sideMode,
                int mirrorMode, int transparency, double verticalShift);
    // One sheet (page `sheet` of the sheet document) from pair `pair`; swap 1 puts the second
    // page of the pair in front.
    bool CreatePage(int pair, int sheet, PDFTool& source, PDFTool& sheets, int swap,
                    int mirrorMode, int transparency, double verticalShift);

    // The front page's opacity for a transparency: (255 - t / 3) / 255.
    static double FrontOpacity(int transparency);
    // The matrix that lays back page o under front page m (boxes upright, x1 y1 x2 y2 in
    // points): the back's TrimBox onto the front's as the sheet turns.
    static void BackMatrix(int mirrorMode, const double frontCrop[4], const double frontTrim[4],
                           const double backCrop[4], const double backTrim[4],
                           double verticalShift, double out[6]);

    // The window the last successful Create opened (null before and after a failure).
    AVDoc SheetView() const { return view_; }
    const std::wstring& ErrorText() const { return error_; }
    // The messages of the last run (what the document services reported).
    const AnyInfo& Messages() const { return info_; }

private:
    std::wstring creator_;
    std::wstring producer_;
    std::wstring title_;
    std::wstring error_;
    AnyInfo info_;
    AVDoc view_ = nullptr;
};
