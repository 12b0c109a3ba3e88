// The barcode panel's human-readable text page: for a barcode whether its text is shown, its
// font and size, its distance from the bars, its position, an EAN-13 add-on's text position and
// Code 39's start and stop characters; for a free text also the character set, the writing
// direction and the line spacing. Every change goes into the bound barcode at once and is told to
// the notify target as "BarcodeDataChanged" with its change code (50 to 58). Per character set
// it keeps the fonts the user added from the system's fonts in the preferences ("FontList",
// "FontList1" ... "FontList15").
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <wx/bitmap.h>

#include "barcode_editor/rc_text.h"
#include "base/preferences.h"
#include "view/qvx_dlg_util.h"

class BarcodeData;
class BarcodePDFManager;
class GEVNotify;
class ToolRunContext;

// True for the CJK codes 1, 2, 3 and 5.
bool IsCJKCharset(int code);

class DlgText : public RCText {
public:
    static constexpr int kCharsetCount = 16;

    DlgText(wxWindow* parent, GEVNotify* notify, BarcodePDFManager* manager);
    ~DlgText() override;

    // The message list that shows this page's warning: the barcode panel's.
    void setRunContext(ToolRunContext* context) { context_ = context; }
    void setManager(BarcodePDFManager* manager) { manager_ = manager; }
    void SetBarcodeData(BarcodeData* data);
    void FillFontChoice();
    void UpdateFontChoice();
    void UpdateDirectionChoice(int oldCode, int newCode);
    void EnableTextControls(bool on);
    void SendDataChanged(int code);
    // A system font of the selected character set chosen in a list joins the font choice and
    // the set's saved fonts; false when none was offered or the user cancelled.
    bool AddFont();
    // The selected font leaves the choice and the saved fonts once the user agrees.
    bool DeleteFont();

    void OnTextEvent(wxFocusEvent& event) override;
    void OnChoice(wxCommandEvent& event);
    void OnCommand(wxCommandEvent& event);

    BarcodeData* data() const { return data_; }
    int fixedFontCount() const { return fixedFonts_; }
    int charsetCode(int index) const {
        return index >= 0 && index < kCharsetCount ? charsetMap_[index] : -1;
    }
    // The saved fonts of a charset-choice index as the preferences hold them.
    std::vector<std::wstring> savedFonts(int index) const;

private:
    bool restricted() const;
    int selectedCode() const;
    int selectedCharsetIndex() const;
    void applyFontEntry(int index);
    void followFontButtons();
    void setCharsetToolTip(int code);
    void selectDirection();
    void removeChoiceEntry(wxChoice* choice, const char* key);

    BarcodeData* data_ = nullptr;
    BarcodePDFManager* manager_;
    GEVNotify* notify_;
    ToolRunContext* context_ = nullptr;
    QVXDlgUtil util_;
    int fixedFonts_ = 0;
    int charsetMap_[kCharsetCount] = {0, 7, 8, 9, 10, 11, 12, 13, 14, 15, 1, 5, 2, 3, 99, 4};
    PREFStringArray saved_[kCharsetCount];
    wxBitmap addIcon_;
    wxBitmap deleteIcon_;
};
