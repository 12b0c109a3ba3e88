// Colour strips: one square patch of every ink a sheet prints as its own separation, labelled
// with the ink's name, drawn on a scratch page and placed as a mark form. The strip's settings
// travel with the form (KRVS_Tools/ColorStrip) so a dialog can read them back and redraw it.
#include <algorithm>
#include <memory>
#include <string>

#include "color/s_col_table.h"
#include "marks/forms_pdf_manager.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_xobject.h"
#include "pdf/cos/tools_record.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/pdf_tool_util.h"
#include "pdf/fonts/font_encodings.h"

namespace {

// GetColorStripSize and DrawColorStrip both ask this, so the room kept for labels and the drawing
// of them agree. A content of 0, a missing font or a size of 0.1 or less turns labels off.
bool drawsLabels(const ColorStripStyle& style) {
    return style.labelContent != 0 && !style.font.empty() && style.fontSize > 0.1;
}

// The size, the drawing and the record share this test, so they count the same patches. An ink
// that fails it takes no room and leaves no gap.
bool getsPatch(const SColor& ink) {
    return ink.getOutput() == kOutputSeparate;
}

// The label of an ink: its name, or its alias where it has one (the name the strip records).
enum class LabelSource : bool { Name, Alias };
// An ink without an alias falls back to its name, and one without a name gives an empty string, so
// the result can be used without a null check.
std::string inkLabel(const SColor& ink, LabelSource text) {
    if (text == LabelSource::Alias && ink.getAlias())
        return ink.getAlias();
    return ink.getName() ? ink.getName() : "";
}

// Cap height of a standard font in thousandths of the size (0 for other fonts).
double capHeight(const std::string& font) {
    int ascent = 0, descent = 0, cap = 0;
    initFontEncodings().getStandardVerticalMetrics(font.c_str(), &ascent, &descent, &cap);
    return cap;
}

// Complete values before drawing: an ink known only by its name gets its CMYK, and no colour
// space of another document is kept.
void completeInk(SColor& ink) {
    ink.setColorSpaceCache(nullptr);
    if (ink.getComponentCount() == 0) {
        double cmyk[4] = {0, 0, 0, 0};
        ink.getCMYK(cmyk);
        ink.setCMYK(cmyk);
    }
}

} // namespace

// The rectangle starts at 0,0. Three separate inks with a patch of 20 make a horizontal strip of
// 60 x 20; if the widest label is 30 at font size 10, the height becomes 20 + 30 + 2 = 52. A
// vertical strip swaps the two sides. Without any patch the side along the strip is 0, which
// DrawColorStrip reports as an error.
void FormsPDFManager::GetColorStripSize(const SColTable& inks, const ColorStripStyle& style,
                                        double rect[4]) {
    const bool labels = drawsLabels(style);
    int n = 0;
    double widest = 0;
    for (int i = 0; i < inks.getCount(); ++i) {
        const SColor& ink = *inks.at(i);
        if (!getsPatch(ink))
            continue;
        ++n;
        if (labels) {
            const std::string text =
                inkLabel(ink, style.labelContent == 2 ? LabelSource::Alias : LabelSource::Name);
            widest = std::max(widest, double(PDFTool::getTextWidth(style.font.c_str(),
                                                                   PDFTool::TextEncoding::WinAnsi,
                                                                   style.fontSize, text.c_str())));
        }
    }
    double width = style.vertical ? style.patch : n * style.patch;
    double height = style.vertical ? n * style.patch : style.patch;
    // Labels run across the strip, so just that side grows, by the widest label and a gap of a
    // fifth of the font size. If all labels are empty, no gap is added either.
    if (widest > 0)
        (style.vertical ? width : height) += widest + 0.2 * style.fontSize;
    rect[0] = rect[1] = 0;
    rect[2] = width;
    rect[3] = height;
}

// Draws on a new page of scratch and returns false as soon as a step fails, which can leave a
// partly drawn page behind. The caller's table is changed on the way, because completeInk works on
// the inks themselves.
bool DrawColorStrip(PDFTool& scratch, SColTable& inks, const ColorStripStyle& style) {
    const bool labels = drawsLabels(style);
    double strip[4];
    FormsPDFManager::GetColorStripSize(inks, style, strip);
    if (strip[2] <= 0 || strip[3] <= 0) {
        if (AnyInfo* info = scratch.getInfo())
            info->addMessageUTF8(kInfoError, 0,
                                 "The colour strip has no ink printed as a separation.",
                                 kInfoMergeEqual);
        return false;
    }
    const int32_t page = scratch.createPage(strip, -1);
    if (page < 0)
        return false;
    // The label colour is drawn from a copy: the table's inks must not keep colour spaces of
    // the scratch document, which goes away with the strip.
    std::unique_ptr<SColor> labelInk;
    if (const SColor* darkest = inks.findDarkestInk())
        labelInk = darkest->clone();
    // Position 1 puts labels left of a vertical strip or below a horizontal one; other values put
    // them right or above.
    const bool leftOrBelow = style.labelPosition == 1;
    const double angle = style.vertical ? 0 : leftOrBelow ? 270 : 90;
    // A cap height of 700 at size 10 gives 7. For a font without known metrics h is 0, and the
    // label's baseline then lies on the middle line of the patch.
    const double h = style.fontSize * capHeight(style.font) / 1000;
    const double p = style.patch;
    // Labels on the left or below use the low end of the page, so the patches start behind them.
    // With a width of 52 and a patch of 20, x0 is 32; a label 30 wide then starts at 32 - 2 - 30 =
    // 0, just inside the page.
    double x0 = style.vertical && leftOrBelow ? strip[2] - p : 0;
    double y0 = !style.vertical && leftOrBelow ? strip[3] - p : 0;
    const double full = 1.0, fill = 0;
    // Without any ink the labels are black (gray 0).
    const double labelTint = labelInk ? 1.0 : 0.0;
    for (int i = 0; i < inks.getCount(); ++i) {
        SColor& ink = *inks.at(i);
        completeInk(ink);
        if (!getsPatch(ink))
            continue;
        const double patch[4] = {x0, y0, x0 + p, y0 + p};
        const bool drawn =
            scratch.addRectToContents(page, &ink, patch, nullptr, &full, &fill, &fill);
        // Cleared before the result is tested, so that a failed patch does not leave the caller's
        // ink with a colour space of scratch either.
        ink.setColorSpaceCache(nullptr);
        if (!drawn)
            return false;
        if (labels) {
            const std::string text =
                inkLabel(ink, style.labelContent == 2 ? LabelSource::Alias : LabelSource::Name);
            double x, y;
            if (style.vertical) {
                const double w =
                    double(PDFTool::getTextWidth(style.font.c_str(), PDFTool::TextEncoding::WinAnsi,
                                                 style.fontSize, text.c_str()));
                // Labels on the left are aligned to the right: the text's own width is subtracted,
                // so each ends at the same gap from its patch.
                x = leftOrBelow ? patch[0] - 0.2 * style.fontSize - w
                                : patch[2] + 0.2 * style.fontSize;
                // Centres the capitals on the patch: with p = 20 and h = 7 the baseline lies 6.5
                // above the patch's lower edge.
                y = patch[1] + (p - h) / 2;
            } else if (leftOrBelow) {
                // At 270 degrees the text runs downwards and its capitals point right, so the
                // baseline lies left of the centre. At 90 degrees, below, it is the mirror image,
                // measured from the patch's right edge.
                x = patch[0] + (p - h) / 2;
                y = patch[1] - 0.2 * style.fontSize;
            } else {
                x = patch[2] - (p - h) / 2;
                y = patch[3] + 0.2 * style.fontSize;
            }
            // The text is passed without a length, so the zero bytes that end it must be in the
            // buffer itself.
            std::string lines = text;
            lines.append(2, '\0');
            if (!text.empty() &&
                !scratch.addTextToContentsEx(page, labelInk.get(), style.font.c_str(),
                                             PDFTool::TextEncoding::WinAnsi, &style.fontSize,
                                             lines.c_str(), nullptr, 0, &x, &y, &labelTint, &angle,
                                             PDFTool::FontEmbedding::Off))
                return false;
        }
        (style.vertical ? y0 : x0) += p;
    }
    // Must follow the drawing, since it removes an entry that the content writer leaves. A failure
    // here is reported through scratch, but the strip still counts as drawn.
    WriteColorStripInfo(scratch, page, inks, style);
    return true;
}

// GetColorStripSettings reads these keys back, so a key added or changed here needs the same
// change there.
void WriteColorStripInfo(PDFTool& scratch, int32_t page, const SColTable& inks,
                         const ColorStripStyle& style) {
    DURING
    CosDoc cos = scratch.getCosDoc();
    PageHolder holder(scratch.getPDDoc(), page);
    CosObj tools = pdfToolsRecordMade(cos, holder.obj(), {.sizeHint = 2});
    // The content writer lists the spot inks it painted as coating inks; a strip's inks are the
    // ones its own record names, so that list would make a plain strip read back as a coating
    // strip of its spot inks.
    pdfDictRemove(tools, "Varnish");
    CosObj strip = CosNewDict(cos, false, 7);
    pdfDictPut(strip, "W", pdfNewFixedNumber(cos, style.patch));
    pdfDictPut(strip, "V", CosNewBoolean(cos, false, style.vertical));
    // A strip without a font has no F entry, which is read back as an empty font name.
    if (!style.font.empty())
        pdfDictPut(strip, "F", CosNewName(cos, false, ASAtomFromString(style.font.c_str())));
    pdfDictPut(strip, "FS", pdfNewFixedNumber(cos, style.fontSize));
    pdfDictPut(strip, "TP", CosNewInteger(cos, false, style.labelPosition));
    pdfDictPut(strip, "CT", CosNewInteger(cos, false, style.labelContent));
    CosObj names = CosNewArray(cos, false, inks.getCount());
    int n = 0;
    for (int i = 0; i < inks.getCount(); ++i) {
        const SColor& ink = *inks.at(i);
        // The alias is recorded even when the labels show names, so that short names survive a
        // redraw. The separate index n keeps the array free of holes: inks 0, 2 and 5 of the table
        // land at 0, 1 and 2.
        if (getsPatch(ink))
            CosArrayPut(names, n++,
                        CosNewName(cos, false,
                                   ASAtomFromString(inkLabel(ink, LabelSource::Alias).c_str())));
    }
    pdfDictPut(strip, "CS", names);
    pdfDictPut(tools, "ColorStrip", strip);
    HANDLER
    scratch.reportPDFLibError(ERRORCODE);
    END_HANDLER
}

// Draws in a temporary document and turns its page into a form of the tool's document. The caller
// owns the result, which is null on failure.
PDFXObject* FormsPDFManager::CreateColorStripForm(SColTable& inks, const double placement[6],
                                                  const ColorStripStyle& style) {
    AnyInfo scratchInfo;
    PDFTool scratch(nullptr, tool_->getTempFolder(), &scratchInfo, nullptr, nullptr, FilePath());
    const bool drawn = DrawColorStrip(scratch, inks, style);
    // Messages are handed over before the result is tested, so that the reason for a failure
    // reaches the caller.
    info_.append(scratchInfo);
    if (!drawn)
        return nullptr;
    PDFXObject* form = nullptr;
    DURING
    PageHolder holder(scratch.getPDDoc(), 0);
    form = new PDFXObject(tool_->getCosDoc(), holder.get(), tool_->getTempFolder().osPath().c_str(),
                          nullptr);
    HANDLER
    delete form;
    return nullptr;
    END_HANDLER
    if (CosObjGetType(form->object()) == CosNull) {
        delete form;
        return nullptr;
    }
    form->setMatrix(placement);
    return form;
}

// Returns what the list's Add gives, or -1 if the form could not be made or placed. Until
// release() hands it to the list, the form is freed on each early return.
int FormsPDFManager::AddColorStrip(SColTable& inks, const double placement[6],
                                   const ColorStripStyle& style) {
    std::unique_ptr<PDFXObject> form(CreateColorStripForm(inks, placement, style));
    if (!form || !list_ || !PlaceForm(*form, page_))
        return -1;
    return list_->Add(form.release(), placement, nullptr);
}

// The table is built on the first call and kept. Later calls return the same object, with the
// outputs and aliases that GetColorStripSettings has set in it since. The manager owns it, so
// callers must not delete it.
SColTable* FormsPDFManager::GetPageInks() {
    if (pageInks_)
        return pageInks_.get();
    auto inks = std::make_unique<SColTable>(20);
    inks->addProcessColors();
    tool_->fillColorTable(inks.get(), page_, page_, InkOutput::Own);
    tool_->adaptInks(inks.get(), page_, page_);
    // The order set here matters later: the labels of a plain strip are matched to the inks in
    // table order.
    inks->sort();
    for (int i = 0; i < inks->getCount(); ++i) {
        SColor& ink = *inks->at(i);
        ink.setOverprint(1);
        // With process output these inks fail getsPatch, so they start without a patch.
        if (ink.getType() == kColorTransparent || ink.getType() == kColorDieline)
            ink.setOutput(kOutputProcess);
    }
    pageInks_ = std::move(inks);
    return pageInks_.get();
}

namespace {

// Gives a null object if the list, the form or either dictionary is missing, so callers need just
// one type test. It catches no library errors itself; both callers wrap it in DURING.
CosObj stripDict(PDFFormsList* list, int index) {
    PDFXObject* f = list ? list->form(index) : nullptr;
    if (!f)
        return CosNewNull();
    CosObj tools = pdfDictGet(f->object(), "KRVS_Tools");
    CosObj strip = CosObjGetType(tools) == CosDict ? pdfDictGet(tools, "ColorStrip") : CosNewNull();
    return CosObjGetType(strip) == CosDict ? strip : CosNewNull();
}

} // namespace

// A library error while reading counts as "not a colour strip".
bool FormsPDFManager::IsColorStrip(int index) const {
    bool found = false;
    DURING
    found = CosObjGetType(stripDict(list_.get(), index)) == CosDict;
    HANDLER
    END_HANDLER
    return found;
}

// Fills style and marks in the shared page table which inks have a patch. If the form at index is
// no strip, style keeps its defaults and the table stays as it was.
SColTable* FormsPDFManager::GetColorStripSettings(int index, ColorStripStyle& style) {
    SColTable* inks = GetPageInks();
    style = ColorStripStyle();
    DURING
    CosObj strip = stripDict(list_.get(), index);
    if (CosObjGetType(strip) != CosDict)
        return inks;
    style.patch = pdfGetNumber(pdfDictGet(strip, "W"));
    CosObj v = pdfDictGet(strip, "V");
    // A strip counts as vertical unless V is explicitly false, so a missing entry gives true.
    style.vertical = !(CosObjGetType(v) == CosBoolean && !CosBooleanValue(v));
    CosObj font = pdfDictGet(strip, "F");
    style.font = CosObjGetType(font) == CosName ? ASAtomGetString(CosNameValue(font)) : "";
    style.fontSize = pdfGetNumber(pdfDictGet(strip, "FS"));
    CosObj tp = pdfDictGet(strip, "TP");
    if (CosObjGetType(tp) == CosInteger)
        style.labelPosition = CosIntegerValue(tp);
    CosObj ct = pdfDictGet(strip, "CT");
    if (CosObjGetType(ct) == CosInteger)
        style.labelContent = CosIntegerValue(ct);
    // A strip made for coatings lists its inks under Varnish: only those print as patches.
    CosObj varnish = pdfDictGet(pdfDictGet(list_->form(index)->object(), "KRVS_Tools"), "Varnish");
    CosObj listed = CosObjGetType(varnish) == CosArray  ? varnish
                    : CosObjGetType(varnish) == CosDict ? pdfDictGet(varnish, "Inks")
                                                        : CosNewNull();
    if (!inks)
        return inks;
    CosObj aliases = pdfDictGet(strip, "CS");
    if (CosObjGetType(listed) != CosArray) {
        // A plain strip records, in table order, the label of each ink it has a field for (its
        // short name, else its name). A label that names no ink of the table is a short name
        // given in the strip's dialog: it belongs to the next ink in order.
        const int count = CosArrayLength(aliases);
        auto labelAt = [&](int k) {
            CosObj label = CosArrayGet(aliases, k);
            return CosObjGetType(label) == CosName
                       ? std::string(ASAtomGetString(CosNameValue(label)))
                       : std::string();
        };
        // Searches the whole table, not just the inks still ahead, so that the label of a later
        // ink is not taken for a short name of the current one.
        auto namesAnInk = [&](const std::string& label) {
            for (int i = 0; i < inks->getCount(); ++i) {
                const SColor& ink = *inks->at(i);
                if (inkLabel(ink, LabelSource::Alias) == label ||
                    inkLabel(ink, LabelSource::Name) == label)
                    return true;
            }
            return false;
        };
        // k moves on just when a label is used up. With the inks Cyan, Magenta, Red, Blue and the
        // labels Magenta, R1: Cyan gets no patch, as the label belongs to another ink; Magenta
        // matches; R1 names no ink, so Red takes it as its alias; Blue finds no label left and
        // gets no patch.
        int k = 0;
        for (int i = 0; i < inks->getCount(); ++i) {
            SColor& ink = *inks->at(i);
            bool listedInk = false;
            if (k < count) {
                const std::string label = labelAt(k);
                if (inkLabel(ink, LabelSource::Alias) == label ||
                    inkLabel(ink, LabelSource::Name) == label) {
                    listedInk = true;
                } else if (!label.empty() && !namesAnInk(label)) {
                    listedInk = true;
                    ink.setAlias(label.c_str());
                }
            }
            if (listedInk)
                ++k;
            // Set for inks without a patch too, because the shared table may still hold the choice
            // of another strip.
            ink.setOutput(listedInk ? kOutputSeparate : kOutputProcess);
        }
        return inks;
    }
    const int aliasCount = CosObjGetType(aliases) == CosArray ? CosArrayLength(aliases) : 0;
    // All patches are switched off first, since the loop below just switches on the inks it finds.
    for (int i = 0; i < inks->getCount(); ++i)
        inks->at(i)->setOutput(kOutputProcess);
    for (int i = 0; i < CosArrayLength(listed); ++i) {
        CosObj name = CosArrayGet(listed, i);
        if (CosObjGetType(name) != CosName)
            continue;
        SColor* ink = inks->find(ASAtomGetString(CosNameValue(name)));
        if (!ink)
            continue;
        ink->setOutput(kOutputSeparate);
        // Aliases pair with the coating list by position, so i also counts entries that were
        // skipped. A shorter or missing CS array leaves the remaining inks' aliases unchanged.
        CosObj alias = i < aliasCount ? CosArrayGet(aliases, i) : CosNewNull();
        if (CosObjGetType(alias) == CosName)
            ink->setAlias(ASAtomGetString(CosNameValue(alias)));
    }
    // After a library error the caller still gets the table, with style and inks filled as far as
    // reading had come.
    HANDLER
    END_HANDLER
    return inks;
}
