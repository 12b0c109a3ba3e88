// The documents tree of a job frame: under the root ("IDS_DLG_CONTENT") one node per content
// document (its file name, "Undef" for a placeholder) with a node per page the job takes from
// it, each telling where the sheet view places it ("sheet 1, front") or that it is not placed
// (greyed). Choosing a page node selects that placed page in the sheet view.
#pragma once

#include <string>
#include <vector>

#include <wx/treectrl.h>

class ImposedView;
class JobContent;
class QVXPopupMenu;
struct GEVPoint;

class DocsViewTOX : public wxTreeCtrl {
public:
    DocsViewTOX(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = wxTR_DEFAULT_STYLE,
                const wxValidator& validator = wxDefaultValidator,
                const wxString& name = "docsview");

    // Rebuilds the tree from the content; the view (may be null) tells where pages are placed.
    void SetContent(JobContent* content, ImposedView* view);
    // Renews the page nodes' texts from the view's current result.
    void UpdatePageNodes(ImposedView* view);
    // The sheet view goes before the tree: no page is selected in it from then on.
    void ForgetView() { view_ = nullptr; }
    // The 0-based logical page of a page node, -1 for other nodes.
    int PageOf(const wxTreeItemId& item) const;
    // The page node of a logical page (invalid when the tree has none).
    wxTreeItemId FindPage(int page) const;
    // The text a page node shows.
    const std::wstring& PageText(int page) const;
    // The width the tree needs to show the texts of its expanded nodes whole, in pixels.
    int TextsWidth() const;
    // Context menu and commands as the sheet view has them: the node under a client point is
    // selected; no items of its own.
    bool FillContextMenu(const GEVPoint& p, QVXPopupMenu& menu);
    bool OnMenuCommand(const GEVPoint& p, int command);

private:
    void OnSelChanged(wxTreeEvent& event);

    ImposedView* view_ = nullptr;
    std::vector<wxTreeItemId> pageNodes_;
    std::vector<int32_t> pageNumbers_; // 1-based page of its document, per logical page
    std::vector<std::wstring> pageTexts_;
    bool filling_ = false;
};
