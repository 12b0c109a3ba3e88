// A drag out of a tool window that offers a copy only, under the tool windows' copy cursor.
#pragma once

class wxDataObject;
class wxWindow;

// Drags data from source until it is dropped or given up (the wxDropSource's modal loop).
void DragAsCopy(wxDataObject& data, wxWindow* source);
