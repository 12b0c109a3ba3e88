// Ink reading and adaptation: ink tables filled from the pages' colour spaces and from what
// their contents paint, inks adapted to the trap and colour data stored on the pages, the trap
// ink records handed to the trapping engine, and counts of a page's inks.
#include "pdf/doc/pdf_tool.h"

#include <cstring>
#include <exception>
#include <memory>
#include <vector>

#include "base/any_info.h"
#include "color/neutral_density.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "pdf/content/cmyk_parse.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_cspace_set.h"
#include "pdf/doc/pdf_tool_util.h"
#include "pdf/doc/trap_ink.h"

using namespace cosnames;

namespace {

// Collects the inks of pages in two ways: from the colour spaces a page defines, and by walking
// its contents to see which inks paint. fillColorTable does the first and supplies the names that
// getUsedColors watches for in the second. adaptInks overlays type, overprint, purpose and density
// from dictionaries stored on the pages, and readInks makes trap ink records after that overlay,
// process inks in front. The table in inks_ is replaced by setColorTable and can be extended by
// readInks.
CosObj dictOrNull(CosObj obj) {
    return CosObjGetType(obj) == CosDict ? obj : CosNewNull();
}

// The ink's entry of a "CD" dictionary (null without one).
CosObj inkEntry(CosObj cd, const char* name) {
    if (CosObjGetType(cd) != CosDict || !name)
        return CosNewNull();
    return dictOrNull(CosDictGet(cd, ASAtomFromString(name)));
}

// The page's "KRVS_Tools" -> "ColorMatch" -> "UsedCMYK".
CosObj usedCMYK(CosObj page) {
    return dictGet(dictGet(dictGet(page, "KRVS_Tools"), "ColorMatch"), "UsedCMYK");
}

} // namespace

// Changes inks already in the table and adds none. Pages are taken in order, so where several
// pages carry an entry for the same ink, the later values replace the earlier. An error part way
// returns false with the changes made so far still in the table.
bool PDFTool::adaptInks(SColTable* table, int32_t first, int32_t last) {
    if (!doc_ || !table)
        return false;
    try {
        DURING
        for (int32_t p = first; p <= last; ++p) {
            PageHolder page(doc_, p);
            CosObj tools = dictGet(page.obj(), "KRVS_Tools");
            if (CosObjGetType(tools) != CosDict)
                continue;
            CosObj d1 = dictOrNull(dictGet(tools, "CD"));
            CosObj d2 = dictOrNull(dictGet(dictGet(tools, "TrapInfo"), "CD"));
            if (CosObjGetType(d1) != CosDict && CosObjGetType(d2) != CosDict)
                continue;
            for (int i = 0; i < table->getCount(); ++i) {
                SColor* ink = table->at(i);
                CosObj e1 = inkEntry(d1, ink->getName());
                CosObj e2 = inkEntry(d2, ink->getName());
                // Trap data wins for type and density, the page's own colour data for
                // overprint and purpose.
                CosObj chosen = CosObjGetType(e2) == CosDict ? e2 : e1;
                if (CosObjGetType(chosen) != CosDict)
                    continue;
                // The fallback works on whole entries, not on single keys. With an entry in both
                // dictionaries, CT and ND come from TrapInfo, OP and PP from the page's CD; if the
                // TrapInfo entry has no ND, the one in CD is not consulted and the ink keeps its
                // density.
                CosObj own = CosObjGetType(e1) == CosDict ? e1 : e2;
                char text[128];
                CosObj ct = dictGet(chosen, "CT");
                if (CosObjGetType(ct) == CosName) {
                    pdfGetText(ct, text, sizeof text);
                    ink->setType(parseColorType(text));
                }
                CosObj op = dictGet(own, "OP");
                if (pdfNameIs(op, "Overprint"))
                    ink->setOverprint(0);
                else if (pdfNameIs(op, "Knockout"))
                    ink->setOverprint(1);
                CosObj pp = dictGet(own, "PP");
                if (CosObjGetType(pp) == CosName) {
                    pdfGetText(pp, text, sizeof text);
                    ink->setPurpose(parseColorPurpose(text));
                }
                CosObj nd = dictGet(chosen, "ND");
                if (CosObjGetType(nd) != CosNull) {
                    const CosType t = CosObjGetType(nd);
                    // An ND that is present but not a number sets the density to 0, while a
                    // missing ND keeps the density the ink came with.
                    ink->setNeutralDensity(t == CosInteger || t == CosReal ? pdfGetNumber(nd) : 0);
                }
            }
        }
        HANDLER
        reportPDFLibError(ERRORCODE);
        return false;
        END_HANDLER
    } catch (const std::exception&) {
        addMessage(kInfoError, 3, "PDFTool::adaptInks");
        return false;
    }
    return true;
}

bool PDFTool::adaptInks(SColTable* table, const PageRange& range) {
    return forPageRange(range, [&](int32_t a, int32_t b) { return adaptInks(table, a, b); });
}

// Adds to the table without clearing it, so several ranges can be gathered into one. The first
// page that cannot be read ends the loop and gives false; inks added by then stay.
bool PDFTool::fillColorTable(SColTable* table, int32_t first, int32_t last, InkOutput output) {
    if (!doc_ || !table)
        return false;
    const bool neededSave = (PDDocGetFlags(doc_) & PDDocNeedsSave) != 0;
    bool ok = true;
    try {
        for (int32_t p = first; p <= last && ok; ++p) {
            if (!hostFrame([&] {
                    PageHolder page(doc_, p);
                    PDFCSpaceSet spaces(20);
                    if (!spaces.readPage(page.get(), {.recordUse = true})) {
                        ok = false;
                    } else {
                        table->addColorSpaces(spaces,
                                              {.processOutput = output == InkOutput::Process});
                        spaces.clear();
                    }
                }))
                ok = false;
            // The ink of a separated page comes from getPageSeparation as a name and four CMYK
            // values, and is added if the colour spaces have not already brought in that name.
            if (ok && isSeparatedPage(p)) {
                char name[128];
                double cmyk[4] = {0, 0, 0, 0};
                getPageSeparation(p, name, cmyk);
                if (name[0] && !table->contains(name))
                    table->add(std::make_unique<SColor>(name, 0, 4, cmyk, -1.0));
            }
        }
    } catch (const std::exception&) {
        addMessage(kInfoError, 3, "PDFTool::fillColorTable");
        ok = false;
    }
    // Reading colour spaces must not mark the document changed.
    if (!neededSave)
        PDDocClearFlags(doc_, PDDocNeedsSave);
    return ok;
}

bool PDFTool::fillColorTable(SColTable* table, const PageRange& range, InkOutput output) {
    return forPageRange(range,
                        [&](int32_t a, int32_t b) { return fillColorTable(table, a, b, output); });
}

void PDFTool::setColorTable(const SColTable& table) {
    auto copy = std::make_unique<SColTable>(table.getCapacity());
    CosDoc cos = getCosDoc();
    // Each ink's space is made when a run first asks for it: one made here and never painted
    // with would stay in the document as an object nothing names (appended by a save onto
    // the file).
    for (int i = 0; i < table.getCount(); ++i) {
        auto ink = std::make_unique<SColor>(*table.at(i), false);
        if (cos)
            ink->deferColorSpace(cos);
        copy->add(std::move(ink));
    }
    // Assigned after the copying is done, so the argument may even be the table inks_ holds now,
    // and an exception half way leaves the former table in place.
    inks_ = std::move(copy);
}

// Walks the page contents with the inks from fillColorTable as a watch list, then adds what
// painted: process inks first, then the watched inks in the order of temp. The table is not
// cleared beforehand.
bool PDFTool::getUsedColors(SColTable* table, int32_t first, int32_t last, bool* overprint,
                            bool* knockout, bool* white, int mode) {
    if (!doc_ || !table)
        return false;
    SColTable temp;
    fillColorTable(&temp, first, last, InkOutput::Own);
    std::vector<ASAtom> atoms;
    // An unnamed ink still takes a slot, because index i must mean the same ink in temp, atoms and
    // used.
    for (int i = 0; i < temp.getCount(); ++i)
        atoms.push_back(ASAtomFromString(temp.at(i)->getName() ? temp.at(i)->getName() : ""));
    std::vector<bool> used(atoms.size(), false);
    const bool watch = overprint || knockout || white;
    for (bool* flag : {overprint, knockout, white})
        if (flag)
            *flag = false;
    bool cmyk[4] = {false, false, false, false};
    bool lastOk = true;
    for (int32_t p = first; p <= last; ++p) {
        bool ok = false;
        DURING
        PageHolder page(doc_, p);
        CMYKParse walker(atoms.data(), static_cast<int>(atoms.size()), mode != 0);
        walker.watchOverprint = watch;
        walker.press = press_;
        ok = walker.setPage(page.get()) && walker.parseContents(dictGet(page.obj(), "Contents"));
        reportWalkerError(ok, walker);
        cmyk[0] = cmyk[0] || walker.usesCyan;
        cmyk[1] = cmyk[1] || walker.usesMagenta;
        cmyk[2] = cmyk[2] || walker.usesYellow;
        cmyk[3] = cmyk[3] || walker.usesBlack;
        for (size_t i = 0; i < used.size() && i < walker.watchedFound.size(); ++i)
            used[i] = used[i] || walker.watchedFound[i];
        if (overprint)
            *overprint = *overprint || walker.overprintOn;
        if (knockout)
            *knockout = *knockout || walker.overprintOff;
        if (white)
            *white = *white || walker.whitePaint;
        HANDLER
        reportPDFLibError(ERRORCODE);
        ok = false;
        END_HANDLER
        lastOk = ok;
        // Further pages can add nothing once the four process inks, the watched inks and the flags
        // asked for are all true. With one watched ink and only overprint asked for, that is six
        // values; a null flag does not count.
        bool all = cmyk[0] && cmyk[1] && cmyk[2] && cmyk[3];
        for (bool u : used)
            all = all && u;
        for (bool* flag : {overprint, knockout, white})
            all = all && (!flag || *flag);
        if (all)
            break;
    }
    static const char* const process[4] = {"Cyan", "Magenta", "Yellow", "Black"};
    for (int j = 0; j < 4; ++j)
        if (cmyk[j])
            table->add(std::make_unique<SColor>(process[j], 0, 0, nullptr, -1.0));
    for (size_t i = 0; i < used.size(); ++i)
        if (used[i])
            table->add(std::make_unique<SColor>(*temp.at(static_cast<int>(i)), true));
    return lastOk;
}

bool PDFTool::getUsedColors(SColTable* table, int32_t first, int32_t last, bool* overprint,
                            bool* knockout, int mode) {
    return getUsedColors(table, first, last, overprint, knockout, nullptr, mode);
}

bool PDFTool::getUsedColors(SColTable* table, int32_t first, int32_t last) {
    return getUsedColors(table, first, last, nullptr, nullptr, nullptr, 0);
}

// The results stand in the order cyan, magenta, yellow, black and are false without a document.
// They are copied after a failed parse too, so with a false result they may show only part of what
// the page uses.
bool PDFTool::getPageProcessInks(int32_t n, bool inks[4]) {
    for (int j = 0; j < 4; ++j)
        inks[j] = false;
    if (!doc_)
        return false;
    return hostFrame(false, [&] {
        bool ok = false;
        PageHolder page(doc_, n);
        CMYKParse walker(nullptr, 0, false);
        walker.press = press_;
        ok = walker.setPage(page.get()) && walker.parseContents(dictGet(page.obj(), "Contents"));
        reportWalkerError(ok, walker);
        inks[0] = walker.usesCyan;
        inks[1] = walker.usesMagenta;
        inks[2] = walker.usesYellow;
        inks[3] = walker.usesBlack;
        return ok;
    });
}

// Counts either the inks that paint or the inks defined. The second count adds the process inks
// marked in UsedCMYK to the table from the colour spaces: two table inks and [true false false
// true] give 2 + 2 = 4.
int PDFTool::countPageInks(int32_t n, InkCount inkCount) {
    const bool usedColors = inkCount == InkCount::UsedColors;
    if (!doc_)
        return 0;
    SColTable table;
    if (usedColors) {
        getUsedColors(&table, n, n);
        return table.getCount();
    }
    fillColorTable(&table, n, n, InkOutput::Own);
    const int m = table.getCount();
    // Without a usable UsedCMYK array all four process inks are counted, so the same two table
    // inks would give 6.
    int process = 4;
    hostFrame([&] {
        PageHolder page(doc_, n);
        CosObj used = usedCMYK(page.obj());
        if (CosObjGetType(used) == CosArray && CosArrayLength(used) > 3) {
            process = 0;
            for (int j = 0; j < 4; ++j)
                process += isTrue(CosArrayGet(used, j)) ? 1 : 0;
        }
    });
    return m + process;
}

// Puts the process inks in slots 0 to 3 and the page's table inks from slot 4, then removes the
// unused process inks. count and inks must not be null; both are emptied first, so a failure
// before the records are made leaves an empty list and a count of 0. Without a document that empty
// result counts as success.
bool PDFTool::readInks(int32_t n, int32_t* count, std::vector<TrapInk>* inks,
                       const double densities[4], OwnInkTable ownTable) {
    const bool completeTable = ownTable == OwnInkTable::Completed;
    *count = 0;
    inks->clear();
    if (!doc_)
        return true;
    // A read of the page: the Separations made for a DeviceN's colorants are referenced by no
    // page, and a run that writes nothing gives the file back as it read it.
    NeedsSaveKept kept(doc_);
    try {
        std::unique_ptr<SColTable> table;
        if (!hostFrame([&] {
                PageHolder page(doc_, n);
                PDFCSpaceSet spaces(20);
                spaces.readPage(page.get(), {.recordUse = true});
                table = std::make_unique<SColTable>(
                    spaces,
                    SColTable::FromSpaces{.processOutput = false, .includeProcessNames = false});
            }))
            return false;
        // Has to run before the records are filled, because r.type is read from the ink below and
        // must already carry the page's stored CT.
        if (!adaptInks(table.get(), n, n))
            return false;
        inks->resize(static_cast<size_t>(table->getCount()) + 4);
        fillProcessTrapInks(inks->data(), densities);
        for (int i = 0; i < table->getCount(); ++i) {
            SColor* ink = table->at(i);
            TrapInk& r = (*inks)[static_cast<size_t>(i) + 4];
            r.name = ink->getName() ? ink->getName() : "";
            ink->getCMYK(r.cmyk);
            // The stored density is not used: the trapping engine weighs by the CMYK look.
            r.neutralDensity = cmykNeutralDensity(r.cmyk, densities);
            r.opacity = 0;
            r.type = ink->getType();
            // Completing inks_ fills gaps and leaves existing values alone: a missing ink is
            // added, a missing colour space is supplied, and a density is set where none of 0 or
            // more is held.
            if (completeTable && inks_) {
                SColor* own = inks_->find(r.name.c_str());
                if (!own) {
                    inks_->add(std::make_unique<SColor>(*ink, true));
                    own = inks_->find(r.name.c_str());
                }
                if (own && !own->getColorSpace() && ink->getColorSpace())
                    own->setColorSpace(*ink->getColorSpace());
                // The negated comparison replaces a NaN density as well as a negative one.
                if (own && !(own->getNeutralDensity() >= 0))
                    own->setNeutralDensity(r.neutralDensity);
            }
        }
        table.reset();
        // The process inks the page leaves unused go; a failed read of which those are fails
        // the read of the inks.
        const bool processRead = hostFrame([&] {
            PageHolder page(doc_, n);
            CosObj used = usedCMYK(page.obj());
            // Unless the array has exactly four entries, all four process inks stay. Removal runs
            // from slot 3 down so that an erase does not shift a slot still to be tested: [true
            // false false true] removes slot 2, then slot 1, and the former slot 3 ends up as slot
            // 1.
            if (CosObjGetType(used) == CosArray && CosArrayLength(used) == 4)
                for (int j = 3; j >= 0; --j)
                    if (!isTrue(CosArrayGet(used, j)))
                        inks->erase(inks->begin() + j);
        });
        *count = static_cast<int32_t>(inks->size());
        if (!processRead)
            return false;
    } catch (const std::exception&) {
        addMessage(kInfoError, 3, "PDFTool::readInks");
        *count = static_cast<int32_t>(inks->size());
        return false;
    }
    return true;
}
