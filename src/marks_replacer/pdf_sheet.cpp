/*
 * Gathers what one output sheet is made of (placed pages, inks, frame styles, dynamic marks) and
 * keeps caches that can outlive a single sheet. setup() begins a sheet by clearing the previous
 * contents and resolving its own copy of the ink table. addPlacedObject() tests against the media
 * box set there, so it has to come after setup(). The placed objects can then be recorded in a
 * page's dictionary by writeSheetRecord() or dumped by writeDebugFile(). Dynamic marks are
 * separate from the contents: setup() keeps them and clearDynamicMarks() removes them.
 */
#include "marks_replacer/pdf_sheet.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/any_info.h"
#include "base/config_file.h"
#include "base/fixed_point.h"
#include "infra/dbg_client.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/tools_record.h"
#include "pdf/doc/content_buffer.h"
#include "pdf/doc/pdf_tool_util.h"
#include "pdf/fonts/font_encodings.h"

namespace {

// A null alias and an empty one both count as no alias, so getAlias() can be turned into a string
// once this returns true.
bool sheetHasAlias(const SColor& ink) {
    return ink.getAlias() && *ink.getAlias();
}

} // namespace

PDFSheet::PDFSheet(const FilePath& source, const FilePath& target, const FilePath& tempFolder,
                   AnyInfo* info, const FilePath& resourceFolder, uint8_t flags)
    : PDFTool(source, target, tempFolder, info, nullptr, nullptr, resourceFolder) {
    flag_ = flags;
    initSheetFields();
}

PDFSheet::PDFSheet(PDDoc doc, const FilePath& tempFolder, AnyInfo* info,
                   const FilePath& resourceFolder)
    : PDFTool(doc, tempFolder, info, nullptr, nullptr, resourceFolder) {
    initSheetFields();
}

void PDFSheet::initSheetFields() {
    DBG_TRACE_SCOPE("PDFSheet::PDFSheet");
    // Each slot starts as a Cos null, so releaseCaches() can ask for its type whether or not the
    // slot was ever filled.
    for (CosObj& c : copyCaches_)
        c = CosNewNull();
    marks_.reserve(static_cast<size_t>(markCapacity_));
    replacedNames_.reserve(10);
    reserveContentBuffer(int64_t{10} << 20);
    initFontEncodings();
}

// The cached Cos objects are destroyed here, before the base class destructor runs. Exceptions
// stop at this point, because one leaving a destructor would end the program.
PDFSheet::~PDFSheet() {
    DBG_TRACE_SCOPE("PDFSheet::~PDFSheet");
    try {
        releaseCaches({.contents = true, .marks = true});
    } catch (...) {
    }
    clearContents();
    clearDynamicMarks();
}

// Resets what setup() and the calls after it fill in. The dynamic marks, frame styles and
// resampling values are not touched.
void PDFSheet::clearContents() {
    setColorTable(nullptr);
    inkTable_.reset();
    placed_.clear();
    frameColor_.reset();
    mediaBox_ = {0, 0, 0, 0};
    replacedNames_.clear();
}

// Each flag is handled on its own, and a cache whose flag is not set stays as it is.
void PDFSheet::releaseCaches(Caches caches) {
    DBG_TRACE_SCOPE("PDFSheet::releaseCaches");
    if (caches.contents) {
        for (int i = 0; i < kContentCacheSlots; ++i) {
            // The handler surrounds a single slot, so an error raised while destroying one object
            // does not keep the others from being released. The slot is set to null in either case
            // and is not destroyed a second time.
            DURING
            if (CosObjGetType(copyCaches_[i]) == CosDict)
                CosObjDestroy(copyCaches_[i]);
            HANDLER
            END_HANDLER
            copyCaches_[i] = CosNewNull();
            contentCache_[i].reset();
        }
    }
    if (caches.marks) {
        marksDocument_.reset();
        // -1 lies below every page index, so no page counts as used until a marks document is in
        // use again.
        highestMarksPage_ = -1;
    }
    // A sheet made after this reads the sheets before it again.
    if (caches.sheets) {
        sheetsReach_.reset();
        sheetsReadFrom_ = 0;
        fontNames_.reset();
        sharedStreams_.reset();
        madeSpaces_.reset();
    }
}

// Starts a new sheet. The inks are copied, so resolving them does not change the caller's table.
// The alias steps below depend on their order: ignored inks are marked first, needed process
// plates are switched on next, and only then do inks take over the values of their alias targets.
void PDFSheet::setup(const SColTable* inks, const double* box, int capacity,
                     const SColor* frameColor) {
    DBG_TRACE_SCOPE("PDFSheet::setup");
    clearContents();
    if (inks)
        inkTable_ = std::make_unique<SColTable>(*inks);
    // Without a box the media box stays all zero, and addPlacedObject() then accepts just clips
    // with the origin strictly inside them.
    if (box)
        mediaBox_ = {box[0], box[1], box[2], box[3]};
    // The capacity only reserves room; more objects than that can be added.
    if (capacity >= 1)
        placed_.reserve(static_cast<size_t>(capacity));
    if (frameColor)
        frameColor_ = std::make_unique<SColor>(*frameColor, false);
    if (inkTable_)
        inkTable_->remove("None");
    else
        inkTable_ = std::make_unique<SColTable>(4);
    SColTable& t = *inkTable_;
    t.output = 0;
    // An ink with the alias None stays in the table but gets no output, unlike the ink named None,
    // which was removed above.
    for (int i = 0; i < t.getCount(); ++i) {
        SColor* ink = t.at(i);
        if (ink->getAlias() && std::strcmp(ink->getAlias(), "None") == 0)
            ink->setOutput(kOutputIgnore);
    }
    // The added "All" ink carries the alias Black, so the alias loop below gives it the values of
    // Black like any other aliased ink.
    const SColor* proof = t.find("ProofColor");
    if (proof && proof->getAlias() && std::strcmp(proof->getAlias(), "Black") == 0) {
        auto all = std::make_unique<SColor>("All", kColorNormal, 0, nullptr, -1);
        all->setAlias("Black");
        t.add(std::move(all));
    }
    // A process ink of the pool stays ignored until an order names it; an ink the table puts
    // out onto it needs its plate, and what the sheet draws in that ink prints there as well.
    for (int i = 0; i < t.getCount(); ++i) {
        const SColor& ink = *t.at(i);
        if (ink.getOutput() != kOutputSeparate || !sheetHasAlias(ink))
            continue;
        // If a separate ink has the alias Cyan and Cyan is ignored, Cyan becomes separate here.
        // This has to happen before the next loop, which copies the target's output: the aliased
        // ink would otherwise turn ignored too.
        SColor* target = t.find(ink.getAlias());
        if (target && target != &ink && target->getOutput() == kOutputIgnore &&
            target->IsProcessColor()) {
            target->setOutput(kOutputSeparate);
            target->setType(kColorNormal);
        }
    }
    // Appended inks (aliases onto inks the table lacks) are visited too.
    for (int i = 0; i < t.getCount(); ++i) {
        SColor* ink = t.at(i);
        // Inks with five or more components that are not output as process are reduced to their
        // CMYK values, provided getCMYK() can supply them.
        if (ink->getComponentCount() >= 5 && ink->getOutput() != kOutputProcess) {
            double cmyk[4];
            if (ink->getCMYK(cmyk))
                ink->setCMYK(cmyk);
        }
        if (sheetHasAlias(*ink)) {
            const std::string alias = ink->getAlias();
            const SColor* target = t.find(alias.c_str());
            // An ink whose alias is its own name finds itself and goes through neither branch.
            if (target && target != ink) {
                ink->copyValues(*target);
                if (ink->getOutput() != target->getOutput()) {
                    // An aliased ink follows its target. When the outputs differ and the target is
                    // not ignored, the four process names select their own plate: alias Cyan gives
                    // kOutputCyan. An ignored target makes the ink ignored as well.
                    int output = target->getOutput();
                    if (target->getOutput() != kOutputIgnore) {
                        if (alias == "Cyan")
                            output = kOutputCyan;
                        else if (alias == "Magenta")
                            output = kOutputMagenta;
                        else if (alias == "Yellow")
                            output = kOutputYellow;
                        else if (alias == "Black")
                            output = kOutputBlack;
                    }
                    ink->setOutput(output);
                }
                ink->setType(target->getType());
                ink->setOverprint(target->getOverprint());
                ink->setNeutralDensity(target->getNeutralDensity());
                ink->setLayer(target->getLayer());
                ink->setPurpose(target->getPurpose());
            } else if (!target) {
                // The alias names an ink the table lacks, so a copy is added under that name. Its
                // own alias is cleared, otherwise it would point at itself. The loop reads
                // getCount() anew each time and so reaches the copy too.
                std::unique_ptr<SColor> copy = ink->clone();
                copy->setAlias(nullptr);
                copy->setName(alias.c_str());
                t.add(std::move(copy));
                ink = t.at(i);
            }
        }
        // Overprint becomes 2 for inks other than dielines. A dieline keeps its own value unless
        // it has an alias and a short plate name, in which case it is ignored.
        if (ink->getType() != kColorDieline) {
            ink->setOverprint(2);
        } else if (sheetHasAlias(*ink) && ink->isShortPlateName()) {
            ink->setOutput(kOutputIgnore);
            ink->setOverprint(2);
        }
        // The table's output value can only rise: 2 overwrites 0 and 1, while 1 is set just from
        // 0. A spot ink output as process gives 1, and an ignored ink after it gives 2, which
        // stays for the rest of the loop.
        const bool process = ink->IsProcessColor();
        if (ink->getOutput() == kOutputIgnore || (sheetHasAlias(*ink) && process))
            t.output = 2;
        else if (t.output == 0 &&
                 (ink->getOutput() == kOutputProcess || ink->getOverprint() != 2) && !process)
            t.output = 1;
    }
    // Placeholder inks: short plate names, the dark colour and the background colours.
    if (t.countPlates(SColor::LPlates::Excluded) > 0) {
        SColor* dark = t.find("KVX_DarkColor");
        if (!dark) {
            t.add(std::make_unique<SColor>("KVX_DarkColor", kColorNormal, 0, nullptr, -1));
            // The table owns the new ink, so the pointer to it is looked up again.
            dark = t.find("KVX_DarkColor");
        }
        // A dark colour that already has an alias, or that is ignored, is left as it is.
        if (!sheetHasAlias(*dark) && dark->getOutput() != kOutputIgnore) {
            const SColor* darkest = t.findDarkestInk();
            if (darkest && darkest != dark && darkest->getOutput() != kOutputIgnore) {
                // The darkest ink's own alias is preferred to its name, which avoids a chain of
                // aliases. If the darkest ink is Spot with the alias Black, the dark colour gets
                // the alias Black.
                const std::string alias = sheetHasAlias(*darkest) ? darkest->getAlias()
                                                                   : darkest->getName();
                dark->setOutput(kOutputSeparate);
                dark->copyValues(*darkest);
                dark->setAlias(alias.c_str());
            } else {
                // With no other usable ink to stand for it, the dark colour must not make a plate
                // of its own.
                dark->setOutput(kOutputIgnore);
            }
        }
    }
}

// Keeps a copy of the object if its clip overlaps the media box and drops it silently otherwise.
// The comparisons are strict: with a box from 0 to 100, a clip that begins at 100 only touches it
// and is dropped. For marks, if page 3 is the highest used, adding page 2 or 3 of the same file
// releases the marks document, while page 4 keeps it.
void PDFSheet::addPlacedObject(const PlacedPDF& object) {
    const PlacedPDF::Rect& c = object.clip();
    if (!(mediaBox_[2] > c[0] && c[2] > mediaBox_[0] && mediaBox_[3] > c[1] &&
          c[3] > mediaBox_[1]))
        return;
    placed_.push_back(std::make_unique<PlacedPDF>(object));
    // A mark page at or below the highest one used was changed by an earlier sheet: the file
    // is opened afresh for this one.
    if (marksDocument_ && object.mark && object.page <= highestMarksPage_ &&
        object.file.narrow() == marksDocument_->getSourcePath().narrow())
        releaseCaches({.marks = true});
}

void PDFSheet::addDynamicMark(const DynamicMark& mark) {
    if (static_cast<int>(marks_.size()) >= markCapacity_) {
        markCapacity_ *= 2;
        marks_.reserve(static_cast<size_t>(markCapacity_));
    }
    marks_.push_back(std::make_unique<DynamicMark>(mark));
    // Stays true as long as every mark added since the last clearing has a name beginning with
    // '$'. One unnamed mark is enough to make it false, and an empty list counts as true.
    allDollar_ = allDollar_ && !mark.name().empty() && mark.name()[0] == L'$';
}

void PDFSheet::clearDynamicMarks() {
    marks_.clear();
    allDollar_ = true;
}

void PDFSheet::addReplacedName(const char* oldName, const char* newName) {
    // Room grows by ten pairs at a time. A pair with a null or empty name on either side is then
    // skipped without notice.
    if (replacedNames_.size() == replacedNames_.capacity())
        replacedNames_.reserve(replacedNames_.capacity() + 10);
    if (oldName && *oldName && newName && *newName)
        replacedNames_.emplace_back(oldName, newName);
}

// A null pointer means 0 and does not mean "keep the old value", so each call replaces the whole
// style of that frame kind.
void PDFSheet::setFrame(FrameKind kind, const double* tint, const double* width,
                        const double* dash) {
    frames_[kind].tint = tint ? *tint : 0;
    frames_[kind].width = width ? *width : 0;
    frames_[kind].dash = dash ? *dash : 0;
}

void PDFSheet::setTrimFrameStyle(const double* tint, const double* width, const double* dash) {
    setFrame(kTrimFrame, tint, width, dash);
}

void PDFSheet::setClipFrameStyle(const double* tint, const double* width, const double* dash) {
    setFrame(kClipFrame, tint, width, dash);
}

void PDFSheet::setClipPathFrameStyle(const double* tint, const double* width,
                                     const double* dash) {
    setFrame(kClipPathFrame, tint, width, dash);
}

void PDFSheet::setResampling(double x, double y, ViewAlternates viewAlternates) {
    resampling_ = {x, y};
    removeViewAlternates_ = viewAlternates == ViewAlternates::Removed;
}

void PDFSheet::clearResampling() {
    setResampling(0, 0, ViewAlternates::Kept);
}

// An empty folder results from a null or empty argument and also when noFontEmbedding is set. The
// flag is read here, so changing it later does not alter a folder already stored.
void PDFSheet::setFontFolder(const char* folder) {
    fontFolder_.clear();
    if (folder && *folder && !noFontEmbedding)
        fontFolder_ = folder;
}

void PDFSheet::setCJKFontOptions(PSToPDFConverter provider, void* data) {
    fontProvider_ = provider;
    fontProviderData_ = data;
}

// Draws on the last page of the document, so the sheet's page must exist by then, and setup() must
// have been given a frame colour. Returns false if either is missing, if no box is asked for or if
// drawing fails.
bool PDFSheet::drawSheetFrames(FramedBoxes boxes, FrameStyle style) {
    DBG_TRACE_SCOPE("PDFSheet::drawSheetFrames");
    const bool mediaBox = boxes.mediaBox, trimBox = boxes.trimBox;
    const int32_t pages = numPages();
    if (!frameColor_ || pages <= 0)
        return false;
    const int32_t last = pages - 1;
    bool result = false;
    if (mediaBox) {
        result = addRectToContents(last, frameColor_.get(), mediaBox_.data(), nullptr, &style.tint,
                                   &style.width, &style.dash);
        if (!result)
            return false;
    }
    if (trimBox) {
        double box[4];
        const bool own = getPageBox(last, "TrimBox", box);
        // When both frames are wanted, a page without a TrimBox of its own gets the media frame
        // alone, and the result of that drawing is what is returned.
        if (own || !mediaBox)
            result = addRectToContents(last, frameColor_.get(), box, nullptr, &style.tint,
                                       &style.width, &style.dash);
    }
    return result;
}

// Builds the direct dictionary that describes one placed object. The first entry of a sheet also
// carries the version string. `files` is shared by all entries of one record, so objects from the
// same file use one string object.
CosObj PDFSheet::newSheetEntry(CosDoc cos, const PlacedPDF& p, bool first,
                               EntryFiles& files) const {
    const double* trim = p.finalPageBox();
    // As many entries as it gets: every sheet keeps one entry a placed object until the file
    // is written. Its parts are not read again: their handles go as they are put.
    const int entries = 6 + first + p.mark + !p.file.empty() + (p.layoutID != 0) +
                        (p.foldingID != 0) + !p.bleedUse + (trim != nullptr);
    // The six fixed keys are Mark, Page, Order, Rotate, CTM and Clip. The first entry, being a
    // mark with a file name, no IDs, bleed use on and no trim box, needs 6 + 1 + 1 + 1 = 9. A key
    // added below has to be counted here as well.
    CosObj d = CosNewDict(cos, false, entries);
    if (first)
        pdfDictPutLettingGo(d, "Version", CosNewString(cos, false, "21.00.018", 9));
    pdfDictPut(d, "Mark", CosNewBoolean(cos, false, p.mark));
    if (p.mark)
        pdfDictPut(d, "Front", CosNewBoolean(cos, false, p.front));
    pdfDictPut(d, "Page", CosNewInteger(cos, false, p.page));
    if (!p.file.empty()) {
        // Just the file name is recorded, without its folder, so files of the same name in
        // different folders share one string.
        std::string name = p.file.getFileName().narrow();
        auto it = std::find_if(files.begin(), files.end(),
                               [&](const auto& f) { return f.first == name; });
        if (it == files.end()) {
            CosObj text =
                CosNewString(cos, false, name.data(), static_cast<ASTArraySize>(name.size()));
            it = files.emplace(files.end(), std::move(name), text);
        }
        // The plain put is deliberate: the handle stays in `files` for later entries, and
        // letGoOfEntryFiles() lets go of it at the end.
        pdfDictPut(d, "File", it->second);
    }
    pdfDictPut(d, "Order", CosNewInteger(cos, false, p.order));
    // Zero IDs are left out, and BUse is written only when it is false. Whoever reads the record
    // has to take a missing key as that default.
    if (p.layoutID != 0)
        pdfDictPut(d, "LayID", CosNewInteger(cos, false, p.layoutID));
    if (p.foldingID != 0)
        pdfDictPut(d, "FoldID", CosNewInteger(cos, false, p.foldingID));
    if (!p.bleedUse)
        pdfDictPut(d, "BUse", CosNewBoolean(cos, false, false));
    pdfDictPut(d, "Rotate", CosNewInteger(cos, false, p.rotation()));
    CosObj ctm = CosNewArray(cos, false, 6);
    for (int i = 0; i < 6; ++i)
        CosArrayPut(ctm, i, CosNewFixed(cos, false, DoubleToFixed(p.trimMatrix()[i])));
    pdfDictPutLettingGo(d, "CTM", ctm);
    if (trim)
        pdfDictPutLettingGo(d, "Trim", pdfNewNumberArray(cos, 4, trim, CosStorage::Direct));
    pdfDictPutLettingGo(d, "Clip", pdfNewNumberArray(cos, 4, p.clip().data(), CosStorage::Direct));
    return d;
}

// To be called once the last entry is built, since newSheetEntry() hands out these handles again.
// Clearing the list keeps a released handle from being found later.
void PDFSheet::letGoOfEntryFiles(EntryFiles& files) {
    for (const auto& f : files)
        pdfLetGo(f.second);
    files.clear();
}

// Stores the placed objects under the "Sheet" key of page n's tools record, one array element per
// object in the order they were added. Without a document it returns false and writes nothing.
bool PDFSheet::writeSheetRecord(int32_t n) {
    DBG_TRACE_SCOPE("PDFSheet::writeSheetRecord");
    if (!doc_)
        return false;
    return hostFrame(false, [&] {
        PageHolder page(doc_, n);
        const CosDoc cos = PDDocGetCosDoc(doc_);
        CosObj pageDict = page.obj();
        CosObj tools = pdfToolsRecordMade(cos, pageDict, {.indirect = true, .sizeHint = 1});
        CosObj sheet = CosNewArray(cos, false, static_cast<ASTArraySize>(placed_.size()));
        ASTArraySize index = 0;
        EntryFiles files;
        for (const std::unique_ptr<PlacedPDF>& p : placed_) {
            // The test for the first entry relies on `index` being raised only in the next
            // statement.
            CosObj d = newSheetEntry(cos, *p, index == 0, files);
            pdfArrayPutLettingGo(sheet, index++, d);
        }
        letGoOfEntryFiles(files);
        pdfDictPutLettingGo(tools, "Sheet", sheet);
        return true;
    });
}

namespace {

// Any n other than 4 reads six values, so `v` must hold at least that many and the format must
// match. Text beyond 255 characters is cut off.
std::string sheetFormat(const char* format, const double* v, int n) {
    char buffer[256];
    if (n == 4)
        std::snprintf(buffer, sizeof buffer, format, v[0], v[1], v[2], v[3]);
    else
        std::snprintf(buffer, sizeof buffer, format, v[0], v[1], v[2], v[3], v[4], v[5]);
    return buffer;
}

std::string sheetNarrow(const std::wstring& text, size_t limit) {
    std::string out = FilePath(text.c_str()).narrow();
    if (out.size() > limit)
        out.resize(limit);
    return out;
}

} // namespace

// Dumps the sheet's state as key and value pairs into the temp folder without changing the sheet.
// The result tells whether the file was written.
bool PDFSheet::writeDebugFile(bool automaticMarks) {
    DBG_TRACE_SCOPE("PDFSheet::writeDebugFile");
    ConfigFile cfg;
    const auto key = [](const char* name, size_t n) { return name + std::to_string(n); };
    cfg.SetString("MEDIA_BOX", sheetFormat("%.2lf %.2lf %.2lf %.2lf", mediaBox_.data(), 4).c_str());
    cfg.SetLong("PAGES", static_cast<int32_t>(placed_.size()));
    const char* const k6 = "%.3lf %.3lf %.3lf %.3lf %.3lf %.3lf";
    const char* const k4 = "%.3lf %.3lf %.3lf %.3lf";
    for (size_t i = 0; i < placed_.size(); ++i) {
        const PlacedPDF& p = *placed_[i];
        // Key numbers start at 1: the first object's matrix is stored as CTM1, and PAGES equals
        // the highest number used.
        const size_t n = i + 1;
        cfg.SetString(key("CTM", n).c_str(), sheetFormat(k6, p.matrix().data(), 6).c_str());
        cfg.SetString(key("TRIMCTM", n).c_str(), sheetFormat(k6, p.trimMatrix().data(), 6).c_str());
        cfg.SetString(key("Cl", n).c_str(), sheetFormat(k4, p.clip().data(), 4).c_str());
        if (p.finalPageBox())
            cfg.SetString(key("FPB", n).c_str(), sheetFormat(k4, p.finalPageBox(), 4).c_str());
        if (p.pageTrimBox())
            cfg.SetString(key("PTB", n).c_str(), sheetFormat(k4, p.pageTrimBox(), 4).c_str());
        if (p.pageMediaBox())
            cfg.SetString(key("PMB", n).c_str(), sheetFormat(k4, p.pageMediaBox(), 4).c_str());
        cfg.SetLong(key("MARK", n).c_str(), p.mark ? 1 : 0);
        cfg.SetLong(key("FRONT", n).c_str(), p.front ? 1 : 0);
        if (!p.file.empty())
            cfg.SetString(key("FI", n).c_str(), p.file.narrow().c_str());
        cfg.SetLong(key("PG", n).c_str(), p.page);
        cfg.SetLong(key("ORD", n).c_str(), p.order);
        cfg.SetLong(key("LID", n).c_str(), p.layoutID);
        cfg.SetLong(key("FID", n).c_str(), p.foldingID);
        cfg.SetLong(key("BUse", n).c_str(), p.bleedUse ? 1 : 0);
        cfg.SetLong(key("ROTA", n).c_str(), p.rotation());
        const std::pair<const char*, const wchar_t*> texts[] = {
            {"PosName", p.posName()},         {"ListName", p.listName()},
            {"Comment", p.comment()},         {"PageObjID", p.pageObjID()},
            {"PProfile", p.pProfile()},       {"Creator", p.creator()},
            {"Producer", p.producer()},       {"Title", p.title()},
            {"Author", p.author()},           {"Subject", p.subject()},
            {"Keywords", p.keywords()},       {"SectionNo", p.sectionNo()},
            {"ArticleName", p.articleName()}, {"ArticleID", p.articleID()},
            {"CreationDate", p.creationDate()}, {"ModDate", p.modDate()}};
        for (const auto& [name, text] : texts)
            if (text)
                cfg.SetString(key(name, n).c_str(), sheetNarrow(text, 1024).c_str());
    }
    if (inkTable_)
        inkTable_->writeConfig(cfg);
    cfg.SetLong("REMOVE_TRAPS", removeTraps ? 1 : 0);
    cfg.SetLong("INSP_CTRL_MARKS", inspectionControlMarks ? 1 : 0);
    cfg.SetLong("REMOVE_POSTSCRIPT", removePostScript ? 1 : 0);
    cfg.SetLong("COLOR_SCALE", colorScale);
    cfg.SetLong("PRINT_INTENT", printIntent);
    cfg.SetLong("AUTOMATIC_MARKS", automaticMarks ? 1 : 0);
    cfg.SetLong("NUM_MARKS", static_cast<int32_t>(marks_.size()));
    for (const std::unique_ptr<DynamicMark>& m : marks_) {
        if (m->name().empty())
            continue;
        const std::string name = sheetNarrow(m->name(), 256);
        std::string value;
        // A mark with a type is written by number, so type 3 gives MARK_3 and its value is not
        // shown. An untyped mark without a value gets a visible placeholder, which sets it apart
        // from a mark that is not listed.
        if (m->type() != 0) {
            value = "MARK_" + std::to_string(m->type());
        } else {
            value = sheetNarrow(m->value(), 1024);
            if (value.empty())
                value = "__Empty__";
        }
        cfg.Add(name.c_str(), value.c_str(), ConfigFile::ValueForm::Plain);
    }
    // The number is one more than the current page count: a document of 4 pages gives
    // DebugSheet5.tmp. Calling this again before a page is added targets the same file.
    const std::string path =
        getTempFolder().narrow() + "/DebugSheet" + std::to_string(numPages() + 1) + ".tmp";
    return cfg.Write(path.c_str()) == ConfigFile::kOk;
}

bool PDFSheet::isProcessPlateLetter(const SColor& ink) {
    const char* name = ink.getName();
    // The name must be exactly one character long. The test of name[0] comes first because
    // strchr() would also match the terminating zero of its string. Black is the letter B here,
    // not K.
    return name && name[0] && !name[1] && std::strchr("BCMY", name[0]);
}

// For process inks the sheet does not use, puts the one-letter ink in place of the full name.
// `used` is indexed in the order Cyan, Magenta, Yellow, Black. Inks that are used, missing from
// the table or not ignored stay unchanged.
void PDFSheet::substituteProcessPlates(const std::array<bool, 4>& used) {
    DBG_TRACE_SCOPE("PDFSheet::substituteProcessPlates");
    if (!inkTable_)
        return;
    static const char* const kProcess[4] = {"Cyan", "Magenta", "Yellow", "Black"};
    static const char* const kLetter[4] = {"C", "M", "Y", "B"};
    SColTable& t = *inkTable_;
    for (int i = 0; i < 4; ++i) {
        if (used[i])
            continue;
        SColor* process = t.find(kProcess[i]);
        if (!process || process->getOutput() != kOutputIgnore)
            continue;
        if (SColor* letter = t.find(kLetter[i])) {
            t.remove(kProcess[i]);
            // The letter ink is looked up again because the table has just changed, and `process`
            // must not be used after the removal.
            letter = t.find(kLetter[i]);
            const char* alias = letter->getAlias();
            // A letter ink that has an alias onto a different ink keeps its output, as does one
            // already ignored.
            if (letter->getOutput() != kOutputIgnore &&
                (!alias || !*alias || std::strcmp(alias, kProcess[i]) == 0)) {
                letter->setOutput(kOutputIgnore);
                letter->setPurpose(4);
            }
        } else {
            // With no letter ink present, the process ink itself is renamed, for example Cyan to
            // C. It stays ignored, as tested above.
            process->setName(kLetter[i]);
            process->setPurpose(4);
        }
    }
}
