// The object-control tool's text page: the font of the selected texts (name, picked from the
// system's TrueType and Type 1 fonts; type; encoding; embedding), their size and spacing, and
// two conversions: texts into graphics and graphics into a bitmap at a resolution of 300 to
// 4000 dpi, kept in the settings file. The page reads the tool data and applies each edit
// through it at once.
#pragma once

#include <functional>

#include <wx/arrstr.h>

#include "tools/object_control/obj_page.h"
#include "tools/object_control/rc_obj_font.h"
#include "toolui/dialog_common.h"

class LayerData;

class PnlObjFont : public RCObjFont, public DialogCommon, public ObjPage {
public:
    // The settings key of the bitmap resolution (dpi) and its value without one.
    static constexpr const char* kResolutionKey = "ObjFontReso";
    static constexpr int kDefaultResolution = 1200;
    // Bits of the selection's text-state flags the page reads.
    enum : int {
        kDiffersFont = 0x1,
        kDiffersCharSpacing = 0x4,
        kDiffersWordSpacing = 0x8,
        kDiffersSize = 0x80,
        kDiffersEmbedding = 0x100,
        kDiffersEncoding = 0x200,
    };

    PnlObjFont(wxWindow* parent, LayerData* data);
    ~PnlObjFont() override;

    bool EnterPage() override;
    bool LeavePage() override;
    void ShowData() override;
    void UpdateControls(ControlsUpdate full = ControlsUpdate::Full) override;
    const char* GetHelpId() override { return "ID_ObjectEditor_Text"; }
    bool HasQuickHelp() override { return true; }
    wxWindow* GetWindow() override { return this; }
    wxWindow* PageWindow() override { return this; }

    void OnButtonClick(wxCommandEvent& event) override;
    void OnChoice(wxCommandEvent& event) override;
    void OnKillFocus(wxFocusEvent& event) override;

    void SetFontNameText(const wxString& text);
    // The names the font button offers: the system's TrueType and Type 1 fonts, sorted.
    static wxArrayString ListedFonts();

    // What a test answers in place of the modal font list (the chosen index or -1).
    using FontSeam = std::function<int(const wxArrayString& names)>;
    static void SetFontSeam(FontSeam seam);

    LayerData* data() const { return m_data; }

private:
    void InitControls();
    bool Ready() const;
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);

    LayerData* m_data;
    wxDECLARE_EVENT_TABLE();
};
