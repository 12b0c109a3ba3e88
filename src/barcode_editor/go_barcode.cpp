/*
 * Draws each barcode or text mark into a small scratch PDF document of its own and shows that page
 * in the editor view. The mark's data produces the scratch page, the page's box gives the size in
 * inches, and matrix_ places that rectangle in the view. With a manager, the same page and
 * placement are also stored as a form in the edited document, so a change to the data rewrites the
 * form while a move only sends a new placement. When the manager has a record, the scratch page is
 * drawn again with the record's values for the screen. Guide lines that dragged objects snap to,
 * and the background page with its list of colours, complete the view.
 */
#include "barcode_editor/go_barcode.h"

#include <algorithm>
#include <cmath>

#include "base/any_info.h"
#include "base/file_path.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "infra/dbg_client.h"
#include "infra/os_path.h"
#include "marks/barcode_data.h"
#include "marks/barcode_data_2d.h"
#include "marks/barcode_data_code39.h"
#include "marks/barcode_data_ean.h"
#include "marks/barcode_generator.h"
#include "marks/barcode_pdf_manager.h"
#include "marks/vdp_mark_set.h"
#include "pdf/doc/pdf_tool.h"
#include "toolui/color_entry.h"
#include "toolui/tool_run_context.h"
#include "view/cached_bitmap.h"
#include "view/gev_align_helper.h"
#include "view/gev_device_context.h"
#include "view/gev_shapes.h"
#include "view/qvx_system.h"

namespace {

FilePath goBarcodeTempFolder() {
    return FilePath(OSPath::getTempPath().getPath().c_str());
}

std::string goBarcodeFontPath() {
    OSPath config;
    QVXSystem::Instance().GetConfigPath(config);
    return OSPath(config, L"CJKFonts.pdf").nativePath();
}

// Quarter turns and mirrors stay exact: entries within 0.001 of a whole number become it.
double goBarcodeRoundLinear(double v) {
    const double r = std::round(v);
    return std::fabs(v - r) < 0.001 ? r : v;
}

// All four corners are transformed because a turn or mirror changes which of them is lowest or
// leftmost. With the matrix {1, 0, 0, -1, 10, 21}, the rectangle at 0, 0 of size 2 by 1 has
// corners at y 21 and 20, and the result is {10, 20, 2, 1}.
GEVRect goBarcodeBoundsOf(const GEVMatrix& m, const GEVRect& r) {
    GEVPoint corners[4] = {{r.x, r.y},
                           {r.x + r.width, r.y},
                           {r.x, r.y + r.height},
                           {r.x + r.width, r.y + r.height}};
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    for (int i = 0; i < 4; ++i) {
        GEVPoint p;
        m.TransformPoint(corners[i], p);
        // The first corner always seeds the extremes. Without the test on i, the initial zeros
        // would count as a corner and stretch the bounds to the origin.
        if (i == 0 || p.x < x0)
            x0 = p.x;
        if (i == 0 || p.y < y0)
            y0 = p.y;
        if (i == 0 || p.x > x1)
            x1 = p.x;
        if (i == 0 || p.y > y1)
            y1 = p.y;
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

// The QR codes of the change table: mode 12, version 26, encoding 27, error level 28.
void qrChange(BarcodeDataQR& to, const BarcodeDataQR& from, int code) {
    if (code == 12) {
        to.SetQRType(from.GetQRType());
        // Any type other than 0 resets the binary-to-text encoding, so this one code can change
        // two properties of the mark.
        if (from.GetQRType() != 0)
            to.SetBinaryToTextEncoding(0);
    } else if (code == 26) {
        // Version 40 is the largest a QR code has, so a higher number is brought down to it: 43
        // becomes 40, 7 stays 7.
        to.SetVersion(std::min(from.GetVersion(), 40));
    } else if (code == 27) {
        to.SetEncoding(from.GetEncoding());
    } else {
        to.SetErrorLevel(from.GetErrorLevel());
    }
}

// The change codes that copy one property every symbology has, as it stands.
struct BarcodeCopy {
    int code;
    // A plain function pointer, so an entry of the table has to be a lambda without captures.
    void (*copy)(BarcodeData& to, BarcodeData& from);
};

// Searched only for codes that have no case of their own in ApplyChange; an entry for a code the
// switch handles would never run. Code 22 divides by 1000 because the getter and the setter count
// in different units: 600000 read from one mark is set as 600 in the other.
const BarcodeCopy kBarcodeCopies[] = {
    {2, [](auto& to, auto& from) { to.SetContentW(from.GetContentW()); }},
    {20, [](auto& to, auto& from) { to.SetModuleWidth(from.GetModuleWidth()); }},
    {22, [](auto& to, auto& from) { to.SetResolution(from.GetResolution() / 1000.0); }},
    {24, [](auto& to, auto& from) { to.SetBarHeight(from.GetBarHeight()); }},
    {25, [](auto& to, auto& from) { to.SetReduction(from.GetReduction()); }},
    {29, [](auto& to, auto& from) { to.SetClippingAllowed(from.GetClippingAllowed()); }},
    {30, [](auto& to, auto& from) { to.SetAutoReduceFactor(from.GetAutoReduceFactor()); }},
    {31, [](auto& to, auto& from) { to.SetWordWrap(from.GetWordWrap()); }},
    {40, [](auto& to, auto& from) { to.SetBarColor(from.GetBarColor(), from.GetBarOverprint()); }},
    {41, [](auto& to, auto& from) { to.SetTextColor(from.GetTextColor()); }},
    {42, [](auto& to, auto& from) { to.SetBodyColor(from.GetBodyColor()); }},
    {43,
     [](auto& to, auto& from) {
         to.SetBackgroundColor(from.GetBackgroundColor(), from.GetBackgroundOverprint());
     }},
    {50, [](auto& to, auto& from) { to.CopyFont(from); }},
    {58, [](auto& to, auto& from) { to.CopyFont(from); }},
    {51, [](auto& to, auto& from) { to.SetFontSize(from.GetFontSize()); }},
    {52, [](auto& to, auto& from) { to.SetLineSpacing(from.GetLineSpacing()); }},
    {53, [](auto& to, auto& from) { to.SetShowText(from.GetShowText()); }},
    {54, [](auto& to, auto& from) { to.SetTextDistance(from.GetTextDistance()); }},
    {55, [](auto& to, auto& from) { to.SetTextPosition(from.GetTextPosition()); }},
    {60, [](auto& to, auto& from) { to.SetTopMargin(from.GetTopMargin()); }},
    {61, [](auto& to, auto& from) { to.SetBottomMargin(from.GetBottomMargin()); }},
    {62, [](auto& to, auto& from) { to.SetLeftMargin(from.GetLeftMargin()); }},
    {63, [](auto& to, auto& from) { to.SetRightMargin(from.GetRightMargin()); }},
    {64, [](auto& to, auto& from) { to.SetRectFrame(from.HasRectFrame()); }},
    {65, [](auto& to, auto& from) { to.SetCornerMarks(from.HasCornerMarks()); }},
    {66, [](auto& to, auto& from) { to.SetFrameSize(from.GetFrameSize()); }},
    {67, [](auto& to, auto& from) { to.SetMarginIndicator(from.HasMarginIndicator()); }},
    // The triangles are line codes' own; other types ignore them.
    {68, [](auto& to, auto& from) { to.SetBinaryOption1(from.GetBinaryOption1()); }},
    {69, [](auto& to, auto& from) { to.SetBinaryOption2(from.GetBinaryOption2()); }},
    {80, [](auto& to, auto& from) { to.SetFixedWidth(from.GetFixedWidth()); }},
    {81, [](auto& to, auto& from) { to.SetFixedHeight(from.GetFixedHeight()); }},
    {82, [](auto& to, auto& from) { to.SetHorizontalAlignment(from.GetHorizontalAlignment()); }},
    {83, [](auto& to, auto& from) { to.SetVerticalAlignment(from.GetVerticalAlignment()); }},
    {100, [](auto& to, auto& from) { to.SetRecordId(from.GetRecordId()); }},
};

// Draws with the object's matrix (own) before the view's, then gives the view its own back.
template <typename Draw>
void drawUnder(GEVDeviceContext& dc, const GEVMatrix& own, Draw&& draw) {
    const GEVMatrix saved = dc.get_Matrix();
    GEVMatrix full = own;
    // The order matters: the object's matrix places the mark in the view, and only then does the
    // view's matrix apply its own zoom and offset to the result.
    full.Concat(saved);
    dc.set_Matrix(full);
    draw();
    dc.set_Matrix(saved);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// GOBarcode

GOBarcode::GOBarcode(GEVDeviceContext&, const GEVPoint& margin, const GEVMatrix& pageMatrix,
                     const BarcodeData& data, BarcodePDFManager* manager, int form)
    : managed_(true), margin_(margin), pageMatrix_(pageMatrix), data_(data.Clone()),
      manager_(manager), form_(form) {
    SetName(L"Barcode");
    selectable = true;
    movable = true;
    rotatable = true;
    // Text marks start without scaling. ApplyChange sets the flag again when the source is of
    // another type.
    scalable = !data_->IsText();
    // A form number of 0 or more means the mark is already in the document, so the object takes
    // over the selection state the manager's list holds for it.
    if (manager_ && form_ >= 0 && manager_->list())
        selected = manager_->list()->form(form_) && manager_->list()->selected(form_);
    scratch_ = std::make_unique<PDFTool>(nullptr, goBarcodeTempFolder(), nullptr, nullptr,
                                         nullptr, FilePath());
    fontPath_ = goBarcodeFontPath();
    if (manager_)
        renderer_.marks = nullptr;
    // The plain drawing comes first: it sets rect_, whose height the matrix below needs, and it is
    // the page that AddBarcode stores for a new mark.
    CreateBarcode(GOBarcode::Drawing::AsIs);
    // PDF content counts y upwards and the view downwards, hence the -1. With a height of 0.5 and
    // a margin of 0.25, the box's bottom edge at 0 lands on 0.75 and its top edge at 0.5 lands on
    // 0.25.
    matrix_ = {1, 0, 0, -1, margin_.x, rect_.height + margin_.y};
    if (manager_ && form_ < 0) {
        double placement[6];
        GetFormMatrix(placement);
        // If nothing could be generated there is no page to store and form_ stays negative, which
        // makes writeForm and the move methods leave the manager alone.
        if (scratch_->numPages() > 0)
            form_ = manager_->AddBarcode(*data_, *scratch_, placement, 0);
    }
    // Only the drawing on screen takes the record's values here; the form just added or found
    // keeps its content.
    if (manager_ && manager_->HasRecord())
        Regenerate(GOBarcode::Drawing::Preview);
}

GOBarcode::GOBarcode(GEVDeviceContext&, const GEVPoint& margin, const BarcodeData& data)
    : margin_(margin), data_(data.Clone()) {
    SetName(L"Barcode");
    selectable = true;
    scratch_ = std::make_unique<PDFTool>(nullptr, goBarcodeTempFolder(), nullptr, nullptr,
                                         nullptr, FilePath());
    fontPath_ = goBarcodeFontPath();
    CreateBarcode(GOBarcode::Drawing::AsIs);
    // Has to follow CreateBarcode, since the position is worked out from the height of the
    // generated page.
    SetPosition(margin_);
}

GOBarcode::~GOBarcode() {
    // The form outlives this object unless removeForm is set, so discarding the view's object does
    // not by itself delete the mark from the document.
    if (manager_ && removeForm && form_ >= 0)
        manager_->RemoveBarcode(form_);
    // Cached bitmaps are filed under the document's pointer, so they are dropped while scratch_
    // still holds the document; afterwards the pointer would name nothing.
    if (scratch_ && scratch_->getPDDoc())
        CachedBitmap::Instance()->RemoveBmp(scratch_->getPDDoc());
}

// Replaces the scratch page with a new drawing of data_. For a preview, a copy filled with the
// record's values is drawn instead and data_ keeps its own content. Neither the form nor matrix_
// is touched. When nothing usable is generated, rect_ keeps its former size.
bool GOBarcode::CreateBarcode(Drawing drawing) {
    const bool replaced = drawing == Drawing::Preview;
    if (!data_ || !scratch_ || !scratch_->getPDDoc())
        return false;
    std::unique_ptr<BarcodeData> record;
    if (manager_) {
        PDFBarcodeList* list = manager_->barcodes();
        // The record id of the placed form wins over the one in data_, because the slot set for
        // the preview is looked up by this id just below.
        if (list && form_ >= 0 && form_ < list->count())
            if (BarcodeData* placed = list->GetBarcodeData(form_))
                data_->SetRecordId(placed->GetRecordId());
        if (replaced)
            if (VDPMarkSet* set = manager_->slotSet(data_->GetRecordId()))
                record.reset(set->makePreview(*data_));
    }
    // With no manager, no slot set for the id or no preview made, the mark's own data is drawn,
    // even when a preview was asked for.
    BarcodeData& drawn = record ? *record : *data_;
    std::unique_ptr<BarcodeGenerator> generator(BarcodeGenerator::Create(&drawn));
    if (!generator)
        return false;
    // Collects the messages when there is no run context; they then end with this call and are not
    // shown.
    AnyInfo localInfo;
    AnyInfo* info = context_ ? context_->info() : &localInfo;
    PDFTool tool(scratch_->getPDDoc(), goBarcodeTempFolder(), info, nullptr, nullptr, FilePath());
    // The scratch document is reused, so its old pages go first. The bitmaps must go with them:
    // the pointer they are filed under stays the same, and the old picture would otherwise be
    // shown for the new content.
    if (tool.numPages() > 0) {
        tool.deletePages(0, tool.numPages() - 1);
        CachedBitmap::Instance()->RemoveBmp(scratch_->getPDDoc());
    }
    const bool ok =
        generator->generate(tool, fontPath_.c_str(), BarcodeGenerator::SizeWarnings::Reported);
    generator.reset();
    if (context_ && context_->info() && context_->info()->count() > 0)
        context_->ShowMessages(0);
    double box[4] = {0, 0, 0, 0};
    // The page's CropBox, or the MediaBox a generated page may carry alone (the answer only
    // says whether the box is the page's own).
    if (tool.numPages() > 0)
        tool.getPageBox(0, "CropBox", box);
    // The box must have a positive width and height, which also rules out the zeros left when
    // there is no page. Points become inches at 72 to the inch: a box 144 points wide gives a
    // width of 2.
    if (ok && box[2] > box[0] && box[3] > box[1]) {
        rect_ = {box[0] / 72.0, box[1] / 72.0, (box[2] - box[0]) / 72.0, (box[3] - box[1]) / 72.0};
        SetBounds(rect_);
    }
    return ok;
}

// Stores whatever the scratch page holds at the moment, together with data_ and the current
// placement. It does nothing for a mark that has no manager, no form or no generated page.
void GOBarcode::writeForm() {
    if (!managed_ || !manager_ || form_ < 0 || scratch_->numPages() < 1)
        return;
    double placement[6];
    GetFormMatrix(placement);
    manager_->ReplaceBarcode(form_, *data_, *scratch_, placement, 0);
}

// The order of the steps keeps the record's values out of the form: the plain drawing is made and
// written first, and only then is the scratch page replaced by the preview for the screen. Asked
// for a preview, it stops after drawing.
void GOBarcode::Regenerate(Drawing preview) {
    CreateBarcode(preview);
    if (!manager_ || preview == Drawing::Preview)
        return;
    writeForm();
    if (manager_->HasRecord())
        CreateBarcode(GOBarcode::Drawing::Preview);
}

// Neither the form nor the matrix follows. The matrix was made with the old height, so if the new
// drawing is taller or lower, SetPosition is needed to bring the top-left corner back.
void GOBarcode::ReplaceData(const BarcodeData& data) {
    data_.reset(data.Clone());
    CreateBarcode(GOBarcode::Drawing::AsIs);
}

// Puts the top-left corner at p and sets the mark upright: any turn, mirror or scaling in the
// matrix is lost. The form is not moved.
void GOBarcode::SetPosition(const GEVPoint& p) {
    matrix_ = {1, 0, 0, -1, p.x, rect_.height + p.y};
}

// Turns the place in the view into the form's place in the document. Without a manager out is left
// unfilled, so callers test manager_ first.
void GOBarcode::GetFormMatrix(double out[6]) const {
    if (!manager_)
        return;
    GEVMatrix m = matrix_;
    // The margin belongs to the view alone, so it comes off before the page matrix is applied.
    m.e -= margin_.x;
    m.f -= margin_.y;
    m.Concat(pageMatrix_);
    double crop[4] = {0, 0, 0, 0};
    if (manager_->tool())
        manager_->GetPageBox("CropBox", crop);
    out[0] = m.a;
    out[1] = m.b;
    out[2] = m.c;
    out[3] = m.d;
    // Only the offsets are converted to points; the four linear entries are plain ratios and need
    // no unit. If the offset is 1.5 inches and the CropBox starts at 9, the result is 1.5 * 72 + 9
    // = 117.
    out[4] = m.e * 72.0 + crop[0];
    out[5] = m.f * 72.0 + crop[1];
}

void GOBarcode::SetFormMatrix(const double p[6]) {
    GEVMatrix m{p[0], p[1], p[2], p[3], p[4], p[5]};
    m.Concat(pageMatrix_);
    m.e += margin_.x;
    m.f += margin_.y;
    matrix_ = m;
}

void GOBarcode::Mirror(GEVDeviceContext& dc, bool horizontal) {
    const GEVRect b = GetBounds();
    // The offsets of this matrix are the centre of the bounds, which TransformPivot takes as the
    // fixed point, so the mark flips in place. Horizontal negates x, otherwise y is negated.
    GEVMatrix m{horizontal ? -1.0 : 1.0, 0, 0, horizontal ? 1.0 : -1.0, b.x + b.width / 2,
                b.y + b.height / 2};
    TransformPivot(dc, m);
}

bool GOBarcode::HasScalableText() const {
    // Barcodes always scale; a text mark scales unless the verification system holds it.
    return data_ && scalable;
}

// Worked out afresh from matrix_ and rect_ at each call, so code that changes either need not
// update bounds_ itself.
GEVRect GOBarcode::GetBounds() {
    bounds_ = goBarcodeBoundsOf(matrix_, rect_);
    return bounds_;
}

// Expects the device context to carry the object's matrix already, since it draws the scratch page
// at rect_, the untransformed box.
void GOBarcode::drawBody(GEVDeviceContext& dc, int alpha) {
    // Below a twentieth of an inch in either direction nothing is drawn.
    if (rect_.width < 0.05 || rect_.height < 0.05)
        return;
    if (!scratch_ || !scratch_->getPDDoc()) {
        DBG_TRACE(DBG::LEVEL_ERROR, "GOBarcode::Draw", "Invalid document reference");
        return;
    }
    const GEVRect b = GetBounds();
    // The area on screen in device pixels decides on the page cache: a mark of 20 by 20 gives 400
    // and uses it, one of 25 by 25 gives 625 and is drawn without it.
    const double pixels = dc.PageToDeviceLenX(b.width) * dc.PageToDeviceLenY(b.height);
    renderer_.deferCacheDraw = false;
    renderer_.DrawPage(dc, scratch_->getPDDoc(), 1, rect_, alpha,
                       pixels < 500 ? RenderPage::PageCache::Use : RenderPage::PageCache::Bypass);
}

void GOBarcode::Draw(GEVDeviceContext& dc, const GEVRect&) {
    ApplyMatrix(dc);
    // A selected mark is drawn partly transparent, at the same 160 that the drag drawings use.
    drawBody(dc, selected ? 160 : 255);
    RestoreMatrix(dc);
}

void GOBarcode::DrawSelection(GEVDeviceContext& dc) {
    dc.set_FillStyle(GEV::kFillNone);
    // The frame colour 0xBE6100 as the host's COLORREF: green 0x61, blue 0xBE.
    dc.set_LineStyle({1, 1, GEVColor{0x00, 0x61, 0xBE, 255}});
    dc.DrawRect(GetBounds());
}

void GOBarcode::Deselect(GEVDeviceContext&) {
    selected = false;
}

bool GOBarcode::TransformAbout(GEVDeviceContext& dc, const GEVMatrix& m, const GEVPoint& pivot) {
    // The base class goes first, so that the placement sent to the manager below is read after the
    // move. The form's content stays as it is; only its matrix is sent.
    GEVGraficObject::TransformAbout(dc, m, pivot);
    if (managed_ && manager_ && form_ >= 0) {
        double placement[6];
        GetFormMatrix(placement);
        manager_->MoveBarcode(form_, placement);
    }
    return true;
}

void GOBarcode::DrawTransformed(GEVDeviceContext& dc, const GEVRect&, const GEVMatrix& m,
                                const GEVPoint& pivot) {
    // Works on a copy, so matrix_ and the form stay as they are while the user drags. The pivot is
    // shifted to the origin, m applied, and the pivot put back: with the pivot at 2 and m
    // doubling, a point at 3 goes to 1, 2 and then 4.
    GEVMatrix moved = matrix_;
    moved.e -= pivot.x;
    moved.f -= pivot.y;
    moved.Concat(m);
    moved.e += pivot.x;
    moved.f += pivot.y;
    drawUnder(dc, moved, [&] { drawBody(dc, 160); });
}

bool GOBarcode::TransformPivot(GEVDeviceContext& dc, const GEVMatrix& m) {
    GEVGraficObject::TransformPivot(dc, m);
    // Sines and cosines leave small residues such as 0.9999 after a turn, and these would add up
    // over several turns. ApplyChange also compares these entries with exact whole numbers. The
    // offsets are positions and are not rounded.
    matrix_.a = goBarcodeRoundLinear(matrix_.a);
    matrix_.b = goBarcodeRoundLinear(matrix_.b);
    matrix_.c = goBarcodeRoundLinear(matrix_.c);
    matrix_.d = goBarcodeRoundLinear(matrix_.d);
    if (managed_ && manager_ && form_ >= 0) {
        double placement[6];
        GetFormMatrix(placement);
        manager_->MoveBarcode(form_, placement);
    }
    return true;
}

void GOBarcode::DrawPivotTransformed(GEVDeviceContext& dc, const GEVRect& r, const GEVMatrix& m) {
    GEVMatrix moved = matrix_;
    // Here m carries its pivot as its own offset, so only the first shift is written out; Concat
    // adds the offset back. Mirrored about x = 5, a point at 6 goes to 1, then -1, and ends at 4.
    moved.e -= m.e;
    moved.f -= m.f;
    moved.Concat(m);
    drawUnder(dc, moved, [&] { drawBody(dc, 160); });
    (void)r;
}

// One case per change code of the barcode panel whose property not every symbology has, or that
// changes more than one; the others copy their property through the table.
void GOBarcode::ApplyChange(GEVDeviceContext&, BarcodeData& source, int code) {
    // Refers to the data held on entry. Case 0 replaces that object, so code after the switch has
    // to go through data_ and not through d.
    BarcodeData& d = *data_;
    // The casts to a symbology's own class below rest on this test together with the type number;
    // without it the source could be an object of another class.
    const bool same = source.GetType() == d.GetType();
    if (!same)
        scalable = !source.IsText();
    const int type = d.GetType();
    switch (code) {
    case 0:
        data_.reset(source.Clone());
        break;
    case 1:
        d.SetContentW(source.GetContentW());
        // Code 2 of the table copies the content alone; here the mark text goes with it.
        d.SetMarkText(source.GetMarkText());
        break;
    case 3:
        if (same && d.IsBinaryCode())
            d.SetBitCount(source.GetBitCount());
        break;
    case 6:
        if (same)
            d.SetCheckDigit(source.HasCheckDigit());
        break;
    case 4:
    case 5:
    case 9:
    case 56:
        if (same && type == 1) {
            auto& to = static_cast<BarcodeDataEAN&>(d);
            auto& from = static_cast<BarcodeDataEAN&>(source);
            // A source without an add-on may return null, which is passed on as an empty text.
            if (code == 4)
                to.SetAddOnText(from.GetAddOnText() ? from.GetAddOnText() : "",
                                BarcodeData::AddOnLength::Any);
            else if (code == 5)
                to.SetAddOnDistance(from.GetAddOnDistance());
            else if (code == 9)
                to.SetAddOnLength(from.GetAddOnLength());
            else
                to.SetAddOnTextPosition(from.GetAddOnTextPosition());
        }
        break;
    case 7:
        if (same && d.Is2D())
            static_cast<BarcodeData2D&>(d).SetBinaryToTextEncoding(
                static_cast<BarcodeData2D&>(source).GetBinaryToTextEncoding());
        break;
    case 10:
        if (same && type == 33) {
            const auto& z = static_cast<BarcodeDataZentrik&>(source);
            static_cast<BarcodeDataZentrik&>(d).SetScreening(&z.GetScreening(), &z.GetInks());
        }
        break;
    case 11:
    case 26:
    case 27:
        // Codes 26 and 27 serve two symbologies: for type 27 they set the dimension and the
        // encodation, for type 32 the version and the encoding. The type numbers and the change
        // codes are separate series, though both contain 27.
        if (same && type == 27) {
            auto& to = static_cast<BarcodeDataDMatrix&>(d);
            auto& from = static_cast<BarcodeDataDMatrix&>(source);
            if (code == 11) {
                to.SetDMatrixType(from.GetDMatrixType());
                // As with QR codes, a type other than 0 also resets the binary-to-text encoding.
                if (from.GetDMatrixType() != 0)
                    to.SetBinaryToTextEncoding(0);
            } else if (code == 26) {
                to.SetDimension(from.GetDimension());
            } else {
                to.SetEncodation(from.GetEncodation());
            }
        } else if (same && type == 32) {
            qrChange(static_cast<BarcodeDataQR&>(d), static_cast<BarcodeDataQR&>(source), code);
        }
        break;
    case 12:
    case 28:
        if (same && type == 32)
            qrChange(static_cast<BarcodeDataQR&>(d), static_cast<BarcodeDataQR&>(source), code);
        break;
    case 21:
        d.SetRoundToResolution(source.GetRoundToResolution());
        d.SetModuleWidth(source.GetModuleWidth());
        break;
    case 23:
        // Only the target is asked whether it has an adjustable gap; the value is read through the
        // common base class, so the two types may differ.
        if (d.HasAdjustableBarGap())
            d.SetBarGap(source.GetBarGap());
        break;
    case 57:
        if (same && (type == 4 || type == 5))
            static_cast<BarcodeDataCode39&>(d).SetShowStartStop(
                static_cast<BarcodeDataCode39&>(source).GetShowStartStop());
        break;
    case 70:
        // Unlike the bit count of code 3, the value may pass between two different binary
        // symbologies.
        if (d.IsBinaryCode() && source.IsBinaryCode())
            d.SetBinaryValue(source.GetBinaryValue());
        break;
    default:
        // A code found neither here nor in the switch changes no property, but the mark is still
        // drawn and written again below.
        for (const BarcodeCopy& c : kBarcodeCopies)
            if (c.code == code)
                c.copy(d, source);
        break;
    }
    // The origin of the new drawing stays where the old one's top-left corner was.
    const GEVRect before = GetBounds();
    Regenerate(GOBarcode::Drawing::AsIs);
    const GEVRect after = GetBounds();
    if (code == 0 && matrix_.a == 1 && matrix_.d == -1 && matrix_.b == 0 && matrix_.c == 0) {
        matrix_.f += before.height - after.height;
        writeForm();
    }
    // The font settings travel back from the mark to the source after every change, whatever its
    // code, so the caller's data ends up with the mark's font. This is why source is not const.
    source.CopyFont(*data_);
}

// ---------------------------------------------------------------------------------------------
// GOAuxLine

GOAuxLine::GOAuxLine(GEVDeviceContext* dc, const GEVPoint& margin, const GEVPoint& start,
                     const GEVPoint& end)
    : horizontal_(start.y == end.y), dc_(dc) {
    // The direction is fixed here from an exact comparison of the two y values and decides later
    // which way the line can move. The 0.01 only gives the rectangle some thickness.
    if (horizontal_)
        line_ = {margin.x + start.x, margin.y + start.y, end.x - start.x, 0.01};
    else
        line_ = {margin.x + start.x, margin.y + start.y, 0.01, end.y - start.y};
    SetName(L"AuxLine");
    selectable = true;
    movable = true;
    drawn_ = std::make_unique<GOLine>();
    drawn_->SetLineStyle({1, 1, GEVColor{0, 0xFF, 0, 255}});
    // The points are final view coordinates with the margin included; a move later shifts the
    // drawing through the matrix and leaves the points alone.
    drawn_->SetPoints({margin.x + start.x, margin.y + start.y}, {margin.x + end.x, margin.y + end.y});
}

GOAuxLine::~GOAuxLine() = default;

// Drops the offset along the line, so a guide moves only across itself: after a drag by 2 and 3, a
// horizontal line is drawn 3 lower and not shifted sideways.
GEVMatrix GOAuxLine::lineMatrix(const GEVMatrix& m) const {
    GEVMatrix own = m;
    if (horizontal_)
        own.e = 0;
    else
        own.f = 0;
    return own;
}

GEVRect GOAuxLine::GetBounds() {
    const double zoom = dc_ ? dc_->get_Zoom() : 1.0;
    // Dividing by the zoom keeps the band around the line equally wide on screen: half of it is
    // 0.125 at zoom 1 and 0.0625 at zoom 2. No device context, or a zoom of 0 or less, counts as
    // 1.
    half_ = 0.125 / (zoom > 0 ? zoom : 1.0);
    const GEVMatrix m = lineMatrix(matrix_);
    GEVPoint p;
    m.TransformPoint({line_.x, line_.y}, p);
    // Only the start point is transformed and the length is taken from line_, which fits a matrix
    // that merely shifts the line.
    if (horizontal_)
        bounds_ = {p.x, p.y - half_, line_.width, 2 * half_};
    else
        bounds_ = {p.x - half_, p.y, 2 * half_, line_.height};
    return bounds_;
}

void GOAuxLine::Draw(GEVDeviceContext& dc, const GEVRect& r) {
    drawUnder(dc, lineMatrix(matrix_), [&] { drawn_->Draw(dc, r); });
}

void GOAuxLine::DrawTransformed(GEVDeviceContext& dc, const GEVRect& r, const GEVMatrix& m,
                                const GEVPoint&) {
    // The drag is added first and the offset along the line removed afterwards, so the line keeps
    // to its one direction during the drag too. The pivot has no effect.
    GEVMatrix moved = matrix_;
    moved.Concat(m);
    drawUnder(dc, lineMatrix(moved), [&] { drawn_->Draw(dc, r); });
}

namespace {

// A snap to the line at line on one axis: the dragged object (start, size on that axis) offers
// its centre, start and end (its centre alone with centreOnly); the first within the tolerance
// that is not on the line already wins, the line's extent from, to going with it.
bool snapToLine(double line, double start, double size, bool centreOnly, double from, double to,
                GEVAlignHelper::Axis out) {
    // The centre stands first and so has priority. With centreOnly it fills all three places, and
    // the start and end are never tried.
    const double candidates[3] = {start + size / 2, centreOnly ? start + size / 2 : start,
                                  centreOnly ? start + size / 2 : start + size};
    const int kinds[3] = {2, 1, 3};
    for (int i = 0; i < 3; ++i) {
        const double delta = std::fabs(candidates[i] - line);
        // The first match ends the search even if a later one is nearer: with the line at 1.08, a
        // tolerance of 0.1 and an object from 1.0 to 1.1, the centre at 1.05 wins over the end at
        // 1.1. A distance equal to the tolerance does not count.
        if (delta < out.tolerance && candidates[i] != line) {
            out.kind = kinds[i];
            out.found = true;
            out.snapped = line;
            // Narrowing the tolerance to the distance found means that a further line has to be
            // strictly nearer to replace this one.
            out.tolerance = delta;
            out.spanFrom = from;
            out.spanTo = to;
            return true;
        }
    }
    return false;
}

} // namespace

bool GOAuxLine::SnapX(GEVDeviceContext&, GEVAlignHelper& req, SnapLines lines) {
    // A horizontal line has no x of its own to offer; SnapY turns vertical lines away in the same
    // manner.
    if (horizontal_)
        return false;
    const GEVRect b = GetBounds();
    // The bounds reach equally far to both sides of the line, so their middle is the line itself
    // at any zoom.
    return snapToLine(b.x + b.width / 2, req.dragged.x, req.dragged.width,
                      lines == SnapLines::CentreOnly, b.y, b.y + b.height, req.AxisX());
}

bool GOAuxLine::SnapY(GEVDeviceContext&, GEVAlignHelper& req, SnapLines lines) {
    if (!horizontal_)
        return false;
    const GEVRect b = GetBounds();
    return snapToLine(b.y + b.height / 2, req.dragged.y, req.dragged.height,
                      lines == SnapLines::CentreOnly, b.x, b.x + b.width, req.AxisY());
}

// ---------------------------------------------------------------------------------------------
// GoDestPage

// From the document, not the manager: a paint may come after the manager is gone.
void GoDestPage::DisplayMatrix(double out[6]) const {
    FormsPDFManager::NormalizeMatrix(doc_, pageIndex_, FormsPDFManager::OffOrigin::Left, out);
}

GoDestPage::GoDestPage(const GEVPoint& margin, BarcodePDFManager& manager)
    : GoBGPage(margin, manager.tool() ? manager.tool()->getPDDoc() : nullptr,
               manager.currentPage(), "CropBox"),
      manager_(&manager) {
    // The page shows without the marks: the editor draws them itself.
    renderer_.marks = &manager;
    // Without a document there is no box to read and no ink to list, so the list of colours stays
    // empty.
    if (!manager.tool())
        return;
    // The page as the manager lists its marks: upright, as it will be normalised.
    double box[4];
    manager.GetPageBox("CropBox", box);
    SetPageRect(box);
    SColTable table(20);
    table.addProcessColors();
    table.addUnique("ProofColor", 5);
    manager.tool()->fillColorTable(&table, manager.currentPage(), manager.currentPage(),
                                   InkOutput::Own);
    // In PDF, "All" is the colorant that prints on every plate. It is offered only where the page
    // counts as a sheet.
    if (manager.tool()->isSheetPage(manager.currentPage()) > 0)
        table.addUnique("All", 0);
    for (int i = 0; i < table.getCount(); ++i) {
        SColor* c = table.at(i);
        if (!c || !c->getName())
            continue;
        ColorEntry e;
        double cmyk[4] = {0, 0, 0, 0};
        c->getCMYK(cmyk);
        e.cyan = cmyk[0];
        e.magenta = cmyk[1];
        e.yellow = cmyk[2];
        e.black = cmyk[3];
        std::string n = c->getName();
        e.name = ColorEntryName(n.c_str());
        // Compared with the name in the colour table, not with the entry's own name that
        // ColorEntryName returned. Only black starts out selected.
        e.selected = n == "Black";
        colors_.push_back(e);
    }
}
