/*
 * Runs one modal drag with the same PNG icon for all three cursors; if the image file is missing,
 * an empty icon is passed instead.
 */
#include "toolui/copy_drag.h"

#include <wx/dnd.h>
#include <wx/icon.h>

#include "infra/os_path.h"
#include "view/qvx_system.h"

void DragAsCopy(wxDataObject& data, wxWindow* source) {
    wxIcon cursor;
    const OSPath file = QVXSystem::Instance().GetImageFile(L"dnd_copy.png");
    if (file.isFile())
        cursor.LoadFile(wxString(file.getPath()), wxBITMAP_TYPE_PNG);
    wxDropSource drag(data, source, cursor, cursor, cursor);
    drag.DoDragDrop(wxDrag_CopyOnly);
}
