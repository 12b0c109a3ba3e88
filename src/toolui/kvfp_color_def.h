// The controls that show one colour: per component a label naming it on that component's colour
// and a percentage entry with its value, a choice of the colour model and a swatch of the whole
// colour. The widget owns none of them: the dialog or panel creates them in its layout and hands
// them over; the widget fills, shows, hides and enables them.
//
// Model indexes (the items of the dialogs' model choices): 0 CMYK, 1 Lab, 2 RGB, 3 multi-ink
// (the components over a colour table). CMYK, RGB and multi-ink components (0 to 1) show as
// percentages, Lab components as they are (L 0 to 100, a and b -128 to 127).
#pragma once

// wx/weakref.h uses std::is_base_of without including its header.
#include <type_traits>

#include <wx/weakref.h>

#include <array>
#include <functional>
#include <vector>

#include "toolui/dialog_wx_basic.h"
#include "toolui/kvui_number_ctrl.h"

class SColTable;
class SColor;
class wxChoice;
class wxFocusEvent;
class wxStaticBitmap;
class wxStaticText;
class wxWindow;

class KVFPColorDef : public DialogWxBasic {
public:
    static constexpr int kMaxRows = 16;

    KVFPColorDef();
    ~KVFPColorDef() override;
    KVFPColorDef(const KVFPColorDef&) = delete;
    KVFPColorDef& operator=(const KVFPColorDef&) = delete;

    // Takes over n rows (at most 16; labels and extras may be null, or their arrays absent),
    // gives every control the dialog font and every entry one decimal, no suffix, 0 to 100.
    void Create(int n, wxStaticText* const* labels, KVUIPercentCtrl* const* entries,
                wxWindow* const* extras, wxChoice* modelChoice, wxStaticBitmap* swatch);

    // Shows a colour (null: none) in a model (-1: the colour's own, which the model choice then
    // selects); multi-ink components are those over table when one is given.
    void SetColor(const SColor* colour, int model, const SColTable* table);
    // Shows four process values (fractions) without a colour object; null: none.
    void SetValues(const double* cmyk);
    // The swatch in the colour's RGB, light grey without a colour.
    void UpdateSwatch(const SColor* colour);
    void Enable(bool enable);
    // The row whose entry has the id; -1 when none.
    int FindRow(int windowId) const;
    // Adds a row from index 4 on where a row has no label, beside the row before it; the index,
    // or -1 when there is no room (16 rows) or no row before it to stand beside.
    int AddRow();

    // The model a colour shows in by itself.
    static int DerivedModel(const SColor& colour);
    // Components shown by the last SetColor / SetValues.
    int shownComponents() const { return shown_; }

    bool hideRowsWithoutColour = true;
    int rowCount = 0;
    int initialRowCount = 0;
    std::array<wxStaticText*, kMaxRows> rowLabels{};
    std::array<KVUIPercentCtrl*, kMaxRows> rowEntries{};
    std::array<wxWindow*, kMaxRows> rowExtras{};
    wxChoice* modelChoice = nullptr;
    wxStaticBitmap* swatch = nullptr;
    // Called when an entry of a row added at run time loses the focus (the owner's handler);
    // without one the event takes its default course.
    std::function<void(wxFocusEvent&)> focusHandler;

private:
    void onAddedEntryFocusLost(wxFocusEvent& event);
    // Shows (or hides) row i; true when that changed anything.
    bool showRow(int i, bool show);
    void clearRows();
    void relayout();

    int shown_ = 0;
    // The entries of rows added at run time, which the window owning them may delete first.
    std::vector<wxWeakRef<KVUIPercentCtrl>> addedEntries_;
};
