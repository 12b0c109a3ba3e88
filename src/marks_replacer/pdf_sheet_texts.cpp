// Mark text variables: the texts of a mark page that name job values ("$[ProductName]", the
// page under the text, the sheet's inks, the side, geometry) are filled in while the sheet is
// made, through the page model of the trapping engine.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/any_info.h"
#include "base/obj_rect.h"
#include "base/obj_string.h"
#include "base/obj_text_str.h"
#include "base/obj_trfm.h"
#include "base/obj_wstring.h"
#include "base/text_convert.h"
#include "graphics/obj_text.h"
#include "infra/dbg_client.h"
#include "marks/barcode_data.h"
#include "marks/barcode_generator.h"
#include "marks/mark_color.h"
#include "marks_replacer/pdf_sheet.h"
#include "pdf/cos/pdf_xobj_set.h"
#include "pdf/cos/pdf_xobject.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/doc/pdf_tool_util.h"
#include "pdf/fonts/pdf_font.h"
#include "pdf/layers/pdf_page.h"
#include "trapping/color_layer.h"
#include "trapping/lay_gstate.h"
#include "trapping/form_layer.h"
#include "trapping/layer_color.h"
#include "trapping/layer_group.h"
#include "trapping/page.h"

namespace {

constexpr double kTextsPi = 3.14159265358979323846;

std::wstring textsWide(const char* utf8) {
    return utf8 ? ObjWString(utf8, int32_t(std::strlen(utf8))).text : std::wstring();
}

// Lets markValue pass on the results of text getters, which may be null.
std::wstring textsOf(const wchar_t* t) {
    return t ? std::wstring(t) : std::wstring();
}

// Separate inks: output Separate and no alias, "ProofColor" excepted where asked.
bool textsIsSeparateInk(const SColor& ink) {
    // An ink with an alias prints under another name and does not count. "ProofColor" is not
    // tested here: inkCopyTargets and the ink list of buildInkTexts leave it out themselves.
    return ink.getOutput() == kOutputSeparate && !(ink.getAlias() && *ink.getAlias());
}

// Variables that stand for one ink: the layer is repeated per ink of the sheet.
bool textsIsInkVariable(int type, bool layerHasInk) {
    // Types 1 and 33 depend on the layer. If it is painted in one named ink, that ink answers the
    // variable and no copies are needed. Otherwise they are repeated per ink like the other types
    // listed here.
    switch (type) {
    case 1:
    case 33:
        return !layerHasInk;
    case 19:
    case 20:
    case 21:
    case 31:
    case 32:
        return true;
    default:
        return false;
    }
}

// Types whose name is searched without its closing bracket, so that "$[Name:format]" matches.
bool textsHasFormatPart(int type) {
    // Types 31 and 32 are missing although they are ink variables, so they are searched with their
    // closing bracket.
    return type == 1 || type == 19 || type == 20 || type == 21 || type == 33;
}

// Angle of the transformed x axis in degrees, 0 up to 360. {0, 1, -1, 0} gives 90. {0, -1, 1, 0}
// gives -90 from atan2 and so 270. Only the first two values count, so a mirrored y axis does not
// show.
double textsRotationOf(const std::array<double, 6>& m) {
    if (m[0] == 1 && m[1] == 0 && m[2] == 0 && m[3] == 1)
        return 0;
    double a = std::atan2(m[1], m[0]) * 180.0 / kTextsPi;
    if (a < 0)
        a += 360;
    return a;
}

// Recognises a barcode font by its name alone. The answer keeps markValue from adding a page
// number to a document name that is printed as bars.
bool textsIsBarcodeFont(const ObjText& text) {
    const PDFFont* font = text.getFont();
    if (!font || !font->baseName || !(font->isType1Based() || font->isTrueTypeBased()))
        return false;
    const char* name = font->baseName.get();
    for (const char* word : {"Automation", "automation", "Barcode", "barcode"})
        if (std::strstr(name, word))
            return true;
    return false;
}

// Extent of a box projected on the direction (dx, dy).
void textsExtent(const ObjRect& b, double dx, double dy, double& lo, double& hi) {
    // Projects the four corners and keeps the smallest and largest value. (dx, dy) must have
    // length 1 for the results to be lengths. A box from (0, 0) to (10, 4) along (0, 1) gives 0 to
    // 4.
    lo = 1e300;
    hi = -1e300;
    for (double x : {b.x0, b.x1})
        for (double y : {b.y0, b.y1}) {
            const double p = x * dx + y * dy;
            lo = std::min(lo, p);
            hi = std::max(hi, p);
        }
}

// A text that lay inside the trim rectangle and runs out of it with its values is brought
// back: moved along its line, and condensed along it where it is longer than the rectangle.
// Texts placed outside the trim rectangle (slug marks) stay where they are.
bool textsFitToTrim(Layer& layer, const ObjRect& was, const ObjRect& trim, double angle) {
    // Half a point, expressed in micrometres, the unit of the page model.
    const double tolerance = 0.5 * Page::kMicrometresPerPoint;
    if (was.x0 < trim.x0 - tolerance || was.x1 > trim.x1 + tolerance ||
        was.y0 < trim.y0 - tolerance || was.y1 > trim.y1 + tolerance)
        return false;
    // The box after the values were filled in; the one passed in was taken before.
    ObjRef<ObjRect> now = ObjRef<ObjRect>::adopt(layer.getBBox());
    if (!now)
        return false;
    const double rad = angle * kTextsPi / 180.0;
    const double dx = std::cos(rad), dy = std::sin(rad);
    double n0, n1, t0, t1;
    textsExtent(*now, dx, dy, n0, n1);
    textsExtent(trim, dx, dy, t0, t1);
    // Only the extent along the text's line is checked. A text that sticks out across its line is
    // not moved.
    if (n0 >= t0 - tolerance && n1 <= t1 + tolerance)
        return false;
    // The text is short enough to be moved without condensing. A text from 90 to 110 in a trim
    // from 0 to 100 runs out at the far end, so s = 100 - 110 = -10.
    if (n1 - n0 <= t1 - t0) {
        const double s = n0 < t0 ? t0 - n0 : t1 - n1;
        layer.transform(ObjTrfm(s * dx, s * dy));
        return true;
    }
    // x' = x + (k - 1) d (d . x) + d (t0 - k n0): condensed by k along d, starting at t0.
    const double k = (t1 - t0) / (n1 - n0);
    // Example along the line: a text from 20 to 220 and a trim from 0 to 100 give k = 0.5 and
    // shift = 0 - 0.5 * 20 = -10. Then 20 goes to 0 and 220 to 100.
    const double shift = t0 - k * n0;
    // Only the part of a point along d is scaled, so the height of the letters is kept at any
    // angle.
    layer.transform(ObjTrfm(1 + (k - 1) * dx * dx, (k - 1) * dx * dy, shift * dx,
                            (k - 1) * dx * dy, 1 + (k - 1) * dy * dy, shift * dy));
    return true;
}

// Whether the text holds the variable "$[Name]", also with a format part "$[Name:fmt]".
bool textsHoldsVariable(const std::wstring& text, const std::wstring& name) {
    // A name that is not of the bracketed form has no place for a format part and is searched
    // literally. An empty name matches nothing.
    if (name.size() < 3 || name.back() != L']')
        return !name.empty() && text.find(name) != std::wstring::npos;
    const std::wstring stem = name.substr(0, name.size() - 1);
    // The stem alone is not enough: "$[Page" also begins "$[PageCount]". The character after it
    // must close the name or start a format part, else the search goes on one character further.
    for (size_t at = text.find(stem); at != std::wstring::npos; at = text.find(stem, at + 1)) {
        const size_t after = at + stem.size();
        if (after < text.size() && (text[after] == L']' || text[after] == L':'))
            return true;
    }
    return false;
}

// Fills the variable into a barcode's content: every occurrence, up to five, each with the
// value after the occurrence's own format part. The number filled in.
int textsFillTemplate(std::wstring& text, const std::wstring& name, const std::wstring& value) {
    // Names without a closing bracket are not filled in at all, unlike in textsHoldsVariable,
    // which still searches for them.
    if (name.size() < 3 || name.back() != L']')
        return 0;
    const std::wstring stem = name.substr(0, name.size() - 1);
    int count = 0;
    size_t from = 0;
    while (count < 5) {
        size_t at = text.find(stem, from);
        while (at != std::wstring::npos) {
            const size_t after = at + stem.size();
            if (after < text.size() && (text[after] == L']' || text[after] == L':'))
                break;
            at = text.find(stem, at + 1);
        }
        if (at == std::wstring::npos)
            break;
        // The placeholder reaches to the next closing bracket, format part included. Without a
        // bracket the content is left as it stands from here on.
        const size_t close = text.find(L']', at + stem.size());
        if (close == std::wstring::npos)
            break;
        const std::wstring placeholder = text.substr(at, close + 1 - at);
        // stem.size() tells applyFormat where the name ends within the placeholder. If it returns
        // nothing, the plain value is used.
        ObjRef<ObjWString> formatted =
            ObjWString::applyFormat(placeholder, int32_t(stem.size()), value);
        const std::wstring shown = formatted ? formatted->text : value;
        text.replace(at, placeholder.size(), shown);
        // The search goes on behind the inserted value, so a value that itself contains the
        // variable's name is not filled in again.
        from = at + shown.size();
        ++count;
    }
    return count;
}

// Variables of the sheet identification code: "$[ZIRA]" and its detail forms.
bool textsIsSheetIdName(const std::wstring& name) {
    // "$[ZIRA" has 6 characters, so at least one more must follow. This also gives
    // textsSheetIdCode a name long enough to cut its last character from.
    return name.size() >= 7 && name.compare(0, 6, L"$[ZIRA") == 0;
}

// The sheet identification code: the content must start with the variable's name and a colon
// ("$[ZIRA:1,-2,0,5]"), at least three integers following; the content becomes the code of
// the variable's value ("$[ZIRA]") or its detail form (longer names). Any other content is
// left as it is.
bool textsSheetIdCode(std::wstring& text, const std::wstring& name, const std::wstring& value,
                      int productNumber, bool sixDigits) {
    // "$[ZIRA]" becomes "$[ZIRA:", so a content without numbers does not match and stays.
    const std::wstring prefix = name.substr(0, name.size() - 1) + L":";
    if (text.compare(0, prefix.size(), prefix) != 0)
        return false;
    int n[4] = {0, 0, 0, 0};
    // With "$[ZIRA:1,-2,0,5]" n becomes {1, -2, 0, 5}. With three numbers the scan still succeeds
    // and n[3] keeps its 0.
    if (ObjString(wideToUtf8(text)).scanInts(4, n, 0, int32_t(prefix.size())) < 3)
        return false;
    // -2 in second place stands for the product number, which the caller gets from
    // productNameNumber. Any other number is used as written.
    if (n[1] == -2)
        n[1] = productNumber;
    ObjTextStr code(wideToUtf8(value));
    const auto digits =
        sixDigits ? ObjTextStr::SheetIdDigits::Six : ObjTextStr::SheetIdDigits::Five;
    // Seven characters mean the plain "$[ZIRA]"; a longer name asks for the detail form. In both
    // calls the fourth number comes before the flag made from the third.
    if (name.size() == 7)
        code.makeSheetIdCode(n[0], n[1], n[3], ObjTextStr::sheetIdFlagOf(n[2]), digits,
                             ObjTextStr::SheetIdVariant::Hashed);
    else
        code.makeSheetIdDetails(n[0], n[1], n[3], ObjTextStr::sheetIdFlagOf(n[2]), digits,
                                ObjTextStr::SheetIdVariant::Hashed);
    text = utf8ToWide(code.bytes);
    return true;
}

// The colour spaces and graphics states of the page before its model is written back. The
// writer gives every page the four process separations and its overprint states before it
// writes anything; the mark page is copied to every sheet as it then stands, so those its
// content never names are taken out again.
std::vector<ASAtom> textsSpacesAndStates(PDFTool& doc, int32_t page) {
    // Keys of both categories share one list. If the library raises an error on the way, the keys
    // gathered so far are returned.
    std::vector<ASAtom> keys;
    DURING
    PageHolder holder(doc.getPDDoc(), page);
    CosObj resources = PDPageGetCosResources(holder.get());
    for (const char* category : {"ColorSpace", "ExtGState"})
        for (const PDFEntry& e : pdfEntries(pdfDictGet(resources, category)))
            keys.push_back(CosNameValue(e.key));
    HANDLER
    END_HANDLER
    return keys;
}

} // namespace

// Finds the content object a point on the sheet belongs to. Marks are passed over, and the result
// is null when the sheet has no content. The point need not lie inside an object, as the smallest
// distance decides.
PlacedPDF* PDFSheet::findPlacedObjectAt(double x, double y, int rotation) {
    PlacedPDF* best = nullptr;
    double bestDistance = 2e9;
    for (const std::unique_ptr<PlacedPDF>& object : placed_) {
        PlacedPDF* p = object.get();
        if (p->mark)
            continue;
        // An object more than 1 nearer wins outright. At 100 against 99.5 the two count as tied,
        // and the file and the rotation decide. If these do not separate them either, the later
        // object in placed_ wins.
        const double d = p->distanceTo(x, y);
        // Near ties go to an object with a file and to one turned like the text.
        const bool wins = d < bestDistance - 1 ||
                          (best && std::fabs(d - bestDistance) <= 1 &&
                           (best->file.empty() || !p->file.empty()) &&
                           (p->rotation() == rotation || best->rotation() != rotation));
        if (wins) {
            best = p;
            bestDistance = d;
        }
    }
    return best;
}

// Counts the content objects that show the same page of the same file, the given one included when
// it is on the sheet. markValue divides the amount by this number.
int PDFSheet::countFilePlacements(const PlacedPDF& object) const {
    int n = 0;
    for (const std::unique_ptr<PlacedPDF>& p : placed_)
        if (!p->mark && p->page == object.page && p->file.wide() == object.file.wide())
            ++n;
    return n;
}

// Turns the placement of a content object into text: the angle for type 13, scales for 9 and 10,
// lengths for the rest. An empty result makes the callers leave the variable standing.
std::wstring PDFSheet::formatGeometryText(const PlacedPDF& v, const DynamicMark& mark) {
    const std::array<double, 6>& m = v.matrix();
    const int type = mark.type();
    char buffer[64] = "";
    if (type == 13) {
        std::snprintf(buffer, sizeof buffer, "%d", int(std::lround(textsRotationOf(m))));
        return textsWide(buffer);
    }
    if (type == 9 || type == 10) {
        // The length of a transformed unit vector is the scale, whatever the rotation: {0, 0.5,
        // -0.5, 0} gives 0.5 and "50.0%".
        const double scale = type == 9 ? std::hypot(m[0], m[1]) : std::hypot(m[2], m[3]);
        std::snprintf(buffer, sizeof buffer, "%.1lf%%", scale * 100);
        return textsWide(buffer);
    }
    double trim[4];
    bool haveTrim = false;
    // The document's own trim box comes first, and the one recorded with the placement serves when
    // the page cannot be asked. Without either there is no length to show, types 2 and 3 included.
    if (v.document && v.page >= 0 && v.page < v.document->numPages()) {
        v.document->getPageBox(v.page, "TrimBox", trim);
        haveTrim = true;
    } else if (v.pageTrimBox()) {
        std::memcpy(trim, v.pageTrimBox(), sizeof trim);
        haveTrim = true;
    }
    if (!haveTrim)
        return {};
    const std::array<double, 4>& clip = v.clip();
    double length = 0;
    switch (type) {
    case 2:
        length = clip[2] - clip[0];
        break;
    case 3:
        length = clip[3] - clip[1];
        break;
    case 11:
        length = trim[2] - trim[0];
        break;
    case 12:
        length = trim[3] - trim[1];
        break;
    case 7:
    case 8: {
        // The trim origin on the sheet, measured from the clip edge the rotation turns
        // towards it.
        const double ox = m[0] * trim[0] + m[2] * trim[1] + m[4];
        const double oy = m[1] * trim[0] + m[3] * trim[1] + m[5];
        // The angle is sorted into quarter turns, with 45 and 315 still upright and 135 and 225
        // already turned. At 90 degrees type 7 measures from the lower clip edge (oy - clip[1])
        // and type 8 from the right one (clip[2] - ox).
        const double a = textsRotationOf(m);
        const bool upright = a <= 45 || a >= 315;
        const bool turned = a >= 135 && a <= 225;
        const bool left = a > 45 && a < 135;
        if (type == 8)
            length = upright  ? oy - clip[1]
                     : turned ? clip[3] - oy
                     : left   ? clip[2] - ox
                              : ox - clip[0];
        else
            length = upright  ? ox - clip[0]
                     : turned ? clip[2] - ox
                     : left   ? oy - clip[1]
                              : clip[3] - oy;
        break;
    }
    default:
        return {};
    }
    // Lengths arrive in points, 72 to the inch. A length of 72 reads "25.4mm", "2.54cm", "72.00pt"
    // or "1.000inch".
    switch (mark.unit()) {
    case 0:
        std::snprintf(buffer, sizeof buffer, "%.1lfmm", length * 25.4 / 72);
        break;
    case 1:
        std::snprintf(buffer, sizeof buffer, "%.2lfcm", length * 2.54 / 72);
        break;
    case 2:
        std::snprintf(buffer, sizeof buffer, "%.2lfpt", length);
        break;
    default:
        std::snprintf(buffer, sizeof buffer, "%.3lfinch", length / 72);
        break;
    }
    return textsWide(buffer);
}

// A weighted sum over the product name: each character's code less 32, times 1 and 3 in turn. "AB"
// gives 33 * 1 + 34 * 3 = 135. The first matching variable decides, and 0 is returned when there
// is none. textsSheetIdCode puts the number in where the content says -2.
int PDFSheet::productNameNumber() const {
    for (const std::unique_ptr<DynamicMark>& m : marks_) {
        if (m->type() != 0 || m->name() != L"$[ProductName]")
            continue;
        int sum = 0;
        const std::wstring& v = m->value();
        for (size_t i = 0; i < v.size(); ++i)
            sum += (int(v[i]) - 32) * (i % 2 == 1 ? 3 : 1);
        return sum;
    }
    return 0;
}

// Builds the short code and the readable list of the separate inks in table order. Cyan, black and
// two spot inks give "CK+2". Both texts stay empty without a table, while a table without separate
// inks gives "Composite".
void PDFSheet::buildInkTexts(std::string& code, std::string& list) const {
    code.clear();
    list.clear();
    if (!inkTable_)
        return;
    int others = 0;
    for (int i = 0; i < inkTable_->getCount(); ++i) {
        const SColor& ink = *inkTable_->at(i);
        if (!textsIsSeparateInk(ink))
            continue;
        if (ink.hasName("Cyan"))
            code += 'C';
        else if (ink.hasName("Magenta"))
            code += 'M';
        else if (ink.IsYellow())
            code += 'Y';
        else if (ink.IsBlack())
            code += 'K';
        else
            ++others;
        // The limit is tested before an ink is added, so the list may end somewhat beyond 380
        // characters but names are not cut. "ProofColor" is left out here, though it counts in the
        // code's number of other inks.
        if (!ink.isProofColor() && list.size() < 380) {
            if (!list.empty())
                list += " / ";
            list += ink.getShortName();
        }
    }
    if (others > 0)
        code += "+" + std::to_string(others);
    if (code.empty())
        code = "Composite";
}

// Gives the text a variable stands for. owner is the mark itself and v the content object it
// speaks of, which may be null. ink is set only while a copy for one ink is filled in. An empty
// result means there is nothing to show: in the first pass callers then leave the variable
// standing, in a copy for one ink they put blanks.
std::wstring PDFSheet::markValue(const DynamicMark& mark, const PlacedPDF& owner,
                                 const PlacedPDF* v, const TextContext& context,
                                 const SColor* ink) {
    const int type = mark.type();
    // Type 0 and types above 40 carry their text with them and need neither content nor ink.
    if (type == 0 || type > 40)
        return mark.value();
    // The getters are called before this lambda runs, so its callers must test v in the argument
    // as well.
    const auto needV = [&](const wchar_t* text) { return v ? textsOf(text) : std::wstring(); };
    switch (type) {
    case 1:
    case 15: {
        // The ink of the copy being filled comes first, then the ink the layer is painted in. If
        // neither is known, type 15 falls back to the ink code of the sheet and type 1 stays
        // empty.
        if (ink)
            return textsWide(ink->getName());
        if (!context.layerInk.empty()) {
            // A layer painted in a plate is named after the job ink it stands for: plate "C" with
            // the alias "Cyan" shows "Cyan".
            const SColor* known = inkTable_ ? inkTable_->find(context.layerInk.c_str()) : nullptr;
            const char* name =
                known && known->getAlias() && *known->getAlias() ? known->getAlias()
                                                                 : context.layerInk.c_str();
            return textsWide(name);
        }
        return type == 15 ? textsWide(context.inkCode.c_str()) : std::wstring();
    }
    case 2:
    case 3:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
        return v ? formatGeometryText(*v, mark) : std::wstring();
    case 4: {
        if (!v)
            return {};
        std::wstring name = v->documentName() ? std::wstring(v->documentName())
                            : v->file.empty() ? L"No Page Assignment"
                                              : L"Unknown";
        // Cuts an ending of a dot and three characters: "job.pdf" becomes "job", "job.jpeg" stays.
        // A name of four characters or fewer is left alone.
        if (name.size() > 4 && name[name.size() - 4] == L'.')
            name.resize(name.size() - 4);
        // Pages count from 0, so page 2 of "job" reads "job-3", and the first page gets no number.
        // Barcodes and texts in forms show the bare name.
        if (!v->file.empty() && v->page > 0 && !context.barcodeFont && !context.formLayer)
            name += L"-" + std::to_wstring(v->page + 1);
        return name;
    }
    case 5:
        if (!v)
            return {};
        // Without a position name the page number stands in, counted from 1.
        return v->posName() ? std::wstring(v->posName()) : std::to_wstring(v->page + 1);
    case 6:
        return needV(v ? v->listName() : nullptr);
    case 14:
        // The side is that of the mark, not of the content, so it is known on an empty sheet too.
        return owner.front ? L"Front" : L"Back";
    case 16:
        return needV(v ? v->comment() : nullptr);
    case 17:
        return needV(v ? v->pageObjID() : nullptr);
    case 18:
        return textsWide(context.inkList.c_str());
    case 19:
        return ink ? mark.findListValue(textsWide(ink->getName())) : std::wstring();
    case 20:
        return ink ? mark.value() : std::wstring();
    case 21:
        return ink ? textsWide(ink->getShortName().c_str()) : std::wstring();
    case 22:
        return needV(v ? v->pProfile() : nullptr);
    case 23:
        if (!v)
            return {};
        // The blank is deliberate: with an empty text the caller would leave the variable
        // standing, while a blank takes its place.
        return v->file.empty() ? L" " : std::to_wstring(v->page + 1);
    case 24:
        return needV(v ? v->creator() : nullptr);
    case 25:
        return needV(v ? v->producer() : nullptr);
    case 26:
        return needV(v ? v->title() : nullptr);
    case 27:
        return needV(v ? v->author() : nullptr);
    case 28:
        return needV(v ? v->subject() : nullptr);
    case 29:
        return needV(v ? v->keywords() : nullptr);
    case 30:
        return v ? std::to_wstring(v->amount) : std::wstring();
    case 31:
    case 32: {
        if (!ink)
            return {};
        const char* screening = ink->getScreening();
        return textsWide(screening && *screening ? screening : "Default");
    }
    case 33: {
        const char* name = ink ? ink->getName() : context.layerInk.c_str();
        // The reverse of type 1: from the job's ink back to the plate that has it as alias.
        const SColor* plate = inkTable_ && name && *name ? inkTable_->findPlateByAlias(name)
                                                         : nullptr;
        return plate ? textsWide(plate->getName()) : std::wstring();
    }
    case 34:
        return needV(v ? v->sectionNo() : nullptr);
    case 35:
        return needV(v ? v->articleName() : nullptr);
    case 36:
        return needV(v ? v->articleID() : nullptr);
    case 37:
    case 38: {
        std::wstring date = needV(v ? (type == 37 ? v->creationDate() : v->modDate()) : nullptr);
        // The suffix goes on only where the text is a PDF date; anything else passes unchanged.
        if (ObjWString::isPdfDate(date))
            date += L"#L#";
        return date;
    }
    case 39: {
        std::wstring date = mark.value();
        if (ObjWString::isPdfDate(date))
            date += L"#D#";
        return date;
    }
    case 40: {
        if (!v)
            return {};
        const int n = countFilePlacements(*v);
        // The amount divided by the placements, rounded up: 10 copies at 3 placements give (10 +
        // 2) / 3 = 4. With no placement found the full amount is shown, which also avoids dividing
        // by zero.
        return std::to_wstring(n > 0 ? (v->amount + n - 1) / n : v->amount);
    }
    default:
        return {};
    }
}

int PDFSheet::replaceInText(ObjText& text, const DynamicMark& mark, const std::wstring& value,
                            int productNumber) {
    const std::wstring& name = mark.name();
    // An empty name would give the search nothing to look for. Callers clamp the result at 0
    // before they add it up.
    if (name.empty())
        return 0;
    return text.replacePlaceholder(wideToUtf16(name), wideToUtf16(value), productNumber,
                                   ObjTextStr::SheetIdVariant::Hashed);
}

// Fills the variables of one text layer in two passes. The first replaces what is the same for the
// whole sheet and only notes ink variables. The second repeats the layer per separate ink and
// fills those in. The result counts the replacements, and replaceMarkTexts writes the page back
// only if the sum is above 0.
int PDFSheet::replaceLayerTexts(const PlacedPDF& mark, LayerGroup& group, Layer& layer,
                                const TextContext& base) {
    // Works on a copy, because the ink, font and form details set below hold for this layer only
    // and must not reach the next text.
    TextContext context = base;
    auto* colorLayer = layer.isColorLayer() ? static_cast<ColorLayer*>(&layer) : nullptr;
    ObjText* text = colorLayer && colorLayer->mask() && colorLayer->mask()->isText()
                        ? static_cast<ObjText*>(colorLayer->mask())
                        : nullptr;
    if (!text)
        return 0;
    context.formLayer = layer.isFormLayer();
    context.barcodeFont = textsIsBarcodeFont(*text);
    if (LayerColor* color = colorLayer->color()) {
        PDFCSpace& space = color->space();
        // Only a colour space with a single colorant names the layer's ink. For any other colour
        // layerInk stays as it came in.
        if (space.IsSeparationOrDeviceN() && space.components() == 1) {
            ASAtom name[1];
            if (space.getColorants(name) && name[0] != ASAtomNull)
                context.layerInk = ASAtomGetString(name[0]);
        }
    }
    // The text's place on the sheet picks the content page it speaks of.
    ObjRef<ObjRect> box = ObjRef<ObjRect>::adopt(layer.getBBox());
    double x = 0;
    double y = 0;
    if (box) {
        x = (box->x0 + box->x1) / 2 / Page::kMicrometresPerPoint;
        y = (box->y0 + box->y1) / 2 / Page::kMicrometresPerPoint;
    }
    const std::array<double, 6>& m = mark.matrix();
    // From the mark's page to the sheet through the placement matrix. The box centre was turned
    // from micrometres into points for this.
    const double sx = m[0] * x + m[2] * y + m[4];
    const double sy = m[1] * x + m[3] * y + m[5];
    const PlacedPDF* v = findPlacedObjectAt(sx, sy, layer.rotationDegrees());
    // "All" paints on every plate, so it does not answer which ink is meant, and types 1 and 33
    // are then repeated per ink.
    const bool layerHasInk = !context.layerInk.empty() && context.layerInk != "All";

    // Has to be taken before the first replacement, as layOutAgain works from the layout the text
    // had with its variables.
    const ObjTextLayout before = text->layout();
    int count = 0;
    bool sheetId = false;
    bool inkVariables = false;
    // Labels of every ink (types 21 and 32) stand side by side instead of on top of each other.
    bool sideBySide = false;
    // Version variables repeat the text only for the inks that are output per version.
    bool perVersion = false;
    for (const std::unique_ptr<DynamicMark>& dm : marks_) {
        if (textsIsInkVariable(dm->type(), layerHasInk)) {
            // "$[Name]" is searched as "$[Name", so that "$[Name:format]" is found too.
            std::wstring search = dm->name();
            if (textsHasFormatPart(dm->type()) && search.size() > 3 && search[0] == L'$' &&
                search[1] == L'[' && search.back() == L']')
                search.pop_back();
            const std::u16string wanted = wideToUtf16(search);
            if (text->containsText(wanted.data(), int32_t(wanted.size()))) {
                inkVariables = true;
                sideBySide = sideBySide || dm->type() == 21 || dm->type() == 32;
                perVersion = perVersion || dm->type() == 20;
            }
            continue;
        }
        const std::wstring value = markValue(*dm, mark, v, context, nullptr);
        // An empty value leaves the variable in the text, except for type 0, whose empty text is a
        // value like any other and removes it.
        if (value.empty() && dm->type() != 0)
            continue;
        const int replaced = std::max(0, replaceInText(*text, *dm, value, context.productNumber));
        // A value the mark's font has no codes for leaves the variable standing: the run names
        // it (warning 1645) instead of passing the literal on in silence.
        if (replaced == 0 && !value.empty()) {
            const std::u16string wanted = wideToUtf16(dm->name());
            if (text->containsText(wanted.data(), int32_t(wanted.size())))
                addMessageW(kInfoWarning, 1645, dm->name() + L" = " + value);
        }
        count += replaced;
        sheetId = sheetId || (replaced > 0 && textsIsSheetIdName(dm->name()));
    }
    if (count > 0 && !inkVariables) {
        text->layOutAgain(before, layer.rotationDegrees(), sheetId);
        if (box && context.hasTrim)
            textsFitToTrim(layer, *box, context.trim, layer.rotationDegrees());
    }
    if (!inkVariables || !inkTable_)
        return count;

    // One copy of the layer per separate ink, the last ink taking the layer itself.
    const std::vector<const SColor*> inks = inkCopyTargets(perVersion);
    // Without a separate ink to name, the ink variables stay in the text.
    if (inks.empty())
        return count;
    // Marks where the next copy goes, so that the copies follow each other in ink order behind the
    // layer.
    Layer* after = &layer;
    const double angle = layer.rotationDegrees() * kTextsPi / 180.0;
    double offset = 0;
    for (size_t k = 0; k < inks.size(); ++k) {
        const bool last = k + 1 == inks.size();
        ColorLayer* target = colorLayer;
        ObjRef<Layer> copy;
        if (!last && !context.separated) {
            // The clone must be taken while the layer's ink variables still stand. That is why the
            // layer itself is filled last: filled earlier, its copies would show the first ink's
            // values.
            copy = ObjRef<Layer>::adopt(layer.clone());
            target = static_cast<ColorLayer*>(copy.get());
        } else if (!last) {
            continue;
        }
        ObjText* t = static_cast<ObjText*>(target->mask());
        for (const std::unique_ptr<DynamicMark>& dm : marks_) {
            if (!textsIsInkVariable(dm->type(), layerHasInk))
                continue;
            std::wstring value = markValue(*dm, mark, v, context, inks[k]);
            // Unlike in the first pass, an empty value is replaced by blanks here, so that no copy
            // prints the variable itself.
            if (value.empty())
                value = L"         ";
            count += std::max(0, replaceInText(*t, *dm, value, context.productNumber));
        }
        if (sideBySide && !context.separated) {
            // Each label moves along its line by the labels before it and a gap of half the
            // text's height.
            t->updateBounds();
            ObjRef<ObjRect> b = ObjRef<ObjRect>::adopt(t->textBounds());
            if (b) {
                if (offset > 0)
                    target->transform(
                        ObjTrfm(offset * std::cos(angle), offset * std::sin(angle)));
                // The bounds lie parallel to the axes, so the length along the line is the width
                // for a flat text and the height for a steep one. A horizontal label 100 wide and
                // 20 high moves the next one by 100 + 10 = 110.
                const double w = b->x1 - b->x0;
                const double h = b->y1 - b->y0;
                offset += (std::fabs(std::cos(angle)) >= std::fabs(std::sin(angle))
                               ? w
                               : h) +
                          0.5 * std::min(w, h);
            }
        }
        if (!context.separated) {
            const SColor& ink = *inks[k];
            // The space comes from addInkColorSpaces. An ink for which none could be made leaves
            // the text in the mark's own colour.
            if (ink.getColorSpace()) {
                double tint = 1.0;
                LayerColor* own = colorLayer->color();
                if (own && own->count() == 1) {
                    double c[1];
                    own->GetComponents(c);
                    // Keeps the strength of the mark's colour. A separation's value is already a
                    // tint, while other one-component colours run from dark to light: grey 0.25
                    // becomes tint 0.75. The layer's colour is still the original here for each
                    // copy, since the layer is recoloured last.
                    tint = own->space().IsSeparationOrDeviceN() ? c[0] : 1 - c[0];
                }
                // ASFixed has 16 fraction bits, so a tint of 0.5 becomes 32768.
                const ASFixed values[1] = {ASFixed(std::lround(tint * 65536.0))};
                ObjRef<LayerColor> color = ObjRef<LayerColor>::adopt(new LayerColor(
                    *ink.getColorSpace(), values, ASAtomNull, ASAtomNull, CosNewNull()));
                target->setColor(color.get());
            }
        }
        if (copy) {
            // Each copy prints on its own plate over the copies drawn before it: without
            // overprint it would knock their labels out, and only the last would stay whole.
            if (LayGState* state = target->gstate()) {
                // A new state is given to the copy instead of changing the present one. Stroke
                // overprint stays as it was.
                ObjRef<LayGState> over = ObjRef<LayGState>::adopt(new LayGState(
                    *state, {.fill = true, .stroke = state->overprint(PaintSide::Stroke)}));
                target->setGState(over.get());
            }
            group.insert(copy.get(), after->next());
            // The pointer outlives the local reference to the copy, so this relies on the group
            // holding the layers inserted into it.
            after = copy.get();
        }
    }
    return count;
}

// Lists the inks a text or barcode is repeated for, in table order. With perVersion only the inks
// of layer 1 remain, but if there are none the full list is used, so the variables still get
// filled in. The pointers lead into the ink table and hold only while it is unchanged.
std::vector<const SColor*> PDFSheet::inkCopyTargets(bool perVersion) const {
    std::vector<const SColor*> inks;
    if (!inkTable_)
        return inks;
    for (int i = 0; i < inkTable_->getCount(); ++i) {
        const SColor& ink = *inkTable_->at(i);
        if (textsIsSeparateInk(ink) && !ink.isProofColor())
            inks.push_back(&ink);
    }
    if (perVersion) {
        std::vector<const SColor*> versioned;
        for (const SColor* ink : inks)
            if (ink->getLayer() == 1)
                versioned.push_back(ink);
        if (!versioned.empty())
            inks = versioned;
    }
    return inks;
}

// Finds the content object beneath a form of the mark page. The places of the forms are gathered
// on the first call and kept in the caller's list for the rest. A form that is not among them
// gives null, as if the sheet had no content there.
const PlacedPDF* PDFSheet::contentUnderForm(const PlacedPDF& mark, CosObj form,
                                            std::vector<FormPlace>& places, bool& read) {
    // The flag is set before the page is read, so a page that cannot be read is tried once and not
    // again for each barcode.
    if (!read) {
        // The forms' places come from the page model, which knows the transform at each Do.
        read = true;
        const std::string temp = tempFolder_.osPath();
        const std::string resources = markResourceFolder();
        // A page the model cannot read leaves the barcodes without a content object; the
        // texts' own reading reports it.
        AnyInfo unread;
        ObjRef<Page> model = ObjRef<Page>::adopt(
            new Page(mark.document->getPDDoc(), mark.page, &unread, temp.c_str(),
                     resources.empty() ? nullptr : resources.c_str(), Page::Thumbs::Unused,
                     ObjText::Glyphs::Skipped, Page::Contents::Parsed, Page::Shapes::AsDrawn, 3));
        // A lambda cannot call itself by name, so it is passed to itself as the first argument to
        // walk down into forms and groups.
        auto collect = [&places](auto& self, LayerGroup& group) -> void {
            for (Layer* layer = group.first(); layer; layer = layer->next()) {
                if (layer->isFormLayer()) {
                    auto* formLayer = static_cast<FormLayer*>(layer);
                    ObjRef<ObjRect> box = ObjRef<ObjRect>::adopt(layer->getBBox());
                    if (box)
                        places.push_back({formLayer->form(), (box->x0 + box->x1) / 2,
                                          (box->y0 + box->y1) / 2, layer->rotationDegrees()});
                    // Barcodes inside a mark's form lie where the page model placed them.
                    if (formLayer->content())
                        self(self, *formLayer->content());
                } else if (layer->isGroup()) {
                    self(self, *static_cast<LayerGroup*>(layer));
                }
            }
        };
        if (model->root())
            collect(collect, *model->root());
    }
    for (const FormPlace& place : places) {
        // A form drawn several times is judged by the first place found.
        if (!CosObjEqual(place.form, form))
            continue;
        const double x = place.x / Page::kMicrometresPerPoint;
        const double y = place.y / Page::kMicrometresPerPoint;
        const std::array<double, 6>& m = mark.matrix();
        return findPlacedObjectAt(m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5],
                                  place.rotation);
    }
    return nullptr;
}

// Replaces barcodes whose content holds variables by newly drawn symbols. The content is filled in
// much as for texts: sheet-wide values first, then once per ink. A barcode whose content does not
// change, or for which no symbol can be made, stays as it is. The result counts the barcodes
// replaced.
int PDFSheet::replaceMarkBarcodes(PlacedPDF& mark, const TextContext& context) {
    PDFTool& doc = *mark.document;
    int count = 0;
    // Shared by the barcodes of the page, so that contentUnderForm reads the page model at most
    // once.
    std::vector<FormPlace> places;
    bool placesRead = false;
    DURING
    CosDoc cos = PDDocGetCosDoc(doc.getPDDoc());
    PageHolder holder(doc.getPDDoc(), mark.page);
    PDFXObjSet forms(20);
    forms.readPage(holder.get(), {.recordUse = true});
    for (int i = 0; i < forms.count(); ++i) {
        PDFXObject* form = forms.xobject(i);
        if (!form || !form->isForm())
            continue;
        ObjRef<BarcodeData> data =
            ObjRef<BarcodeData>::adopt(BarcodeData::CreateFromXObject(form->object()));
        // Forms that are not barcodes end here, as do barcodes with a fixed content.
        if (!data || !data->HasPlaceholders())
            continue;
        // The barcode's place on the sheet picks the content page it speaks of.
        const PlacedPDF* v = contentUnderForm(mark, form->object(), places, placesRead);
        // The barcode's colour is the ink its variables speak of.
        TextContext own = context;
        // Barcodes are treated like texts in a form, so a document name comes without its page
        // number.
        own.formLayer = true;
        own.layerInk = data->GetBarColor().GetName();
        const bool layerHasInk = !own.layerInk.empty() && own.layerInk != "All";
        const std::wstring original = utf8ToWide(data->GetMarkText());
        std::wstring text = original;
        bool inkVariables = false;
        bool perVersion = false;
        const bool sixDigits = data->GetType() == 6 || data->GetType() == 7;
        for (const std::unique_ptr<DynamicMark>& dm : marks_) {
            if (textsIsInkVariable(dm->type(), layerHasInk)) {
                // Ink variables are only noted here. They must still stand in the text when the
                // symbols for the inks are made below.
                if (textsHoldsVariable(text, dm->name())) {
                    inkVariables = true;
                    perVersion = perVersion || dm->type() == 20;
                }
                continue;
            }
            const std::wstring value = markValue(*dm, mark, v, own, nullptr);
            if (value.empty() && dm->type() != 0)
                continue;
            if (textsIsSheetIdName(dm->name()))
                textsSheetIdCode(text, dm->name(), value, own.productNumber, sixDigits);
            else
                textsFillTemplate(text, dm->name(), value);
        }
        // One symbol per separate ink when the content names an ink, each in its ink; a
        // pre-separated page keeps one symbol, for the last ink.
        std::vector<const SColor*> targets;
        if (inkVariables)
            targets = inkCopyTargets(perVersion);
        if (!targets.empty() && own.separated)
            targets.erase(targets.begin(), targets.end() - 1);
        if (targets.empty()) {
            // Nothing was filled in, so the present symbol is still right. Otherwise a null target
            // asks for one symbol that keeps the mark's colours.
            if (text == original)
                continue;
            targets.push_back(nullptr);
        }
        double m[6] = {1, 0, 0, 1, 0, 0};
        // The matrix is handed on to the replacement, so that it appears where the old symbol was.
        form->getMatrix(m);
        std::vector<CosObj> symbols;
        for (size_t k = 0; k < targets.size(); ++k) {
            const SColor* ink = targets[k];
            // Each ink starts from the text with the sheet-wide values, in which the ink variables
            // are still open.
            std::wstring shown = text;
            if (ink)
                for (const std::unique_ptr<DynamicMark>& dm : marks_) {
                    if (!textsIsInkVariable(dm->type(), layerHasInk))
                        continue;
                    std::wstring value = markValue(*dm, mark, v, own, ink);
                    if (value.empty())
                        value = L"         ";
                    textsFillTemplate(shown, dm->name(), value);
                }
            ObjRef<BarcodeData> symbol = ObjRef<BarcodeData>::adopt(data->Clone());
            if (!symbol)
                continue;
            if (!symbol->SetContentW(shown.c_str())) {
                // The symbology cannot encode the filled content (an accent in a Code 128):
                // the old symbol stays, and the run names the content it could not show.
                addMessageW(kInfoWarning, 1645, shown);
                continue;
            }
            if (ink && !own.separated) {
                // Each copy prints on its own plate: bars in the ink overprint the copies
                // before it, and only the first copy keeps the mark's background.
                double cmyk[4] = {0, 0, 0, 0};
                ink->getCMYK(cmyk);
                MarkColor bars(ink->getName(), cmyk, data->GetBarColor().tint());
                MarkColor none;
                none.setTransparent(true);
                symbol->SetBodyColor(none);
                symbol->SetBarColor(bars, BarcodeData::Overprint::On);
                symbol->SetTextColor(bars);
                if (k > 0)
                    symbol->SetBackgroundColor(none, BarcodeData::Overprint::On);
            }
            std::unique_ptr<BarcodeGenerator> generator(BarcodeGenerator::Create(symbol.get()));
            if (!generator ||
                !generator->generate(doc, nullptr, BarcodeGenerator::SizeWarnings::Omitted))
                continue;
            // The symbol is drawn as a new last page of the marks file and taken from there as
            // a form.
            const int32_t made = doc.numPages() - 1;
            {
                // The inner block makes sure the page is released before it is deleted below.
                PageHolder drawn(doc.getPDDoc(), made);
                PDFXObject drawnForm(cos, drawn.get(), tempFolder_.osPath().c_str(), nullptr);
                symbols.push_back(drawnForm.object());
            }
            // Takes the drawn page out again, so the page count of the marks file is as before and
            // the next symbol is again the last page.
            doc.deletePages(made, made);
        }
        if (symbols.empty())
            continue;
        // A single symbol takes the barcode's place directly and needs no form around it.
        if (symbols.size() == 1) {
            PDFXObject only(ASAtomNull, symbols[0]);
            only.setMatrix(m);
            form->replaceInParents(only.object());
        } else {
            // The copies are drawn one after the other by a form in the barcode's place.
            CosObj resources = CosNewDict(cos, false, 1);
            CosObj xobjects = CosNewDict(cos, false, int32_t(symbols.size()));
            std::string content;
            double box[4] = {0, 0, 0, 0};
            for (size_t k = 0; k < symbols.size(); ++k) {
                // Two symbols get the keys Bc1 and Bc2 and the content "/Bc1 Do" and "/Bc2 Do",
                // one per line. The drawing order matters, since later copies overprint earlier
                // ones.
                const std::string key = "Bc" + std::to_string(k + 1);
                CosDictPut(xobjects, ASAtomFromString(key.c_str()), symbols[k]);
                content += "/" + pdfNameSyntax(key.c_str()) + " Do\n";
                double b[4];
                PDFXObject part(ASAtomNull, symbols[k]);
                if (part.getBBox(b)) {
                    if (k == 0)
                        std::memcpy(box, b, sizeof box);
                    // Widens the box to hold each part. The inner min and max allow for a box
                    // whose corners are given in reverse order.
                    box[0] = std::min(box[0], std::min(b[0], b[2]));
                    box[1] = std::min(box[1], std::min(b[1], b[3]));
                    box[2] = std::max(box[2], std::max(b[0], b[2]));
                    box[3] = std::max(box[3], std::max(b[1], b[3]));
                }
            }
            CosDictPut(resources, ASAtomFromString("XObject"), xobjects);
            // The barcode's matrix goes on the surrounding form alone, so it is not applied a
            // second time to the symbols inside.
            PDFXObject copies(cos, content.c_str(), ASInt64(content.size()), resources, box, m,
                              nullptr);
            form->replaceInParents(copies.object());
        }
        ++count;
    }
    HANDLER
    doc.reportPDFLibError(ERRORCODE);
    END_HANDLER
    return count;
}

// Fills in the variables of a mark page. Colour spaces for the inks come first, then the barcodes,
// then the texts through a page model, which is written back if a text changed. A mark without a
// document, or a sheet without variables, is left alone. The result is false once an error has
// been recorded.
bool PDFSheet::replaceMarkTexts(PlacedPDF& mark) {
    DBG_TRACE_SCOPE("PDFSheet::replaceMarkTexts");
    PDFTool* doc = mark.document;
    if (!doc || !doc->getPDDoc() || marks_.empty())
        return true;
    TextContext context;
    context.separated = doc->isSeparatedPage(mark.page);
    // A page that is already separated gets neither ink texts nor ink colour spaces, as its copies
    // are not recoloured.
    const bool inkTexts = inkTable_ && !context.separated;
    if (inkTexts) {
        buildInkTexts(context.inkCode, context.inkList);
        addInkColorSpaces(*doc, mark.page);
    }
    double trim[4];
    if (doc->getPageBox(mark.page, "TrimBox", trim)) {
        context.hasTrim = true;
        // Turned into micrometres, because textsFitToTrim compares it with boxes of the page
        // model.
        context.trim = ObjRect(trim[0] * Page::kMicrometresPerPoint,
                               trim[1] * Page::kMicrometresPerPoint,
                               trim[2] * Page::kMicrometresPerPoint,
                               trim[3] * Page::kMicrometresPerPoint);
    }
    context.productNumber = productNameNumber();
    if (inspectionControlMarks)
        doc->keepInspectionControlMarks(mark.page);
    // Has to run before the model is made: it exchanges forms on the page, and a model read
    // earlier would still hold the old symbols.
    replaceMarkBarcodes(mark, context);
    const std::string temp = tempFolder_.osPath();
    const std::string resources = markResourceFolder();
    ObjRef<Page> model = ObjRef<Page>::adopt(
        new Page(doc->getPDDoc(), mark.page, info_, temp.c_str(),
                 resources.empty() ? nullptr : resources.c_str(), Page::Thumbs::Unused,
                 ObjText::Glyphs::Skipped, Page::Contents::Parsed, Page::Shapes::AsDrawn, 3));
    // A page without a layer tree has no texts to fill and counts as done unless an error was
    // recorded.
    if (hasErrors() || !model->root())
        return !hasErrors();
    loadMarkCMaps(*model, resources);
    LayerGroup& root = *model->root();
    const ObjRect* area = model->cropBox() ? model->cropBox() : model->mediaBox();
    int count = 0;
    for (Layer* layer = root.first(); layer;) {
        // Taken before the layer is handled, because the layer may be removed, and because the
        // copies inserted behind it are already filled in and must not be visited again.
        Layer* next = layer->next();
        ObjRef<ObjRect> box = ObjRef<ObjRect>::adopt(layer->getBBox());
        // Layers without a box or outside the visible area leave the model. The page itself loses
        // them only if it is written back below.
        if (!box || (area && !box->overlapsBy(*area, 0.001, 0.001))) {
            root.remove(layer);
        } else if (layer->isText()) {
            // With allDollar_ set, a text without a "$" cannot hold a variable and is skipped.
            // Without it each text is searched.
            bool dollar = true;
            if (allDollar_ && layer->isColorLayer()) {
                auto* cl = static_cast<ColorLayer*>(layer);
                dollar = cl->mask() && cl->mask()->isText() &&
                         static_cast<ObjText*>(cl->mask())->containsText(u"$", 1);
            }
            if (dollar)
                count += replaceLayerTexts(mark, root, *layer, context);
        }
        layer = next;
    }
    embedMarkFonts(*model);
    // If no text was replaced, the page keeps its content stream as it is. Barcodes are already
    // exchanged at this point and do not count here.
    if (count > 0 && !hasErrors()) {
        // The list must be taken before writing, since the writer adds entries of its own that
        // could not be told apart afterwards.
        const std::vector<ASAtom> before = textsSpacesAndStates(*doc, mark.page);
        if (writeMarkPage(mark, *model, context.separated)) {
            DURING
            PageHolder page(doc->getPDDoc(), mark.page);
            pdfDictRemove(page.obj(), "KRVS_Tools");
            HANDLER
            doc->reportPDFLibError(ERRORCODE);
            END_HANDLER
            model = ObjRef<Page>();
            if (!hasErrors())
                dropUnnamedEntries(*doc, mark.page, &before);
        }
    }
    // The cached spaces were made in this mark's document, while the ink table serves other
    // documents too, so they must not stay with the inks.
    if (inkTexts)
        for (int i = 0; i < inkTable_->getCount(); ++i)
            inkTable_->at(i)->setColorSpaceCache(nullptr);
    return !hasErrors();
}

// Removes colour spaces, and with states also graphics states, that the page's content does not
// name. kept lists the entries the page had before, and may be null.
void PDFSheet::dropUnnamedEntries(PDFTool& doc, int32_t page, const std::vector<ASAtom>* kept,
                                  bool states) {
    DURING
    PageHolder holder(doc.getPDDoc(), page);
    // A form without resources of its own paints with the page's, uses the count below does
    // not see.
    bool borrowing = false;
    const CosObj resources = PDPageGetCosResources(holder.get());
    // Nothing to take out: the page is not read (reading it may renumber what it holds).
    if (pdfDictSize(pdfDictGet(resources, "ColorSpace")) == 0 &&
        (!states || pdfDictSize(pdfDictGet(resources, "ExtGState")) == 0))
        return;
    for (const PDFEntry& e : pdfEntries(pdfDictGet(resources, "XObject")))
        borrowing = borrowing ||
                    (CosObjGetType(e.value) == CosStream &&
                     CosObjGetType(pdfDictGet(e.value, "Resources")) != CosDict &&
                     pdfNameIs(pdfDictGet(e.value, "Subtype"), "Form"));
    const std::string folder = markResourceFolder();
    PDFPage written(folder.empty() ? nullptr : folder.c_str(), 1, 1);
    // Entries are removed only if the content could be read in full and no form borrows the page's
    // resources. In doubt everything stays, because a space that is still needed would be lost.
    const bool parsed = !borrowing && written.setPage(holder.get()) &&
                        written.parseContents(pdfDictGet(holder.obj(), "Contents"));
    written.reset();
    // The other kinds of resources are switched off, so fonts, forms, patterns and shadings remain
    // even if unused.
    if (parsed)
        written.removeUnusedResources(holder.get(), {.xobjects = false,
                                                     .fonts = false,
                                                     .patterns = false,
                                                     .shadings = false,
                                                     .extGStates = states,
                                                     .kept = kept});
    HANDLER
    doc.reportPDFLibError(ERRORCODE);
    END_HANDLER
}

// Gives each separate ink a colour space in the mark's document and enters it in the page's
// resources. The ink keeps the space, and replaceLayerTexts paints the copies with it. The ink
// table must exist, which the caller checks.
void PDFSheet::addInkColorSpaces(PDFTool& doc, int32_t page) {
    DURING
    CosDoc cos = PDDocGetCosDoc(doc.getPDDoc());
    PageHolder holder(doc.getPDDoc(), page);
    CosObj resources = pdfPageResources(cos, holder.obj());
    CosObj spaces =
        pdfDictGetOrNewDict(cos, resources, ASAtomFromString("ColorSpace"), {.sizeHint = 4});
    int counter = 1;
    for (int i = 0; i < inkTable_->getCount(); ++i) {
        SColor& ink = *inkTable_->at(i);
        if (!textsIsSeparateInk(ink))
            continue;
        // An ink without colour values gets full cyan and yellow, so that it shows as green. The
        // values stay in the ink table.
        if (ink.getComponentCount() == 0) {
            const double cmyk[4] = {1, 0, 1, 0};
            ink.setCMYK(cmyk);
        }
        if (!ink.makeColorSpace(cos) || !ink.getColorSpace())
            continue;
        PDFCSpace& space = *ink.getColorSpace();
        CosObj found;
        // A space the page already holds keeps its key, and a second entry for the same object is
        // avoided.
        ASAtom key = pdfDictKeyOfValue(spaces, space.object(), &found);
        if (key == ASAtomNull) {
            key = pdfUniqueKey(spaces, "cx", counter);
            CosDictPut(spaces, key, space.object());
        }
        // The space carries the key it has on this page, whether found or newly made.
        space.setName(key);
    }
    HANDLER
    doc.reportPDFLibError(ERRORCODE);
    END_HANDLER
}
