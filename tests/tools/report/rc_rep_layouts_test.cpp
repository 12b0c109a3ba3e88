// The report tool's twenty-six generated layouts, each built as its owner builds it, under Xvfb
// at 96 and at 144 dpi in the Adwaita theme: every control in creation (tab) order with its class,
// id, window name and placeholder against a golden description per class; the family's totals,
// ids, initial states, bold headings and sizes; every connected event reaching the handler it
// names, once and in order, and skipped by the default bodies; nothing reaching a handler once
// the destructor has begun; and every control unclipped in the window's own drawing.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/bmpbuttn.h>
#include <wx/bmpcbox.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/settings.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/uiaction.h>
#include <wx/stattext.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/window_check.h"
#include "toolui/acrobat_frame.h"
#include "toolui/kvui_choice_utf8_ctrl.h"
#include "toolui/kvui_len_ctrl.h"
#include "toolui/kvui_number_ctrl.h"
#include "toolui/kvui_text_path_ctrl.h"
#include "tools/report/rc_rep_general.h"
#include "tools/report/rc_rep_help.h"
#include "tools/report/rc_rep_history.h"
#include "tools/report/rc_rep_main.h"
#include "tools/report/rc_rep_navi.h"
#include "tools/report/rc_rep_para.h"
#include "tools/report/rc_rep_para_color_space.h"
#include "tools/report/rc_rep_para_colors1.h"
#include "tools/report/rc_rep_para_colors2.h"
#include "tools/report/rc_rep_para_colors3.h"
#include "tools/report/rc_rep_para_colors4.h"
#include "tools/report/rc_rep_para_content1.h"
#include "tools/report/rc_rep_para_content2.h"
#include "tools/report/rc_rep_para_content3.h"
#include "tools/report/rc_rep_para_descr.h"
#include "tools/report/rc_rep_para_doc.h"
#include "tools/report/rc_rep_para_font_char.h"
#include "tools/report/rc_rep_para_fonts1.h"
#include "tools/report/rc_rep_para_fonts2.h"
#include "tools/report/rc_rep_para_images1.h"
#include "tools/report/rc_rep_para_images2.h"
#include "tools/report/rc_rep_para_page_nb.h"
#include "tools/report/rc_rep_para_pages1.h"
#include "tools/report/rc_rep_para_pages2.h"
#include "tools/report/rc_rep_para_pdfx.h"
#include "tools/report/rc_rep_report.h"

namespace {

// The theme is chosen before the toolkit starts (the window host starts it before any test).
const bool g_adwaitaTheme = (setenv("GTK_THEME", "Adwaita", 1), true);

// The control kinds of the family: a label is a wxStaticText, a heading one in the bold face.
enum class K { S, H, B, C, Ch, U, I, L, D, T, P, N, G, Li, V, A, O, U8 };

// One row of the lookup from K to what a live control must report. className is compared with the
// result of kindOf, windowName with GetName. A null windowName switches the name comparison off
// for that kind, which kindInfo uses for K::A alone.
struct KindInfo {
    const char* className;
    const char* windowName; // nullptr: the control takes no name
};

// Several kinds share an answer, so neither string identifies a kind by itself. S and H both give
// wxStaticText and are told apart later by font weight, and the window name "text" covers six
// kinds: I, L, D, N, P and T. The family totals are counted per className, so the 164 wxStaticText
// controls include the 8 headings.
KindInfo kindInfo(K k) {
    switch (k) {
    case K::S:
    case K::H: return {"wxStaticText", "staticText"};
    case K::B: return {"wxBitmapComboBox", "bitmapComboBox"};
    case K::C: return {"wxCheckBox", "check"};
    case K::Ch: return {"wxChoice", "choice"};
    case K::U8: return {"KVUIChoiceUTF8Ctrl", "choice"};
    case K::U: return {"wxButton", "button"};
    case K::G: return {"wxBitmapButton", "button"};
    case K::I: return {"KVUIIntCtrl", "text"};
    case K::L: return {"KVUILenCtrl", "text"};
    case K::D: return {"KVUIDbleCtrl", "text"};
    case K::N: return {"KVUIPercentCtrl", "text"};
    case K::P: return {"KVUITextPathCtrl", "text"};
    case K::T: return {"wxTextCtrl", "text"};
    case K::Li: return {"wxStaticLine", "staticLine"};
    case K::V: return {"wxListCtrl", "listCtrl"};
    case K::O: return {"wxNotebook", "notebook"};
    case K::A: return {"wxAuiNotebook", nullptr};
    }
    // Reached only with a value outside the enumerators, since every enumerator has its own case.
    // There is no default label, so a compiler that warns about unhandled enumerators can point
    // here when K grows. kindOf has no path that returns "?", so such a control would fail the
    // class comparison.
    return {"?", nullptr};
}

// The most specific class of the family's vocabulary a control is.
std::string kindOf(wxWindow* w) {
    // The order of these casts is the method: a dynamic_cast to a base class also succeeds for an
    // object of a derived class, so the narrower type has to be asked first. The special entry
    // fields come before wxTextCtrl, and one that derives from it is therefore not reported as a
    // plain text control. A new class belongs above every class it derives from.
    if (dynamic_cast<KVUIPercentCtrl*>(w))
        return "KVUIPercentCtrl";
    if (dynamic_cast<KVUIDbleCtrl*>(w))
        return "KVUIDbleCtrl";
    if (dynamic_cast<KVUIIntCtrl*>(w))
        return "KVUIIntCtrl";
    if (dynamic_cast<KVUILenCtrl*>(w))
        return "KVUILenCtrl";
    if (dynamic_cast<KVUITextPathCtrl*>(w))
        return "KVUITextPathCtrl";
    if (dynamic_cast<wxTextCtrl*>(w))
        return "wxTextCtrl";
    // In wxGTK the combo box classes derive from wxChoice, so the bitmap combo must be recognised
    // before the wxChoice test below. With the two swapped, its 119 instances would be reported as
    // wxChoice and every one of their rows would fail.
    if (dynamic_cast<wxBitmapComboBox*>(w))
        return "wxBitmapComboBox";
    if (dynamic_cast<KVUIChoiceUTF8Ctrl*>(w))
        return "KVUIChoiceUTF8Ctrl";
    if (dynamic_cast<wxChoice*>(w))
        return "wxChoice";
    if (dynamic_cast<wxCheckBox*>(w))
        return "wxCheckBox";
    // wxBitmapButton derives from wxButton, so it is asked first. The six picture buttons of
    // RCRepNavi would otherwise be counted with the 15 text buttons.
    if (dynamic_cast<wxBitmapButton*>(w))
        return "wxBitmapButton";
    if (dynamic_cast<wxButton*>(w))
        return "wxButton";
    if (dynamic_cast<wxStaticText*>(w))
        return "wxStaticText";
    if (dynamic_cast<wxStaticLine*>(w))
        return "wxStaticLine";
    if (dynamic_cast<wxListCtrl*>(w))
        return "wxListCtrl";
    if (dynamic_cast<wxNotebook*>(w))
        return "wxNotebook";
    if (dynamic_cast<wxAuiNotebook*>(w))
        return "wxAuiNotebook";
    // Matches no className of kindInfo, so a control of a class outside the vocabulary fails the
    // comparison in the golden test instead of passing as something close to it.
    return "other";
}

// The expected state of one control. Rows are matched to live controls by position only: row i
// describes the i-th child that is not a top-level window. A control inserted in the middle of a
// layout therefore shifts all later rows, and the row has to be inserted at the same place here.
struct Golden {
    K kind;
    // -1 stands for a control that was given no id of its own. The toolkit may hand such a control
    // an automatic negative id, so the test maps every negative id to -1 before it compares.
    int id;
    // Compared with the label of the control. For a wxTextCtrl the test checks that the value is
    // empty instead, and for a bitmap combo it compares no text at all, so "Combo!" in those rows
    // is documentation only.
    const char* placeholder; // UTF-8
    // The text by which ClassCase::members and ClassCase::special refer to this control, and the
    // name shown in failure traces. Nothing ties it to the real C++ member at compile time, so a
    // rename has to be repeated in classes(). Otherwise an exclusion or a special connection
    // quietly stops applying, and the connection count of the class no longer agrees.
    const char* member;
    int width, height; // the size the layout asks for, -1 where it leaves the toolkit's
};

// Each class's controls in creation order, as its member table lists them.
const std::map<std::string, std::vector<Golden>> kGolden = {
    {"RCRepMain", {
    {K::A, -1, "", "m_bookPages", -1, -1},
    }},
    {"RCRepGeneral", {
    {K::H, -1, "Grenzen fuer Meldungen?", "m_labelLimits", -1, -1},
    {K::S, -1, "Maximale Anzahl Objekte?", "m_labelMaxDetails", -1, -1},
    {K::I, -1, "", "m_valueMaxDetails", 40, -1},
    {K::S, -1, "Maximale Anzahl Kommentare?", "m_labelMaxAnnotations", -1, -1},
    {K::I, -1, "", "m_valueMaxAnnotations", 40, -1},
    {K::S, -1, "Maximale Anzahl zu pr\u00c3\u00bcfender Dokumente in PDF/VT ?", "m_labelMaxRecords", -1, -1},
    {K::I, -1, "", "m_valueMaxRecords", 40, -1},
    {K::Li, -1, "", "m_lineLimits", -1, -1},
    {K::H, -1, "Einheiten && Formate?", "m_labelFormats", -1, -1},
    {K::S, -1, "Laenge?", "m_labelLength", -1, -1},
    {K::Ch, 2121, "", "m_choiceLength", 62, -1},
    {K::S, -1, "Aufloesung?", "m_labelResolution", -1, -1},
    {K::Ch, -1, "", "m_choiceResolution", 60, -1},
    {K::S, -1, "Papier", "m_labelPaper", -1, -1},
    {K::Ch, -1, "", "m_choicePaper", 85, -1},
    {K::Li, -1, "", "m_lineFormats", -1, -1},
    {K::H, -1, "Navigator Filter?", "m_labelNaviFilter", -1, -1},
    {K::H, -1, "Type?", "m_labelType", -1, -1},
    {K::C, 2122, "Error?", "m_checkError", -1, -1},
    {K::C, 2123, "Warning?", "m_checkWarning", -1, -1},
    {K::C, 2124, "Fixed?", "m_checkFixed", -1, -1},
    {K::C, 2125, "Info?", "m_checkInfo", -1, -1},
    {K::H, -1, "Categorie?", "m_labelCategory", -1, -1},
    {K::C, 2126, "Pages?", "m_checkPages", -1, -1},
    {K::C, 2127, "Images?", "m_checkImages", -1, -1},
    {K::C, 2128, "Fonts?", "m_checkFonts", -1, -1},
    {K::C, 2129, "Colors?", "m_checkColors", -1, -1},
    {K::C, 2130, "Content?", "m_checkContent", -1, -1},
    }},
    {"RCRepReport", {
    {K::S, -1, "Verzeichnis?", "m_labelFolder", -1, -1},
    {K::P, -1, "", "m_textFolder", -1, -1},
    {K::U, 2100, "...", "m_buttonFolder", 28, -1},
    {K::S, -1, "Vorlage?", "m_labelTemplate", -1, -1},
    {K::P, -1, "", "m_textTemplate", -1, -1},
    {K::U, 2101, "...", "m_buttonTemplate", 28, -1},
    {K::C, -1, "Bericht an Dokument anhaengen?", "m_checkAttach", -1, -1},
    {K::C, -1, "Bericht mit Vorschaubild erstellen?", "m_checkPreview", -1, -1},
    {K::C, -1, "Pfad an Dokument im Bericht anzeigen?", "m_checkShowPath", -1, -1},
    {K::C, -1, "Bericht mit Inhaltszusammenfassung?", "m_checkSummary", -1, -1},
    {K::S, -1, "Bericht \u00c3\u00b6ffnen?", "m_labelOpen", -1, -1},
    {K::Ch, 2102, "", "m_choiceOpen", -1, -1},
    {K::S, -1, "Sprache?", "m_labelLanguage", -1, -1},
    {K::B, 2103, "Combo!", "m_comboLanguage", -1, -1},
    {K::Li, -1, "", "m_lineSettings", -1, -1},
    {K::H, -1, "Beschreibung?", "m_labelDescription", -1, -1},
    {K::T, -1, "", "m_textDescription", -1, 38},
    {K::H, -1, "Settings?", "m_labelSettings", -1, -1},
    {K::U8, 2104, "", "m_choiceSettings", -1, -1},
    {K::C, -1, "Korrekturen?", "m_checkCorrections", -1, -1},
    {K::U, 2105, "Export?", "m_buttonExport", -1, -1},
    {K::U, 2106, "Loeschen?", "m_buttonDelete", -1, -1},
    {K::U, 2107, "Editieren...?", "m_buttonEdit", -1, -1},
    {K::S, -1, "from?", "m_labelPageFrom", -1, -1},
    {K::I, -1, "", "m_valuePageFrom", 36, -1},
    {K::S, -1, "To?", "m_labelPageTo", -1, -1},
    {K::I, -1, "", "m_valuePageTo", 36, -1},
    {K::T, -1, "", "m_textPageList", -1, -1},
    {K::Ch, -1, "", "m_choicePages", -1, -1},
    {K::U, 2108, "Report?", "m_buttonReport", -1, -1},
    }},
    {"RCRepHistory", {
    {K::V, -1, "", "m_listHistory", -1, -1},
    {K::U, 2118, "Open Document?", "m_buttonOpenDocument", -1, -1},
    {K::U, 2119, "Open Report?", "m_buttonOpenReport", -1, -1},
    {K::U, 2120, "Clear?", "m_buttonClear", -1, -1},
    }},
    {"RCRepNavi", {
    {K::V, -1, "", "m_listNavigator", -1, -1},
    {K::G, 2109, "", "m_buttonDocStart", -1, -1},
    {K::G, 2110, "", "m_buttonDocPrev", -1, -1},
    {K::G, 2111, "", "m_buttonPagePrev", -1, -1},
    {K::G, 2112, "", "m_buttonPageNext", -1, -1},
    {K::G, 2113, "", "m_buttonDocNext", -1, -1},
    {K::G, 2114, "", "m_buttonDocEnd", -1, -1},
    {K::C, 2115, "Autozoom", "m_checkAutozoom", -1, -1},
    {K::H, -1, "Comments?", "m_labelComments", -1, -1},
    {K::U, 2116, "Delete?", "m_buttonDelete", -1, -1},
    {K::U, 2117, "Create?", "m_buttonCreate", -1, -1},
    }},
    {"RCRepPara", {
    {K::A, -1, "", "m_bookParameters", -1, -1},
    {K::Ch, -1, "", "m_choiceUnit", 60, -1},
    {K::U, 2131, "Speichern unter...?", "m_buttonSaveAs", -1, -1},
    {K::U, 2132, "Speichern && Schliessen?", "m_buttonSaveClose", -1, -1},
    {K::U, 2133, "Abbrechen?", "m_buttonCancel", -1, -1},
    }},
    {"RCRepParaPageNB", {
    {K::O, -1, "", "m_bookChecks", -1, -1},
    }},
    {"RCRepParaDescr", {
    {K::T, -1, "", "m_textDescription", -1, 50},
    }},
    {"RCRepHelp", {
    {K::S, -1, "MyLabel", "m_labelHelp", -1, -1},
    }},
    {"RCRepParaDoc", {
    {K::B, 2134, "Combo!", "m_comboPdfMin", 44, -1},
    {K::S, -1, "PDF Version ist kleiner als?", "m_labelPdfMin", -1, -1},
    {K::Ch, 2135, "", "m_choicePdfMin", -1, -1},
    {K::B, 2134, "Combo!", "m_comboPdfMax", 44, -1},
    {K::S, -1, "PDF Version ist groesser als?", "m_labelPdfMax", -1, -1},
    {K::Ch, 2136, "", "m_choicePdfMax", -1, -1},
    {K::B, 2134, "Combo!", "m_comboChanges", 44, -1},
    {K::S, -1, "Aendern des Dokumentes ist nicht erlaubt?", "m_labelChanges", -1, -1},
    {K::B, 2134, "Combo!", "m_comboSave", 44, -1},
    {K::S, -1, "Speichern des Dokumentes ist nicht erlaubt?", "m_labelSave", -1, -1},
    {K::B, 2137, "Combo!", "m_comboPrint", 44, -1},
    {K::S, -1, "Drucken des Dokumentes ist nicht erlaubt?", "m_labelPrint", -1, -1},
    {K::B, 2138, "Combo!", "m_comboPdfvtBad", 44, -1},
    {K::S, -1, "PDF/VT-Verwaltungsdaten passen nicht zum Dokument?", "m_labelPdfvtBad", -1, -1},
    {K::B, 2139, "Combo!", "m_comboPdfvtRecords", 44, -1},
    {K::S, -1, "Anzahl der Datens\u00c3\u00a4tze in PDF/VT-Dokumenten ist groesser als?", "m_labelPdfvtRecords", -1, -1},
    {K::I, -1, "", "m_valuePdfvtRecords", 50, -1},
    {K::B, 2140, "Combo!", "m_comboFileSize", 44, -1},
    {K::S, -1, "Dateigroesse ist groesser als (MByte)?", "m_labelFileSize", -1, -1},
    {K::I, -1, "", "m_valueFileSize", 50, -1},
    {K::B, 2141, "Combo!", "m_comboCreatorUnknown", 44, -1},
    {K::S, -1, "Aendern des Dokumentes ist nicht erlaubt?", "m_labelCreatorUnknown", -1, -1},
    {K::B, 2142, "Combo!", "m_comboCreatorPosList", 44, -1},
    {K::S, -1, "Erzeugt mit / Anwendung ist einer von?", "m_labelCreatorPosList", -1, -1},
    {K::T, 2143, "", "m_textCreatorPosList", -1, -1},
    {K::B, 2144, "Combo!", "m_comboCreatorNegList", 44, -1},
    {K::S, -1, "Erzeugt mit oder Anwendung ist unbekannt?", "m_labelCreatorNegList", -1, -1},
    {K::T, 2145, "", "m_textCreatorNegList", -1, -1},
    }},
    {"RCRepParaPDFX", {
    {K::B, -1, "Combo!", "m_comboVersion", 44, -1},
    {K::S, -1, "PDF/X Version ist nicht?", "m_labelVersion", -1, -1},
    {K::Ch, -1, "", "m_choiceVersion", -1, -1},
    {K::B, -1, "Combo!", "m_comboTrapped", 44, -1},
    {K::S, -1, "Trapped Schluessel ist nicht gesetzt?", "m_labelTrapped", -1, -1},
    {K::C, -1, "Check Me!", "m_checkSetTrapped", -1, -1},
    {K::Ch, -1, "", "m_choiceTrapped", 65, -1},
    {K::B, -1, "Combo!", "m_comboTitle", 44, -1},
    {K::S, -1, "Dokument Titel fehlt?", "m_labelTitle", -1, -1},
    {K::C, -1, "Check Me!", "m_checkTitleChange", -1, -1},
    {K::B, -1, "Combo!", "m_comboDate", 44, -1},
    {K::S, -1, "Erstellt am oder Geaendert am fehlt?", "m_labelDate", -1, -1},
    {K::C, -1, "Check Me!", "m_checkCurrentDate", -1, -1},
    {K::B, -1, "Combo!", "m_comboFilter", 44, -1},
    {K::S, -1, "Filter ist nicht PDF/X konform?", "m_labelFilter", -1, -1},
    {K::C, -1, "Check Me!", "m_checkZip", -1, -1},
    {K::B, -1, "Combo!", "m_comboIntentMissing", 44, -1},
    {K::S, -1, "PDF/X Output Intent fehlt?", "m_labelIntentMissing", -1, -1},
    {K::B, -1, "Combo!", "m_comboIntentIsNot", 44, -1},
    {K::S, -1, "PDF/X Output-Intent ist nicht (Komma getrennt)", "m_labelIntentIsNot", -1, -1},
    {K::P, 2146, "", "m_textIntentIsNot", -1, -1},
    {K::U, 2147, "...", "m_buttonBrowseIntent", 30, -1},
    }},
    {"RCRepParaPages1", {
    {K::B, -1, "Combo!", "m_comboTrimSet", 44, -1},
    {K::S, -1, "TrimBox ist nicht gesetzt?", "m_labelTrimSet", -1, -1},
    {K::C, -1, "Check Me!", "m_checkTrimSet", -1, -1},
    {K::S, -1, "MyLabel", "m_labelTrimSetLeft", -1, -1},
    {K::L, -1, "", "m_valueTrimSetLeft", 65, -1},
    {K::S, -1, "MyLabel", "m_labelTrimSetBottom", -1, -1},
    {K::L, -1, "", "m_valueTrimSetBottom", 65, -1},
    {K::S, -1, "MyLabel", "m_labelTrimSetRight", -1, -1},
    {K::L, -1, "", "m_valueTrimSetRight", 65, -1},
    {K::S, -1, "MyLabel", "m_labelTrimSetTop", -1, -1},
    {K::L, -1, "", "m_valueTrimSetTop", 65, -1},
    {K::B, -1, "Combo!", "m_comboTrimCompare", 44, -1},
    {K::S, -1, "Endformat ist nicht?", "m_labelTrimCompare", -1, -1},
    {K::Ch, -1, "", "m_choiceTrimCompare", -1, -1},
    {K::Ch, -1, "", "m_choiceTrimFormat", -1, -1},
    {K::C, -1, "Check Me!", "m_checkTrimSizeSet", -1, -1},
    {K::C, -1, "Check Me!", "m_checkTrimSizeCenter", -1, -1},
    {K::S, -1, "MyLabel", "m_labelTrimSizeWidth", -1, -1},
    {K::L, -1, "", "m_valueTrimSizeWidth", 65, -1},
    {K::S, -1, "MyLabel", "m_labelTrimSizeHeight", -1, -1},
    {K::L, -1, "", "m_valueTrimSizeHeight", 65, -1},
    {K::S, -1, "MyLabel", "m_labelTrimSizeLeft", -1, -1},
    {K::L, -1, "", "m_valueTrimSizeLeft", 65, -1},
    {K::S, -1, "MyLabel", "m_labelTrimSizeBottom", -1, -1},
    {K::L, -1, "", "m_valueTrimSizeBottom", 65, -1},
    {K::B, -1, "Combo!", "m_comboTrimEqual", 44, -1},
    {K::S, -1, "Seiten haben unterschiedliche TrimBox Groessen?", "m_labelTrimEqual", -1, -1},
    {K::Li, -1, "", "m_lineSeparator", -1, -1},
    {K::S, -1, "Kommentar?", "m_labelPrecision", -1, -1},
    {K::L, -1, "", "m_valuePrecision", 50, -1},
    {K::S, -1, "MyLabel", "m_labelPrecisionUnit", -1, -1},
    }},
    {"RCRepParaPages2", {
    {K::B, -1, "Combo!", "m_comboRotate", 44, -1},
    {K::S, -1, "Seite ist mittels Rotate Schluessel gedreht?", "m_labelRotate", -1, -1},
    {K::C, -1, "Check Me!", "m_checkRotateRemove", -1, -1},
    {K::C, -1, "Check Me!", "m_checkRotateApply", -1, -1},
    {K::B, -1, "Combo!", "m_comboOrientation", 44, -1},
    {K::S, -1, "Orientierung ist nicht?", "m_labelOrientation", -1, -1},
    {K::Ch, -1, "", "m_choiceOrientation", -1, -1},
    {K::C, -1, "Check Me!", "m_checkOrientationChange", -1, -1},
    {K::Ch, -1, "", "m_choiceOrientationRotate", 40, -1},
    {K::B, -1, "Combo!", "m_comboMediaCrop", 44, -1},
    {K::S, -1, "Media Box and Crop Box are different?", "m_labelMediaCrop", -1, -1},
    {K::C, -1, "", "m_checkMediaCrop", 17, -1},
    {K::Ch, -1, "", "m_choiceMediaCrop", -1, -1},
    {K::B, -1, "Combo!", "m_comboBoxesPdfx", 44, -1},
    {K::S, -1, "Seitenboxen sind nicht PDF/X konform?", "m_labelBoxesPdfx", -1, -1},
    {K::C, -1, "Check Me!", "m_checkBoxesPdfx", 174, -1},
    {K::B, -1, "Combo!", "m_comboPageCount", 44, -1},
    {K::S, -1, "Anzahl der Seiten ist?", "m_labelPageCount", -1, -1},
    {K::Ch, -1, "", "m_choicePageCount", -1, -1},
    {K::I, -1, "", "m_valuePageCount", 40, -1},
    {K::B, -1, "Combo!", "m_comboEmpty", 44, -1},
    {K::S, -1, "Seiteninhalt ist leer?", "m_labelEmpty", -1, -1},
    {K::B, -1, "Combo!", "m_comboSeparated", 44, -1},
    {K::S, -1, "Seite ist vorsepariert?", "m_labelSeparated", -1, -1},
    }},
    {"RCRepParaColors1", {
    {K::B, -1, "Combo!", "m_comboAll", 44, -1},
    {K::S, -1, "Markenfarbe 'All' innerhalb der TrimBox?", "m_labelAll", -1, -1},
    {K::Ch, -1, "", "m_choiceAll", -1, -1},
    {K::B, -1, "Combo!", "m_comboGray", 44, -1},
    {K::S, -1, "RGB Grau vorhanden (R=G=B)?", "m_labelGray", -1, -1},
    {K::C, -1, "Nach K wandeln?", "m_checkToK", -1, -1},
    {K::B, -1, "Combo!", "m_comboCmykBlack", 44, -1},
    {K::S, -1, "Enthaelt 4-farbiges CMYK Schwarz?", "m_labelCmykBlack", -1, -1},
    {K::C, -1, "Nach Grau wandeln?", "m_checkToGray", -1, -1},
    {K::B, -1, "Combo!", "m_comboPattern", 44, -1},
    {K::S, -1, "Enth\u00c3\u00a4lt Wiederholungsmuster (Pattern Farbraum)", "m_labelPattern", -1, -1},
    {K::B, -1, "Combo!", "m_comboDotArea", 44, -1},
    {K::S, -1, "Element-Farbauftrag ist oberhalb von?", "m_labelDotArea", -1, -1},
    {K::N, -1, "", "m_valueDotArea", 50, -1},
    {K::C, -1, "Bilder ueberpruefen?", "m_checkImages", -1, -1},
    {K::S, -1, "Bildflaeche ist mindestens (Pixel)?", "m_labelMinImageArea", -1, -1},
    {K::I, -1, "", "m_valueMinImageArea", 50, -1},
    }},
    {"RCRepParaColors2", {
    {K::B, -1, "Combo!", "m_comboCmykUsage", 44, -1},
    {K::S, -1, "Enthaelt?", "m_labelCmykUsage", -1, -1},
    {K::C, -1, "C", "m_checkCyan", 40, -1},
    {K::C, -1, "M", "m_checkMagenta", 40, -1},
    {K::C, -1, "Y", "m_checkYellow", 40, -1},
    {K::C, -1, "K", "m_checkBlack", 40, -1},
    {K::B, -1, "Combo!", "m_comboColorCount", 44, -1},
    {K::S, -1, "Anzahl Farben ist?", "m_labelColorCount", -1, -1},
    {K::Ch, -1, "", "m_choiceColorCount", -1, -1},
    {K::I, -1, "", "m_valueColorCount", 40, -1},
    {K::S, -1, "Farben beruecksichtigen vom Typ?", "m_labelColorCountKinds", -1, -1},
    {K::C, -1, "Normal und Opak?", "m_checkColorCountNormal", -1, -1},
    {K::C, -1, "Transparent?", "m_checkColorCountTransparent", -1, -1},
    {K::C, -1, "DieLine?", "m_checkColorCountDieLine", -1, -1},
    {K::B, -1, "Combo!", "m_comboNotUniform", 44, -1},
    {K::S, -1, "Farbigkeit ist nicht einheitlich?", "m_labelNotUniform", -1, -1},
    {K::S, -1, "Farben beruecksichtigen vom Typ?", "m_labelNotUniformKinds", -1, -1},
    {K::C, -1, "Normal und Opak?", "m_checkNotUniformNormal", -1, -1},
    {K::C, -1, "Transparent?", "m_checkNotUniformTransparent", -1, -1},
    {K::C, -1, "DieLine?", "m_checkNotUniformDieLine", -1, -1},
    {K::B, -1, "Combo!", "m_comboSpotMultiple", 44, -1},
    {K::S, -1, "Schmuckfarbe ist mehrfach definiert?", "m_labelSpotMultiple", -1, -1},
    {K::B, -1, "Combo!", "m_comboNotInTable", 44, -1},
    {K::S, -1, "Sonderfarbe ist in den Farbtabellen nicht vorhanden?", "m_labelNotInTable", -1, -1},
    {K::B, -1, "Combo!", "m_comboSpotNone", 44, -1},
    {K::S, -1, "Sonderfarbe 'None' wird verwendet?", "m_labelSpotNone", -1, -1},
    {K::Li, -1, "", "m_lineSeparator", -1, -1},
    {K::S, -1, "Farbpruefungen innerhalb des Endformat-Rahmens zuzueglich?", "m_labelTolerance", -1, -1},
    {K::L, -1, "", "m_valueTolerance", 50, -1},
    {K::S, -1, "MyLabel", "m_labelToleranceUnit", -1, -1},
    }},
    {"RCRepParaColorSpace", {
    {K::B, -1, "Combo!", "m_comboDeviceRgb", 44, -1},
    {K::S, -1, "Geraete-RGB vorhanden?", "m_labelDeviceRgb", -1, -1},
    {K::B, -1, "Combo!", "m_comboDeviceIndependent", 44, -1},
    {K::S, -1, "Geraeteunabhaengige Farbe vorhanden?", "m_labelDeviceIndependent", -1, -1},
    {K::B, -1, "Combo!", "m_comboCalibratedCmyk", 44, -1},
    {K::S, -1, "CMYK mit ICC-Profil vorhanden?", "m_labelCalibratedCmyk", -1, -1},
    {K::B, -1, "Combo!", "m_comboOutputIntentIcc", 44, -1},
    {K::S, -1, "Enth\u00c3\u00a4t ICC-Profil identisch zum PDF/X-Output-Intent?", "m_labelOutputIntentIcc", -1, -1},
    {K::B, -1, "Combo!", "m_comboCalibratedGray", 44, -1},
    {K::S, -1, "Kalibriertes Grau vorhanden?", "m_labelCalibratedGray", -1, -1},
    {K::B, -1, "Combo!", "m_comboNChannel", 44, -1},
    {K::S, -1, "NChannel (ab PDF 1.6) vorhanden?", "m_labelNChannel", -1, -1},
    }},
    {"RCRepParaColors3", {
    {K::B, -1, "Combo!", "m_comboSpotConflicts", 44, -1},
    {K::S, -1, "Schmuckfarben: Namenkonflikte vorhanden?", "m_labelSpotConflicts", -1, -1},
    {K::B, -1, "Combo!", "m_comboSpotNameNonAscii", 44, -1},
    {K::S, -1, "Sonderfarbname enth\u00c3\u00a4lt nicht-ASCII-Zeichen?", "m_labelSpotNameNonAscii", -1, -1},
    {K::C, -1, "Check Me!", "m_checkRenameNonAscii", -1, -1},
    {K::B, -1, "Combo!", "m_comboPantoneOld", 44, -1},
    {K::S, -1, "Alter Pantone Farbname?", "m_labelPantoneOld", -1, -1},
    {K::B, -1, "Combo!", "m_comboPantoneBad", 44, -1},
    {K::S, -1, "Falscher Pantone Farbname?", "m_labelPantoneBad", -1, -1},
    {K::B, -1, "Combo!", "m_comboHksBad", 44, -1},
    {K::S, -1, "Falscher HKS Farbname?", "m_labelHksBad", -1, -1},
    {K::B, -1, "Combo!", "m_comboSpotNameNot", 44, -1},
    {K::S, -1, "Sonderfarbe ist nicht?", "m_labelSpotNameNot", -1, -1},
    {K::T, -1, "", "m_textSpotNameNot", -1, -1},
    }},
    {"RCRepParaColors4", {
    {K::B, -1, "Combo!", "m_comboOverprintWhite", 44, -1},
    {K::S, -1, "CMYK Weiss ueberdruckt?", "m_labelOverprintWhite", -1, -1},
    {K::C, -1, "Bilder ueberpr\u00c3\u00bcfen?", "m_checkOverprintWhiteImages", -1, -1},
    {K::B, -1, "Combo!", "m_comboOverprintZeroSpot", 44, -1},
    {K::S, -1, "0% Sonderfarbe \u00c3\u00bcberdruckt?", "m_labelOverprintZeroSpot", -1, -1},
    {K::C, -1, "Bilder ueberpr\u00c3\u00bcfen?", "m_checkOverprintZeroSpotImages", -1, -1},
    {K::B, -1, "Combo!", "m_comboOverprintGray", 44, -1},
    {K::S, -1, "Grau ueberdruckt?", "m_labelOverprintGray", -1, -1},
    {K::B, -1, "Combo!", "m_comboOverprintSpot", 44, -1},
    {K::S, -1, "Sonderfarbe vom Typ \"Normal\" oder \"Opaque\" ueberdruckt?", "m_labelOverprintSpot", -1, -1},
    {K::B, -1, "Combo!", "m_comboKnockoutSpot", 44, -1},
    {K::S, -1, "Sonderfarbe vom Typ \"DieLine\" oder \"Transparent\" ist ausstanzend?", "m_labelKnockoutSpot", -1, -1},
    {K::B, -1, "Combo!", "m_comboOverprintIccCmyk", 44, -1},
    {K::S, -1, "CMYK Element mit ICC-Profil ueberdruckt?", "m_labelOverprintIccCmyk", -1, -1},
    {K::B, -1, "Combo!", "m_comboOverprintAny", 44, -1},
    {K::S, -1, "Generell: Ueberdrucken wird genutzt?", "m_labelOverprintAny", -1, -1},
    }},
    {"RCRepParaFonts1", {
    {K::B, -1, "Combo!", "m_comboNotEmbedded", 44, -1},
    {K::S, -1, "Schrift ist nicht eingebettet?", "m_labelNotEmbedded", -1, -1},
    {K::C, -1, "Schrift einbetten?", "m_checkEmbedFont", -1, -1},
    {K::B, -1, "Combo!", "m_comboCourier", 44, -1},
    {K::S, -1, "Courier wird innerhalb der TrimBox genutzt?", "m_labelCourier", -1, -1},
    {K::B, -1, "Combo!", "m_comboEncoding", 44, -1},
    {K::S, -1, "Encoding nicht gemaess PDF-Norm. Empfehlung?", "m_labelEncoding", -1, -1},
    {K::B, -1, "Combo!", "m_comboUniqueId", 44, -1},
    {K::S, -1, "Verschiedene Schriften haben die gleiche Unique-ID?", "m_labelUniqueId", -1, -1},
    {K::C, -1, "korrigieren?", "m_checkCorrectUniqueId", -1, -1},
    {K::B, -1, "Combo!", "m_comboSmallSize", 44, -1},
    {K::S, -1, "Schriftgroesse ist kleiner als (pt)?", "m_labelSmallSize", -1, -1},
    {K::D, -1, "", "m_valueSmallSize", 50, -1},
    {K::B, -1, "Combo!", "m_comboStemWidth", 44, -1},
    {K::S, -1, "Schrift Stammbreite der Schrift ist unter (pt)?", "m_labelStemWidth", -1, -1},
    {K::L, -1, "", "m_valueStemWidth", 50, -1},
    {K::B, -1, "Combo!", "m_comboBlackText", 44, -1},
    {K::S, -1, "Schwarze Schrift bis (pt)?", "m_labelBlackText", -1, -1},
    {K::D, -1, "", "m_valueBlackText", 50, -1},
    {K::B, -1, "Combo!", "m_comboColoredSeparations", 44, -1},
    {K::S, -1, "Schrift verwendet mehr Farbauszuege als?", "m_labelColoredSeparations", -1, -1},
    {K::I, -1, "", "m_valueColoredSeparations", 30, -1},
    {K::C, -1, "und ist unter(pt)", "m_checkAndBelow", -1, -1},
    {K::D, -1, "", "m_valueAndBelow", 40, -1},
    {K::C, -1, "Flaechendeckung ist ueber", "m_checkDotArea", -1, -1},
    {K::N, -1, "", "m_valueDotArea", 50, -1},
    {K::C, -1, "ist Schwarz", "m_checkIsBlack", -1, -1},
    }},
    {"RCRepParaFonts2", {
    {K::B, -1, "Combo!", "m_comboMultipleMaster", 44, -1},
    {K::S, -1, "Multiple Master Schrift vorhanden?", "m_labelMultipleMaster", -1, -1},
    {K::B, -1, "Combo!", "m_comboOpenType", 44, -1},
    {K::S, -1, "OpenType Schrift vorhanden?", "m_labelOpenType", -1, -1},
    {K::B, -1, "Combo!", "m_comboType3Graphic", 44, -1},
    {K::S, -1, "Type3 Grafik-Schrift (benutzerdefiniert) wird verwendet?", "m_labelType3Graphic", -1, -1},
    {K::B, -1, "Combo!", "m_comboType3Bitmap", 44, -1},
    {K::S, -1, "Type3 Bitmap-Schrift (benutzerdefiniert) wird verwendet?", "m_labelType3Bitmap", -1, -1},
    {K::B, -1, "Combo!", "m_comboTrueType", 44, -1},
    {K::S, -1, "TrueType Schrift vorhanden?", "m_labelTrueType", -1, -1},
    {K::B, -1, "Combo!", "m_comboCidTrueType", 44, -1},
    {K::S, -1, "TrueType(CID) Schrift vorhanden?", "m_labelCidTrueType", -1, -1},
    {K::B, -1, "Combo!", "m_comboType1", 44, -1},
    {K::S, -1, "Type1 Schrift vorhanden?", "m_labelType1", -1, -1},
    {K::B, -1, "Combo!", "m_comboCidType1", 44, -1},
    {K::S, -1, "Type1(CID) Schrift vorhanden?", "m_labelCidType1", -1, -1},
    {K::B, -1, "Combo!", "m_comboNameContains", 44, -1},
    {K::S, -1, "Schriftname enthaelt?", "m_labelNameContains", -1, -1},
    {K::C, -1, "In Grafik konvertieren?", "m_checkConvertToGraphic", -1, -1},
    {K::T, 2149, "", "m_textNameContains", -1, -1},
    }},
    {"RCRepParaFontChar", {
    {K::B, -1, "Combo!", "m_comboCharWidth0", 44, -1},
    {K::S, -1, "Breite eines Schriftzeichens ist nicht definiert?", "m_labelCharWidth0", -1, -1},
    {K::B, -1, "Combo!", "m_comboNotdefRef", 44, -1},
    {K::S, -1, "Schriftzeichen ist in den eingebetteten Daten nicht vorhanden?", "m_labelNotdefRef", -1, -1},
    {K::B, -1, "Combo!", "m_comboMultipleGlyph", 44, -1},
    {K::S, -1, "Schriftzeichen ist in den eingebetteten Daten mehrfach vorhanden?", "m_labelMultipleGlyph", -1, -1},
    {K::B, -1, "Combo!", "m_comboBadGlyph", 44, -1},
    {K::S, -1, "Schriftzeichen ist in den eingebetteten Daten fehlerhaft definiert?", "m_labelBadGlyph", -1, -1},
    {K::B, -1, "Combo!", "m_comboEmptyNonSpace", 44, -1},
    {K::S, -1, "Schriftzeichen ohne Grafik ist nicht als Leerzeichen kodiert?", "m_labelEmptyNonSpace", -1, -1},
    }},
    {"RCRepParaImages1", {
    {K::B, -1, "Combo!", "m_comboColorResLow", 44, -1},
    {K::S, -1, "Farbbildaufloesung ist unterhalb?", "m_labelColorResLow", -1, -1},
    {K::D, 2148, "", "m_valueColorResLow", 40, -1},
    {K::Ch, -1, "", "m_choiceResUnit", 60, -1},
    {K::B, -1, "Combo!", "m_comboColorResLow2", 44, -1},
    {K::S, -1, "Farbbildaufloesung ist unterhalb?", "m_labelColorResLow2", -1, -1},
    {K::D, 2148, "", "m_valueColorResLow2", 40, -1},
    {K::S, -1, "dpi?", "m_labelColorResLow2Unit", 40, -1},
    {K::B, -1, "Combo!", "m_comboColorResHigh", 44, -1},
    {K::S, -1, "Farbbildaufloesung ist unterhalb?", "m_labelColorResHigh", -1, -1},
    {K::D, 2148, "", "m_valueColorResHigh", 40, -1},
    {K::S, -1, "dpi?", "m_labelColorResHighUnit", 40, -1},
    {K::B, -1, "Combo!", "m_comboGrayResLow", 44, -1},
    {K::S, -1, "Farbbildaufloesung ist unterhalb?", "m_labelGrayResLow", -1, -1},
    {K::D, 2148, "", "m_valueGrayResLow", 40, -1},
    {K::S, -1, "dpi?", "m_labelGrayResLowUnit", 40, -1},
    {K::B, -1, "Combo!", "m_comboGrayResLow2", 44, -1},
    {K::S, -1, "Farbbildaufloesung ist unterhalb?", "m_labelGrayResLow2", -1, -1},
    {K::D, 2148, "", "m_valueGrayResLow2", 40, -1},
    {K::S, -1, "dpi?", "m_labelGrayResLow2Unit", 40, -1},
    {K::B, -1, "Combo!", "m_comboGrayResHigh", 44, -1},
    {K::S, -1, "Farbbildaufloesung ist unterhalb?", "m_labelGrayResHigh", -1, -1},
    {K::D, 2148, "", "m_valueGrayResHigh", 40, -1},
    {K::S, -1, "dpi?", "m_labelGrayResHighUnit", 40, -1},
    {K::B, -1, "Combo!", "m_comboBitmapResLow", 44, -1},
    {K::S, -1, "Farbbildaufloesung ist unterhalb?", "m_labelBitmapResLow", -1, -1},
    {K::D, 2148, "", "m_valueBitmapResLow", 40, -1},
    {K::S, -1, "dpi?", "m_labelBitmapResLowUnit", 40, -1},
    {K::B, -1, "Combo!", "m_comboBitmapResLow2", 44, -1},
    {K::S, -1, "Farbbildaufloesung ist unterhalb?", "m_labelBitmapResLow2", -1, -1},
    {K::D, 2148, "", "m_valueBitmapResLow2", 40, -1},
    {K::S, -1, "dpi?", "m_labelBitmapResLow2Unit", 40, -1},
    {K::B, -1, "Combo!", "m_comboBitmapResHigh", 44, -1},
    {K::S, -1, "Farbbildaufloesung ist unterhalb?", "m_labelBitmapResHigh", -1, -1},
    {K::D, 2148, "", "m_valueBitmapResHigh", 40, -1},
    {K::S, -1, "dpi?", "m_labelBitmapResHighUnit", 40, -1},
    }},
    {"RCRepParaImages2", {
    {K::B, -1, "Combo!", "m_comboJpeg", 44, -1},
    {K::S, -1, "Bild ist verlustbehaftet JPEG komprimiert?", "m_labelJpeg", -1, -1},
    {K::B, -1, "Combo!", "m_comboBit124", 44, -1},
    {K::S, -1, "1,2 oder 4 Bit Bild vorhanden?", "m_labelBit124", -1, -1},
    {K::B, -1, "Combo!", "m_comboBit16", 44, -1},
    {K::S, -1, "16 Bit Bild vorhanden?", "m_labelBit16", -1, -1},
    {K::B, -1, "Combo!", "m_comboOpi", 44, -1},
    {K::S, -1, "OPI Informationen vorhanden?", "m_labelOpi", -1, -1},
    {K::C, -1, "entfernen?", "m_checkRemoveOpi", -1, -1},
    {K::B, -1, "Combo!", "m_comboAlternate", 44, -1},
    {K::S, -1, "Bild hat ein Alternativbild?", "m_labelAlternate", -1, -1},
    {K::C, -1, "entfernen?", "m_checkRemoveAlternate", -1, -1},
    {K::B, -1, "Combo!", "m_comboDefaultAlternate", 44, -1},
    {K::S, -1, "Alternativbild ist Druck-Standard?", "m_labelDefaultAlternate", -1, -1},
    {K::C, -1, "austauschen?", "m_checkChangeDefaultAlternate", -1, -1},
    {K::B, -1, "Combo!", "m_comboDataMissing", 44, -1},
    {K::S, -1, "Zu wenig Bildaten vorhanden?", "m_labelDataMissing", -1, -1},
    {K::B, -1, "Combo!", "m_comboIndexed", 44, -1},
    {K::S, -1, "Indizierte Bilder sind vorhanden?", "m_labelIndexed", -1, -1},
    {K::C, -1, "Konvertieren?", "m_checkConvertIndexed", -1, -1},
    }},
    {"RCRepParaContent1", {
    {K::B, -1, "Combo!", "m_comboTransparency", 44, -1},
    {K::S, -1, "Transparenz ist vorhanden?", "m_labelTransparency", -1, -1},
    {K::B, -1, "Combo!", "m_comboBlending", 44, -1},
    {K::S, -1, "Farbmischung ist vorhanden?", "m_labelBlending", -1, -1},
    {K::C, -1, "Check Me!", "m_checkBlendingMultiply", -1, -1},
    {K::B, -1, "Combo!", "m_comboLayers", 44, -1},
    {K::S, -1, "Optional Content (Ebenen) vorhanden?", "m_labelLayers", -1, -1},
    {K::B, -1, "Combo!", "m_comboTransfer", 44, -1},
    {K::S, -1, "Objekt nutzt Transferkurven?", "m_labelTransfer", -1, -1},
    {K::Ch, -1, "", "m_choiceTransfer", -1, -1},
    {K::B, -1, "Combo!", "m_comboPostScript", 44, -1},
    {K::S, -1, "PostScript vorhanden?", "m_labelPostScript", -1, -1},
    {K::C, -1, "Check Me!", "m_checkPostScriptRemove", -1, -1},
    {K::B, -1, "Combo!", "m_comboAnnotation", 44, -1},
    {K::S, -1, "Action, JavaScript oder Annotation im Druckbereich?", "m_labelAnnotation", -1, -1},
    {K::C, -1, "Check Me!", "m_checkAnnotationRemove", -1, -1},
    {K::S, -1, "In Seitenbeschreibung einrechnen?", "m_labelAnnotToContent", -1, -1},
    {K::C, -1, "Formulare?", "m_checkAnnotForms", -1, -1},
    {K::C, -1, "Stempel?", "m_checkAnnotStamps", -1, -1},
    {K::C, -1, "Markierungen?", "m_checkAnnotMarkups", -1, -1},
    }},
    {"RCRepParaContent2", {
    {K::B, -1, "Combo!", "m_comboFlatness", 44, -1},
    {K::S, -1, "Kurvengenauigkeit von Grafiken ist ausserhalb (Pixel)?", "m_labelFlatness", -1, -1},
    {K::D, 2150, "", "m_valueFlatness", 55, -1},
    {K::C, -1, "Check Me!", "m_checkFlatness", -1, -1},
    {K::B, -1, "Combo!", "m_comboSmoothness", 44, -1},
    {K::S, -1, "Genauigkeit von Farbverlaeufen ist ausserhalb (%)?", "m_labelSmoothness", -1, -1},
    {K::D, 2151, "", "m_valueSmoothness", 55, -1},
    {K::C, -1, "Check Me!", "m_checkSmoothness", -1, -1},
    {K::B, -1, "Combo!", "m_comboHairline", 44, -1},
    {K::S, -1, "Strichstaerke ist unter?", "m_labelHairline", -1, -1},
    {K::L, 2152, "", "m_valueHairline", 55, -1},
    {K::C, -1, "Check Me!", "m_checkHairline", -1, -1},
    {K::B, -1, "Combo!", "m_comboZeroLine", 44, -1},
    {K::S, -1, "Strichstaerke ist unter?", "m_labelZeroLine", -1, -1},
    {K::L, 2153, "", "m_valueZeroLine", 55, -1},
    {K::C, -1, "Check Me!", "m_checkZeroLine", -1, -1},
    {K::B, -1, "Combo!", "m_comboBleed", 44, -1},
    {K::S, -1, "Beschnitt fehlt? ", "m_labelBleed", -1, -1},
    {K::S, -1, "Toleranz ()?", "m_labelBleedTolerance", -1, -1},
    {K::L, 2154, "", "m_valueBleedTolerance", 55, -1},
    {K::C, -1, "Check Me!", "m_checkBleed", -1, -1},
    {K::C, -1, "Image Scale!", "m_checkScaleImage", -1, -1},
    {K::B, -1, "Combo!", "m_comboWithinBleed", 44, -1},
    {K::S, -1, "Seitenobjekt liegt innerhalb der Schneidtoleranz? ", "m_labelWithinBleed", -1, -1},
    {K::L, 2155, "", "m_valueWithinBleed", 55, -1},
    {K::B, -1, "Combo!", "m_comboNonPdfxHalftone", 44, -1},
    {K::S, -1, "Nicht PDF/X-konforme Raster-Information ist vorhanden?", "m_labelNonPdfxHalftone", -1, -1},
    {K::C, -1, "Check Me!", "m_checkNonPdfxHalftone", -1, -1},
    {K::B, -1, "Combo!", "m_comboPdfxHalftone", 44, -1},
    {K::S, -1, "PDF/X-konforme Raster-Information ist vorhanden?", "m_labelPdfxHalftone", -1, -1},
    {K::C, -1, "Check Me!", "m_checkPdfxHalftone", -1, -1},
    {K::B, -1, "Combo!", "m_comboKorvantisHalftone", 44, -1},
    {K::S, -1, "Korvantis Raster-Information ist vorhanden?", "m_labelKorvantisHalftone", -1, -1},
    {K::C, -1, "Check Me!", "m_checkKorvantisHalftone", -1, -1},
    {K::B, -1, "Combo!", "m_comboPsLevel3", 44, -1},
    {K::S, -1, "PostScript Level 3 ist erforderlich?", "m_labelPsLevel3", -1, -1},
    }},
    {"RCRepParaContent3", {
    {K::B, -1, "Combo!", "m_comboContentSize", 44, -1},
    {K::S, -1, "Groesse des Seiteninhalts ist ueber (MB)?", "m_labelContentSize", -1, -1},
    {K::D, -1, "", "m_valueContentSize", 50, -1},
    {K::B, -1, "Combo!", "m_comboNumObjects", 44, -1},
    {K::S, -1, "Anzahl der Objekte im Seiteninhalt ist ueber?", "m_labelNumObjects", -1, -1},
    {K::I, -1, "", "m_valueNumObjects", 50, -1},
    {K::B, -1, "Combo!", "m_comboNumAnchorPoints", 44, -1},
    {K::S, -1, "Grafik hat mehr Ankerpunkte als?", "m_labelNumAnchorPoints", -1, -1},
    {K::I, -1, "", "m_valueNumAnchorPoints", 50, -1},
    {K::B, -1, "Combo!", "m_comboNumImages", 44, -1},
    {K::S, -1, "Seite hat mehr Bilder als?", "m_labelNumImages", -1, -1},
    {K::I, -1, "", "m_valueNumImages", 50, -1},
    {K::B, -1, "Combo!", "m_comboNumShadings", 44, -1},
    {K::S, -1, "Seite hat mehr Farbverlaeufe als?", "m_labelNumShadings", -1, -1},
    {K::I, -1, "", "m_valueNumShadings", 50, -1},
    }},
};

// --- Connections ------------------------------------------------------------------------------

struct Conn {
    // One connection: an event kind and the name of the handler it must reach. The source object
    // is not stored here, because the same list serves the window itself and any control;
    // expectedConnections adds the object.
    wxEventType kind;
    // Compared as text with what REC records. REC turns the method name into a string, so the
    // spelling has to match the method exactly, as "OnTextEvent" does for OnTextEvent.
    const char* handler;
};
using Conns = std::vector<Conn>;

// Every mouse event kind of one window, connected one by one.
const std::vector<wxEventType>& mouseKinds() {
    // 19 kinds, in an order that kindName relies on: it pairs entry i of this vector with entry i
    // of its own name array. A kind added or moved here needs the same change there, or the
    // failure messages name the wrong event. The vector is built on the first call and then shared
    // by reference.
    static const std::vector<wxEventType> kinds = {
        wxEVT_LEFT_DOWN,    wxEVT_LEFT_UP,       wxEVT_MIDDLE_DOWN,   wxEVT_MIDDLE_UP,
        wxEVT_RIGHT_DOWN,   wxEVT_RIGHT_UP,      wxEVT_AUX1_DOWN,     wxEVT_AUX1_UP,
        wxEVT_AUX2_DOWN,    wxEVT_AUX2_UP,       wxEVT_MOTION,        wxEVT_LEFT_DCLICK,
        wxEVT_MIDDLE_DCLICK, wxEVT_RIGHT_DCLICK, wxEVT_AUX1_DCLICK,   wxEVT_AUX2_DCLICK,
        wxEVT_LEAVE_WINDOW, wxEVT_ENTER_WINDOW,  wxEVT_MOUSEWHEEL};
    return kinds;
}

// The event kinds of the handler vocabulary, the whole mouse group included.
const std::vector<wxEventType>& allKinds() {
    // Built once, on the first call, as a copy of the 19 mouse kinds plus nine others, 28 in all.
    // The connection test fires each of these at each object that has no connection for it. A kind
    // that is connected somewhere but not listed here is thus not tried on the other objects, so
    // the list has to grow with the vocabulary of the handlers.
    static const std::vector<wxEventType> kinds = [] {
        std::vector<wxEventType> k = mouseKinds();
        for (wxEventType t : std::initializer_list<wxEventType>{
                 wxEVT_COMBOBOX, wxEVT_CHECKBOX, wxEVT_CHOICE, wxEVT_BUTTON, wxEVT_KILL_FOCUS,
                 wxEVT_KEY_DOWN, wxEVT_KEY_UP, wxEVT_LIST_ITEM_SELECTED,
                 wxEVT_NOTEBOOK_PAGE_CHANGED})
            k.push_back(t);
        return k;
    }();
    return kinds;
}

// What a connected control of each kind sends where, unless its class says otherwise.
Conns defaultConns(K k) {
    // Kinds without a case connect nothing: the bold headings H, the lines Li, the tab book A and
    // the UTF-8 choice U8. The difference between S and H matters here, since a check's label
    // sends two mouse events and a heading none. One row of combo, label and number field gives 1
    // + 2 + 1 = 4 connections, and the five such rows of RCRepParaContent3 give its 20.
    switch (k) {
    case K::B: return {{wxEVT_COMBOBOX, "OnCombo"}};
    case K::S: return {{wxEVT_LEFT_DOWN, "OnLeftDown"}, {wxEVT_LEFT_UP, "OnLeftUp"}};
    case K::C: return {{wxEVT_CHECKBOX, "OnCheck"}};
    case K::Ch: return {{wxEVT_CHOICE, "OnChoice"}};
    case K::I:
    case K::L:
    case K::D:
    case K::N:
    case K::P:
    case K::T: return {{wxEVT_KILL_FOCUS, "OnTextEvent"}};
    case K::U:
    case K::G: return {{wxEVT_BUTTON, "OnButton"}};
    // The order inside a list is the order of connection. RCRepHistory takes this pair and appends
    // the whole mouse group to it, which makes LEFT_UP occur twice on the same control, with two
    // different handlers.
    case K::V: return {{wxEVT_LEFT_UP, "OnLeftUp"}, {wxEVT_LIST_ITEM_SELECTED, "OnListItemSelected"}};
    case K::O: return {{wxEVT_NOTEBOOK_PAGE_CHANGED, "OnPageChanged"}};
    default: return {};
    }
}

// One recorded handler call.
struct Call {
    // A copy of the facts, not of the event: the event object lives only as long as its
    // ProcessEvent call. The object pointer is kept for comparison with the control the event was
    // made for.
    std::string handler;
    wxObject* object;
    wxEventType kind;
    bool skippedByDefault; // the layout's own body let the event go on
};
// Shared by all recorders, because the layouts are created and destroyed while the tests run.
// record only appends, so a test has to clear the list before each event it wants to judge on its
// own; calls left from the previous event would otherwise be counted again.
std::vector<Call> g_calls;

// A template so that one body serves mouse, key, focus, list, notebook and command events. It must
// run after the layout's own handler body, because GetSkipped then tells whether that body called
// Skip. Called before it, the flag would say nothing about the default body.
template <class E>
void record(const char* handler, E& event) {
    g_calls.push_back({handler, event.GetEventObject(), event.GetEventType(), event.GetSkipped()});
}

// A recording owner: every handler of the layout runs the layout's default body, then records.
#define REC(H, E)                                                                                  \
    void H(E& e) override {                                                                        \
        Base::H(e);                                                                                \
        record(#H, e);                                                                             \
    }
// Defines a subclass that inherits the layout's constructors, so panelMaker and dialogMaker can
// build it with the same arguments as the layout. The alias Base lets REC call the layout's own
// body without knowing its name. The variadic part takes any number of REC entries, none included.
// The override in REC makes a handler that the layout does not declare as virtual a compile error.
#define RECORDER(Name, Layout, ...)                                                                \
    struct Name : Layout {                                                                         \
        using Layout::Layout;                                                                      \
        using Base = Layout;                                                                       \
        __VA_ARGS__                                                                                \
    };

// Short names for the event classes, for the table below only. C is also an enumerator of K, and a
// macro would replace it in K::C as well, so the three are undefined right after the last
// recorder. Code that uses those enumerators must stay outside this stretch.
#define M wxMouseEvent
#define C wxCommandEvent
#define F wxFocusEvent
// With no REC entry the recorder adds nothing to g_calls. For this class and RCRepGeneral, whose
// Mode is Nothing, an empty g_calls therefore proves little by itself; the count that
// disconnectAll returns is what shows that nothing is connected.
RECORDER(RecMain, RCRepMain, )
RECORDER(RecGeneral, RCRepGeneral, )
RECORDER(RecReport, RCRepReport, REC(OnTextEvent, F))
RECORDER(RecHistory, RCRepHistory,
         REC(OnLeftUp, M) REC(OnListItemSelected, wxListEvent) REC(OnMouseEvents, M))
RECORDER(RecNavi, RCRepNavi,
         REC(OnKeyDown, wxKeyEvent) REC(OnKeyUp, wxKeyEvent) REC(OnLeftUp, M)
             REC(OnListItemSelected, wxListEvent) REC(OnButton, C) REC(OnCommentButton, C))
RECORDER(RecPara, RCRepPara, REC(OnChoice, C))
RECORDER(RecPageNB, RCRepParaPageNB, REC(OnPageChanged, wxNotebookEvent))
RECORDER(RecDescr, RCRepParaDescr, REC(OnTextEvent, F))
RECORDER(RecHelp, RCRepHelp, REC(OnLeftUp, M))
RECORDER(RecDoc, RCRepParaDoc,
         REC(OnLeftDown, M) REC(OnCombo, C) REC(OnChoice, C) REC(OnLeftUp, M) REC(OnTextEvent, F))
RECORDER(RecPDFX, RCRepParaPDFX,
         REC(OnLeftDown, M) REC(OnCombo, C) REC(OnLeftUp, M) REC(OnChoice, C) REC(OnCheck, C)
             REC(OnTextEvent, F) REC(OnButton, C))
RECORDER(RecPages1, RCRepParaPages1,
         REC(OnLeftDown, M) REC(OnCombo, C) REC(OnLeftUp, M) REC(OnCheck, C) REC(OnTextEvent, F)
             REC(OnChoice, C))
RECORDER(RecPages2, RCRepParaPages2,
         REC(OnLeftDown, M) REC(OnCombo, C) REC(OnLeftUp, M) REC(OnCheck, C) REC(OnChoice, C)
             REC(OnTextEvent, F))
RECORDER(RecColors1, RCRepParaColors1,
         REC(OnLeftDown, M) REC(OnCombo, C) REC(OnLeftUp, M) REC(OnChoice, C) REC(OnCheck, C)
             REC(OnTextEvent, F))
RECORDER(RecColors2, RCRepParaColors2,
         REC(OnLeftDown, M) REC(OnCombo, C) REC(OnLeftUp, M) REC(OnCheck, C) REC(OnChoice, C)
             REC(OnTextEvent, F))
RECORDER(RecColorSpace, RCRepParaColorSpace, REC(OnLeftDown, M) REC(OnCombo, C) REC(OnLeftUp, M))
RECORDER(RecColors3, RCRepParaColors3,
         REC(OnCombo, C) REC(OnLeftDown, M) REC(OnLeftUp, M) REC(OnCheck, C) REC(OnTextEvent, F))
RECORDER(RecColors4, RCRepParaColors4,
         REC(OnLeftDown, M) REC(OnCombo, C) REC(OnLeftUp, M) REC(OnCheck, C))
RECORDER(RecFonts1, RCRepParaFonts1,
         REC(OnLeftDown, M) REC(OnCombo, C) REC(OnLeftUp, M) REC(OnCheck, C) REC(OnTextEvent, F))
RECORDER(RecFonts2, RCRepParaFonts2,
         REC(OnLeftDown, M) REC(OnCombo, C) REC(OnLeftUp, M) REC(OnCheck, C) REC(OnTextEvent, F))
RECORDER(RecFontChar, RCRepParaFontChar, REC(OnLeftDown, M) REC(OnCombo, C) REC(OnLeftUp, M))
RECORDER(RecImages1, RCRepParaImages1, REC(OnCombo, C) REC(OnTextEvent, F) REC(OnChoice, C))
RECORDER(RecImages2, RCRepParaImages2,
         REC(OnLeftDown, M) REC(OnCombo, C) REC(OnLeftUp, M) REC(OnCheck, C))
RECORDER(RecContent1, RCRepParaContent1,
         REC(OnLeftDown, M) REC(OnCombo, C) REC(OnLeftUp, M) REC(OnCheck, C) REC(OnChoice, C))
RECORDER(RecContent2, RCRepParaContent2,
         REC(OnCombo, C) REC(OnLeftDown, M) REC(OnLeftUp, M) REC(OnTextEvent, F) REC(OnCheck, C))
RECORDER(RecContent3, RCRepParaContent3,
         REC(OnCombo, C) REC(OnLeftDown, M) REC(OnLeftUp, M) REC(OnTextEvent, F))
#undef M
#undef C
#undef F

// --- The class table --------------------------------------------------------------------------

enum class Mode {
    Members,  // every member connects by its kind, except those in `members`
    Only,     // only the members in `members` connect
    Nothing,  // nothing connects
};

// A window made as the layout's own class, or as its recording owner.
enum class Owner : bool { Layout, Recording };

// Everything the tests need to know about one layout apart from its controls, which are in kGolden
// under the same name. The tests loop over these rows, so a new layout needs a row here, a golden
// list under an equal name, and new totals in the first test. A missing golden list makes
// kGolden.at throw.
struct ClassCase {
    std::string name;
    // Decides how the window is hosted and measured. A dialog is built directly on the
    // application's frame and is its own top-level window, while a panel gets a fresh wxFrame. A
    // dialog also has the toolkit's default window name "dialog", where the panels are created
    // with an empty name.
    bool dialog = false;
    wxSize size;         // what the owner passes
    long style = wxTAB_TRAVERSAL;
    bool fit = false;    // fitted to its sizer
    // Creates the window below the given parent, either as the plain layout or as its recorder.
    // The caller owns the result through the window tree: destroying the top-level parent destroys
    // it too.
    std::function<wxWindow*(wxWindow* parent, Owner owner)> make;
    Conns window;        // the window's own connections, first
    Mode mode = Mode::Members;
    // Read in two opposite ways. Under Mode::Members it lists the controls that do not connect,
    // under Mode::Only the ones that alone do, and under Mode::Nothing it is not looked at.
    // Changing the mode of a row without turning the list round inverts its meaning.
    std::set<std::string> members;
    bool labelsConnect = true; // check labels connect their mouse buttons
    // Replaces the default connections of a control completely; nothing is merged. It is looked up
    // after the test against members, so under Mode::Only the control has to be listed there as
    // well, as m_listHistory is.
    std::map<std::string, Conns> special;
    // Written by hand and not derived from the golden rows, so that it can check them. It is
    // compared with the length of the expected list, with the number of handler calls that ran,
    // and with the number of connections removed from the live objects.
    int connections = 0; // how many the class connects
    // The id of the button that answers Enter. 0 means that the window must have no default item
    // at all, which the first test checks too.
    int defaultButton = 0;
};

// L is the layout, R its recorder. Both are built with identical arguments, so whatever the tests
// see through the recorder holds for the same construction as the plain layout. The last argument
// is an empty window name, which is why the golden test expects "" from a panel.
template <class L, class R>
std::function<wxWindow*(wxWindow*, Owner)> panelMaker(wxSize size) {
    // The size is captured by value. The returned function is stored in the static table and
    // called long after panelMaker has returned, so a captured reference would dangle.
    return [size](wxWindow* parent, Owner owner) -> wxWindow* {
        if (owner == Owner::Recording)
            return new R(parent, wxID_ANY, wxDefaultPosition, size, wxTAB_TRAVERSAL, wxEmptyString);
        return new L(parent, wxID_ANY, wxDefaultPosition, size, wxTAB_TRAVERSAL, wxEmptyString);
    };
}

// Differs from panelMaker in the constructor: a dialog takes a title after the id and a style, and
// no window name is passed. The title is left empty. Size and style are captured by value, for the
// function outlives this call.
template <class L, class R>
std::function<wxWindow*(wxWindow*, Owner)> dialogMaker(wxSize size, long style) {
    return [size, style](wxWindow* parent, Owner owner) -> wxWindow* {
        if (owner == Owner::Recording)
            return new R(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, size, style);
        return new L(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, size, style);
    };
}

const std::vector<ClassCase>& classes() {
    // Built on the first call and kept until the program ends. The lambda gives the helpers and
    // constants a scope of their own, and the finished vector is never changed afterwards, so
    // references and pointers to its rows stay valid. The click test keeps such a pointer.
    static const std::vector<ClassCase> table = [] {
        const Conns leftDown = {{wxEVT_LEFT_DOWN, "OnLeftDown"}};
        const wxSize fitted(-1, -1);
        std::vector<ClassCase> t;
        // Appends a row and returns a reference into the vector under construction. The next
        // push_back may move all rows, so the reference is good only until the next row is added.
        // That is why each block finishes its row before another begins, and why the short forms
        // go back to t.back().
        auto panel = [&](std::string name, wxSize size, auto make) -> ClassCase& {
            ClassCase c;
            c.name = std::move(name);
            c.size = size;
            // Both coordinates at -1 mean that the owner leaves the size to the sizer. A size such
            // as {477, -1} is not equal to that, so RCRepGeneral counts as having a given width,
            // with only its height left open.
            c.fit = size == fitted;
            c.make = make;
            t.push_back(c);
            return t.back();
        };
        {
            auto& c = panel("RCRepMain", fitted, panelMaker<RCRepMain, RecMain>(fitted));
            c.mode = Mode::Nothing;
        }
        {
            auto& c = panel("RCRepGeneral", {477, -1},
                            panelMaker<RCRepGeneral, RecGeneral>({477, -1}));
            c.mode = Mode::Nothing;
        }
        {
            auto& c = panel("RCRepReport", fitted, panelMaker<RCRepReport, RecReport>(fitted));
            c.mode = Mode::Only;
            c.members = {"m_valuePageFrom", "m_valuePageTo", "m_textPageList"};
            c.connections = 3;
            c.defaultButton = 2108;
        }
        {
            auto& c = panel("RCRepHistory", {428, 264},
                            panelMaker<RCRepHistory, RecHistory>({428, 264}));
            c.mode = Mode::Only;
            c.members = {"m_listHistory"};
            Conns list = defaultConns(K::V);
            // The whole mouse group goes to OnMouseEvents in addition to the two default
            // connections of a list: 2 + 19 = 21. LEFT_UP is now there twice, once for OnLeftUp
            // and once for OnMouseEvents, so one such event must produce two calls.
            for (wxEventType k : mouseKinds())
                list.push_back({k, "OnMouseEvents"});
            c.special["m_listHistory"] = list;
            c.connections = 21;
            c.defaultButton = 2118;
        }
        {
            auto& c = panel("RCRepNavi", {427, 233}, panelMaker<RCRepNavi, RecNavi>({427, 233}));
            // Counted up: 2 key connections of the window, 2 of the list, 1 for each of the six
            // bitmap buttons and 1 for each of the two comment buttons give 12. The mode is
            // Members, so naming m_checkAutozoom below takes it out, and the heading has no
            // default connection.
            c.window = {{wxEVT_KEY_DOWN, "OnKeyDown"}, {wxEVT_KEY_UP, "OnKeyUp"}};
            c.members = {"m_checkAutozoom"};
            c.special["m_buttonDelete"] = {{wxEVT_BUTTON, "OnCommentButton"}};
            c.special["m_buttonCreate"] = {{wxEVT_BUTTON, "OnCommentButton"}};
            c.connections = 12;
        }
        {
            ClassCase c;
            c.name = "RCRepPara";
            c.dialog = true;
            c.size = {498, 480};
            c.style = wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER;
            c.make = dialogMaker<RCRepPara, RecPara>(c.size, c.style);
            c.mode = Mode::Only;
            c.members = {"m_choiceUnit"};
            c.connections = 1;
            c.defaultButton = 2132;
            t.push_back(c);
        }
        panel("RCRepParaPageNB", fitted, panelMaker<RCRepParaPageNB, RecPageNB>(fitted))
            .connections = 1;
        panel("RCRepParaDescr", {454, 302}, panelMaker<RCRepParaDescr, RecDescr>({454, 302}))
            .connections = 1;
        {
            ClassCase c;
            c.name = "RCRepHelp";
            c.dialog = true;
            c.size = {300, 103};
            c.style = wxSIMPLE_BORDER;
            c.make = dialogMaker<RCRepHelp, RecHelp>(c.size, c.style);
            // The window and its label both connect LEFT_UP to the same handler. Mouse events do
            // not travel from a child to its parent in wxWidgets, so without the connection of the
            // label a click on the text would not reach the window. The special entry also drops
            // the LEFT_DOWN that a label sends by default.
            c.window = {{wxEVT_LEFT_UP, "OnLeftUp"}};
            c.special["m_labelHelp"] = {{wxEVT_LEFT_UP, "OnLeftUp"}};
            c.connections = 2;
            t.push_back(c);
        }
        {
            auto& c = panel("RCRepParaDoc", fitted, panelMaker<RCRepParaDoc, RecDoc>(fitted));
            c.window = leftDown;
            // These six labels stay unconnected. Of the 11 labels 5 remain with two connections
            // each, so the sum is 1 for the window, 11 combos, 10 from labels, 2 choices, 2 number
            // fields and 2 texts, which makes 28. The click test uses m_labelPdfMin from this list
            // as its silent label.
            c.members = {"m_labelPdfMin", "m_labelPdfMax", "m_labelChanges",
                         "m_labelSave",   "m_labelPrint",  "m_labelFileSize"};
            c.connections = 28;
        }
        panel("RCRepParaPDFX", {547, 295}, panelMaker<RCRepParaPDFX, RecPDFX>({547, 295}))
            .window = leftDown;
        // The assignment above yields the connection list and not the row, so the count needs a
        // statement of its own. t.back() is still the row just added, which holds only as long as
        // no other row is pushed in between.
        t.back().connections = 30;
        {
            auto& c = panel("RCRepParaPages1", {550, 400},
                            panelMaker<RCRepParaPages1, RecPages1>({550, 400}));
            c.window = leftDown;
            // The captions beside the eight box values and the two precision labels connect
            // nothing; only the three labels of the checks do. 1 for the window, 3 combos, 6 from
            // labels, 3 check boxes, 9 length fields and 2 choices give 24.
            c.members = {"m_labelTrimSetLeft",   "m_labelTrimSetBottom",  "m_labelTrimSetRight",
                         "m_labelTrimSetTop",    "m_labelTrimSizeWidth",  "m_labelTrimSizeHeight",
                         "m_labelTrimSizeLeft",  "m_labelTrimSizeBottom", "m_labelPrecision",
                         "m_labelPrecisionUnit"};
            c.connections = 24;
        }
        {
            auto& c = panel("RCRepParaPages2", {500, -1},
                            panelMaker<RCRepParaPages2, RecPages2>({500, -1}));
            c.window = leftDown;
            c.members = {"m_labelPageCount"};
            c.connections = 30;
        }
        {
            auto& c = panel("RCRepParaColors1", fitted,
                            panelMaker<RCRepParaColors1, RecColors1>(fitted));
            c.window = leftDown;
            c.members = {"m_labelMinImageArea"};
            c.connections = 22;
        }
        {
            auto& c = panel("RCRepParaColors2", {500, -1},
                            panelMaker<RCRepParaColors2, RecColors2>({500, -1}));
            c.window = leftDown;
            // Two labels drop out and eight stay: 1 for the window, 6 combos, 16 from labels, 10
            // check boxes, 1 choice, 1 number and 1 length field make 36. The separator line adds
            // nothing.
            c.members = {"m_labelTolerance", "m_labelToleranceUnit"};
            c.connections = 36;
        }
        panel("RCRepParaColorSpace", {500, -1},
              panelMaker<RCRepParaColorSpace, RecColorSpace>({500, -1}))
            .window = leftDown;
        t.back().connections = 19;
        panel("RCRepParaColors3", {500, -1}, panelMaker<RCRepParaColors3, RecColors3>({500, -1}))
            .connections = 20;
        panel("RCRepParaColors4", fitted, panelMaker<RCRepParaColors4, RecColors4>(fitted))
            .window = leftDown;
        t.back().connections = 24;
        panel("RCRepParaFonts1", fitted, panelMaker<RCRepParaFonts1, RecFonts1>(fitted)).window =
            leftDown;
        t.back().connections = 36;
        panel("RCRepParaFonts2", fitted, panelMaker<RCRepParaFonts2, RecFonts2>(fitted)).window =
            leftDown;
        t.back().connections = 30;
        panel("RCRepParaFontChar", fitted, panelMaker<RCRepParaFontChar, RecFontChar>(fitted))
            .window = leftDown;
        t.back().connections = 16;
        {
            auto& c = panel("RCRepParaImages1", fitted,
                            panelMaker<RCRepParaImages1, RecImages1>(fitted));
            // No label connects here, neither the captions nor the "dpi?" units, so the flag saves
            // listing them all in members. Nine combos, nine number fields and one choice remain:
            // 19. The window itself has no connection either.
            c.labelsConnect = false;
            c.connections = 19;
        }
        panel("RCRepParaImages2", fitted, panelMaker<RCRepParaImages2, RecImages2>(fitted))
            .window = leftDown;
        t.back().connections = 29;
        panel("RCRepParaContent1", fitted, panelMaker<RCRepParaContent1, RecContent1>(fitted))
            .window = leftDown;
        t.back().connections = 28;
        {
            auto& c = panel("RCRepParaContent2", {474, -1},
                            panelMaker<RCRepParaContent2, RecContent2>({474, -1}));
            // The window connects nothing here, unlike on most of its sister pages. 10 combos, 10
            // labels with two events each, 2 decimal and 4 length fields and 9 check boxes give 10
            // + 20 + 6 + 9 = 45, with the tolerance label left out.
            c.members = {"m_labelBleedTolerance"};
            c.connections = 45;
        }
        panel("RCRepParaContent3", fitted, panelMaker<RCRepParaContent3, RecContent3>(fitted))
            .connections = 20;
        return t;
    }();
    return table;
}

// The connections of one control of a class, in order.
Conns connsOf(const ClassCase& c, const Golden& g) {
    if (c.mode == Mode::Nothing)
        return {};
    const bool listed = c.members.count(g.member) > 0;
    // One comparison serves both modes. Under Only the left side is true, so a control that is not
    // listed returns nothing. Under Members it is false, so a listed one returns nothing. For
    // m_checkAutozoom in RCRepNavi this is false != true, and the box has no connections.
    if ((c.mode == Mode::Only) != listed)
        return {};
    // The explicit list wins over the label switch and the defaults below. It comes after the test
    // against members, so an entry for a control that was ruled out above has no effect.
    if (auto it = c.special.find(g.member); it != c.special.end())
        return it->second;
    if (g.kind == K::S && !c.labelsConnect)
        return {};
    return defaultConns(g.kind);
}

// The class's connection list: (object, kind, handler), window first, then control by control.
struct Expected {
    wxWindow* object;
    wxEventType kind;
    std::string handler;
};
// Walks the live children and the golden rows side by side, so the window has to hold just the
// controls of its layout when this is called. An extra child ahead of them would pair each control
// with the row of its neighbour.
std::vector<Expected> expectedConnections(const ClassCase& c, wxWindow* w) {
    std::vector<Expected> out;
    for (const Conn& k : c.window)
        out.push_back({w, k.kind, k.handler});
    const std::vector<Golden>& golden = kGolden.at(c.name);
    size_t i = 0;
    for (wxWindow* child : w->GetChildren()) {
        // Child dialogs and frames are in the same list of children but are no controls of the
        // layout, and they must not use up a row. The index therefore moves on only for real
        // controls. The bound keeps a layout with too many children from reading past the end of
        // its rows; the golden test reports the difference in number.
        if (child->IsTopLevel() || i >= golden.size())
            continue;
        for (const Conn& k : connsOf(c, golden[i]))
            out.push_back({child, k.kind, k.handler});
        ++i;
    }
    return out;
}

// The class of the event has to fit its kind. A connected handler receives the event cast to the
// class that the kind stands for, so a plain command event sent as LEFT_DOWN would be read as a
// mouse event it is not. A new kind with its own event class needs a branch here, or it falls
// through to wxCommandEvent.
std::unique_ptr<wxEvent> makeEvent(wxEventType kind, wxWindow* target) {
    std::unique_ptr<wxEvent> e;
    const auto& mouse = mouseKinds();
    if (std::find(mouse.begin(), mouse.end(), kind) != mouse.end())
        e = std::make_unique<wxMouseEvent>(kind);
    else if (kind == wxEVT_KEY_DOWN || kind == wxEVT_KEY_UP)
        e = std::make_unique<wxKeyEvent>(kind);
    else if (kind == wxEVT_KILL_FOCUS)
        e = std::make_unique<wxFocusEvent>(kind, target->GetId());
    else if (kind == wxEVT_LIST_ITEM_SELECTED)
        e = std::make_unique<wxListEvent>(kind, target->GetId());
    else if (kind == wxEVT_NOTEBOOK_PAGE_CHANGED)
        e = std::make_unique<wxNotebookEvent>(kind, target->GetId());
    else
        e = std::make_unique<wxCommandEvent>(kind, target->GetId());
    // The toolkit normally fills in the source, and here nobody else does. record stores this
    // object and the test compares it with the target. The id is set for all events alike, because
    // the mouse and key constructors take none.
    e->SetEventObject(target);
    e->SetId(target->GetId());
    return e;
}

// Used only for failure texts. The map is filled once, and a kind that is not in it gives "?" and
// no error, so a missing entry makes a message poorer but changes no result.
std::string kindName(wxEventType kind) {
    static const std::map<wxEventType, std::string> names = [] {
        std::map<wxEventType, std::string> n;
        const char* mouse[] = {"LEFT_DOWN",    "LEFT_UP",      "MIDDLE_DOWN",  "MIDDLE_UP",
                               "RIGHT_DOWN",   "RIGHT_UP",     "AUX1_DOWN",    "AUX1_UP",
                               "AUX2_DOWN",    "AUX2_UP",      "MOTION",       "LEFT_DCLICK",
                               "MIDDLE_DCLICK", "RIGHT_DCLICK", "AUX1_DCLICK", "AUX2_DCLICK",
                               "LEAVE_WINDOW", "ENTER_WINDOW", "MOUSEWHEEL"};
        // Pairs the names with mouseKinds by index, so the array above has to keep the same 19
        // entries in the same order. The loop runs over the kinds and reads the array at each
        // index, which means the array may not be the shorter of the two.
        for (size_t i = 0; i < mouseKinds().size(); ++i)
            n[mouseKinds()[i]] = mouse[i];
        n[wxEVT_COMBOBOX] = "COMBOBOX";
        n[wxEVT_CHECKBOX] = "CHECKBOX";
        n[wxEVT_CHOICE] = "CHOICE";
        n[wxEVT_BUTTON] = "BUTTON";
        n[wxEVT_KILL_FOCUS] = "KILL_FOCUS";
        n[wxEVT_KEY_DOWN] = "KEY_DOWN";
        n[wxEVT_KEY_UP] = "KEY_UP";
        n[wxEVT_LIST_ITEM_SELECTED] = "LIST_ITEM_SELECTED";
        n[wxEVT_NOTEBOOK_PAGE_CHANGED] = "NOTEBOOK_PAGE_CHANGED";
        return n;
    }();
    auto it = names.find(kind);
    return it == names.end() ? "?" : it->second;
}

// Removes every connection of `object` to the layout; how many there were.
int disconnectAll(wxWindow* object, wxEvtHandler* layout) {
    int n = 0;
    // Each successful Disconnect removes one matching entry, so the number of rounds is the number
    // of connections. wxEVT_NULL and the null method match any kind and any handler, while the
    // last argument limits the match to this layout as receiver. Connections to other receivers
    // are neither removed nor counted. The object has lost its connections afterwards, so this
    // comes after the events were tried.
    while (object->Disconnect(wxID_ANY, wxID_ANY, wxEVT_NULL, nullptr, nullptr, layout))
        ++n;
    return n;
}

// --- Fixture ----------------------------------------------------------------------------------

// GTK's critical messages fail the test that caused them.
std::vector<std::string> g_criticals;
// Installed once for each log domain. It collects and does not fail at once, because messages can
// arrive from deep inside the toolkit, for instance while windows are being destroyed; TearDown
// turns them into failures. Milder levels are ignored, and a null domain or message becomes an
// empty string, since std::string may not be built from null.
void onGtkMessage(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer) {
    if (level & (G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_ERROR))
        g_criticals.push_back(std::string(domain ? domain : "") + ": " + (message ? message : ""));
}

// Common ground of all window tests: log handlers, an empty list of criticals and a known font
// resolution before each test, and the same undone afterwards. The resolution and the log handlers
// belong to the whole process, so a test that left them changed would influence the next one.
class ReportLayouts : public ::testing::Test {
protected:
    void SetUp() override {
        WINDOWTEST_NEED_HOST();
        // GLib keeps log handlers per domain, so each library needs its own. The returned id is
        // the only way to remove a handler again and is stored with its domain. The FATAL and
        // RECURSION flags are part of the mask because GLib hands messages carrying them only to
        // handlers that ask for them.
        for (const char* domain : {"Gtk", "Gdk", "GLib", "GLib-GObject", "GdkPixbuf", "Pango"})
            handlers_.push_back({domain, g_log_set_handler(domain,
                                                           static_cast<GLogLevelFlags>(
                                                               G_LOG_LEVEL_CRITICAL |
                                                               G_LOG_LEVEL_ERROR |
                                                               G_LOG_FLAG_FATAL |
                                                               G_LOG_FLAG_RECURSION),
                                                           onGtkMessage, nullptr)});
        g_criticals.clear();
        // dpi is virtual and is called here and not in a constructor, where the override of the
        // derived fixture would not yet be in effect. It comes after the handlers are installed
        // and the list is cleared, so a critical caused by the change of resolution counts against
        // this test.
        setDpi(dpi());
    }
    void TearDown() override {
        // GoogleTest calls TearDown even when SetUp failed or skipped the test. Without a window
        // host there is neither a display to pump nor a GTK settings object to reset.
        if (!fptest::windowHostReady())
            return;
        // Lets delayed destruction finish first, so that criticals from dying windows are still
        // collected while the handlers are in place. The resolution is reset before the handlers
        // go for the same reason, and the messages are reported last.
        fptest::pumpWindows();
        setDpi(96);
        for (auto& [domain, id] : handlers_)
            g_log_remove_handler(domain.c_str(), id);
        for (const std::string& m : g_criticals)
            ADD_FAILURE() << "GTK critical: " << m;
    }

    // Overridden by the parameterised fixture; the plain tests run at 96.
    virtual int dpi() const { return 96; }

    // The font resolution of the screen: texts at 144 dpi are half as large again.
    static void setDpi(int dpi) {
        // GTK expects this setting in 1024ths of a dot per inch: 96 becomes 98304 and 144 becomes
        // 147456. The pump afterwards lets the toolkit take up the new font size before a window
        // is measured.
        g_object_set(gtk_settings_get_default(), "gtk-xft-dpi", dpi * 1024, nullptr);
        fptest::pumpWindows();
    }

    // The window as its owner builds it: a panel in a frame of its own, a dialog by itself.
    static wxWindow* build(const ClassCase& c, Owner owner, wxFrame** host = nullptr) {
        // Only the panel path fills in host, so for a dialog the caller's pointer keeps the value
        // it had. The frame of its own matters for the default button, which is stored in the
        // top-level window: panels sharing one frame would overwrite each other's.
        if (c.dialog)
            return c.make(GetAcrobatFrame(), owner);
        auto* frame = new wxFrame(GetAcrobatFrame(), wxID_ANY, wxString(c.name));
        wxWindow* w = c.make(frame, owner);
        if (host)
            *host = frame;
        return w;
    }
    // Puts a panel into its frame at the panel's own size.
    static void seat(wxWindow* w) {
        auto* frame = dynamic_cast<wxFrame*>(w->GetParent());
        if (!frame)
            return;
        // The sizer gives the panel the whole client area, and the client area is then set to the
        // panel's present size, so the panel is neither stretched nor cut. The size is taken at
        // the moment of the call. Any change to the texts or the layout therefore has to come
        // before it.
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(w, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->SetClientSize(w->GetSize());
    }
    static void destroy(wxWindow* w) {
        // For a panel this is the frame made by build, and the panel goes down with it; for a
        // dialog it is the dialog itself. Destroy on a top-level window only marks it for
        // deletion, and the deletion happens in the event loop. Without the pump the windows of
        // earlier classes would pile up. The pointer is dead after this call.
        wxWindow* top = wxGetTopLevelParent(w);
        top->Destroy();
        fptest::pumpWindows();
    }

    // Domain and handler id, in the order of installation, both needed for removal. GoogleTest
    // makes a new fixture object for each test, so the list starts empty every time.
    std::vector<std::pair<std::string, guint>> handlers_;
};

// The same at a given font resolution.
class ReportLayoutsAtDpi : public ReportLayouts, public ::testing::WithParamInterface<int> {
protected:
    int dpi() const override { return GetParam(); }
};

// The children in creation order, which is also the tab order, without dialogs or frames that hang
// below the window. expectedConnections applies the same filter, so index i means the same control
// in both.
std::vector<wxWindow*> controlsOf(wxWindow* w) {
    std::vector<wxWindow*> out;
    for (wxWindow* c : w->GetChildren())
        if (!c->IsTopLevel())
            out.push_back(c);
    return out;
}

} // namespace

// Builds each layout once as the plain class, compares it control by control with its golden rows,
// and gathers counts on the way that are checked after the loop. The summaries catch what the
// single rows cannot, such as one id used by two classes. The assertions on 26 come first, so a
// class missing from either table stops the test at once.
TEST_P(ReportLayoutsAtDpi, EveryControlAgainstItsGoldenDescriptionAndTheFamilysSummaries) {
    std::map<std::string, int> kinds;
    // Holds the class name once per use of the id. The size thus tells how often an id is used,
    // and the number of equal names tells whether all uses are in the same class.
    std::map<int, std::multiset<std::string>> idOwners;
    int bold = 0, controls = 0;
    std::set<int> defaults;
    ASSERT_EQ(classes().size(), 26u);
    ASSERT_EQ(kGolden.size(), 26u);
    for (const ClassCase& c : classes()) {
        SCOPED_TRACE(c.name);
        wxFrame* host = nullptr;
        wxWindow* w = build(c, Owner::Layout, &host);
        const std::vector<Golden>& golden = kGolden.at(c.name);
        const std::vector<wxWindow*> children = controlsOf(w);
        ASSERT_EQ(children.size(), golden.size());
        EXPECT_EQ(w->GetName(), c.dialog ? "dialog" : "");
        for (size_t i = 0; i < children.size(); ++i) {
            wxWindow* ctl = children[i];
            const Golden& g = golden[i];
            SCOPED_TRACE(g.member);
            const KindInfo info = kindInfo(g.kind);
            EXPECT_EQ(kindOf(ctl), info.className);
            ++kinds[info.className];
            ++controls;
            // A control created with wxID_ANY carries an automatic negative id that may differ
            // from run to run, so only its sign is meaningful. Explicit ids are positive and are
            // compared exactly.
            EXPECT_EQ(ctl->GetId() < 0 ? -1 : ctl->GetId(), g.id);
            if (g.id != -1)
                idOwners[g.id].insert(c.name);
            if (info.windowName)
                EXPECT_EQ(ctl->GetName(), info.windowName);
            const wxString placeholder = wxString::FromUTF8(g.placeholder);
            // Three cases: an entry must be empty, a bitmap combo is left out of the text check,
            // and every other control must show its placeholder. The combos have rows with
            // "Combo!" that are not compared with anything.
            if (auto* entry = dynamic_cast<wxTextCtrl*>(ctl))
                EXPECT_TRUE(entry->GetValue().empty());
            else if (!dynamic_cast<wxBitmapComboBox*>(ctl))
                EXPECT_EQ(ctl->GetLabel(), placeholder);
            if (auto* label = dynamic_cast<wxStaticText*>(ctl)) {
                const bool isBold = label->GetFont().GetWeight() == wxFONTWEIGHT_BOLD;
                // Tested in both directions: a heading must be bold, and an ordinary label must
                // not be. The size must equal that of the normal font, so a heading differs in
                // weight only.
                EXPECT_EQ(isBold, g.kind == K::H);
                if (isBold) {
                    ++bold;
                    EXPECT_EQ(label->GetFont().GetPointSize(), wxNORMAL_FONT->GetPointSize());
                }
            }
            // All 68 check boxes start unticked except the one with id 2124 on the general page.
            // The condition names class and id together and yields the expected value directly.
            if (auto* box = dynamic_cast<wxCheckBox*>(ctl))
                EXPECT_EQ(box->GetValue(), c.name == "RCRepGeneral" && g.id == 2124);
            // The bitmap combo has to be asked before wxChoice here too, because in wxGTK it is
            // also a wxChoice. The else keeps it out of the second branch, where the selection is
            // examined. Both kinds must be empty, as the owner fills in the entries later.
            if (auto* combo = dynamic_cast<wxBitmapComboBox*>(ctl)) {
                EXPECT_EQ(combo->GetCount(), 0u);
                EXPECT_TRUE(combo->HasFlag(wxCB_READONLY));
                if (g.id != 2103) // the language selector has the default size
                    EXPECT_GE(combo->GetMinSize().x, 44);
            } else if (auto* choice = dynamic_cast<wxChoice*>(ctl)) {
                EXPECT_EQ(choice->GetCount(), 0u);
                EXPECT_EQ(choice->GetSelection(), wxNOT_FOUND);
            }
            if (auto* line = dynamic_cast<wxStaticLine*>(ctl))
                EXPECT_FALSE(line->IsVertical());
            // A size asked for is a lower bound that never goes below what the toolkit needs.
            const wxSize least = ctl->GetEffectiveMinSize(), best = ctl->GetBestSize();
            if (g.width > 0)
                EXPECT_GE(least.x, g.width);
            if (g.height > 0)
                EXPECT_GE(least.y, g.height);
            // Text entries are exempt, because a layout may make them narrower than the toolkit's
            // default entry: the page number fields ask for 36. For all other controls a minimum
            // below the best size would mean clipped content.
            if (!dynamic_cast<wxTextCtrl*>(ctl)) {
                EXPECT_GE(least.x, best.x);
                EXPECT_GE(least.y, best.y);
            }
        }
        // The one default button of the window, where it has one.
        auto* top = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(w));
        ASSERT_NE(top, nullptr);
        // The default item lives in the top-level window even when the button sits in a panel. The
        // id identifies it, and a class with 0 in its row must leave the pointer null.
        wxWindow* def = top->GetDefaultItem();
        if (c.defaultButton) {
            ASSERT_NE(def, nullptr);
            EXPECT_EQ(def->GetId(), c.defaultButton);
            defaults.insert(c.defaultButton);
        } else {
            EXPECT_EQ(def, nullptr);
        }
        // Fitted to the sizer, or the given size and never less than the sizer needs.
        const wxSize need = w->GetSizer()->GetMinSize();
        const wxSize size = w->GetClientSize();
        // A fitted window must be exactly as large as its sizer asks. For the others the sizer's
        // need is a lower bound in both directions, whatever size the owner passed.
        if (c.fit) {
            EXPECT_EQ(size, need);
        } else {
            EXPECT_GE(size.x, need.x);
            EXPECT_GE(size.y, need.y);
            wxSize given = c.dialog ? w->GetSize() : size;
            // For a panel the width must be the larger of the passed width and the sizer's need:
            // passed 477 and needed 400 gives 477, needed 520 gives 520. For a dialog the second
            // operand is its own width, so the line only demands that it is not below the passed
            // one. Dialogs are measured with their decoration, panels by client area.
            EXPECT_EQ(given.x, std::max(c.size.x, c.dialog ? given.x : need.x));
            // A height of -1 is no request, so there is nothing to compare. A given height is a
            // lower bound only, since larger fonts may need more.
            if (c.size.y > 0)
                EXPECT_GE(given.y, c.size.y);
        }
        if (c.name == "RCRepHelp") {
            EXPECT_EQ(w->GetBackgroundColour(), wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
            EXPECT_FALSE(w->HasFlag(wxCAPTION));
        }
        destroy(w);
    }
    const std::map<std::string, int> totals = {
        {"wxStaticText", 164},   {"wxBitmapComboBox", 119}, {"wxCheckBox", 68},
        {"wxChoice", 20},        {"wxButton", 15},          {"KVUIIntCtrl", 15},
        {"KVUILenCtrl", 15},     {"KVUIDbleCtrl", 15},      {"wxTextCtrl", 7},
        {"wxBitmapButton", 6},   {"wxStaticLine", 5},       {"KVUITextPathCtrl", 3},
        {"wxListCtrl", 2},       {"wxAuiNotebook", 2},      {"KVUIPercentCtrl", 2},
        {"wxNotebook", 1},       {"KVUIChoiceUTF8Ctrl", 1}};
    // Comparing the whole maps also catches a class that should not be there, or one that is
    // missing, and not just wrong numbers. The 17 totals add up to the 460 controls checked next.
    EXPECT_EQ(kinds, totals);
    EXPECT_EQ(controls, 460);
    // Five headings on the general page, two on the report page and one on the navigator page.
    EXPECT_EQ(bold, 8);
    EXPECT_EQ(defaults, (std::set<int>{2108, 2118, 2132}));
    // Ids 2100 to 2155 each belong to one class; only 2134 and 2148 are shared within it.
    const std::map<std::string, std::pair<int, int>> ranges = {
        {"RCRepReport", {2100, 2108}},      {"RCRepNavi", {2109, 2117}},
        {"RCRepHistory", {2118, 2120}},     {"RCRepGeneral", {2121, 2130}},
        {"RCRepPara", {2131, 2133}},        {"RCRepParaDoc", {2134, 2145}},
        {"RCRepParaPDFX", {2146, 2147}},    {"RCRepParaImages1", {2148, 2148}},
        {"RCRepParaFonts2", {2149, 2149}},  {"RCRepParaContent2", {2150, 2155}}};
    // 2100 to 2155 are 56 numbers, and each has to be in use. The range check below puts each id
    // inside the block of its class; a gap in a block would show in this count.
    EXPECT_EQ(idOwners.size(), 56u);
    for (auto& [id, owners] : idOwners) {
        SCOPED_TRACE(id);
        ASSERT_FALSE(owners.empty());
        const std::string owner = *owners.begin();
        // If a second class used the id, the multiset would hold two different names, and the
        // count of the first would be smaller than the size.
        EXPECT_EQ(owners.count(owner), owners.size());
        // 2134 is shared by four combos of the document page, and 2148 by the nine resolution
        // fields of the first image page. All other explicit ids stand for one control.
        const size_t uses = id == 2134 ? 4 : id == 2148 ? 9 : 1;
        EXPECT_EQ(owners.size(), uses);
        ASSERT_TRUE(ranges.count(owner));
        EXPECT_GE(id, ranges.at(owner).first);
        EXPECT_LE(id, ranges.at(owner).second);
    }
}

// Every connected event reaches its handler once, in the order of the class's connection list,
// after the layout's own body let it go on; events nobody connected reach no handler.
TEST_F(ReportLayouts, EveryConnectedEventReachesItsHandlerOnceAndIsSkipped) {
    for (const ClassCase& c : classes()) {
        SCOPED_TRACE(c.name);
        wxWindow* w = build(c, Owner::Recording);
        const std::vector<Expected> expected = expectedConnections(c, w);
        // The list comes from the golden rows and the rules of the class, the number from the
        // table. When they differ, the table contradicts itself and the comparisons that follow
        // would mislead, so this failure is the one to look at first.
        EXPECT_EQ(static_cast<int>(expected.size()), c.connections);
        // The distinct (object, kind) pairs in the order of their first connection.
        std::vector<std::pair<wxWindow*, wxEventType>> pairs;
        // One event serves all connections of its object and kind, so each pair is fired once
        // only. RCRepHistory has 21 connections but 20 pairs, as LEFT_UP on the list has two
        // handlers. A linear search is enough for lists this short and keeps the order of the
        // first connection.
        for (const Expected& e : expected)
            if (std::find(pairs.begin(), pairs.end(), std::make_pair(e.object, e.kind)) ==
                pairs.end())
                pairs.push_back({e.object, e.kind});
        int reached = 0;
        for (auto& [object, kind] : pairs) {
            SCOPED_TRACE(kindName(kind) + " to " + object->GetName().utf8_string() + " #" +
                         std::to_string(object->GetId()));
            // Collects every handler name connected for this pair. Multisets compare which
            // handlers ran and how often, so a handler connected twice by mistake differs from one
            // connected once.
            std::multiset<std::string> want;
            for (const Expected& e : expected)
                if (e.object == object && e.kind == kind)
                    want.insert(e.handler);
            g_calls.clear();
            std::unique_ptr<wxEvent> ev = makeEvent(kind, object);
            // The event goes straight to the control's handler and not through the display. When
            // an event has two connections on one object, the second runs only if the first
            // handler skipped the event, so LEFT_UP on the history list reaches both handlers only
            // because the default bodies skip.
            object->GetEventHandler()->ProcessEvent(*ev);
            std::multiset<std::string> got;
            for (const Call& call : g_calls) {
                got.insert(call.handler);
                // Object and kind are taken from the recorded event. Together they show that the
                // call came from the event just fired and was not raised by another control in
                // reaction to it.
                EXPECT_EQ(call.object, object);
                EXPECT_EQ(call.kind, kind);
                EXPECT_TRUE(call.skippedByDefault);
            }
            EXPECT_EQ(got, want);
            reached += static_cast<int>(g_calls.size());
        }
        // Sums the calls over all pairs. Since a pair with two handlers adds two, the sum must be
        // the number of connections, 21 for the history page, and not the number of pairs.
        EXPECT_EQ(reached, c.connections);
        // Nothing else reaches a handler: every kind of the vocabulary on every control.
        std::vector<wxWindow*> objects = controlsOf(w);
        // The window joins its own controls, because it can have connections as well, such as
        // LEFT_DOWN on most check pages. The sum of disconnectAll further down needs it in the
        // list for the same reason.
        objects.insert(objects.begin(), w);
        for (wxWindow* object : objects)
            for (wxEventType kind : allKinds()) {
                if (std::find(pairs.begin(), pairs.end(), std::make_pair(object, kind)) !=
                    pairs.end())
                    continue;
                g_calls.clear();
                std::unique_ptr<wxEvent> ev = makeEvent(kind, object);
                object->GetEventHandler()->ProcessEvent(*ev);
                // The text after the expectation is evaluated only when it fails, which is when
                // g_calls has at least one entry. front() is therefore not called on an empty
                // list.
                EXPECT_TRUE(g_calls.empty()) << kindName(kind) << " to "
                                             << object->GetName().utf8_string() << " reached "
                                             << g_calls.front().handler;
            }
        // The connections counted where they are made: each object holds exactly its own.
        int connected = 0;
        // A second proof that does not depend on events: it empties the connection tables
        // themselves. It must be the last step on this window, since no handler is reachable
        // afterwards. A connection of a kind that allKinds does not list, and that no event above
        // could reveal, shows here as a surplus.
        for (wxWindow* object : objects)
            connected += disconnectAll(object, w);
        EXPECT_EQ(connected, c.connections);
        destroy(w);
    }
}

namespace {

// A first child of a layout: destroyed first among its children, so its destructor runs inside
// the layout's base destructor while every other control still lives, and there counts what is
// still connected to the layout.
class DisconnectProbe : public wxWindow {
public:
    // The toolkit appends a new child at the end of its parent's list, so the constructor takes
    // the probe out and puts it in at the front. DeleteObject removes only the list entry, not the
    // window. The layout owns the probe and deletes it with its other children, and the integer
    // has to outlive the layout.
    DisconnectProbe(wxWindow* layout, int* remaining)
        : wxWindow(layout, wxID_ANY, wxDefaultPosition, wxSize(1, 1)), layout_(layout),
          remaining_(remaining) {
        wxWindowList& siblings = layout->GetChildren();
        siblings.DeleteObject(this);
        siblings.Insert(this);
    }
    // Runs while the children of the layout are being deleted, after the destructor body of the
    // layout has finished. It first counts what the layout has connected to itself and then adds
    // the siblings, all of which still exist because the probe goes first. It passes over itself,
    // being halfway destroyed and having no connections.
    ~DisconnectProbe() override {
        *remaining_ = disconnectAll(layout_, layout_);
        for (wxWindow* sibling : layout_->GetChildren())
            if (sibling != this)
                *remaining_ += disconnectAll(sibling, layout_);
    }

private:
    // Not owned; the layout is the parent and outlives the probe. By the time the destructor uses
    // it only the wxWindow part is left, so nothing of the derived layout may be touched through
    // it.
    wxWindow* layout_;
    int* remaining_;
};

} // namespace

// An owner destroyed while one of its entries has the keyboard focus: its destructor undoes every
// connection before the toolkit destroys the controls, so the entry's focus loss, and any other
// event of a dying control, reaches no handler of the half-destroyed layout.
TEST_F(ReportLayouts, DestroyingAnOwnerWhileAnEntryHasTheFocusRunsNoHandler) {
    for (const ClassCase& c : classes()) {
        SCOPED_TRACE(c.name);
        wxWindow* w = build(c, Owner::Recording);
        seat(w);
        // Must come before the probe is created. The probe becomes the first child, and
        // expectedConnections pairs children with golden rows by position, so every control would
        // otherwise be read with the row of its predecessor.
        const std::vector<Expected> expected = expectedConnections(c, w);
        wxWindow* entry = nullptr;
        // Takes the first control with a KILL_FOCUS connection. A class without one, such as
        // RCRepMain, leaves entry null; it is destroyed just the same, only without the focus
        // step.
        for (const Expected& e : expected)
            if (e.kind == wxEVT_KILL_FOCUS && !entry)
                entry = e.object;
        // -1 is no possible count. The final comparison with 0 therefore shows two things: the
        // probe's destructor ran, and it found no connection left.
        int remaining = -1;
        new DisconnectProbe(w, &remaining);
        auto* top = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(w));
        ASSERT_TRUE(fptest::showAndSettle(top));
        // The wait makes sure that the focus has really arrived, as it is granted by the window
        // system after the call. Without it the entry might have no focus to lose when the window
        // dies, and the test would pass without trying anything.
        if (entry) {
            entry->SetFocus();
            EXPECT_TRUE(fptest::waitForWindows([&] { return wxWindow::FindFocus() == entry; }));
        }
        // Showing the window and moving the focus may have run handlers legitimately. Only calls
        // from the destruction itself are to count.
        g_calls.clear();
        if (c.dialog) {
            // delete and not Destroy, so that the destructor runs here and now and not later in
            // the event loop. For a dialog w and top are the same window, so top must not be used
            // after this line.
            delete w;
        } else {
            delete w; // the owner goes first; its frame stays
            EXPECT_TRUE(g_calls.empty()) << g_calls.front().handler;
            top->Destroy();
        }
        fptest::pumpWindows();
        // g_calls alone could not settle the matter. Once the recorder part of the object is
        // destroyed, a virtual handler call ends in the layout's own body, which records nothing.
        // The count of remaining connections covers that phase.
        EXPECT_EQ(remaining, 0);
        EXPECT_TRUE(g_calls.empty());
    }
}

// The fault the colour page's conversion boxes had: each stands beside the check its owner binds
// it to, while the members keep their order.
TEST_F(ReportLayouts, ConversionBoxesStandBesideTheirChecks) {
    auto* frame = new wxFrame(GetAcrobatFrame(), wxID_ANY, "colours");
    auto* p = new RCRepParaColors1(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                   wxTAB_TRAVERSAL, wxEmptyString);
    // Goes down by position: the first item of the page's sizer is a sizer, and the second item of
    // that is the grid. The cast size_t(0) is needed because a plain 0 could also be a null window
    // or sizer pointer in the overloads of GetItem. Any regrouping of the page's sizers needs a
    // new path here.
    auto* grid = dynamic_cast<wxFlexGridSizer*>(
        p->GetSizer()->GetItem(size_t(0))->GetSizer()->GetItem(size_t(1))->GetSizer());
    ASSERT_NE(grid, nullptr);
    // The box m_checkToGray follows item 0, the row that holds m_labelGray, and m_checkToK follows
    // item 2. This is the reverse of their creation order, in which m_checkToK comes first.
    EXPECT_EQ(grid->GetItem(size_t(1))->GetWindow(), p->m_checkToGray);
    EXPECT_EQ(grid->GetItem(size_t(3))->GetWindow(), p->m_checkToK);
    wxSizer* greyRow = grid->GetItem(size_t(0))->GetSizer();
    EXPECT_EQ(greyRow->GetItem(size_t(1))->GetWindow(), p->m_labelGray);
    const std::vector<wxWindow*> children = controlsOf(p);
    auto at = [&](wxWindow* x) { return std::find(children.begin(), children.end(), x); };
    // The place on the page and the tab order are separate matters. m_checkToK is still created
    // first, which the golden rows depend on, although it stands lower on the page.
    EXPECT_LT(at(p->m_checkToK), at(p->m_checkToGray));
    seat(p);
    ASSERT_TRUE(fptest::showAndSettle(frame));
    // Positions mean something only once the sizers have run, so the page is seated and shown
    // before this line. It confirms on the real window what the sizer items promise: the grey box
    // is above the other.
    EXPECT_EQ(p->m_checkToGray->GetPosition().y < p->m_checkToK->GetPosition().y, true);
    frame->Destroy();
    fptest::pumpWindows();
}

// The styles the layouts give: lists, multi-line texts, right-aligned labels, bitmap buttons and
// books without options.
TEST_F(ReportLayouts, ControlStyles) {
    auto* frame = new wxFrame(GetAcrobatFrame(), wxID_ANY, "styles");
    auto* history = new RCRepHistory(frame, wxID_ANY, wxDefaultPosition, wxSize(428, 264),
                                     wxTAB_TRAVERSAL, wxEmptyString);
    const long single = wxLC_REPORT | wxLC_NO_SORT_HEADER | wxLC_SINGLE_SEL;
    // The mask includes wxLC_NO_HEADER although the expected value does not, so the line asserts
    // three flags present and that one absent. The navigator list below uses the same mask and
    // must have all four.
    EXPECT_EQ(history->m_listHistory->GetWindowStyleFlag() & (single | wxLC_NO_HEADER), single);
    EXPECT_EQ(history->m_listHistory->GetColumnCount(), 0);
    auto* navi = new RCRepNavi(frame, wxID_ANY, wxDefaultPosition, wxSize(427, 233),
                               wxTAB_TRAVERSAL, wxEmptyString);
    EXPECT_EQ(navi->m_listNavigator->GetWindowStyleFlag() & (single | wxLC_NO_HEADER),
              single | wxLC_NO_HEADER);
    for (wxBitmapButton* b : {navi->m_buttonDocStart, navi->m_buttonDocPrev, navi->m_buttonPagePrev,
                              navi->m_buttonPageNext, navi->m_buttonDocNext, navi->m_buttonDocEnd}) {
        EXPECT_TRUE(b->HasFlag(wxBU_AUTODRAW));
        // The layout leaves the bitmaps unset, so an invalid bitmap is the correct state before an
        // owner supplies one.
        EXPECT_FALSE(b->GetBitmapLabel().IsOk());
    }
    auto* report = new RCRepReport(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                   wxTAB_TRAVERSAL, wxEmptyString);
    EXPECT_TRUE(report->m_textDescription->IsMultiLine());
    // The description on the report page only displays text, while the one on the description page
    // further down must be editable. Both are multi-line, so this flag is the difference between
    // them.
    EXPECT_FALSE(report->m_textDescription->IsEditable());
    EXPECT_TRUE(report->m_textPageList->IsSingleLine());
    auto* descr = new RCRepParaDescr(frame, wxID_ANY, wxDefaultPosition, wxSize(454, 302),
                                     wxTAB_TRAVERSAL, wxEmptyString);
    EXPECT_TRUE(descr->m_textDescription->IsMultiLine());
    EXPECT_TRUE(descr->m_textDescription->IsEditable());
    auto* general = new RCRepGeneral(frame, wxID_ANY, wxDefaultPosition, wxSize(477, -1),
                                     wxTAB_TRAVERSAL, wxEmptyString);
    for (wxStaticText* t : {general->m_labelLength, general->m_labelResolution,
                            general->m_labelPaper})
        EXPECT_TRUE(t->HasFlag(wxALIGN_RIGHT));
    EXPECT_FALSE(general->m_labelMaxDetails->HasFlag(wxALIGN_RIGHT));
    auto* main = new RCRepMain(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL,
                               wxEmptyString);
    // Every option that would let a user split, move or close a tab, or show extra buttons. The
    // default style of wxAuiNotebook contains several of them, so a result of 0 shows that the
    // layout passed a style of its own. The mask is used again for the book of the parameter
    // dialog.
    const long options = wxAUI_NB_TAB_SPLIT | wxAUI_NB_TAB_MOVE | wxAUI_NB_TAB_EXTERNAL_MOVE |
                         wxAUI_NB_CLOSE_BUTTON | wxAUI_NB_CLOSE_ON_ACTIVE_TAB |
                         wxAUI_NB_CLOSE_ON_ALL_TABS | wxAUI_NB_WINDOWLIST_BUTTON |
                         wxAUI_NB_SCROLL_BUTTONS | wxAUI_NB_MIDDLE_CLICK_CLOSE;
    EXPECT_EQ(main->m_bookPages->GetWindowStyleFlag() & options, 0);
    auto* book = new RCRepParaPageNB(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                     wxTAB_TRAVERSAL, wxEmptyString);
    // Tabs on top: asked for by default, which the toolkit records as top.
    const long side = book->m_bookChecks->GetWindowStyleFlag() & wxBK_ALIGN_MASK;
    EXPECT_TRUE(side == wxBK_DEFAULT || side == wxBK_TOP) << side;
    // Takes down all panels created in this test at once, since they share the frame. The pointers
    // to them must not be used from here on; the two dialogs that follow have their own parent and
    // are destroyed one by one.
    frame->Destroy();
    auto* para = new RCRepPara(GetAcrobatFrame(), wxID_ANY, wxEmptyString, wxDefaultPosition,
                               wxSize(498, 480), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    EXPECT_EQ(para->m_bookParameters->GetWindowStyleFlag() & options, 0);
    EXPECT_TRUE(para->HasFlag(wxRESIZE_BORDER));
    para->Destroy();
    auto* help = new RCRepHelp(GetAcrobatFrame(), wxID_ANY, wxEmptyString, wxDefaultPosition,
                               wxSize(300, 103), wxSIMPLE_BORDER);
    EXPECT_TRUE(help->HasFlag(wxSIMPLE_BORDER));
    EXPECT_FALSE(help->HasFlag(wxRESIZE_BORDER));
    help->Destroy();
    fptest::pumpWindows();
}

// Real clicks through the X server, as the user makes them: on a check label and on the page's
// free area, which the page connects, and on a label the page leaves unconnected.
TEST_F(ReportLayouts, RealClicksOnLabelsAndThePageReachTheirHandlers) {
    wxFrame* frame = nullptr;
    const ClassCase* document = nullptr;
    for (const ClassCase& c : classes())
        if (c.name == "RCRepParaDoc")
            document = &c;
    ASSERT_NE(document, nullptr);
    auto* page = dynamic_cast<RCRepParaDoc*>(build(*document, Owner::Recording, &frame));
    ASSERT_NE(page, nullptr);
    seat(page);
    // The sizer from seat stretches the page over the extra 60 pixels, while its rows keep their
    // height. The lower right corner is then free of controls, and the click on the page needs
    // such a spot.
    frame->SetClientSize(page->GetSize() + wxSize(0, 60)); // free area under the rows
    ASSERT_TRUE(fptest::showAndSettle(frame));
    wxUIActionSimulator sim;
    // Clicks at the centre of `where` (or its lower right corner) until `want` handlers ran.
    auto click = [&](const wxRect& where, bool corner, size_t want) {
        // The return value holds the calls of this click only. Waiting for at least the wanted
        // number and then pumping once more lets surplus calls arrive too, so the comparison with
        // an exact list can notice them.
        g_calls.clear();
        // Three pixels in from the corner keep the pointer inside the page and off its very edge.
        // The pump before the click lets the pointer movement be handled first, so the press
        // arrives at the new place.
        sim.MouseMove(corner ? wxPoint(where.GetRight() - 3, where.GetBottom() - 3)
                             : wxPoint(where.x + where.width / 2, where.y + where.height / 2));
        fptest::pumpWindows();
        sim.MouseClick();
        EXPECT_TRUE(fptest::waitForWindows([&] { return g_calls.size() >= want; }));
        fptest::pumpWindows();
        std::vector<std::string> got;
        for (const Call& c : g_calls)
            got.push_back(c.handler);
        return got;
    };
    // A connected label reports both press and release, in that order.
    EXPECT_EQ(click(page->m_labelPdfvtBad->GetScreenRect(), false, 2),
              (std::vector<std::string>{"OnLeftDown", "OnLeftUp"}));
    EXPECT_EQ(g_calls.front().object, page->m_labelPdfvtBad);
    // The page itself connects only LEFT_DOWN, so one call is all that may come, and the release
    // that follows stays silent.
    EXPECT_EQ(click(page->GetScreenRect(), true, 1), (std::vector<std::string>{"OnLeftDown"}));
    EXPECT_EQ(g_calls.front().object, page);
    // The unconnected label reports nothing, and its click does not reach the page either: the
    // server delivers in order, so once the next click's two calls are in, the first one's are.
    g_calls.clear();
    const wxRect unconnected = page->m_labelPdfMin->GetScreenRect();
    sim.MouseMove(wxPoint(unconnected.x + unconnected.width / 2,
                          unconnected.y + unconnected.height / 2));
    fptest::pumpWindows();
    sim.MouseClick();
    const wxRect connected = page->m_labelPdfvtBad->GetScreenRect();
    sim.MouseMove(wxPoint(connected.x + connected.width / 2, connected.y + connected.height / 2));
    fptest::pumpWindows();
    sim.MouseClick();
    EXPECT_TRUE(fptest::waitForWindows([&] { return g_calls.size() >= 2; }));
    fptest::pumpWindows();
    // Two calls, both from the second label, prove that the first click produced none. An
    // assertion and not an expectation, because the loop below only makes sense for exactly these
    // calls.
    ASSERT_EQ(g_calls.size(), 2u);
    for (const Call& c : g_calls)
        EXPECT_EQ(c.object, page->m_labelPdfvtBad);
    frame->Destroy();
    fptest::pumpWindows();
}

namespace {

// The texts an owner puts on the controls, a third longer than the placeholders.
void lengthenTexts(wxWindow* w) {
    for (wxWindow* c : controlsOf(w)) {
        // These are left alone: the text of an entry is a value and not a caption, the bitmap
        // combos are still empty, and the picture buttons have no text. Controls with an empty
        // label are passed over next.
        if (dynamic_cast<wxTextCtrl*>(c) || dynamic_cast<wxBitmapComboBox*>(c) ||
            dynamic_cast<wxBitmapButton*>(c))
            continue;
        const wxString label = c->GetLabel();
        if (label.empty())
            continue;
        c->SetLabel(wxString::FromUTF8(fptest::LongerTexts::lengthen(label.utf8_string())));
        // The name "dialog" tells the dialogs from the panels, which have an empty name. A label
        // in a dialog is wrapped at 280 pixels, inside the 300 that RCRepHelp is given, and grows
        // in height instead of running past the edge.
        if (auto* text = dynamic_cast<wxStaticText*>(c); text && w->GetName() == "dialog")
            text->Wrap(280);
        // The toolkit caches the best size of a control. The cached value has to go, or the sizer
        // could measure the window with the size of the old text.
        c->InvalidateBestSize();
    }
}

// What an owner does after changing the texts: fit again, or stay at least as large as needed.
void relayout(wxWindow* w, bool fit) {
    if (fit) {
        // A fitted window simply takes the new size its sizer asks for.
        w->GetSizer()->Fit(w);
    } else {
        wxSize least = w->GetClientSize();
        // IncTo raises each dimension separately and lowers none. A client area of 428 by 264 with
        // a need of 450 by 200 becomes 450 by 264.
        least.IncTo(w->GetSizer()->GetMinSize());
        if (least != w->GetClientSize())
            w->SetClientSize(least);
    }
    // Called in both cases. When the size did not change there is no size event to start a layout,
    // and the longer texts would keep their old places.
    w->Layout();
}

} // namespace

// Every control of every class inside its parent with at least its best size, from the window's
// own drawing, at its default size and with texts a third longer.
TEST_P(ReportLayoutsAtDpi, EveryControlUnclippedAtTheDefaultSizeAndWithLongerTexts) {
    for (const ClassCase& c : classes()) {
        // Both variants are built from scratch, so the lengthened texts never start from a window
        // that was already changed. With 26 classes and two resolutions that makes 104 windows.
        for (bool longer : {false, true}) {
            SCOPED_TRACE(c.name + (longer ? " longer" : ""));
            fptest::WindowCheck check;
            // The class, the resolution and the variant together make the name unique, as in
            // report_RCRepNavi_144_longer.
            check.name = "report_" + c.name + "_" + std::to_string(dpi()) +
                         (longer ? "_longer" : "");
            check.longerTexts = false;
            check.resize = false;
            check.rejectPlaceholders = false;
            // Empty books and lists show only their background until the owner fills them.
            check.mayDrawNothing = {"wxAuiNotebook", "notebook", "listCtrl"};
            const fptest::WindowCheckReport report = fptest::checkWindow(
                [&]() -> wxWindow* {
                    wxWindow* w = build(c, Owner::Layout);
                    if (longer) {
                        // The order matters: the texts grow first, then the window is sized for
                        // them, and only then does seat copy the panel's size to the frame. Seated
                        // earlier, the frame would keep the size for the short texts and cut off
                        // the longer ones.
                        lengthenTexts(w);
                        relayout(w, c.fit);
                    }
                    seat(w);
                    return w;
                },
                check);
            EXPECT_TRUE(report.ok()) << report.text();
            // Guards against an empty pass: a report that looked at no control at all would have
            // nothing to complain about either.
            EXPECT_GT(report.controls, 0);
        }
    }
}

// Each parameterised test runs once per resolution. GoogleTest allows only letters, digits and
// underscores in the generated names, which "At96dpi" and "At144dpi" respect.
INSTANTIATE_TEST_SUITE_P(Fonts, ReportLayoutsAtDpi, ::testing::Values(96, 144),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "At" + std::to_string(info.param) + "dpi";
                         });
