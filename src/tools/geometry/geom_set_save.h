// The "save as" of the geometry tool's sets (page-box, grid and split sets): a save dialog in the
// set folder with the current name; the chosen file name becomes the set name once it passes the
// checks (not reserved, the set folder itself, values the caller takes over), and the model
// writes the set. Refusals and a failed write are told in a message box.
#pragma once

#include <functional>
#include <string>

class DialogData;
class wxWindow;

enum class GeomSaveAs { Cancelled, Refused, Written };

struct GeomSaveAsChecks {
    // True for a name no new set may take.
    std::function<bool(const std::string& name)> reserved;
    // Takes the dialog's values over into the model; false (with its own message) refuses.
    std::function<bool()> takeOver;
};

GeomSaveAs RunGeomSaveAs(wxWindow* parent, DialogData* model, const std::string& preset,
                         const GeomSaveAsChecks& checks);

// Whether a folder the user chose is the set folder: both as canonical paths, exactly.
bool IsGeomSetFolder(const std::string& chosen, const std::string& setFolder);

// A message box with OK and the error icon.
void ShowGeomError(wxWindow* parent, const std::string& text);
