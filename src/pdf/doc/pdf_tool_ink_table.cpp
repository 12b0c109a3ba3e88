// Applying an ink table's outputs and aliases to pages, as the separated rendering of report
// rasters needs them: spot inks renamed or suppressed, process inks printed as other inks moved
// onto those plates, ignored process inks removed.
#include "pdf/doc/pdf_tool.h"

#include <cstring>

#include "base/any_info.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "pdf/content/pdf_gstate.h"
#include "pdf/cos/pdf_content_buf.h"
#include "pdf/doc/pdf_col_match.h"
#include "pdf/doc/pdf_tool_util.h"
#include "pdf/layers/pdf_page.h"

bool PDFTool::applyInkTable(const SColTable& table, int32_t first, int32_t last) {
    if (!doc_)
        return false;
    int mapped = 0;
    if (!mapSpotColors(table, &mapped, first, last))
        return false;
    static const char* const process[4] = {"Cyan", "Magenta", "Yellow", "Black"};
    auto isProcess = [&](const char* name) {
        for (const char* p : process)
            if (name && !std::strcmp(name, p))
                return true;
        return false;
    };
    // A process ink printed as another ink (Cyan on the Magenta plate) cannot be kept or removed
    // as a whole: the colour engine's ink-table run rewrites the process components of the
    // pages' colours, images and shadings onto the other plate.
    SColTable moved;
    bool moving = false;
    for (int i = 0; i < table.getCount(); ++i) {
        const SColor* ink = table.at(i);
        if (!isProcess(ink->getName()))
            continue;
        const char* alias = ink->getAlias();
        moving = moving || (alias && ink->getOutput() != kOutputIgnore &&
                            std::strcmp(alias, ink->getName()) != 0);
        moved.add(ink->clone());
    }
    if (moving) {
        AnyInfo local;
        PDFColMatch match(doc_, tempFolder_, &local, abort_, nullptr, resourceFolder_);
        if (!match.matchToInkTable(moved, first, last)) {
            for (int i = 0; i < local.count(); ++i) {
                int severity = 0;
                uint16_t code = 0;
                const char* text = local.getMessage(i, &severity, &code);
                if (severity >= kInfoError)
                    addMessage(severity, code, text);
            }
            addMessage(kInfoError, 3, "PDFTool::applyInkTable");
            return false;
        }
    }
    ASInt16 keep[4] = {1, 1, 1, 1};
    bool removing = false;
    for (int i = 0; i < table.getCount(); ++i) {
        const SColor* ink = table.at(i);
        if (!ink->IsProcessColor() || ink->getOutput() != kOutputIgnore)
            continue;
        for (int p = 0; p < 4; ++p)
            if (!std::strcmp(ink->getName(), process[p])) {
                keep[p] = 0;
                removing = true;
            }
    }
    if (!removing)
        return true;
    const int32_t count = numPages();
    if (first < 0)
        first = 0;
    if (last > count - 1)
        last = count - 1;
    bool ok = true;
    for (int32_t n = first; n <= last && ok; ++n) {
        // Every ink the page paints is listed: what separateInks is not told to keep goes.
        SColTable used;
        if (!getUsedColors(&used, n, n))
            return false;
        ASAtom inks[SColor::kMaxComponents];
        ASInt16 flags[SColor::kMaxComponents];
        double alternates[4 * SColor::kMaxComponents];
        int inkCount = 0;
        bool dropping = false;
        for (int i = 0; i < used.getCount() && inkCount < SColor::kMaxComponents; ++i) {
            const SColor* ink = used.at(i);
            if (!ink->getName())
                continue;
            int plate = -1;
            for (int p = 0; p < 4; ++p)
                if (!std::strcmp(ink->getName(), process[p]))
                    plate = p;
            inks[inkCount] = atom(ink->getName());
            flags[inkCount] = plate >= 0 ? keep[plate] : 1;
            dropping = dropping || flags[inkCount] == 0;
            for (int c = 0; c < 4; ++c)
                alternates[4 * inkCount + c] =
                    plate >= 0 ? (c == plate ? 1 : 0)
                               : (ink->isCMYK() ? ink->getComponent(c) : (c == 3 ? 1 : 0));
            ++inkCount;
        }
        if (!dropping)
            continue;
        DURING
        CosDoc cos = PDDocGetCosDoc(doc_);
        PageHolder page(doc_, n);
        PDFPage model(resourceFolder_.osPath().c_str(), 1, 1);
        ok = model.setPage(page.get()) && model.parseContents(dictGet(page.obj(), "Contents"));
        // Process inks leave without knocking out what lies below them.
        ok = ok && model.separateInks(cos, page.get(), nullptr, inks, flags, alternates, inkCount,
                                      PDFPage::Knockout::Off, 0.0, 0, PDFPage::KeptSpace::KeptInks,
                                      PDFLayerList::Coverage::Ignored, 0);
        model.reset();
        if (ok) {
            PDFContentBuf buffer(tempFolder_.osPath().c_str(), 4 << 20);
            PDFGStateStack output(20);
            ok = model.storeContents(cos, page.get(), buffer, output);
        }
        if (ok)
            PDPageNotifyContentsDidChangeEx(page.get(), true);
        HANDLER
        reportPDFLibError(ERRORCODE);
        return false;
        END_HANDLER
    }
    if (!ok)
        addMessage(kInfoError, 3, "PDFTool::applyInkTable");
    return ok;
}
