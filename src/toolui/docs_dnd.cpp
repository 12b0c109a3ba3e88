// Drop targets of the documents panels.
#include "toolui/docs_dnd.h"

#include "toolui/docs_view.h"

wxDragResult DocsDnDFile::OnDragOver(wxCoord x, wxCoord y, wxDragResult def) {
    if (view_) {
        view_->OnDragOver(x, y);
        return def;
    }
    return grid_ ? grid_->OnDragOver(x, y, def) : def;
}

bool DocsDnDFile::OnDropFiles(wxCoord x, wxCoord y, const wxArrayString& files) {
    if (view_) {
        std::vector<std::wstring> paths;
        for (const wxString& f : files)
            paths.push_back(f.ToStdWstring());
        return view_->OnDropFiles(GEVPoint{double(x), double(y)}, paths);
    }
    if (grid_) {
        grid_->OnDropFilesOnList(x, y, files);
        grid_->SetDragRow(-1);
    }
    return true;
}

DnDDAIdMap::DnDDAIdMap(DADropGrid* grid)
    : idMap_(new wxCustomDataObject(wxDataFormat(kFormat))), grid_(grid) {
    SetDataObject(idMap_);
}

wxDragResult DnDDAIdMap::OnDragOver(wxCoord x, wxCoord y, wxDragResult def) {
    grid_->OnDragOver(x, y, def);
    return def;
}

wxDragResult DnDDAIdMap::OnData(wxCoord x, wxCoord y, wxDragResult def) {
    if (!GetData())
        return wxDragNone;
    return Deliver(x, y, idMap_->GetData(), idMap_->GetSize(), def);
}

wxDragResult DnDDAIdMap::Deliver(wxCoord, wxCoord, const void* data, size_t size,
                                 wxDragResult def) {
    return grid_->OnDropIdMap(data, size) ? def : wxDragNone;
}
