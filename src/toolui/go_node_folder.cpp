// Folder, open-documents and favourites nodes of the documents tree.
#include "toolui/go_node_folder.h"

#include <wx/filedlg.h>

#include "infra/os_path.h"
#include "toolui/doc_container.h"
#include "toolui/docs_view.h"
#include "toolui/go_node_doc.h"
#include "view/qvx_popup_menu.h"
#include "view/qvx_properties.h"

// The label's place and the row are measured from the folder icon, so the icon has to exist first.
// Derived classes overwrite the kind after this constructor has run.
GONodeFolder::GONodeFolder(GONodeContext& ctx, const std::wstring& label, const GEVFont& style,
                           DocContainer* container)
    : container_(container) {
    kind_ = L"FolderNode";
    icon_ = std::make_unique<GOBitmap>(ctx.dc, L"Folder.png", GEVPoint{0, 0});
    const GEVRect icon = icon_->GetBounds();
    SetLabel(ctx, label, {icon.width + 0.1, icon.height * 0.5}, style, 2);
    row_ = icon;
    UnionRect(row_, label_->GetBounds());
}

GONodeFolder::~GONodeFolder() = default;

// Swaps the picture only. The label and the row keep the measurements of the constructor's icon,
// so an icon of another size would not move them.
void GONodeFolder::setIcon(GONodeContext& ctx, const wchar_t* file) {
    icon_ = std::make_unique<GOBitmap>(ctx.dc, file, GEVPoint{0, 0});
}

// The node belongs to the tree once added; the returned pointer is for adjusting it, as the
// open-documents folder does with its menu flag.
GONodeDoc* GONodeFolder::AddDocNode(GONodeContext& ctx, int index) {
    auto* node = new GONodeDoc(ctx, style_, container_, index, GONodeDoc::PageNodes::FirstPage);
    AddChild(ctx, node);
    return node;
}

void GONodeFolder::DrawContent(GONodeContext& ctx, const GEVRect& clip) {
    icon_->Draw(ctx.dc, clip);
}

GONodeOpenDocs::GONodeOpenDocs(GONodeContext& ctx, const std::wstring& label,
                               const GEVFont& style, DocContainer* container)
    : GONodeFolder(ctx, label, style, container) {
    kind_ = L"OpenDocsNode";
    // The open flags are read once, here. Documents opened later do not appear by themselves.
    for (int i = 0; i < container_->Count(); ++i)
        if (container_->GetOpenFlag(i))
            AddDocNode(ctx, i)->menu = false;
}

GONodeFavorites::GONodeFavorites(GONodeContext& ctx, const std::wstring& label,
                                 const GEVFont& style, DocContainer* container,
                                 const std::wstring& toolName)
    : GONodeFolder(ctx, label, style, container) {
    setIcon(ctx, L"FavoriteFolder.png");
    kind_ = L"FavoritesNode";
    // Only the start of the tool name counts. The two kinds of tool keep separate last folders and
    // separate lists, and the keys must be chosen before the Init calls below.
    const bool pageAssembly = toolName.rfind(L"PA", 0) == 0;
    folderKey_ = pageAssembly ? L"PADocPath" : L"DADocPath";
    listKey_ = pageAssembly ? L"Favorites" : L"DAFavorites";
    Preferences* prefs = Preferences::Instance();
    lastFolder_.Init(folderKey_, prefs);
    paths_.Init(listKey_, prefs);
    std::vector<OSPath> stored;
    paths_.Get(stored);
    bool added = false;
    for (const OSPath& p : stored) {
        // A file that is gone gets no node. Its stored entry stays until the next SaveFavorites,
        // which writes only what has a node.
        if (!p.exists())
            continue;
        AddDocNode(ctx, container_->AddPath(p, ListedAs::Favorite));
        added = true;
    }
    if (added)
        ctx.layoutDirty = true;
}

void GONodeFavorites::BuildMenu(QVXView&, int, QVXPopupMenu& menu) {
    menu.AddItem("IDS_MN_ADD", "", "", QVXPopupMenu::kNormal, 0);
}

// The tree's context is not among the arguments, so it is taken from the view. True means that the
// command was recognised, even when the user cancels the file dialog.
bool GONodeFavorites::OnMenuCommand(QVXView& view, int, int command) {
    if (command != QVXProperties::Instance().GetId("IDS_MN_ADD"))
        return false;
    if (auto* docs = dynamic_cast<DocsView*>(&view))
        AddFavorites(view, docs->Context());
    return true;
}

void GONodeFavorites::AddFavorites(QVXView& view, GONodeContext& ctx) {
    QVXProperties& texts = QVXProperties::Instance();
    wxFileDialog dialog(&view, texts.GetWxString("IDS_DLG_SELECTFILE"), lastFolder_.Get(),
                        wxEmptyString, texts.GetWxString("IDS_DLG_PDFFILES") + " (*.pdf)|*.pdf",
                        wxFD_OPEN | wxFD_MULTIPLE, wxDefaultPosition, wxDefaultSize, "filedlg");
    dialog.CentreOnParent(wxBOTH);
    // Cancelling leaves the list and the remembered folder untouched.
    if (dialog.ShowModal() != wxID_OK)
        return;
    wxArrayString chosen;
    dialog.GetPaths(chosen);
    std::vector<std::wstring> paths;
    for (const wxString& p : chosen)
        paths.push_back(p.ToStdWstring());
    AddFavoritePaths(ctx, paths);
}

// Paths are added in the given order without a check for duplicates here, and the last one decides
// the remembered folder. An empty list still saves and marks the layout.
void GONodeFavorites::AddFavoritePaths(GONodeContext& ctx, const std::vector<std::wstring>& paths) {
    for (const std::wstring& p : paths) {
        const OSPath path(p);
        lastFolder_.Set(path.getDirectory());
        AddDocNode(ctx, container_->AddPath(path, ListedAs::Favorite));
        // ToggleExpanded flips the state, so it is called only while collapsed. It follows
        // AddDocNode, so the folder already has a child when it opens.
        if (!expanded)
            ToggleExpanded(ctx);
    }
    ctx.layoutDirty = true;
    SaveFavorites();
}

// Replaces the whole stored list with the children in tree order. Each child has to be a document
// node with "Doc" set, because a missing property would read as index 0.
void GONodeFavorites::SaveFavorites() {
    std::vector<OSPath> list;
    for (GONode* n = firstChild_; n; n = n->NextSibling())
        list.emplace_back(container_->GetPath(n->Prop(L"Doc", 0)));
    paths_.Set(list);
}
