// The tool frames' tool-bar builders, the page box and the window state kept in the XML
// preferences under each tool's key prefix.
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dcclient.h>
#include <wx/display.h>
#include <wx/settings.h>
#include <wx/splitter.h>
#include <wx/stattext.h>
#include <wx/toolbar.h>

#include <gtk/gtk.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "base/preferences.h"
#include "toolui/app_text_wx.h"
#include "toolui/base_frame.h"
#include "toolui/base_frame_page_box.h"
#include "toolui/dialog_wx_basic.h"
#include "toolui/settings_file.h"
#include "toolui/tool_environment.h"

using namespace BaseFrameLayout;

namespace {

wxFont dialogFont() {
    return wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
}

// All images of a group, or none when any of them does not load.
bool loadImages(std::initializer_list<const char*> names, std::vector<wxBitmap>& out) {
    // Starting from an empty vector keeps each image at the position of its name, so callers can
    // index the result in the order of their list.
    out.clear();
    for (const char* name : names) {
        wxString file = wxString::FromUTF8(ImageFile(name));
        wxBitmap bitmap;
        // The file is looked up first, so a missing image gives a plain false instead of an error
        // logged by the toolkit's loader.
        if (!wxFileExists(file) || !bitmap.LoadFile(file, wxBITMAP_TYPE_PNG) || !bitmap.IsOk())
            return false;
        out.push_back(bitmap);
    }
    return true;
}

double displayScale() {
    return DialogWxBasic::DisplayScaleOf(wxGetDisplayPPI().y);
}

// Measures with dialogFont(), the font the choices are given later; the window only lends its
// device context.
int textWidth(wxWindow* window, const wxString& s) {
    wxClientDC dc(window);
    dc.SetFont(dialogFont());
    return dc.GetTextExtent(s).x;
}

// The toolkit's choice needs room for its arrow besides the text: never below its best size.
void keepReadable(wxChoice* choice, int width) {
    // With a wanted width of 60 and a best width of 85 the choice becomes 85 wide. The height of
    // -1 leaves the height to the toolkit.
    int w = std::max(width, choice->GetBestSize().x);
    choice->SetMinSize(wxSize(w, -1));
    choice->SetSize(wxSize(w, -1));
}

// Answers 0 when nothing matches, so a stored name that is no longer in the list selects the first
// entry: "mm" for the units, the no-choice text for the auxiliary lines.
int findNoCase(wxChoice* choice, const wxString& value) {
    for (unsigned i = 0; i < choice->GetCount(); ++i)
        if (choice->GetString(i).IsSameAs(value, false))
            return static_cast<int>(i);
    return 0;
}

// Turns origin and size into edges, with right and bottom just past the last pixel: x 1920 and
// width 1280 give left 1920 and right 3200.
Rect toRect(const wxRect& r) {
    return {r.x, r.y, r.x + r.width, r.y + r.height};
}

} // namespace

// The field starts empty while value_ is 0, so an invalid entry typed before the first valid
// number or SetIntValue call shows 0.
PageBoxCtrl::PageBoxCtrl(wxWindow* parent, wxWindowID id, const wxSize& size, long style)
    : wxTextCtrl(parent, id, wxEmptyString, wxDefaultPosition, size, style, wxDefaultValidator,
                 "text") {}

int PageBoxCtrl::GetIntValue() {
    wxString s = GetValue().Strip(wxString::both);
    long v = 0;
    // The lower bound is one above INT_MIN, which keeps INT_MIN free as the mark for invalid text.
    // " 12 " gives 12 after stripping; "12a" fails because ToLong must consume the whole text.
    if (s.empty() || !s.ToLong(&v) || v < INT_MIN + 1 || v > INT_MAX) {
        SetIntValue(value_);
        return INT_MIN;
    }
    value_ = static_cast<int>(v);
    return value_;
}

void PageBoxCtrl::SetIntValue(int value) {
    value_ = value;
    // ChangeValue, unlike SetValue, sends no text event, so setting the number from code does not
    // look like typing.
    ChangeValue(wxString::Format("%d", value));
}

// Gives the tool an empty label and the looked-up text as its short help. It does not realize the
// bar: the caller does that once after its last tool, and the new tools are not laid out before
// then.
bool BaseFrame::AddTool(int id, const wxBitmap& normal, const wxBitmap& disabled,
                        const char* tipKey) {
    if (!toolBar_)
        return false;
    toolBar_->AddTool(id, wxEmptyString, normal, disabled, wxITEM_NORMAL, AppWxText(tipKey));
    return true;
}

void BaseFrame::SetFrameIcon() {
    wxString file = wxString::FromUTF8(ImageFile("smicon.bmp"));
    wxBitmap bitmap;
    if (wxFileExists(file) && bitmap.LoadFile(file, wxBITMAP_TYPE_BMP) && bitmap.IsOk()) {
        wxIcon icon;
        icon.CopyFromBitmap(bitmap);
        SetIcon(icon);
    }
}

// The page tools and the view tools load their images separately, so either group can appear
// without the other. The page group comes first because tools stand in the order they are added.
void BaseFrame::AddNavigationTools() {
    if (!toolBar_)
        return;
    AddPageTools();
    std::vector<wxBitmap> b;
    if (!loadImages({"T24_Find.png", "T24_LastView.png", "T24_FitWidth.png", "T24_FitHeight.png"},
                    b))
        return;
    AddTool(kZoomWindow, b[0], wxNullBitmap, "IDS_TT_ZOOMWIN");
    AddTool(kLastView, b[1], wxNullBitmap, "IDS_TT_LASTVIEW");
    AddTool(kFitWidth, b[2], wxNullBitmap, "IDS_TT_FITWIDTH");
    AddTool(kFitHeight, b[3], wxNullBitmap, "IDS_TT_FITHEIGHT");
    toolBar_->AddSeparator();
    toolBar_->Realize();
}

void BaseFrame::AddPageTools() {
    if (!toolBar_)
        return;
    std::vector<wxBitmap> b;
    if (!loadImages({"T24_PageUp.png", "T24_PageUpDis.png", "T24_PageDn.png", "T24_PageDnDis.png"},
                    b))
        return;
    // The bar's bitmap size follows the first image and is set before this group's tools are
    // added, since it has to be known when the bar is realized.
    toolBar_->SetToolBitmapSize(b[0].GetSize());
    AddTool(kPrevPage, b[0], b[1], "IDS_TT_PREVPAGE");
    AddTool(kNextPage, b[2], b[3], "IDS_TT_NEXTPAGE");
    int n = GetPageCount();
    // wxWANTS_CHARS makes the field receive keys such as Enter and Tab, which would otherwise
    // serve navigation; OnPageBoxKey is bound below to handle them.
    pageBox_ = new PageBoxCtrl(toolBar_, kPageBox, wxSize(PageBoxWidth(n), -1),
                               wxBORDER_SIMPLE | wxWANTS_CHARS);
    wxFont font = dialogFont();
    font.SetPointSize(font.GetPointSize() + 1);
    pageBox_->SetFont(font);
    // The entry needs room for its digits in this toolkit's text field.
    pageBox_->SetMinSize(wxSize(std::max(PageBoxWidth(n), pageBox_->GetBestSize().x), -1));
    toolBar_->AddControl(pageBox_);
    pageBox_->Bind(wxEVT_CHAR, &BaseFrame::OnPageBoxKey, this);
    // wxST_NO_AUTORESIZE keeps the label from resizing itself when UpdatePageStatus later replaces
    // its text.
    pageCount_ =
        new wxStaticText(toolBar_, wxID_ANY, wxString::FromUTF8(PageCountLabel(n)),
                         wxDefaultPosition, wxDefaultSize, wxST_NO_AUTORESIZE, "staticText");
    pageCount_->SetFont(dialogFont());
    toolBar_->AddControl(pageCount_);
    toolBar_->AddSeparator();
    toolBar_->Realize();
}

void BaseFrame::AddPDFOutButton(TemplateTool templateTool) {
    if (!toolBar_)
        return;
    std::vector<wxBitmap> b;
    if (!loadImages({"T24_PDFOut.png", "T24_PDFOutDis.png"}, b))
        return;
    AddTool(kPDFOut, b[0], b[1], "IDS_TT_PDFOUT");
    if (templateTool == TemplateTool::Added) {
        std::vector<wxBitmap> t;
        // Without its image the template tool and the separator stay out; 505 stays.
        if (!loadImages({"T24_BCTemplate.png"}, t)) {
            // The PDF output tool has already been added, so the bar must still be realized on
            // this early exit.
            toolBar_->Realize();
            return;
        }
        AddTool(kTemplate, t[0], wxNullBitmap, "IDS_TT_TEMPLATE");
    }
    toolBar_->AddSeparator();
    toolBar_->Realize();
}

// The three images load as one group even when the add tool is not wanted, so the indices below
// hold in both cases. A missing add image therefore also leaves out delete and rotate.
void BaseFrame::AddEditButtons(AddItemTool addTool) {
    if (!toolBar_)
        return;
    std::vector<wxBitmap> b;
    if (!loadImages({"T24_Add.png", "T24_Delete.png", "T24_Rotate.png"}, b))
        return;
    if (addTool == AddItemTool::Added)
        AddTool(kAdd, b[0], wxNullBitmap, "IDS_TT_ADD");
    AddTool(kDelete, b[1], wxNullBitmap, "IDS_TT_DELETE");
    AddTool(kRotate, b[2], wxNullBitmap, "IDS_TT_ROTATE");
    toolBar_->AddSeparator();
    toolBar_->Realize();
}

void BaseFrame::AddTapeMeasureButton() {
    if (!toolBar_)
        return;
    std::vector<wxBitmap> b;
    if (!loadImages({"T24_Rulers.png"}, b))
        return;
    AddTool(kTapeMeasure, b[0], wxNullBitmap, "IDS_TT_TAPEMEASURE");
    // The bar is not realized here because AddUnitChoice does it after adding its control, which
    // covers the new tool as well.
    AddUnitChoice();
}

void BaseFrame::AddRestartButton() {
    if (!toolBar_)
        return;
    std::vector<wxBitmap> b;
    if (!loadImages({"T24_Restart.png"}, b))
        return;
    AddTool(kRestart, b[0], wxNullBitmap, "IDS_VER_GOON_BACK_TIP");
    toolBar_->AddSeparator();
    toolBar_->Realize();
}

void BaseFrame::AddHelpButton() {
    if (!toolBar_)
        return;
    std::vector<wxBitmap> b;
    if (!loadImages({"T24_Help.png"}, b))
        return;
    // The stretchable space takes up the free width and pushes the help tool to the far end. Tools
    // added after this call would land beyond it, so help belongs last.
    toolBar_->AddStretchableSpace();
    AddTool(kHelp, b[0], wxNullBitmap, "IDS_STAT_HELP");
    toolBar_->Realize();
}

void BaseFrame::AddUnitChoice() {
    if (!toolBar_)
        return;
    // Room for the longest unit text plus 26 pixels scaled to the display: at scale 1.5 and a text
    // width of 30 this is 39 + 30 = 69. keepReadable may still widen it.
    int width = static_cast<int>(26 * displayScale() + textWidth(this, "inch"));
    // These texts are also what LoadWindowState looks for when it selects the stored unit, so
    // renaming one makes existing preferences fall back to the first entry.
    const wxString units[] = {"mm", "cm", "inch", "pt"};
    unitChoice_ = new wxChoice(toolBar_, kUnitChoice, wxDefaultPosition, wxSize(width, -1), 4,
                               units, 0, wxDefaultValidator, "choice");
    unitChoice_->SetFont(dialogFont());
    keepReadable(unitChoice_, width);
    toolBar_->AddControl(unitChoice_);
    toolBar_->Realize();
}

void BaseFrame::CreateAuxLinePanel() {
    if (!toolBar_)
        return;
    AddToolBarSpacer(15);
    // The frame owns the list of grid sets; LoadAuxLine hands it on to OnAuxLineChanged as a plain
    // pointer, so it has to live as long as the choice is in use.
    gridSets_ = std::make_unique<GridSetList>(ToolEnvironment::Get()->UserDataFolder() + "GridSets");
    auto* label = new wxStaticText(toolBar_, wxID_ANY, AppWxText("IDS_TB_AUXLINES") + " ",
                                   wxDefaultPosition, wxDefaultSize, 0, "staticText");
    label->SetFont(dialogFont());
    toolBar_->AddControl(label);
    // The two fixed entries come first, so a selection of 2 or more stands for the grid set at
    // selection - 2 in the order of GetSetNames().
    wxArrayString entries;
    entries.Add(AppWxText("IDS_DLG_NO_CHOICE"));
    entries.Add(AppWxText("IDS_DLG_DEFAULT"));
    for (const std::string& name : gridSets_->GetSetNames())
        entries.Add(wxString(name.c_str(), wxConvLibc));
    int widest = 0;
    for (const wxString& e : entries)
        widest = std::max(widest, textWidth(this, e));
    // Sized for the widest entry at creation time: scale 1 and a widest text of 120 give 26 + 120
    // + 3 = 149.
    int width = static_cast<int>(26 * displayScale() + widest + 3);
    auxLineChoice_ = new wxChoice(toolBar_, kAuxLineChoice, wxDefaultPosition, wxSize(width, -1),
                                  entries, 0, wxDefaultValidator, "choice");
    auxLineChoice_->SetFont(dialogFont());
    keepReadable(auxLineChoice_, width);
    toolBar_->AddControl(auxLineChoice_);
    // This call also realizes the bar, which the label and the choice above still need.
    AddToolBarSpacer(15);
}

void BaseFrame::CreateAutoStartCheck(wxToolBar* bar) {
    // A bar passed in takes precedence; null means the frame's own tool bar, and with neither no
    // check box is made and autoStart_ stays as it was.
    if (!bar)
        bar = toolBar_;
    if (!bar)
        return;
    autoStart_ = new wxCheckBox(bar, kAutoStart, AppWxText("IDS_DLG_AUTOSTART") + "   ",
                                wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "check");
    autoStart_->SetFont(dialogFont());
    bar->AddControl(autoStart_);
    bar->Realize();
}

void BaseFrame::AddToolBarSpacer(int width) {
    if (!toolBar_)
        return;
    // A blank static text of fixed size serves as the gap, because a tool-bar separator does not
    // take a width.
    auto* spacer = new wxStaticText(toolBar_, wxID_ANY, "   ", wxDefaultPosition, wxSize(width, 1),
                                    0, "staticText");
    toolBar_->AddControl(spacer);
    toolBar_->Realize();
}

void BaseFrame::UpdatePageStatus() {
    if (!toolBar_ || !pageCount_)
        return;
    pageCount_->SetLabel(wxString::FromUTF8(PageStatusLabel(GetPageCount())));
    toolBar_->Realize();
}

void BaseFrame::PostFitCommand(double rw, double rh, double dx, double dy) {
    int command = ChooseFitCommand(rw, rh, dx, dy);
    if (!command || !toolBar_)
        return;
    // The event is queued, not handled at once, so the fit runs after the current event has
    // finished. It is a menu event, the same type a click on a tool sends, so one handler can
    // serve both.
    wxCommandEvent event(wxEVT_MENU, command);
    event.SetEventObject(toolBar_);
    GetEventHandler()->AddPendingEvent(event);
}

// The splitter and the auxiliary-line choice are optional per tool. They must exist before this
// call, or their preferences are skipped; SavePrefs uses the same tests.
void BaseFrame::LoadPrefs(const std::wstring& prefix) {
    LoadWindowState(prefix);
    if (splitter_)
        LoadDocsViewWidth(prefix);
    if (auxLineChoice_)
        LoadAuxLine(prefix);
}

void BaseFrame::SavePrefs(const std::wstring& prefix) {
    SaveWindowState(prefix);
    if (splitter_)
        SaveDocsViewWidth(prefix);
    if (auxLineChoice_)
        SaveAuxLine(prefix);
}

void BaseFrame::LoadWindowState(const std::wstring& prefix) {
    std::vector<Rect> displays;
    for (unsigned i = 0; i < wxDisplay::GetCount(); ++i)
        displays.push_back(toRect(wxDisplay(i).GetClientArea()));
    // Fallbacks in order: the first display's client area, or 800 by 600 when no display is
    // reported. The document window's frame replaces it below only when it can be found and is not
    // empty.
    Rect hostFrame = displays.empty() ? Rect{0, 0, 800, 600} : displays.front();
    Rect borders;
    AVDoc doc = AVAppGetActiveDoc();
    // Over the document's own window: the host's main window holds its menus and tool bars,
    // which the tool must leave free.
    if (doc && !AVDocIsExternal(doc)) {
        // The host's main window is the starting point and is kept when the document has no window
        // of its own or that window has no platform widget.
        void* widget = gHostMainWindow;
        if (AVWindow w = AVDocGetAVWindow(doc))
            if (void* own = AVWindowGetPlatformThing(w))
                widget = own;
        // A widget that is not realized yet has no GdkWindow; the fallback rectangle then stays.
        // The frame extents include the window manager's decorations.
        if (GdkWindow* w =
                widget ? gtk_widget_get_window(static_cast<GtkWidget*>(widget)) : nullptr) {
            GdkRectangle r{};
            gdk_window_get_frame_extents(w, &r);
            if (r.width > 0 && r.height > 0)
                hostFrame = {r.x, r.y, r.x + r.width, r.y + r.height};
        }
    }
    // A negative index means the prefix has no placement flag. The local true then stands in for
    // it, so the shared flags are never indexed out of range.
    int index = KeyPrefixIndex(prefix);
    bool dummy = true;
    bool& placed = index >= 0 && PlacementFlags() ? PlacementFlags()[index] : dummy;
    Preferences* prefs = Preferences::Instance();
    Placement p =
        PlaceToolWindow(prefix, prefs, placed, hostFrame, borders, displays, displayScale());
    if (index >= 0) {
        // The unit is set even for a frame without a unit choice, since GetLengthUnit is what
        // SaveWindowState writes back.
        wxString unit = ReadTextPref(prefs, prefix + L"Unit", L"mm");
        SetLengthUnit(unit);
        if (unitChoice_)
            unitChoice_->SetSelection(findNoCase(unitChoice_, unit));
    }
    // A direct placement wins over maximising when both are set.
    if (p.direct) {
        SetSize(p.rect.x, p.rect.y, p.rect.width, p.rect.height);
    } else if (p.maximise) {
        Maximize(true);
    } else {
        SetSize(p.rect.x, p.rect.y, p.rect.width, p.rect.height, wxSIZE_AUTO);
    }
}

void BaseFrame::SaveWindowState(const std::wstring& prefix) {
    Preferences* prefs = Preferences::Instance();
    wxPoint pos = GetPosition();
    wxSize size = GetSize();
    // The toolkit knows whether the frame is maximised; its rectangle alone does not say so on
    // every platform. A maximised frame is stored as the placement reads one back.
    if (IsMaximized()) {
        std::vector<Rect> displays;
        for (unsigned i = 0; i < wxDisplay::GetCount(); ++i)
            displays.push_back(toRect(wxDisplay(i).GetClientArea()));
        WindowRect r = MaximisedWindowRect(displays, {pos.x, pos.y, size.x, size.y});
        pos = wxPoint(r.x, r.y);
        size = wxSize(r.width, r.height);
    }
    // The keys are the prefix followed by a fixed name: the prefix "Abc" gives "AbcWindowX".
    // LoadWindowState reads the unit back under the same scheme.
    WriteIntPref(prefs, prefix + L"WindowX", pos.x);
    WriteIntPref(prefs, prefix + L"WindowY", pos.y);
    WriteIntPref(prefs, prefix + L"WindowWidth", size.x);
    WriteIntPref(prefs, prefix + L"WindowHeight", size.y);
    WriteTextPref(prefs, prefix + L"Unit", GetLengthUnit().ToStdWstring());
}

void BaseFrame::LoadDocsViewWidth(const std::wstring& prefix) {
    // Only remembers the width in docsViewWidth_; the sash itself is not moved here.
    docsViewWidth_ = ReadIntPref(Preferences::Instance(), prefix + L"DocsViewWidth", 200, 100);
}

// Stores the sash's present position, not docsViewWidth_, so a width the user has dragged is what
// gets kept.
void BaseFrame::SaveDocsViewWidth(const std::wstring& prefix) {
    if (splitter_)
        WriteIntPref(Preferences::Instance(), prefix + L"DocsViewWidth",
                     splitter_->GetSashPosition());
}

void BaseFrame::LoadAuxLine(const std::wstring& prefix) {
    if (!auxLineChoice_)
        return;
    PREFString pref;
    Preferences* prefs = Preferences::Instance();
    std::wstring value;
    if (pref.Init(prefix + L"AuxLine", prefs)) {
        value = pref.Get();
    } else {
        // Without a stored value the no-choice text is written at once, so the preference exists
        // from the first load on.
        value = AppWxText("IDS_DLG_NO_CHOICE").ToStdWstring();
        pref.Set(value);
    }
    int selection = findNoCase(auxLineChoice_, value);
    auxLineChoice_->SetSelection(selection);
    // SetSelection sends no event, so the change is reported by hand; otherwise the restored grid
    // set would be shown in the choice but not applied.
    OnAuxLineChanged(selection, gridSets_.get());
}

// Stores the entry's text instead of its index, so adding or removing grid sets does not shift the
// stored choice to another one.
void BaseFrame::SaveAuxLine(const std::wstring& prefix) {
    if (auxLineChoice_)
        WriteTextPref(Preferences::Instance(), prefix + L"AuxLine",
                      auxLineChoice_->GetStringSelection().ToStdWstring());
}
