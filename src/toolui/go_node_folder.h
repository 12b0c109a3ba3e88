// The folders at the top of the documents tree: the plain folder of document nodes, the folder
// of the documents open in the host, and the favourites, whose files are kept per tool in the
// XML preferences ("Favorites" and "PADocPath" for page assembly, "DAFavorites" and
// "DADocPath" for document assembly).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/preferences.h"
#include "toolui/go_node.h"

class DocContainer;
class GONodeDoc;

class GONodeFolder : public GONode {
public:
    GONodeFolder(GONodeContext& ctx, const std::wstring& label, const GEVFont& style,
                 DocContainer* container);
    ~GONodeFolder() override;

    // A document node (first page only) in the folder's style, as the folder's last child.
    GONodeDoc* AddDocNode(GONodeContext& ctx, int index);
    void DrawContent(GONodeContext& ctx, const GEVRect& clip) override;

protected:
    void setIcon(GONodeContext& ctx, const wchar_t* file);

    DocContainer* container_;
    std::unique_ptr<GOBitmap> icon_;
};

class GONodeOpenDocs : public GONodeFolder {
public:
    GONodeOpenDocs(GONodeContext& ctx, const std::wstring& label, const GEVFont& style,
                   DocContainer* container);
};

class GONodeFavorites : public GONodeFolder {
public:
    // The tool name's first two characters choose the keys ("PA": page assembly).
    GONodeFavorites(GONodeContext& ctx, const std::wstring& label, const GEVFont& style,
                    DocContainer* container, const std::wstring& toolName);

    void BuildMenu(QVXView& view, int argument, QVXPopupMenu& menu) override;
    bool OnMenuCommand(QVXView& view, int argument, int command) override;

    // The file dialog; the chosen files become favourites.
    void AddFavorites(QVXView& view, GONodeContext& ctx);
    // What confirming the dialog with these paths does.
    void AddFavoritePaths(GONodeContext& ctx, const std::vector<std::wstring>& paths);
    // The children's paths, in node order, replace the stored list.
    void SaveFavorites();

    const std::wstring& FolderKey() const { return folderKey_; }
    const std::wstring& ListKey() const { return listKey_; }
    std::wstring LastFolder() const { return lastFolder_.Get(); }

private:
    PREFString lastFolder_;
    PREFOSPathArray paths_;
    std::wstring folderKey_;
    std::wstring listKey_;
};
