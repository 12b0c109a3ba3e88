// Drop targets of the documents panels: files dragged from the desktop onto the documents view
// or the document assembly list, and the document-part ids ("IdMap") that the document
// assembly tool drags between its tree and its list. The grid is reached through DADropGrid,
// which the document assembly tool implements.
#pragma once

#include <cstddef>
#include <wx/dnd.h>

class DocsView;

class DADropGrid {
public:
    virtual ~DADropGrid() = default;
    // The grid's feedback while something is dragged over it.
    virtual wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult def) = 0;
    // The list the grid belongs to takes dropped files.
    virtual void OnDropFilesOnList(wxCoord x, wxCoord y, const wxArrayString& files) = 0;
    virtual void SetDragRow(int row) = 0;
    // True when the grid takes the block of an "IdMap" drop.
    virtual bool OnDropIdMap(const void* data, size_t size) = 0;
};

class DocsDnDFile : public wxFileDropTarget {
public:
    explicit DocsDnDFile(DocsView* view) : view_(view) {}
    explicit DocsDnDFile(DADropGrid* grid) : grid_(grid) {}

    wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult def) override;
    bool OnDropFiles(wxCoord x, wxCoord y, const wxArrayString& files) override;

private:
    DocsView* view_ = nullptr;
    DADropGrid* grid_ = nullptr;
};

class DnDDAIdMap : public wxDropTarget {
public:
    static constexpr const char* kFormat = "IdMap";

    explicit DnDDAIdMap(DADropGrid* grid);

    wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult def) override;
    wxDragResult OnData(wxCoord x, wxCoord y, wxDragResult def) override;
    // What a drop of the block at the point does once the toolkit has fetched it.
    wxDragResult Deliver(wxCoord x, wxCoord y, const void* data, size_t size, wxDragResult def);

protected:
    wxCustomDataObject* idMap_;

private:
    DADropGrid* grid_;
};
