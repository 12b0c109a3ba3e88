// The sheet view's delegates: variant choices, page descriptions and mark element boxes.
#include "impose_editor/go_delegates.h"

#include <algorithm>
#include <exception>

#include "fpsdk/calls.h"
#include "impose_editor/impo_param.h"
#include "impose_editor/imposed_view.h"
#include "impose_editor/job_content.h"
#include "impose_editor/job_submit.h"
#include "infra/dbg_client.h"
#include "view/gev_event_handler.h"
#include "view/qvx_properties.h"

// Serves the sheet view with what it needs to know about sheets, content pages and marks. The
// surface delegate pairs the variants offered by the latest result with the user's choices, and
// UpdateVariants keeps the two in step. The page delegate traces a logical page back to its
// document. The mark delegate works out the painted boxes of a mark, caching them per document
// page, and writes moves straight into the job's parameters.
GOSurfaceDlgt::GOSurfaceDlgt(GEVNotify* notify, int kind) : notify_(notify), kind_(kind) {
    DBG_TRACE_SCOPE("GOSurfaceDlgt::GOSurfaceDlgt");
}

void GOSurfaceDlgt::GetVariantSelection(std::map<int32_t, std::wstring>& out) const {
    out = chosen_;
}

// Works in two passes: first the offers are gathered anew, then the choices are checked against
// them. Names keep the order in which they are first met, front before back, without duplicates or
// empty ones.
void GOSurfaceDlgt::UpdateVariants(const ImpoOutputRec& result) {
    DBG_TRACE_SCOPE("GOSurfaceDlgt::UpdateVariants");
    offered_.clear();
    int32_t sheet = 0;
    for (const ImpoSignatureRec& sig : result.PrintLayout.vSignatures)
        for (const ImpoSheetRec& s : sig.vSheets) {
            ++sheet;
            // The lookup creates the sheet's entry, which is taken out again below if neither side
            // names a variant. An entry in offered_ therefore has at least one name.
            std::vector<std::wstring>& names = offered_[sheet];
            for (const ImpoSurfaceRec* surface : {&s.Front, &s.Back})
                for (const std::wstring& name : surface->vVariantNames)
                    if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end())
                        names.push_back(name);
            if (names.empty())
                offered_.erase(sheet);
        }
    for (auto it = chosen_.begin(); it != chosen_.end();) {
        const auto o = offered_.find(it->first);
        // "ALL" survives as long as the sheet offers any variant. A choice of "B" is dropped when
        // the new result offers only "A" for that sheet.
        const bool kept = o != offered_.end() &&
                          (it->second == L"ALL" || std::find(o->second.begin(), o->second.end(),
                                                             it->second) != o->second.end());
        // Erasing invalidates the iterator, so the loop goes on from the one erase returns.
        it = kept ? std::next(it) : chosen_.erase(it);
    }
}

std::vector<std::wstring> GOSurfaceDlgt::GetVariants(int32_t sheet) const {
    const auto it = offered_.find(sheet);
    return it == offered_.end() ? std::vector<std::wstring>() : it->second;
}

std::wstring GOSurfaceDlgt::GetChosen(int32_t sheet) const {
    const auto it = chosen_.find(sheet);
    return it == chosen_.end() ? std::wstring() : it->second;
}

bool GOSurfaceDlgt::SelectVariant(int32_t sheet, const std::wstring& variant) {
    DBG_TRACE_SCOPE("GOSurfaceDlgt::SelectVariant");
    const std::vector<std::wstring> offered = GetVariants(sheet);
    if (variant != L"ALL" && std::find(offered.begin(), offered.end(), variant) == offered.end())
        return false;
    const auto it = chosen_.find(sheet);
    if (it != chosen_.end() && it->second == variant)
        return false;
    // Stored before the event goes out, so a receiver that calls GetVariantSelection already gets
    // the new choice.
    chosen_[sheet] = variant;
    if (notify_)
        notify_->Event(L"VariantDidChange", 0, 0, kind_);
    return true;
}

GOPageDlgt::GOPageDlgt(ImposedView* view, JobContent* content, ImpoParam* params)
    : view_(view), content_(content), params_(params) {
    DBG_TRACE_SCOPE("GOPageDlgt::GOPageDlgt");
}

bool GOPageDlgt::FindPage(int32_t ord, std::wstring& file, int32_t& page) const {
    if (!content_ || ord < 0)
        return false;
    // Counts down through the lists. With lists of 2 and 3 pages, ord 3 leaves k = 1 after the
    // first list and finds the second page of the second. When nothing is found, file and page are
    // left as they were.
    int32_t k = ord;
    for (const DocPageList& list : content_->GetPageLists()) {
        if (k < static_cast<int32_t>(list.pages.size())) {
            file = list.document ? list.document->GetFileName() : std::wstring();
            page = list.pages[size_t(k)];
            return true;
        }
        k -= static_cast<int32_t>(list.pages.size());
    }
    return false;
}

std::wstring GOPageDlgt::Describe(const PlacedObjectRec& placed) const {
    QVXProperties& texts = QVXProperties::Instance();
    // The ord counts from 0 and the text from 1, so ord 2 reads as page 3.
    std::wstring out = texts.GetString("IDS_DLG_PAGE") + L" " + std::to_wstring(placed.ord + 1);
    std::wstring file;
    int32_t page = 0;
    if (FindPage(placed.ord, file, page))
        out +=
            L": " + file + L", " + texts.GetString("IDS_DLG_PAGE") + L" " + std::to_wstring(page);
    return out;
}

GOMarkDlgt::GOMarkDlgt(ImpoParam* params, GEVNotify* notify) : params_(params), notify_(notify) {
    DBG_TRACE_SCOPE("GOMarkDlgt::GOMarkDlgt");
}

std::vector<ElemBBoxParse::Rect> GOMarkDlgt::GetPageElemRects(PDDoc doc, int32_t pageIndex) const {
    DBG_TRACE_SCOPE("GOMarkDlgt::GetPageElemRects");
    if (!doc)
        return {};
    try {
        return ElemBBoxParse::PageElements(doc, pageIndex);
    } catch (const std::exception& e) {
        // A damaged or missing page shows no elements; the view stays usable.
        DBG_TRACE(DBG::LEVEL_ERROR, "GOMarkDlgt::GetPageElemRects",
                  "page " << pageIndex << ": " << e.what());
    } catch (...) {
        DBG_TRACE(DBG::LEVEL_ERROR, "GOMarkDlgt::GetPageElemRects",
                  "Unknown error on page " << pageIndex);
    }
    return {};
}

std::vector<std::array<double, 4>> GOMarkDlgt::MarkElements(const PlacedObjectRec& placed) {
    std::vector<std::array<double, 4>> out;
    if (!job_ || !placed.markFlag || placed.fileIndex < 0)
        return out;
    // Fetched on each call because the cache is keyed by document handles, which are good only
    // while the job's list of mark documents is unchanged.
    const std::vector<PDDoc> sources = JobSubmit::MarkSources(*job_);
    if (sources != sources_) {
        // Other documents: pages read before may belong to closed ones.
        sources_ = sources;
        pages_.clear();
    }
    if (placed.fileIndex >= static_cast<int32_t>(sources_.size()))
        return out;
    PDDoc doc = sources_[size_t(placed.fileIndex)];
    if (!doc)
        return out;
    // For a mark, ord is the 0-based page within its own document, so the document belongs to the
    // key as well.
    const auto key = std::make_pair(doc, placed.ord);
    auto it = pages_.find(key);
    // An empty list from a failed read is kept too, so a damaged page is not read again until the
    // documents change.
    if (it == pages_.end())
        it = pages_.emplace(key, GetPageElemRects(doc, placed.ord)).first;
    const double* m = placed.ctm;
    // The view's own run may leave a clip box with its corners swapped.
    const double clip[4] = {std::min(placed.clipRect[0], placed.clipRect[2]),
                            std::min(placed.clipRect[1], placed.clipRect[3]),
                            std::max(placed.clipRect[0], placed.clipRect[2]),
                            std::max(placed.clipRect[1], placed.clipRect[3])};
    // A clip box without area counts as no clipping, and the elements then keep their full boxes.
    const bool clipped = clip[2] > clip[0] && clip[3] > clip[1];
    for (const ElemBBoxParse::Rect& r : it->second) {
        double x1 = 1e300, y1 = 1e300, x2 = -1e300, y2 = -1e300;
        // All four corners are needed because the matrix may turn the box: bit 0 of c picks the
        // right edge, bit 1 the top. With the matrix 0, 1, -1, 0, 100, 0, a box at 10, 20 of size
        // 30 by 5 becomes 75, 10 to 80, 40.
        for (int c = 0; c < 4; ++c) {
            const double x = r.x + (c & 1 ? r.width : 0), y = r.y + (c & 2 ? r.height : 0);
            const double tx = m[0] * x + m[2] * y + m[4], ty = m[1] * x + m[3] * y + m[5];
            x1 = std::min(x1, tx);
            y1 = std::min(y1, ty);
            x2 = std::max(x2, tx);
            y2 = std::max(y2, ty);
        }
        if (clipped) {
            x1 = std::max(x1, clip[0]);
            y1 = std::max(y1, clip[1]);
            x2 = std::min(x2, clip[2]);
            y2 = std::min(y2, clip[3]);
            // Drops an element wholly outside the clip box; one that just touches its edge stays,
            // with no width or height.
            if (x2 < x1 || y2 < y1)
                continue;
        }
        out.push_back({x1, y1, x2, y2});
    }
    return out;
}

namespace {
constexpr int32_t kInfoTextMark = 4;
constexpr int32_t kPDFMark = 6;
} // namespace

// Decides which marks MoveMark may touch. The information text needs a method set; a PDF mark
// needs an index that lies within the job's list, which is 0 to 2 for three marks.
bool GOMarkDlgt::CanMove(const PlacedObjectRec& placed) const {
    if (!params_ || !params_->GetImpoData() || !placed.markFlag)
        return false;
    const ImpoMarksParams& marks = params_->GetImpoData()->PrintLayout.Marks;
    if (placed.Details.markKind == kInfoTextMark)
        return !marks.InfoText.infoTextMethod.empty();
    const int32_t k = placed.Details.pdfMarkIndex;
    return placed.Details.markKind == kPDFMark && k >= 0 &&
           k < static_cast<int32_t>(marks.vPDFMarks.size());
}

// Changes the parameters in place and sends no event itself; the return value tells the caller
// whether anything moved.
bool GOMarkDlgt::MoveMark(const PlacedObjectRec& placed, double dx, double dy) {
    DBG_TRACE_SCOPE("GOMarkDlgt::MoveMark");
    if (!CanMove(placed))
        return false;
    ImpoMarksParams& marks = params_->GetImpoData()->PrintLayout.Marks;
    if (placed.Details.markKind == kInfoTextMark) {
        // The position counts from the line's own edge (the foot, along it from the left); a
        // line its code keeps at another edge moves with that edge's turn.
        const std::wstring& code = marks.InfoText.positionCode;
        // Turns the surface's dx, dy into the line's own directions. For a move of 5, 3 the values
        // along and across are 5, 3 by default, 5, -3 for UR, 3, 5 for UL and -3, -5 for LR.
        double along = dx, across = dy;
        if (code == L"UR")
            across = -dy;
        else if (code == L"UL")
            along = dy, across = dx;
        else if (code == L"LR")
            along = -dy, across = -dx;
        double* p = marks.InfoText.position;
        // Both corners shift by the same amounts, so the text box keeps its size.
        p[0] += along, p[1] += across, p[2] += along, p[3] += across;
        return true;
    }
    // The index needs no further check, because CanMove has already held it against the size of
    // this list.
    ImpoMarkRec& mark = marks.vPDFMarks[size_t(placed.Details.pdfMarkIndex)];
    mark.positionFront[0] += dx;
    mark.positionFront[1] += dy;
    mark.positionBack[0] += dx;
    mark.positionBack[1] += dy;
    return true;
}

// A mark without a descriptive name gets the general text for marks, so the result does not depend
// on the name being filled in.
std::wstring GOMarkDlgt::Describe(const PlacedObjectRec& placed) const {
    return placed.descriptiveName.empty() ? QVXProperties::Instance().GetString("IDS_DLG_MARK")
                                          : placed.descriptiveName;
}
