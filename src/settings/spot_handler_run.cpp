// SpotHandler: the run over the ink list (a spot-colour parameter set for the document's colour
// matching), the conversion of one picked image or shading, the colour picker over the page
// model and the preview of the colour a picked object will have after the run.
#include "settings/spot_handler.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/any_info.h"
#include "base/obj_rect.h"
#include "color/cmm_para.h"
#include "color/colorant_map.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "colormatch/cmm_page.h"
#include "colormatch/cs_split.h"
#include "infra/dbg_loggers.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/cos/pdf_func.h"
#include "pdf/cos/pdf_obj_set.h"
#include "pdf/cos/pdf_res_obj.h"
#include "pdf/doc/pdf_col_match.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/pdf_tool_util.h"
#include "pdf/doc/profile_services.h"
#include "pdf/doc/unwritten_run.h"
#include "toolui/ink_set_names.h"
#include "trapping/layer.h"
#include "trapping/layer_color.h"
#include "trapping/page.h"
#include "view/page_view_drawing.h"

namespace {

// The press profile the Process inks convert into is missing.
constexpr uint16_t kSpotProfileMissing = 52;
// A plate of the pages renamed: its old name, then its new one.
constexpr uint16_t kSpotRenamedFrom = 1034;
constexpr uint16_t kSpotRenamedTo = 1035;

bool spotRunSameText(const char* a, const char* b) {
    return a && b && std::strcmp(a, b) == 0;
}

// The output that prints onto a process plate of that name (3..6), or -1.
int spotRunPlateOutput(const char* name) {
    static const char* const kPlates[4] = {"Cyan", "Magenta", "Yellow", "Black"};
    for (int i = 0; i < 4; ++i)
        if (spotRunSameText(name, kPlates[i]))
            return kOutputCyan + i;
    return -1;
}

bool spotRunFileExists(const FilePath& path, bool folder) {
    const std::string& text = path.narrow();
    if (text.empty())
        return false;
    std::error_code ec;
    return folder ? std::filesystem::is_directory(text, ec)
                  : std::filesystem::is_regular_file(text, ec);
}

} // namespace

// ---- the run ----

bool SpotHandler::Execute(AnyProgress* progress, AnyAbort* abort) {
    bool ok = false;
    {
        // A run that maps and converts nothing leaves the document's objects as they were.
        UnwrittenRun unwritten(tool_ ? tool_->getPDDoc() : nullptr);
        ok = run(progress, abort, range_);
    }
    if (ok)
        ok = rescan(HeldPage::Dropped);
    return ok;
}

bool SpotHandler::run(AnyProgress* progress, AnyAbort* abort, const PageRange& range) {
    const int count = rowCount();
    CmmPara para;
    for (int kind : {int(CmmPara::kKindCal), CmmPara::kKindCal + 1, int(CmmPara::kKindICC),
                     CmmPara::kKindICC + 1})
        para.intent[size_t(kind)] = kIntentDisabled;
    para.cmykOPM = 0;
    para.toGrayRGB = false;
    para.whiteKO = false;
    para.ovpGray = false;
    para.keepUnmappedSpaces = true;
    if (count >= 4) {
        const SColor* black = rows_[3].color;
        if (black->getOverprint() == 0 && !black->getAlias() && black->IsBlack()) {
            para.blackOvp = true;
            para.blackLimit = 0;
            para.ovpGray = true;
        }
    }
    if (spotRunFileExists(outputProfile, false)) {
        para.setOutputProfile(outputProfile.narrow().c_str(), nullptr);
        para.profileUse[CmmPara::kOutput] = true;
        // The kind of target follows the profile: an n-colour press prints on its own inks,
        // not on CMYK.
        para.updateTargetCS(tool_ ? tool_->getInfo() : nullptr);
    } else if (const char* cmyk = GetDefaultCMYKProfilePath();
               cmyk && spotRunFileExists(FilePath(cmyk), false)) {
        // The colour run converts only into the target of an output profile: without one the
        // Process inks would stay on their plates while the run reports success.
        para.setOutputProfile(cmyk, nullptr);
        para.profileUse[CmmPara::kOutput] = true;
    } else if (tool_ && tool_->getInfo()) {
        bool processInks = false;
        for (const SpotRow& r : rows_)
            processInks = processInks ||
                          (!r.color->isProcessName() && r.color->getOutput() == kOutputProcess);
        if (processInks)
            tool_->getInfo()->addMessage(kInfoWarning, kSpotProfileMissing, cmyk ? cmyk : "",
                                         kInfoMergeEqual);
    }
    if (spotRunFileExists(spotContainer, true))
        para.setSpotProfile(spotContainer.narrow().c_str());
    for (int kind : {int(CmmPara::kKindSpot), CmmPara::kKindSpot + 1}) {
        para.intent[size_t(kind)] = intent;
        para.bpc[size_t(kind)] = blackPoint;
    }

    SColTable inks(count + 1);
    for (const SpotRow& r : rows_)
        inks.add(std::make_unique<SColor>(*r.color, false));
    auto all = std::make_unique<SColor>();
    all->setName("All");
    inks.add(std::move(all));
    // Aliased inks take their target's values; a plate target prints onto that plate.
    for (int i = 0; i < count; ++i) {
        SColor* c = inks.at(i);
        const char* alias = c->getAlias();
        const SColor* target = alias ? inks.find(alias) : nullptr;
        if (!target || target == c)
            continue;
        c->copyValues(*target);
        c->setType(target->getType());
        if (c->getOutput() != target->getOutput()) {
            const int plate = spotRunPlateOutput(target->getName());
            c->setOutput(target->getOutput() != kOutputIgnore && plate >= 0 ? plate
                                                                            : target->getOutput());
            // setOutput may drop a plate alias: the target is kept.
            if (!c->getAlias())
                c->setAlias(alias);
        }
    }
    bool ok = tool_ != nullptr;
    int mapped = 0;
    PDFTool::SpotRenames renamed;
    PDFTool::LeftOutObjects leftOut;
    if (ok)
        ok = tool_->mapSpotNamesForRange(inks, &mapped, range, &renamed, &leftOut);
    // A plate that now has another name (a name correction, an alias) says so: the messages of
    // the run name the plates by their new names.
    if (AnyInfo* info = tool_ ? tool_->getInfo() : nullptr)
        for (const auto& [from, to] : renamed) {
            info->addMessage(kInfoInformation, kSpotRenamedFrom, from.c_str(), kInfoAddNew);
            info->addMessage(kInfoInformation, kSpotRenamedTo, to.c_str(), kInfoAddNew);
        }
    para.setColorTable(inks);
    // Inks the document defines itself and nothing prints onto need no entry of their own.
    for (int i = inks.getCount() - 1; i >= 0; --i) {
        const SColor* c = inks.at(i);
        if (c->IsProcessColor() || c->isAll())
            continue;
        const bool labOnly = !c->hasLab() || (c->IsLab() && !c->getColorants());
        const int r = findColor(c->getName());
        const bool fromPDF = r < 0 || rows_[size_t(r)].source == SpotRow::kPDF;
        if (labOnly && fromPDF && (c->getAlias() || !inks.containsAlias(c->getName())))
            inks.removeAt(i);
    }
    if (!ok)
        return false;
    auto* match = dynamic_cast<PDFColMatch*>(tool_);
    if (!match)
        return false;
    // The document's colour run needs the conversion engine.
    registerColorMatchEngine();
    inks.applyAliases();
    AnyProgress* oldProgress = tool_->getProgress();
    AnyAbort* oldAbort = tool_->getAbort();
    tool_->setProgress(progress);
    tool_->setAbort(abort);
    tool_->setColorTable(inks);
    // The inks left out or renamed changed their spaces, shadings and images already: the
    // run's report counts them with its own.
    match->countChangedBefore({.colorSpaces = std::move(leftOut.colorSpaces),
                               .distinctColorSpaces = leftOut.distinctColorSpaces,
                               .shadings = leftOut.shadings,
                               .shadingObjects = std::move(leftOut.shadingObjects),
                               .images = leftOut.images,
                               .imageObjects = std::move(leftOut.imageObjects),
                               .renamedDigests = std::move(leftOut.renamedDigests)});
    int32_t used = mapped;
    ok = match->runRange(&para, &used, range, kColourMatchSwitches, nullptr, 0);
    // Spaces the aliases left naming one plate twice, that nothing paints in after the run.
    if (ok && mapped > 0)
        tool_->dropUnnamedRepeatedColorantSpaces(range);
    tool_->setProgress(oldProgress);
    tool_->setAbort(oldAbort);
    return ok;
}

// ---- the picked object ----

void SpotHandler::releasePage() {
    if (pickedColor_) {
        Object::Release(pickedColor_);
        pickedColor_ = nullptr;
    }
    pickedLayer_ = nullptr;
    page_ = ObjRef<Page>();
    pageNumber_ = -1;
}

bool SpotHandler::canConvertSelection() const {
    if (!page_ || !pickedLayer_)
        return false;
    return (pickedLayer_->isImageLayer() && !pickedLayer_->isImageMask() &&
            pickedLayer_->isXImage()) ||
           pickedLayer_->isShadeLayer();
}

bool SpotHandler::convertSelection() {
    if (!tool_ || !page_ || !pickedLayer_ || !canConvertSelection())
        return false;
    const CosObj original = pickedLayer_->getCosObject();
    if (CosObjGetType(original) == CosNull)
        return false;
    const bool image = pickedLayer_->isImageLayer();
    const char* category = image ? "XObject" : "Shading";
    double box[4] = {0, 0, 612, 792};
    if (!tool_->getPageBox(std::max(range_.first(), 0), "MediaBox", box))
        return false;
    const int32_t last = tool_->numPages() - 1;
    const int32_t temp = tool_->createPage(box, last);
    if (temp < 0)
        return false;
    bool ok = false;
    CosObj converted = CosNewNull();
    DURING
    PDDoc doc = tool_->getPDDoc();
    CosDoc cos = PDDocGetCosDoc(doc);
    {
        PageHolder page(doc, temp);
        CosObj pageDict = page.obj();
        CosObj resources = dictGet(pageDict, "Resources");
        if (CosObjGetType(resources) != CosDict) {
            resources = CosNewDict(cos, false, 2);
            CosDictPut(pageDict, ASAtomFromString("Resources"), resources);
        }
        CosObj dict = dictGet(resources, category);
        if (CosObjGetType(dict) != CosDict) {
            dict = CosNewDict(cos, false, 2);
            CosDictPut(resources, ASAtomFromString(category), dict);
        }
        CosDictPut(dict, ASAtomFromString("X1"), pdfCopyObject(cos, original));
    }
    PageRange one(tool_->numPages(), PageRange::kCurrentPage, temp, temp, temp);
    ok = run(nullptr, nullptr, one);
    if (ok) {
        PageHolder page(doc, temp);
        converted = dictGet(dictGet(dictGet(page.obj(), "Resources"), category), "X1");
        ok = CosObjGetType(converted) != CosNull;
    }
    if (ok) {
        PDFObjSet set(ASAtomFromString(category), 20);
        PageHolder picked(doc, pageNumber_);
        // Use recorded: the dictionaries that hold the object are its parents.
        set.readPage(picked.get(), {.recordUse = true});
        for (int i = 0; i < set.count(); ++i)
            if (CosObjEqual(set.at(i)->object(), original))
                set.at(i)->replaceInParents(converted);
    }
    HANDLER
    tool_->reportPDFLibError(ERRORCODE);
    ok = false;
    END_HANDLER
    tool_->deletePages(temp, temp);
    if (!ok)
        return false;
    tool_->notifyPageChanged(pageNumber_, PageViews::Redrawn);
    updatePageColorSpaces(*page_);
    rescan(HeldPage::Kept);
    return true;
}

LayerColor* SpotHandler::pickColor(int32_t pageNumber, double x, double y, bool* overprint,
                                   PickFrom from) {
    PDDoc doc = tool_ ? tool_->getPDDoc() : nullptr;
    NeedsSaveKept keep(doc);
    const double ux = x * Page::kMicrometresPerPoint, uy = y * Page::kMicrometresPerPoint;
    if (page_ && pageNumber_ != pageNumber)
        releasePage();
    if (!page_ && doc && tool_->getInfo()) {
        AnyInfo* info = tool_->getInfo();
        const int before = info->count();
        const bool hadErrors = info->hasErrors();
        // A pick keeps no thumbnail cache on the page: the page's objects stay as they are
        // (an empty cache entry outlived a conversion's undo).
        auto* made =
            new Page(doc, pageNumber, info, DBG::tempFolder().c_str(), "", Page::Thumbs::Unused,
                     ObjText::Glyphs::Skipped, Page::Contents::Parsed, Page::Shapes::AsDrawn, 2);
        page_ = ObjRef<Page>::adopt(made);
        if ((info->hasErrors() && !hadErrors) || !made->root())
            page_ = ObjRef<Page>();
        else
            pageNumber_ = pageNumber;
        // Picking leaves no messages.
        if (info->count() != before && !hadErrors)
            info->clear();
        pickedLayer_ = nullptr;
    }
    LayerColor* colour = nullptr;
    if (page_) {
        Layer* below = from == PickFrom::BelowLast && pickedLayer_ ? pickedLayer_ : nullptr;
        pickedLayer_ = page_->topmostHit(ux, uy, 0.001, below);
        if (pickedLayer_) {
            colour = pickedLayer_->getTrapColor(ux, uy, Layer::ImageSample::FromView);
            if (overprint)
                *overprint = pickedLayer_->isOverprint();
        }
    }
    if (!colour) {
        pickedLayer_ = nullptr;
        colour = new LayerColor(0.0, 0.0, 0.0, 0.0, ASAtomFromString("RelativeColorimetric"));
        if (overprint)
            *overprint = false;
    }
    if (pickedColor_)
        Object::Release(pickedColor_);
    pickedColor_ = colour;
    pickedColor_->Retain();
    return colour;
}

bool SpotHandler::pickedRect(double rect[4]) const {
    if (!pickedLayer_)
        return false;
    ObjRef<ObjRect> box = ObjRef<ObjRect>::adopt(pickedLayer_->getBBox());
    if (!box)
        return false;
    const double k = 1.0 / Page::kMicrometresPerPoint;
    rect[0] = box->x0 * k;
    rect[1] = box->y0 * k;
    rect[2] = box->x1 * k;
    rect[3] = box->y1 * k;
    return true;
}

void SpotHandler::drawSelection(AVPageView view, double lineWidth) {
    double rect[4];
    if (!view || !pickedRect(rect))
        return;
    PageViewSetColor(view, 0, 1, 0);
    PageViewDrawRect(rect, view, lineWidth < 1 ? 0 : int(std::lround(lineWidth)));
}

void SpotHandler::invalidateSelection(AVPageView view, ViewRedraw redraw) {
    double rect[4];
    if (!view || !pickedRect(rect))
        return;
    PageViewInvalidateRect(view, rect);
    if (redraw == ViewRedraw::Now)
        PageViewDrawNow(view);
}

bool SpotHandler::convertToProfile(const char* sourceProfile, const char* targetProfile, int kind,
                                   const SColTable* processTable) {
    AnyInfo* info = tool_ ? tool_->getInfo() : nullptr;
    AnyInfo local;
    // As the model converts its local table: Lab and RGB inks too, or the engine's table and
    // the local one it was read from would differ after the same conversion.
    const bool ok =
        convertSpotColorsToProfile(*spotTable_, targetProfile, sourceProfile, info ? info : &local,
                                   kind, processTable, SColor::RgbAndLab::Converted);
    // The rows' recipes are now made of the set: the table says which it is.
    if (ok)
        spotTable_->setProcessTable(processTable);
    matchBooks();
    buildRows();
    return ok;
}
