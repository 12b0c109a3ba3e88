/*
 * Fills a read-only dialog with facts about one page and closes it again on its button. The
 * constructor does nearly all the work: it sets the texts, sizes the path entry to the display,
 * then acquires the page and reads its boxes one by one. Each box passes through ConvertBox, which
 * turns corners into position and size, and FormatLength, which writes it in the user's unit. The
 * page is held only while the boxes are read and is released before the dialog is laid out.
 */
#include "toolui/dlg_page_properties.h"

#include <wx/display.h>

#include <cmath>
#include <cstdio>

#include "infra/dbg_client.h"
#include "infra/os_path.h"
#include "pdf/cos/acr_util.h"
#include "toolui/vnqr_doc.h"
#include "view/qvx_properties.h"
#include "view/qvx_system.h"

namespace {

wxString pagePropText(const char* key) {
    return QVXProperties::Instance().GetWxString(key);
}

} // namespace

// A page that cannot be acquired does not stop the dialog: its boxes show dashes, while the path,
// numbers and scale appear as usual.
DlgPageProperties::DlgPageProperties(wxWindow* parent, PDDoc doc, int page, int ordinal,
                                     int rotation, double scale)
    : RCDlgPageProperties(parent) {
    Centre(wxBOTH);
    SetTitle(pagePropText("IDS_DLG_PAGE") + " " + pagePropText("IDS_DLG_PROPERTIES"));
    const wxFont bold = GetDialogFont(DialogWeight::Bold),
                 normal = GetDialogFont(DialogWeight::Normal);
    struct Label {
        wxStaticText* text;
        const char* key;
    };
    for (const Label& l :
         {Label{m_labelDocument, "IDS_DLG_PP_DOCLABEL"}, Label{m_labelPage, "IDS_DLG_PP_PAGELABEL"},
          Label{m_labelOrdinal, "IDS_DLG_PP_ORDINALLABEL"},
          Label{m_labelRotation, "IDS_DLG_PP_ROTATELABEL"},
          Label{m_labelScale, "IDS_DLG_PP_SCALELABEL"}}) {
        l.text->SetFont(bold);
        l.text->SetLabel(pagePropText(l.key));
    }
    for (const Label& l :
         {Label{m_headX, "IDS_DLG_POSX"}, Label{m_headY, "IDS_DLG_POSY"},
          Label{m_headWidth, "IDS_DLG_WIDTH"}, Label{m_headHeight, "IDS_DLG_HEIGHT"},
          Label{m_nameMedia, "IDS_DLG_PP_MEDIABOX"}, Label{m_nameCrop, "IDS_DLG_PP_CROPBOX"},
          Label{m_nameTrim, "IDS_DLG_PP_TRIMBOX"}, Label{m_nameBleed, "IDS_DLG_PP_BLEEDBOX"},
          Label{m_nameArt, "IDS_DLG_PP_ARTBOX"}}) {
        l.text->SetFont(normal);
        l.text->SetLabel(pagePropText(l.key));
    }
    m_buttonOK->SetFont(normal);
    m_buttonOK->SetLabel(pagePropText("IDS_DLG_OK"));
    for (auto [text, value] : {std::pair{m_page, page}, std::pair{m_ordinal, ordinal},
                               std::pair{m_rotation, rotation}}) {
        text->SetFont(normal);
        text->SetLabel(wxString::Format("%d", value));
        // Fields are at least 40 pixels wide and grow with longer numbers, so that short values
        // still line up.
        text->SetMinSize(wxSize(std::max(40, text->GetBestSize().x), -1));
    }
    m_scale->SetFont(normal);
    m_scale->SetLabel(FormatScale(scale));
    m_scale->SetMinSize(wxSize(std::max(util_.fieldWidth, m_scale->GetBestSize().x), -1));

    // The path is shown whole: the entry is as wide as its text, up to the display's width
    // (beyond that it scrolls, and its tip holds the whole text).
    OSPath path;
    GetDocPath(path, doc);
    const wxString shown(path.getPath());
    // ChangeValue, unlike SetValue, sends no text event.
    m_textPath->ChangeValue(shown);
    m_textPath->SetToolTip(shown);
    int textWidth = 0, textHeight = 0;
    // The two extra letters leave some room after the path, so that the last characters are not
    // cut off by the entry's border.
    m_textPath->GetTextExtent(shown + "MM", &textWidth, &textHeight);
    // 1200 pixels serve when the display is unknown. Otherwise 80 are kept free: a client area of
    // 1920 allows 1840, while one of 450 gives 400 rather than 370.
    int limit = 1200;
    const int display = wxDisplay::GetFromWindow(parent ? parent : this);
    if (display != wxNOT_FOUND)
        limit = std::max(400, wxDisplay(unsigned(display)).GetClientArea().width - 80);
    m_textPath->SetMinSize(wxSize(std::min(textWidth, limit), -1));

    struct Row {
        const char* box;
        wxStaticText* cells[4];
    };
    const Row rows[] = {
        {"MediaBox", {m_mediaX, m_mediaY, m_mediaWidth, m_mediaHeight}},
        {"CropBox", {m_cropX, m_cropY, m_cropWidth, m_cropHeight}},
        {"TrimBox", {m_trimX, m_trimY, m_trimWidth, m_trimHeight}},
        {"BleedBox", {m_bleedX, m_bleedY, m_bleedWidth, m_bleedHeight}},
        {"ArtBox", {m_artX, m_artY, m_artWidth, m_artHeight}},
    };
    // Host calls may raise, and the handler turns that into a null page. The host counts pages
    // from 0, hence page - 1.
    PDPage host = nullptr;
    DURING
    host = PDDocAcquirePage(doc, page - 1);
    HANDLER
    host = nullptr;
    END_HANDLER {
        VNQRDoc builder(doc);
        for (const Row& r : rows) {
            double box[4] = {0, 0, 0, 0};
            // The page as the user sees it: a box past the media is shown cut to it, as
            // every reader of the page shows it.
            const bool has =
                host && builder.GetPageBox(page - 1, r.box, box, PDFTool::BoxAs::Shown);
            // A box that cannot be read shows dashes in all four cells, which sets it apart from a
            // box whose values really are 0.
            double values[4] = {0, 0, 0, 0};
            if (has)
                ConvertBox(box, values[0], values[1], values[2], values[3]);
            for (int i = 0; i < 4; ++i) {
                r.cells[i]->SetFont(normal);
                if (has)
                    FormatLength(r.cells[i], values[i]);
                else
                    r.cells[i]->SetLabel("-   ");
            }
        }
    }
    // Balances PDDocAcquirePage; a null page was never acquired and has nothing to release.
    if (host)
        PDPageRelease(host);
    Bind(wxEVT_BUTTON, &DlgPageProperties::OnButton, this, 1047);
    // The minimum size is taken from the labels, so it has to follow all the texts. Centring again
    // makes up for the change in size since the first call.
    GetSizer()->SetSizeHints(this);
    Fit();
    Centre(wxBOTH);
}

void DlgPageProperties::OnButton(wxCommandEvent& event) {
    if (event.GetId() == 1047)
        EndModal(1034);
}

// Corners 10, 20, 605, 862 give position 10, 20 and size 595 by 842. The corners are not put in
// order, so swapped ones yield a negative width or height.
void DlgPageProperties::ConvertBox(const double box[4], double& x, double& y, double& width,
                                   double& height) {
    DBG_TRACE_SCOPE("ConvertBox");
    x = box[0];
    y = box[1];
    width = box[2] - box[0];
    height = box[3] - box[1];
}

// 72 points read 25.400 in mm, 2.540 in cm and 1.000 in inch. Any other unit name leaves the value
// in points.
wxString DlgPageProperties::FormatLengthText(double points) {
    const std::wstring unit = QVXSystem::Instance().GetUnit();
    double v = points;
    if (unit == L"mm")
        v = points / 72.0 * 25.4;
    else if (unit == L"cm")
        v = points / 72.0 * 2.54;
    else if (unit == L"inch")
        v = points / 72.0;
    char text[64];
    std::snprintf(text, sizeof text, "%.3lf", v);
    return wxString(text);
}

void DlgPageProperties::FormatLength(wxStaticText* text, double points) {
    text->SetLabel(FormatLengthText(points));
}

wxString DlgPageProperties::FormatScale(double scale) {
    // The cast cuts instead of rounding: 0.6667 becomes 666.7, then 666, and shows 66.6%. %g drops
    // an empty decimal, so 1.5 shows 150% and not 150.0%.
    const double tenths = double(int64_t(scale * 1000.0)) / 10.0;
    char text[64];
    std::snprintf(text, sizeof text, "%g%%", tenths);
    return wxString(text);
}

void DlgPageProperties::GetDocPath(OSPath& out, PDDoc doc) {
    ACRUtil::AcquirePDDocName(out, doc);
}
