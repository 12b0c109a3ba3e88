// The documents tree: documents, their pages and where the pages are placed.
#include "impose_editor/docs_view_tox.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include <wx/settings.h>

#include "impose_editor/imposed_view.h"
#include "impose_editor/job_content.h"
#include "impose_editor/job_res.h"
#include "infra/dbg_client.h"
#include "view/gev_types.h"
#include "view/qvx_properties.h"

namespace {

// Shows documents and their pages as a tree and ties each page node to the sheet view by a logical
// page number. SetContent rebuilds the nodes together with three parallel vectors indexed by that
// number, then lets UpdatePageNodes write the texts. UpdatePageNodes can also run alone when only
// the placement has changed. Choosing a page node passes its number to the view through
// OnSelChanged.
class PageNodeData : public wxTreeItemData {
public:
    explicit PageNodeData(int page) : page(page) {}
    int page;
};

// Where each logical page is placed: the 1-based sheet and the side (1 front, 2 back) of its
// first placement.
std::map<int, std::pair<int, int>> placements(const ImposedView* view) {
    std::map<int, std::pair<int, int>> out;
    if (!view)
        return out;
    // The count runs on across signatures: with two signatures of two sheets, the first sheet of
    // the second one is 3.
    int sheet = 0;
    const ImpoOutputRec& r = view->GetResult();
    for (const ImpoSignatureRec& sig : r.PrintLayout.vSignatures)
        for (const ImpoSheetRec& s : sig.vSheets) {
            ++sheet;
            int side = 0;
            for (const ImpoSurfaceRec* surface : {&s.Front, &s.Back}) {
                ++side;
                // Bit 2 of sidesCode lets the back take part. With sidesCode 1 the test 1 & 2
                // gives 0 and the back is skipped; with 3 it is read.
                if (side == 2 && !(r.sidesCode & 2))
                    continue;
                // Marks, inactive objects and objects with a file index do not count as placed
                // pages. Since emplace leaves an existing key alone, a page on sheet 1 front and
                // again on sheet 3 back stays at sheet 1, side 1.
                for (const PlacedObjectRec& o : surface->vPlacedObjects)
                    if (o.active && o.markFlag == 0 && o.fileIndex < 0 && o.ord >= 0)
                        out.emplace(o.ord, std::make_pair(sheet, side));
            }
        }
    return out;
}

} // namespace

DocsViewTOX::DocsViewTOX(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                         long style, const wxValidator& validator, const wxString& name)
    : wxTreeCtrl(parent, id, pos, size, style, validator, name) {
    DBG_TRACE_SCOPE("DocsViewTOX::DocsViewTOX");
    Bind(wxEVT_TREE_SEL_CHANGED, &DocsViewTOX::OnSelChanged, this);
}

void DocsViewTOX::SetContent(JobContent* content, ImposedView* view) {
    DBG_TRACE_SCOPE("DocsViewTOX::SetContent");
    // Deleting and adding items can raise selection events; while this flag is set OnSelChanged
    // ignores them, so a rebuild does not change the selection in the view.
    filling_ = true;
    view_ = view;
    DeleteAllItems();
    // The stored item ids die with the deleted items, so the vectors must be emptied along with
    // the tree.
    pageNodes_.clear();
    pageNumbers_.clear();
    pageTexts_.clear();
    const wxTreeItemId root = AddRoot(QVXProperties::Instance().GetString("IDS_DLG_CONTENT"));
    if (content) {
        // Counts across all lists and is not reset per document: lists of 2 and 3 pages get the
        // numbers 0, 1 and 2, 3, 4.
        int page = 0;
        for (const DocPageList& list : content->GetPageLists()) {
            const std::wstring name = !list.document || list.document->GetPath().empty()
                                          ? JobRes::kUndefined
                                          : list.document->GetFileName();
            const wxTreeItemId doc = AppendItem(root, name);
            for (int32_t n : list.pages) {
                // The node starts without text, which UpdatePageNodes fills in below. The tree
                // owns the PageNodeData and deletes it with the item.
                pageNodes_.push_back(
                    AppendItem(doc, wxEmptyString, -1, -1, new PageNodeData(page)));
                pageNumbers_.push_back(n);
                pageTexts_.emplace_back();
                ++page;
            }
        }
        // Documents without pages in the job still show.
        for (size_t i = 0; i < content->GetNumDocuments(); ++i) {
            JobDocument* d = content->GetDocument(i);
            bool listed = false;
            for (const DocPageList& list : content->GetPageLists())
                listed = listed || list.document == d;
            if (!listed)
                AppendItem(root, d->GetPath().empty() ? JobRes::kUndefined : d->GetFileName());
        }
    }
    UpdatePageNodes(view);
    ExpandAll();
    filling_ = false;
}

void DocsViewTOX::UpdatePageNodes(ImposedView* view) {
    DBG_TRACE_SCOPE("DocsViewTOX::UpdatePageNodes");
    view_ = view;
    QVXProperties& t = QVXProperties::Instance();
    const std::map<int, std::pair<int, int>> placed = placements(view);
    const wxColour grey = wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT);
    const wxColour normal = wxSystemSettings::GetColour(wxSYS_COLOUR_LISTBOXTEXT);
    for (size_t i = 0; i < pageNodes_.size(); ++i) {
        std::wstring text = t.GetString("IDS_DLG_PAGE") + L" " + std::to_wstring(pageNumbers_[i]);
        // The vector index is compared with the ord of placed objects, so both must count pages
        // from 0 in page-list order.
        const auto it = placed.find(static_cast<int>(i));
        if (it != placed.end()) {
            text +=
                L": " + t.GetString("IDS_DLG_DOCS_SHEET") + L" " +
                std::to_wstring(it->second.first) + L", " +
                t.GetString(it->second.second == 1 ? "IDS_DLG_SIDE_FRONT" : "IDS_DLG_SIDE_BACK");
        } else {
            text += L" " + t.GetString("IDS_DLG_DOCS_NOTPLACED");
        }
        pageTexts_[i] = text;
        SetItemText(pageNodes_[i], text);
        SetItemTextColour(pageNodes_[i], it != placed.end() ? normal : grey);
    }
}

int DocsViewTOX::PageOf(const wxTreeItemId& item) const {
    if (!item.IsOk())
        return -1;
    // The root and the document nodes are added without data, so the cast gives null and they
    // report -1.
    const auto* data = dynamic_cast<const PageNodeData*>(GetItemData(item));
    return data ? data->page : -1;
}

wxTreeItemId DocsViewTOX::FindPage(int page) const {
    return page >= 0 && page < static_cast<int>(pageNodes_.size()) ? pageNodes_[size_t(page)]
                                                                   : wxTreeItemId();
}

const std::wstring& DocsViewTOX::PageText(int page) const {
    // Gives the returned reference something lasting to point to when the page is out of range.
    static const std::wstring none;
    return page >= 0 && page < static_cast<int>(pageTexts_.size()) ? pageTexts_[size_t(page)]
                                                                   : none;
}

bool DocsViewTOX::FillContextMenu(const GEVPoint& p, QVXPopupMenu&) {
    int flags = 0;
    const wxTreeItemId item = HitTest(wxPoint(int(p.x), int(p.y)), flags);
    // A change of selection made here raises the usual event, so it reaches the sheet view through
    // OnSelChanged too.
    if (item.IsOk())
        SelectItem(item);
    return false;
}

bool DocsViewTOX::OnMenuCommand(const GEVPoint&, int) {
    return false;
}

void DocsViewTOX::OnSelChanged(wxTreeEvent& event) {
    event.Skip();
    // Selection events may still arrive while the control is being destroyed, when the view must
    // not be called.
    if (filling_ || !view_ || IsBeingDeleted())
        return;
    const int page = PageOf(event.GetItem());
    if (page >= 0)
        view_->SelectPlacedPage(page);
}

int DocsViewTOX::TextsWidth() const {
    int right = 0;
    std::vector<wxTreeItemId> pending;
    if (GetRootItem().IsOk())
        pending.push_back(GetRootItem());
    while (!pending.empty()) {
        const wxTreeItemId item = pending.back();
        pending.pop_back();
        wxRect r;
        // The rectangle is relative to the visible area, hence the added scroll position. GetRight
        // is the last pixel inside: a text at x 10 that is 50 wide gives 59, and the 1 makes it
        // 60.
        if (GetBoundingRect(item, r, true))
            right = std::max(right, r.GetRight() + 1 + GetScrollPos(wxHORIZONTAL));
        // Children of a collapsed node are not displayed, so they do not widen the result.
        if (!IsExpanded(item))
            continue;
        wxTreeItemIdValue cookie;
        for (wxTreeItemId c = GetFirstChild(item, cookie); c.IsOk(); c = GetNextChild(item, cookie))
            pending.push_back(c);
    }
    // A character's room beyond the widest text, and the frame the control draws.
    return right + GetCharWidth() + (GetSize().x - GetClientSize().x);
}
