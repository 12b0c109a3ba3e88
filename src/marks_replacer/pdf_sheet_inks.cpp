// Mark and ink preparation on sheets: the inks of mark pages mapped onto the job's, the best
// variant of combination marks, scaled mark colours, marks of the other print intent, and the
// ink table applied to the finished sheet page.
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/any_info.h"
#include "color/cmm_para.h"
#include "infra/dbg_client.h"
#include "marks_replacer/pdf_sheet.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_obj_set.h"
#include "pdf/cos/pdf_xobj_set.h"
#include "pdf/cos/pdf_xobject.h"
#include "pdf/doc/pdf_col_match.h"
#include "pdf/doc/pdf_tool_util.h"

namespace {

// A null and an empty string both count as no text, so callers can pass an alias straight in,
// whether it was cleared with setAlias(nullptr) or set to "".
bool inksHasText(const char* s) {
    return s && *s;
}

// Alias, else name.
const char* inksEffectiveName(const SColor& ink) {
    return inksHasText(ink.getAlias()) ? ink.getAlias() : ink.getName();
}

// Colours the marks print in: purpose 1, or purpose 0 that is neither transparent nor a die
// line.
bool inksIsPrintingPurpose(const SColor& ink) {
    // The type is looked at only for purpose 0. A transparent ink of purpose 1 passes here, which
    // is why selectCombiMarks tests for transparency once more before it sets a process flag.
    return ink.getPurpose() == 1 ||
           (ink.getPurpose() == 0 && ink.getType() != kColorTransparent &&
            ink.getType() != kColorDieline);
}

// The result is an index into the slots of mapMarkInks: 0 to 3 in the order cyan, magenta, yellow,
// black. The comparison is exact, so "cyan" gives -1, as does null.
int inksProcessSlot(const char* name) {
    static const char* const names[4] = {"Cyan", "Magenta", "Yellow", "Black"};
    for (int i = 0; i < 4; ++i)
        if (name && std::strcmp(name, names[i]) == 0)
            return i;
    return -1;
}

// Same order as inksProcessSlot, so both results can index the same slots. Black's plate letter is
// "B", not "K".
int inksPlateLetterSlot(const SColor& ink) {
    static const char* const letters[4] = {"C", "M", "Y", "B"};
    for (int i = 0; i < 4; ++i)
        if (ink.hasName(letters[i]))
            return i;
    return -1;
}

} // namespace

// Enters the inks of a mark page into the job's ink table. Letter plates are tied to the job's
// process inks, other plates take the job's remaining inks one after another, and a plate that
// finds none is set to be ignored. The order of the steps matters: the job's inks are sorted into
// slots and spares before plates are added to the same table. Without a table there is nothing to
// map, and that counts as success.
bool PDFSheet::mapMarkInks(PDFTool& marks, int32_t page) {
    DBG_TRACE_SCOPE("PDFSheet::mapMarkInks");
    if (!inkTable_)
        return true;
    SColTable& table = *inkTable_;
    return hostFrame(false, [&] {
        for (int i = 0; i < table.getCount(); ++i) {
            // This has to come before the slots are filled, because the loop below passes over
            // inks with Process output. Without it a job's own "Cyan" would leave slot 0 empty.
            // The change stays in the shared table.
            SColor* ink = table.at(i);
            if (ink->getOutput() == kOutputProcess && inksProcessSlot(ink->getName()) >= 0)
                ink->setOutput(kOutputSeparate);
        }
        // The slots point at entries of the table itself, while the spares are copies. The removal
        // further down takes out only entries with Process output, and such inks are not put in a
        // slot.
        const SColor* slots[4] = {nullptr, nullptr, nullptr, nullptr};
        std::vector<std::unique_ptr<SColor>> spares;
        for (int i = 0; i < table.getCount(); ++i) {
            const SColor& ink = *table.at(i);
            const char* alias = ink.getAlias();
            // An ink whose alias names another ink of the table is represented by that ink, so
            // counting it here would offer the same plate twice.
            if (inksHasText(alias) && table.contains(alias))
                continue;
            if (ink.getOutput() == kOutputProcess || ink.isNone() || ink.isAll() ||
                ink.isProofColor() || ink.isDarkColor() ||
                ink.isShortPlateName(SColor::LPlates::Included) || !inksIsPrintingPurpose(ink))
                continue;
            // The alias decides. A spot ink with the alias "Cyan", in a table that has no "Cyan"
            // entry, passes the test above and lands in slot 0. If two inks claim one slot, the
            // later one stays.
            const int slot = inksProcessSlot(inksEffectiveName(ink));
            if (slot >= 0)
                slots[slot] = &ink;
            else
                spares.push_back(std::make_unique<SColor>(ink, false));
        }
        SColTable used(16);
        // The sorting decides which plate gets which spare, because the spares are handed out in
        // the order this loop visits the inks.
        marks.fillColorTable(&used, page, page, InkOutput::Own);
        used.sort();
        size_t nextSpare = 0;
        const auto isSpareName = [&](const SColor& ink) {
            for (const std::unique_ptr<SColor>& s : spares)
                if (ink.hasName(s->getName()))
                    return true;
            return false;
        };
        // Searches the table as it stands now, so it also finds plates added by earlier passes of
        // the loop below. This keeps two plates from standing for the same job ink.
        const auto plateWithAlias = [&](const char* alias) {
            for (int i = 0; i < table.getCount(); ++i) {
                const SColor& t = *table.at(i);
                if (t.isShortPlateName(SColor::LPlates::Included) && t.getAlias() &&
                    std::strcmp(t.getAlias(), alias) == 0)
                    return &t;
            }
            return static_cast<const SColor*>(nullptr);
        };
        for (int u = 0; u < used.getCount(); ++u) {
            SColor r(*used.at(u), false);
            if (r.isProofColor() || r.isDarkColor() || isSpareName(r))
                continue;
            // An ink the table already holds keeps its entry, except one with Process output: that
            // entry is removed and the mark's ink takes its place.
            if (SColor* there = table.find(r.getName())) {
                if (there->getOutput() != kOutputProcess)
                    continue;
                table.remove(r.getName());
            }
            // For example, plate "B" with "Black" in slot 3 takes that ink's output and the alias
            // "Black".
            const int letter = inksPlateLetterSlot(r);
            if (letter >= 0 && slots[letter]) {
                r.setOutput(slots[letter]->getOutput());
                r.setAlias(inksEffectiveName(*slots[letter]));
            }
            // A placeholder that another plate already stands for takes a spare of its own.
            if (inksHasText(r.getAlias()) && plateWithAlias(r.getAlias()))
                r.setAlias(nullptr);
            if (!inksHasText(r.getAlias())) {
                const SColor* spare = nullptr;
                // A spare that is turned down is used up as well, since nextSpare only moves
                // forward. If the first spare already has a plate and the second is free, this
                // plate takes the second and the next plate starts its search at the third.
                while (nextSpare < spares.size() && !spare) {
                    const SColor* s = spares[nextSpare++].get();
                    const SColor* taken = plateWithAlias(inksEffectiveName(*s));
                    bool ignoredTwin = false;
                    for (int i = 0; i < table.getCount() && !ignoredTwin; ++i) {
                        const SColor& t = *table.at(i);
                        // An ignored spare is refused once the table holds an ignored plate of
                        // normal type.
                        ignoredTwin = t.isShortPlateName(SColor::LPlates::Included) &&
                                      t.getType() == kColorNormal &&
                                      t.getOutput() == kOutputIgnore &&
                                      s->getOutput() == kOutputIgnore;
                    }
                    if (!taken && !ignoredTwin)
                        spare = s;
                }
                if (spare) {
                    r.setOutput(spare->getOutput());
                    r.setAlias(inksEffectiveName(*spare));
                } else {
                    // Purpose 4 fails inksIsPrintingPurpose, so selectCombiMarks does not offer
                    // this plate to combination marks. applyInkTable later renames it to one of
                    // the None inks because its output is Ignore.
                    r.setOutput(kOutputIgnore);
                    r.setPurpose(4);
                }
            }
            table.add(&r, SColTable::InkEntry::Copied);
        }
        return true;
    });
}

// Joins the process inks of the content pages placed on the sheet. Marks and places without a
// document are passed over, and a sheet without content gives four times false.
bool PDFSheet::processInksUsed(std::array<bool, 4>& used) {
    used = {false, false, false, false};
    for (const std::unique_ptr<PlacedPDF>& p : placed_) {
        if (p->mark || !p->document)
            continue;
        bool inks[4];
        p->document->getPageProcessInks(p->page, inks);
        bool all = true;
        for (int i = 0; i < 4; ++i) {
            used[i] = used[i] || inks[i];
            all = all && used[i];
        }
        // Once the four inks have been seen, further pages cannot change the answer, so they are
        // not read.
        if (all)
            return true;
    }
    return used[0] && used[1] && used[2] && used[3];
}

// Describes the sheet's inks as plate names plus four process flags, lets each combination mark's
// variants be scored against them, and puts the best variant in the mark's place. The inks of the
// page's forms are collected afterwards, so that the chosen variants count.
bool PDFSheet::selectCombiMarks(PDFTool& marks, int32_t page) {
    DBG_TRACE_SCOPE("PDFSheet::selectCombiMarks");
    std::vector<ASAtom> names;
    ASBool sheetInks[4] = {0, 0, 0, 0};
    if (inkTable_) {
        for (int i = 0; i < inkTable_->getCount(); ++i) {
            const SColor& ink = *inkTable_->at(i);
            if (!inksIsPrintingPurpose(ink))
                continue;
            if (ink.isShortPlateName(SColor::LPlates::Included)) {
                // A plate is listed only if it stands for a job ink or is ignored on purpose. At
                // most 32 names are passed on.
                if (ink.getOutput() != kOutputProcess &&
                    (inksHasText(ink.getAlias()) || ink.getOutput() == kOutputIgnore) &&
                    names.size() < 32)
                    names.push_back(ASAtomFromString(ink.getName()));
            } else if (!inksHasText(ink.getAlias()) && ink.getType() != kColorTransparent) {
                if (ink.hasName("Cyan"))
                    sheetInks[0] = 1;
                else if (ink.hasName("Magenta"))
                    sheetInks[1] = 1;
                else if (ink.hasName("Yellow"))
                    sheetInks[2] = 1;
                else if (ink.IsBlack())
                    sheetInks[3] = 1;
            }
        }
    }
    return marks.hostFrame(false, [&] {
        PDDoc doc = marks.getPDDoc();
        if (!doc)
            return true;
        PageHolder holder(doc, page);
        PDFXObjSet xobjects(20);
        xobjects.readPage(holder.get(), {.recordUse = true});
        const int count = static_cast<int>(names.size());
        for (int i = 0; i < xobjects.count(); ++i) {
            PDFXObject* mark = xobjects.xobject(i);
            if (!mark || !mark->isCombiMark())
                continue;
            PDFObjSet alternatives(ASAtomNull, 8);
            // A combination mark without alternatives stays as it is, and no warning is raised for
            // it.
            if (mark->collectCombiMarks(alternatives) < 1)
                continue;
            int bestMissing = 1000;
            int bestExtra = 1000;
            CosObj best = CosNewNull();
            bool bestIsAlternative = false;
            const int candidates = alternatives.count() + 1;
            // The alternatives come first and the mark's present form last: with two alternatives,
            // c = 0 and 1 are these and c = 2 is the mark itself. Because a later candidate must
            // be strictly better, an alternative wins a tie against the present form.
            for (int c = 0; c < candidates; ++c) {
                const bool last = c == candidates - 1;
                PDFXObject candidate(ASAtomNull,
                                     last ? mark->object() : alternatives.at(c)->object());
                int missing = 0;
                int extra = 0;
                const bool exact =
                    candidate.matchMarkColors(sheetInks, names.data(), count, &missing, &extra);
                // Missing inks weigh more than superfluous ones: a variant with 0 missing and 3
                // extra beats one with 1 missing and 0 extra.
                if (missing < bestMissing || (missing == bestMissing && extra < bestExtra)) {
                    bestMissing = missing;
                    bestExtra = extra;
                    best = candidate.object();
                    bestIsAlternative = !last;
                }
                if (exact)
                    break;
            }
            if (CosObjGetType(best) == CosNull)
                continue;
            PDFXObject winner(ASAtomNull, best);
            char newName[256];
            winner.getColorControlName(newName, sizeof newName);
            if (bestIsAlternative) {
                char oldName[256];
                mark->getColorControlName(oldName, sizeof oldName);
                mark->replaceInParents(best);
                addReplacedName(oldName, newName);
            }
            if (bestMissing >= 1)
                addMessage(kInfoWarning, 1642, newName);
            else if (bestExtra >= 1)
                addMessage(kInfoWarning, 1643, newName);
        }
        // The page is read again because the replacements above changed which forms it holds.
        PDFXObjSet forms(20);
        forms.readPage(holder.get(), {.recordUse = true});
        for (int i = 0; i < forms.count(); ++i) {
            PDFXObject* form = forms.xobject(i);
            if (form && form->isForm() && !form->isPostScript())
                collectXObjectInks(*form);
        }
        return true;
    });
}

// Gathers the inks of one form in inks_, which is made on first use with output 1. The output
// drops to 0 for a combination mark, or for a versioned mark that adds inks, and nothing here
// raises it again.
void PDFSheet::collectXObjectInks(PDFXObject& xobject) {
    if (!inks_) {
        inks_ = std::make_unique<SColTable>(16);
        inks_->output = 1;
    }
    SColTable& own = *inks_;
    if (xobject.isCombiMark()) {
        CosObj spots = CosNewNull();
        ASBool flags[4] = {0, 0, 0, 0};
        xobject.getMarkProcessColors(&spots, flags);
        static const char* const letters[4] = {"C", "M", "Y", "B"};
        const auto addName = [&](const char* name) {
            if (name && *name && !own.contains(name))
                own.add(std::make_unique<SColor>(name, kColorNormal, 0, nullptr, -1));
        };
        // Process inks are entered under their plate letters, the same four that
        // inksPlateLetterSlot knows.
        for (int c = 0; c < 4; ++c)
            if (flags[c])
                addName(letters[c]);
        if (CosObjGetType(spots) == CosArray) {
            for (ASTArraySize i = 0; i < CosArrayLength(spots); ++i) {
                CosObj e = CosArrayGet(spots, i);
                if (CosObjGetType(e) == CosName)
                    addName(ASAtomGetString(CosNameValue(e)));
            }
        }
        own.output = 0;
        return;
    }
    const int kind = xobject.getMarkType(nullptr);
    if (kind != 1 && kind != 4)
        return;
    // The count before the colour spaces are read shows whether this form contributed an ink. A
    // form that adds nothing leaves the output untouched, whatever its version.
    const int before = own.getCount();
    PDFObjSet spaces(ASAtomFromString("ColorSpace"), 8);
    spaces.readCategory(pdfDictGet(xobject.object(), "Resources"));
    own.addColorSpaces(spaces, {.includeProcessNames = true});
    char version[64];
    if (own.output == 1 && own.getCount() > before && xobject.getZEZVersion(version, sizeof version))
        own.output = 0;
}

// colorScale counts in ten-thousandths: 8000 gives 0.8 and is applied, while 9900 gives 0.99 and
// already counts as unscaled, so the page is left alone and the result is true.
bool PDFSheet::scaleMarkColors(PDFTool& marks, int32_t page) {
    const double scale = colorScale / 10000.0;
    if (!(scale < 0.99) || !marks.getPDDoc())
        return true;
    PDFColMatch match(marks.getPDDoc(), tempFolder_, info_, nullptr, nullptr, resourceFolder_);
    CmmPara para;
    para.spotTintScale = static_cast<int16_t>(std::lround(scale * 10000));
    para.cmykOPM = 0;
    para.toGrayRGB = false;
    para.whiteKO = false;
    int32_t usedInfo = 0;
    return match.run(&para, &usedInfo, page, page, kColourMatchSwitches, nullptr, 0);
}

bool PDFSheet::filterMarksByIntent(const PlacedPDF& mark) {
    PDFTool* doc = mark.document;
    if (!doc || !doc->getPDDoc())
        return true;
    return doc->hostFrame([&] {
        PageHolder holder(doc->getPDDoc(), mark.page);
        PDFXObjSet xobjects(20);
        xobjects.readPage(holder.get(), {.recordUse = true});
        for (int i = 0; i < xobjects.count(); ++i) {
            PDFXObject* x = xobjects.xobject(i);
            if (!x)
                continue;
            const int intent = x->getMarkIntent();
            // 0 means no restriction on either side. With printIntent 1, a mark of intent 2 is
            // emptied, and marks of intent 0 or 1 stay.
            if (printIntent != 0 && intent != 0 && intent != printIntent) {
                PDFXObject empty(PDDocGetCosDoc(doc->getPDDoc()));
                x->replaceInParents(empty.object());
            } else {
                x->attachMarkFontInfo();
            }
        }
    });
}

// Brings the inks of a finished sheet page in line with the ink table. Renaming comes first, then
// the colour matching runs with the table and is told the spot inks the table does not know.
bool PDFSheet::applyInkTable(int32_t n, Placed placed) {
    DBG_TRACE_SCOPE("PDFSheet::applyInkTable");
    (void)placed;
    if (!inkTable_)
        return true;
    SColTable& table = *inkTable_;
    SColTable used(16);
    // The process colours go in first and take the places 0 to 3. The loop that reports unmapped
    // spot names relies on this and starts at 4.
    used.addProcessColors();
    fillColorTable(&used, n, n, InkOutput::Own);
    if (table.contains("All") && !used.contains("All"))
        used.add(std::make_unique<SColor>("All", kColorNormal, 0, nullptr, -1));
    std::vector<std::string> oldNames;
    std::vector<std::string> newNames;
    // Runs parallel to used, so used must not grow from here on.
    std::vector<bool> notMapped(static_cast<size_t>(used.getCount()), false);
    const auto mapInk = [&](const SColor& ink) {
        if (!inksHasText(ink.getAlias()) && ink.getOutput() != kOutputIgnore)
            return;
        oldNames.emplace_back(ink.getName());
        // Ignore is tested before the alias, so an ignored ink with an alias still becomes a None
        // ink.
        if (ink.getOutput() == kOutputIgnore)
            newNames.emplace_back(ink.getOverprint() == 0   ? "KRVSNoneOP"
                                  : ink.getOverprint() == 1 ? "KRVSNoneKO"
                                                            : "None");
        else
            newNames.emplace_back(ink.getAlias());
    };
    for (int u = 0; u < used.getCount(); ++u) {
        SColor* ink = used.at(u);
        if (const SColor* there = table.find(ink->getName())) {
            mapInk(*there);
        } else if (ink->isShortPlateName(SColor::LPlates::Included)) {
            // A plate the table does not know is treated as ignored. It also enters the table, so
            // the colour matching below sees it. Its names are noted first, because the move
            // leaves the pointer empty.
            auto ignored = std::make_unique<SColor>(*ink, false);
            ignored->setOutput(kOutputIgnore);
            mapInk(*ignored);
            table.add(std::move(ignored));
        } else {
            notMapped[static_cast<size_t>(u)] = true;
        }
    }
    if (!oldNames.empty()) {
        // The pointers are taken only after both lists are complete. Taken earlier, they could
        // dangle when a growing vector moves its strings.
        std::vector<const char*> olds;
        std::vector<const char*> news;
        for (size_t i = 0; i < oldNames.size(); ++i) {
            olds.push_back(oldNames[i].c_str());
            news.push_back(newNames[i].c_str());
        }
        if (!mapSpotNames(static_cast<int>(olds.size()), olds.data(), news.data(), n, n))
            return false;
    }
    PDFColMatch match(doc_, tempFolder_, info_, nullptr, nullptr, resourceFolder_);
    CmmPara para;
    para.cmykOPM = 0;
    para.toGrayRGB = false;
    para.whiteKO = false;
    para.setColorTable(table);
    para.filter = 1;
    for (int u = 4; u < used.getCount(); ++u)
        if (notMapped[static_cast<size_t>(u)])
            para.addSpotName(used.at(u)->getName());
    match.setColorTable(table);
    // The sheets' record answers what the sheet shares with those made before it.
    match.setPageReach(pageReach());
    const CosDoc cos = PDDocGetCosDoc(doc_);
    // The record of made colour spaces is kept from sheet to sheet and replaced only when the
    // document changes, because Cos objects belong to one document.
    if (!madeSpaces_ || madeSpaces_->doc() != cos)
        madeSpaces_ = std::make_unique<MadeSpaces>(cos);
    match.setMadeSpaces(madeSpaces_.get());
    int32_t usedInfo = 0;
    const bool done = match.run(&para, &usedInfo, n, n, kColourMatchSwitches, nullptr, 0);
    // The page is reported as changed whatever the result, since a run that failed may have
    // altered it already.
    if (pageReach())
        pageReach()->pageChanged(n);
    return done;
}

// Rewrites the page with the job's separate inks as the colorants to keep. An ink with an alias is
// left out, because it goes by its alias. The names point into the ink table, which must not
// change before the call returns.
bool PDFSheet::keepSeparateInks(int32_t n, Placed placed, bool notStanze) {
    if (!inkTable_)
        return true;
    std::vector<const char*> names;
    for (int i = 0; i < inkTable_->getCount(); ++i) {
        const SColor& ink = *inkTable_->at(i);
        if (ink.getOutput() == kOutputSeparate && !inksHasText(ink.getAlias()))
            names.push_back(ink.getName());
    }
    rewritePageContents(n, {.keepColorants = true,
                            .clipToBox = true,
                            .countAll = placed.marks,
                            .keepClips = notStanze,
                            .colorantCount = static_cast<int>(names.size()),
                            .colorants = names.data()});
    return true;
}
