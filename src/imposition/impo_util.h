// Free helpers of the imposition engine: 2x3 matrix products and rectangles, file URLs, the
// trim size of a job's pages, the creep shift of a page of a folding schema, marks kept inside
// the exposing window, the master pages of a schema, the signature margins, centring offsets
// and the automatic step-and-repeat grid, and checked list access. A matrix a b c d e f maps
// (x, y) to (a·x + c·y + e, b·x + d·y + f); _transRect lives with the job-ticket geometry.
//
// A master page's extraSpace holds left, right, top, bottom (the order the cell calculation
// reads); the helpers below take and give left, right, bottom, top.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "jobticket/impo_data_rec.h"
#include "jobticket/kvpdf_geometry.h"
#include "jobticket/kvpdf_writer.h"

// m := m followed by n.
void _concat(double m[6], const double n[6]);

// out = the intersection of first and second; true only when it has a positive width and height.
inline bool _intersectRects(double out[4], const double first[4], const double second[4]) {
    return intersectRect(out, first, second);
}

// True when text starts with "file://", "File://" or "FILE://" (no other spelling).
bool _isFileURL(const std::wstring& text);

// The union of the trim size groups of the pages (bleed b taken off pages without a bleed of
// their own) into out, left as it was without a group; true with more than one group.
bool _DetermineLargestTrimBox(const PagesMetaDataRec& pages, double bleed, double out[4]);
// The group with the most pages (the first found among equals) into out; true with more
// than one group.
bool _DeterminePredominatelyTrimBox(const PagesMetaDataRec& pages, double bleed,
                                    TrimBoxGroupRec& out);

// Moves the PDF marks' and the information text's positions back into the window; true when
// any position changed.
bool _FitMarksIntoExposingWindow(ImpoMarksParams& marks, const ExposingWindowRec& window);

// The folding schema as the margin calculations read it.
struct ImpoSchemaPart {
    int32_t gripperMode = 0;
    double gripperMargin = 0;
    int32_t rotation = 0; // the folding sheet's quarter turns
    int32_t currentMasterPage = 0;
    const std::map<int32_t, FoldingPagePos>* cells = nullptr;
};
ImpoSchemaPart schemaPartOf(const ImpoLayoutParams& layout);

// True when every cell of the schema that names an existing master page names one of the
// same size and extra space (no cells: true).
bool _IEHasHomogeneousMasterPageSizes(const ImpoSchemaPart& schema,
                                      const std::vector<ImpoMasterPage>& masters);
// The means over those cells: width, height, extra space left, right, bottom, top.
void IEMasterPagesAverageSizeAndExtraSpace(const ImpoSchemaPart& schema,
                                           const std::vector<ImpoMasterPage>& masters,
                                           double out[6]);

// Extra space of a master page, left, right, bottom, top.
void masterPageExtraSpace(const ImpoMasterPage& page, double out[4]);
void setMasterPageExtraSpace(ImpoMasterPage& page, const double lrbt[4]);

// Whether the free space around a signature stays margin or becomes extra space of the master
// page (the folding schema's automatic gaps).
enum class FreeSpace : bool { Kept, Distributed };
// Whether margins that come out negative are raised to 0 or allowed.
enum class NegativeMargins : bool { Raised, Allowed };
// With a quarter-turned folding sheet: whether the page's axes are exchanged.
enum class TurnedAxes : bool { Kept, Exchanged };
// In the custom modes: whether the right and top margins are worked out or copy the left and
// bottom ones.
enum class CustomMargins : bool { Computed, Copied };

// The margins of a signature of Nx x Ny pages in area. "center" gives equal margins on
// opposite sides (margins L and B), any other mode the right and top margins; distributed free
// space with negative margins allowed becomes the current master page's extra space. extra is
// left, right, bottom, top (in/out); nothing is written when the master page has no size.
void _IECalculateSignatureMargins(const ImpoSchemaPart& schema,
                                  std::vector<ImpoMasterPage>& masters,
                                  const std::wstring& marginMode, const double area[4], int32_t Nx,
                                  int32_t Ny, double extra[4], double pageWidth, double pageHeight,
                                  double& marginL, double& marginB, double& marginR,
                                  double& marginT, FreeSpace freeSpace, NegativeMargins negative,
                                  int32_t rotation, int32_t columns, int32_t rows, TurnedAxes axes,
                                  CustomMargins custom);

// The left and bottom offset of a centred signature in one cell of a columns x rows step grid
// over area ("center" mode only; both 0 otherwise left untouched).
void _IECalculateCustomOffsetValues(const ImpoSchemaPart& schema,
                                    std::vector<ImpoMasterPage>& masters,
                                    const std::wstring& marginMode, const double area[4],
                                    int32_t Nx, int32_t Ny, int32_t columns, int32_t rows,
                                    FreeSpace freeSpace, int32_t rotation, double& offsetLeft,
                                    double& offsetBottom);
// The same for the editor, from the parameters' spread and step-and-repeat grid.
void _CalculateCustomOffsetValues(ImpoDataRec& params, double& offsetLeft, double& offsetBottom);

// The gaps and grid limits of step and repeat.
struct ImpoStepPart {
    double gapX = 0;
    double gapY = 0;
    int32_t gridNx = -1; // a positive value caps the columns found
    int32_t gridNy = -1;
};

// The largest step-and-repeat grid whose cells still hold the signature; at least 1 x 1.
void _IECalculateAutoRepeatMaxGrid(const ImpoSchemaPart& schema,
                                   std::vector<ImpoMasterPage>& masters,
                                   const std::wstring& marginMode, const double spreadBox[4],
                                   const double trimSize[2], const ImpoStepPart& step,
                                   int32_t rotation, int32_t Nx, int32_t Ny, FreeSpace freeSpace,
                                   double marginLeft, double marginBottom, int32_t& columns,
                                   int32_t& rows);
// The same for the editor, from the parameters.
void _CalculateAutoRepeatMaxGrid(ImpoDataRec& params, int32_t& columns, int32_t& rows);

// The page grid of a signature: the folding schema's number-up for the bound and stitched
// types (2, 3, 6, 7), the signature grid for every other type.
void signaturePageGrid(const ImpoLayoutParams& layout, int32_t& Nx, int32_t& Ny);

// The creep offset in points of the page with the 1-based ordinal of a schema whose highest
// ordinal is highestOrdinal, on the 1-based signature of distribution type distribution; a page
// turned by 180 degrees (Reversed) creeps the other way.
enum class PageTurn : bool { Upright, Reversed };
double _CalculateCreepCompensationValue(double creep, int32_t signature, int32_t distribution,
                                        int32_t ordinal, int32_t highestOrdinal, PageTurn turn);

namespace RIRI {

// The engine's lists are read through these: an index outside throws the out-of-range error
// the run's top catch reports.
[[noreturn]] void throwInvalidSubscript();

// Logs the message at ERROR under the function's trace name and throws it as the engine's
// exception (VIZIVEZCL_ERROR).
[[noreturn]] void throwEngineError(const std::wstring& message, const char* function, int line);
inline const wchar_t* const kInvalidTicketParameters =
    L"Job Ticket Parameter are invalid or incomplete";

// What one press sheet can hold. The largest presses print sheets of about 2 x 1.5 m, and a
// cell smaller than a few centimetres is no page: grids beyond these counts, and templates of
// more sheets than a job can have, are refused (throwEngineError, the message naming the
// ticket's values) before the engine spends minutes and gigabytes laying them out.
inline constexpr int32_t kImpoMaxCellsAlong = 100; // along one edge of the sheet
inline constexpr int64_t kImpoMaxCellsOnSheet = 2500;
inline constexpr int64_t kImpoMaxTemplateSheets = 5000;
// The layout's grids: the press sheet's NumberUp, the folding schema's KVX:NumberUp and, with
// StepDocs::Checked, the ticket's StepDocs repeat (the engine's own repeat is worked out to fit),
// each and all together. Cut and stack. Sheets filled leaf after leaf (a leaf is `sides` pages, its
// front then its back), `perSheet` leaves to a sheet, take for each place the page returned here,
// so that the cut sheets lie in stacks of `depth` sheets (0: every sheet of the job) whose leaves
// read on stack after stack, the first place's stack first. A place the job's pages do not reach
// (the short stacks of the last block) gets -1, a blank page.
std::vector<int32_t> impoStackOrder(int64_t pages, int32_t sides, int64_t perSheet, int64_t depth);

enum class StepDocs : bool { Ignored, Checked };
void checkImpoSheetGrids(const ImpoLayoutParams& layout, StepDocs stepDocsGrid,
                         const char* function);
void checkImpoTemplateSheets(int64_t sheets, const char* function);

// Opens the ticket file for writing; a ticket that cannot be read (damaged XML) is a ticket
// that cannot be opened: its parser's text is logged at ERROR under the function's name.
bool openTicketForWriting(KvPDF_Writer& writer, const OSPath& path, KvPDF_Base::IfMissing missing,
                          const char* function);

// True when a path has a ".." step.
bool hasParentStep(const std::wstring& path);

// The medium's x in the exposing window as a step-and-repeat run places it: centred in the
// window when the media group asks for it (a given x within the same whole point stays),
// else the window's own x.
double runMediaX(const ImpoLayoutParams& layout);

// The x from which a run of these parameters measures the layout's sheet marks (the output
// run's, whose window keeps its size): the imaging area's corner, which a step-and-repeat run
// moves to a centred medium's x.
double sheetMarksOriginX(const ImpoDataRec& params, const ImpoLayoutParams& layout);

template <class T> T& impoAt(std::vector<T>& v, long long i) {
    if (i < 0 || static_cast<unsigned long long>(i) >= v.size())
        throwInvalidSubscript();
    return v[static_cast<std::size_t>(i)];
}

template <class T> const T& impoAt(const std::vector<T>& v, long long i) {
    if (i < 0 || static_cast<unsigned long long>(i) >= v.size())
        throwInvalidSubscript();
    return v[static_cast<std::size_t>(i)];
}

} // namespace RIRI
