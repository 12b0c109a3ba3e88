// The content pass of a preflight run: each page is interpreted into its layers, the object
// walker visits them (and the layers of their forms) and hands each object to the object
// checks; then come the page's content findings (empty page, content size, object counts,
// bleed gaps), the content repairs of a fix run, the page's new content and its ink coverage.
#include "tools/report/preflight_maker.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "base/any_info.h"
#include "base/fixed_point.h"
#include "color/s_col_table.h"
#include "pdf/content/parse_error_report.h"
#include "pdf/content/pdf_gstate.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_content_buf.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/cos/pdf_token_list.h"
#include "pdf/doc/outline_text_layers.h"
#include "pdf/doc/page_graphics.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/pdf_tool_util.h"
#include "pdf/doc/sep_raster.h"
#include "pdf/fonts/pdf_font_set.h"
#include "pdf/layers/border_space.h"
#include "pdf/layers/pdf_form_layer.h"
#include "pdf/layers/pdf_iima_layer.h"
#include "pdf/layers/pdf_layer_list.h"
#include "pdf/layers/pdf_page.h"
#include "pdf/layers/pdf_path_layer.h"

namespace {

constexpr int32_t kContentPassMemory = 8388608;
constexpr int kContentPassStates = 20;
constexpr double kDefaultBleedWidth = 8.503937;

// Blend mode numbers of the checks: Normal 0 ... Compatible 16, an unknown name 17.
int blendModeNumber(ASAtom mode) {
    if (mode == ASAtomNull)
        return 0;
    static const struct {
        const char* name;
        int number;
    } kModes[] = {{"Normal", 0},      {"Multiply", 1},    {"Darken", 4},     {"Lighten", 5},
                  {"ColorDodge", 6},  {"ColorBurn", 7},   {"HardLight", 8},  {"Difference", 10},
                  {"Exclusion", 11},  {"Hue", 12},        {"Color", 14},     {"Luminosity", 15},
                  {"Compatible", 16}, {"Screen", 2},      {"Overlay", 3},    {"SoftLight", 9},
                  {"Saturation", 13}};
    const char* name = ASAtomGetString(mode);
    for (const auto& m : kModes)
        if (name && std::strcmp(name, m.name) == 0)
            return m.number;
    return 17;
}

bool overlapsWidened(const double b[4], const double t[4], double e) {
    return b[0] < t[2] + e && b[2] > t[0] - e && b[1] < t[3] + e && b[3] > t[1] - e;
}

bool nearIdentity(const double* m) {
    return !m || (std::fabs(m[0] - 1) <= 0.00001 && std::fabs(m[3] - 1) <= 0.00001 &&
                  std::fabs(m[1]) <= 0.00001 && std::fabs(m[2]) <= 0.00001);
}

// The program's own marked content: the traps, clips and bleed it added.
bool isOwnMarkTag(PDFLayer& layer) {
    const PDFTokenList* operands = layer.getOperands();
    if (!operands || operands->count < 1 || operands->at(0).kind != PDFToken::kName)
        return false;
    const std::string& tag = operands->at(0).text;
    return tag == "/KRVS_Trap" || tag == "/KRVS_Clip" || tag == "/KRVS_Bleed";
}

void fixedBox(ASFixed out[4], const double box[4]) {
    DoubleRectToFixedRect(out, box);
}

} // namespace

void PreflightMaker::addObjectMessage(ReportMessage& scratch, int page, int group, int check,
                                      int severity, const char* message, const double* rect) {
    addMessage(store_->objectList(page), scratch, group, check, severity, message, rect, page);
}

void PreflightMaker::releaseContentPass() {
    contentPage_.reset();
    contentBuffer_.reset();
    contentStates_.reset();
}

int PreflightMaker::checkBleed(BorderSpace* space, int page, bool fix, ReportMessage& scratch) {
    const CheckItem& bleed = item(kGroupContent, Check::OBleed);
    if (!space || bleed.severity == kSevIgnore || page < 0 || page >= pageCount_)
        return 0;
    const double width = bleed.getReal(0, kDefaultBleedWidth);
    const auto& trim = trimBoxes[static_cast<size_t>(page)];
    space->prepare();
    bleedGaps_.clear();
    const bool repairs = fix && bleed.action == kActChange &&
                         (bleed.severity == kSevWarning || bleed.severity == kSevError);
    int total = 0;
    for (int side = 0; side < 4; ++side) {
        const bool horizontal = side == 1 || side == 3;
        const double from = horizontal ? trim[0] : trim[1];
        const double to = horizontal ? trim[2] : trim[3];
        // Level 0: nothing reaches the side; level 1: content ends at the trim edge, which a
        // fix run can extend into the bleed. Level 2 reaches the bleed edge.
        for (int level = 0; level < 2; ++level) {
            int count = 0;
            const double* rects = space->getFreeRects(side, level, from, to, 2 * width, &count,
                                                      BorderSpace::RunEnds::Snapped);
            for (int i = 0; i < count; ++i) {
                const double* r = rects + 4 * i;
                const std::string message = text("IDS_PDFR_CONTENT_BLEED_MISSING");
                addObjectMessage(scratch, page, kGroupContent, Check::OBleed, bleed.severity,
                                 message.c_str(), r);
                if (repairs && level == 1)
                    bleedGaps_.insert(bleedGaps_.end(), r, r + 4);
            }
            total += count;
        }
    }
    return total;
}

namespace {

struct OutlineVisit {
    TextOutliner* outliner;
    AnyInfo* info;
};

PDFLayer* outlineTextCallback(void* data, PDFTextState& state, const unsigned char* bytes,
                              int length) {
    auto* visit = static_cast<OutlineVisit*>(data);
    return createReportTextLayer(*visit->outliner, bytes, length, state, visit->info);
}

} // namespace

int PreflightMaker::outlineSelectedText(PDFTool& doc, PDFPage& model, const std::string& fonts,
                                        const std::string& cmaps) {
    PageGraphics* graphics = pageGraphics();
    if (!graphics || !model.layers())
        return 0;
    std::unique_ptr<TextOutliner> outliner =
        graphics->newTextOutliner(doc.getInfo(), fonts.empty() ? nullptr : fonts.c_str(),
                                  cmaps.empty() ? nullptr : cmaps.c_str());
    if (!outliner)
        return 0;
    OutlineVisit visit{outliner.get(), doc.getInfo()};
    const int converted = model.layers()->visitText(outlineTextCallback, &visit);
    // Text blocks left without text go, and with them their use of the font.
    if (converted > 0)
        model.removeEmptyGroups(PDFLayer::InnerLists::Cleaned);
    return converted;
}

// The state of one page's content pass, shared by the steps of checkPageContent.
struct PreflightMaker::PageContentPass {
    PageContentPass(PDFTool& doc, int page, bool fix, ReportMessage& scratch, bool checks,
                    PDFPage& model, const std::array<double, 4>& trim, const std::string& fonts,
                    const std::string& cmaps)
        : doc(doc), page(page), fix(fix), scratch(scratch), checks(checks),
          slot(static_cast<size_t>(page)), model(model), trim(trim), fonts(fonts), cmaps(cmaps) {}
    PDFTool& doc;
    int page;
    bool fix;
    ReportMessage& scratch;
    bool checks;
    size_t slot;
    PDFPage& model;
    const std::array<double, 4>& trim;
    const std::string& fonts; // the resource folder's fonts and CMaps ("" without)
    const std::string& cmaps;
    // The bleed zone the objects' contacts are registered in (none without the bleed check),
    // and the page's BleedBox that bounds it (bleedLimit null without one).
    std::unique_ptr<BorderSpace> border;
    double bleedWidth = 0;
    const double* bleedLimit = nullptr;
    double limit[4] = {0, 0, 0, 0};
    PageHolder* holder = nullptr; // while the page is open
    bool read = false;
    bool changed = false;
    WalkCounts counts;
};

// The bleed zone: the trim box widened by the bleed check's width, within the BleedBox.
void PreflightMaker::makeBleedZone(PageContentPass& pass) {
    const CheckItem& bleed = item(kGroupContent, Check::OBleed);
    pass.bleedWidth = bleed.getReal(0, kDefaultBleedWidth);
    pass.bleedLimit = getBleedBox(pass.doc, pass.page);
    if (pass.bleedLimit)
        std::copy(pass.bleedLimit, pass.bleedLimit + 4, pass.limit);
    if (!pass.checks || bleed.severity == kSevIgnore)
        return;
    const auto& trim = pass.trim;
    const double w = pass.bleedWidth;
    double outer[4] = {trim[0] - w, trim[1] - w, trim[2] + w, trim[3] + w};
    if (pass.bleedLimit) {
        outer[0] = std::max(outer[0], pass.limit[0]);
        outer[1] = std::max(outer[1], pass.limit[1]);
        outer[2] = std::min(outer[2], pass.limit[2]);
        outer[3] = std::min(outer[3], pass.limit[3]);
    }
    pass.border = std::make_unique<BorderSpace>(trim.data(), outer);
}

// Interprets the page and walks its objects through the object checks.
void PreflightMaker::readPageContent(PageContentPass& pass) {
    PDFPage& model = pass.model;
    PageHolder& holder = *pass.holder;
    // The interpreter serves every page of the run: the graphics state a page ends in must
    // not carry over to the next.
    model.reset();
    pass.read = model.setPage(holder.get()) &&
                model.parseContents(pdfDictGet(holder.obj(), "Contents")) && model.layers();
    if (pass.read) {
        bool lineFixed = false;
        pass.changed = walkPageObjects(pass.doc, *model.layers(), pass.page, pass.fix, pass.scratch,
                                       model.pageResources(), pass.border.get(), pass.checks,
                                       pass.counts, lineFixed);
    } else if (pass.doc.getInfo()) {
        reportWalkerFailure(model, pass.doc.getInfo());
    }
}

// The page's findings of the walk: an empty page, the content's size and its object counts.
void PreflightMaker::checkContentCounts(PageContentPass& pass) {
    const int page = pass.page;
    const bool checks = pass.checks, read = pass.read;
    const CheckItem& empty = item(kGroupPage, Check::PEmpty);
    if (checks && read && pass.counts.pageEmpty && empty.severity != kSevIgnore)
        addPageMessage(pass.scratch, page, kGroupPage, Check::PEmpty, empty.severity,
                       text("IDS_PDFR_PAGE_ISEMPTY").c_str());
    const CheckItem& bytes = item(kGroupContent, Check::ONumBytes);
    if (checks && bytes.severity != kSevIgnore) {
        const int64_t size = pass.doc.getContentsSize(page, StreamBytes::Decoded);
        const double mib = static_cast<double>(std::max<int64_t>(size, 0)) / 1048576.0;
        if (bytes.getReal(0, 5) < mib)
            addPageMessage(pass.scratch, page, kGroupContent, Check::ONumBytes, bytes.severity,
                           format("IDS_PDFR_CONTENT_BYTE_SIZE", {mib}));
    }
    struct CountCheck {
        int check;
        int count;
        double maximum;
        const char* key;
    } countChecks[] = {
        {Check::ONumObj, pass.counts.objects, 5000, "IDS_PDFR_CONTENT_NUM_OBJECTS"},
        {Check::ONumIma, pass.counts.images, 500, "IDS_PDFR_CONTENT_NUM_IMAGES"},
        {Check::ONumShade, pass.counts.shadings, 500, "IDS_PDFR_CONTENT_NUM_SHADES"},
    };
    for (const CountCheck& c : countChecks) {
        const CheckItem& limitItem = item(kGroupContent, c.check);
        if (checks && read && limitItem.severity != kSevIgnore &&
            c.count > limitItem.getReal(0, c.maximum))
            addPageMessage(pass.scratch, page, kGroupContent, c.check, limitItem.severity,
                           format(c.key, {c.count}));
    }
}

// Transfer functions baked into the content where the page was found using them.
void PreflightMaker::applyPageTransfers(PageContentPass& pass) {
    const CheckItem& transfer = item(kGroupContent, Check::OTransfer);
    if (!(pass.read && pass.fix && transfer.action == kActApply &&
          (transfer.severity == kSevWarning || transfer.severity == kSevError) &&
          store_->objectList(pass.page).find(kGroupContent, Check::OTransfer)))
        return;
    int records = 0;
    const std::string temp = pass.doc.getTempFolder().osPath();
    if (pass.model.applyTransfers(pass.holder->get(), temp.c_str(), &records)) {
        pass.changed = pass.changed || records > 0;
        if (pass.slot < transfersApplied_.size())
            transfersApplied_[pass.slot] = 1;
    } else if (pass.doc.getInfo())
        pass.doc.getInfo()->addMessage(kInfoWarning, 227, "Application of transfer curves failed",
                                       kInfoMergeEqual);
}

// Bleed gaps, and bleed made where the profile asks for it.
void PreflightMaker::checkPageBleed(PageContentPass& pass) {
    if (!pass.read || !pass.border)
        return;
    const CheckItem& bleed = item(kGroupContent, Check::OBleed);
    const int gaps = checkBleed(pass.border.get(), pass.page, pass.fix, pass.scratch);
    // The gaps count as fixed only once bleed was made for them.
    if (pass.fix && gaps >= 1 && bleed.action == kActChange &&
        (bleed.severity == kSevWarning || bleed.severity == kSevError) &&
        pass.model.addBleed(*pass.border, pass.trim.data(), pass.bleedWidth,
                            pass.bleedLimit ? pass.limit : nullptr,
                            bleed.getReal(1, 1) != 0 ? PDFLayer::FullPageImages::Scaled
                                                     : PDFLayer::FullPageImages::Kept)) {
        pass.changed = true;
        const std::string message = text("IDS_PDFR_CONTENT_BLEED_MISSING");
        for (size_t i = 0; i + 3 < bleedGaps_.size(); i += 4)
            addObjectMessage(pass.scratch, pass.page, kGroupContent, Check::OBleed, kSevFixed,
                             message.c_str(), &bleedGaps_[i]);
    }
}

// A fix run's page written back: its new content when it changed, then the resources no
// longer used (of every kind when it changed; a page whose trap contents were saved keeps
// them otherwise).
void PreflightMaker::writePageContent(PageContentPass& pass, bool savedTrap) {
    if (!pass.read || !pass.fix)
        return;
    PDFTool& doc = pass.doc;
    PDFPage& model = pass.model;
    const bool changed = pass.changed;
    if (changed) {
        if (!contentBuffer_) {
            const std::string temp = doc.getTempFolder().osPath();
            contentBuffer_ = std::make_unique<PDFContentBuf>(temp.empty() ? nullptr : temp.c_str(),
                                                             kContentPassMemory);
        }
        contentBuffer_->reset();
        contentStates_ = std::make_unique<PDFGStateStack>(kContentPassStates);
        model.reset();
        if (!model.storeContents(doc.getCosDoc(), pass.holder->get(), *contentBuffer_,
                                 *contentStates_)) {
            pass.read = false;
            if (doc.getInfo() && !doc.getInfo()->hasErrors())
                doc.getInfo()->addMessage(kInfoError, 204, "Preflight: writing content failure",
                                          kInfoMergeEqual);
        }
    }
    if (pass.read && (changed || !savedTrap))
        model.removeUnusedResources(pass.holder->get(), {.deep = true,
                                                         .colorSpaces = changed,
                                                         .fonts = changed,
                                                         .patterns = changed,
                                                         .shadings = changed,
                                                         .extGStates = changed});
}

// The page's ink coverage raster, when the report shows coverage and the page has none yet.
void PreflightMaker::measureInkCoverage(PageContentPass& pass) {
    const size_t slot = pass.slot;
    if (!(profile_.reportFlags & PreflightProfile::kFlagInkCov) || slot >= coverage.size() ||
        coverage[slot])
        return;
    SColTable inks(20);
    collectPageInks(inks, pass.page, DieLines::Marked);
    if (inks.getCount() > 0) {
        auto raster = std::make_unique<SepRaster>(pass.doc, pass.page, inks, pass.trim.data(),
                                                  profile_.coverageResolution / 100.0, 0);
        coverage[slot] = std::move(raster);
    }
}

bool PreflightMaker::checkPageContent(PDFTool& doc, int page, FixUps fixUps, ReportMessage& scratch,
                                      PageChecks pageChecks) {
    const bool fix = fixUps == FixUps::Applied;
    const bool checks = pageChecks == PageChecks::On;
    if (page < 0 || page >= pageCount_ || !store_)
        return false;
    const size_t slot = static_cast<size_t>(page);
    const bool savedTrap = doc.hasSavedTrapContents(page);
    std::string fonts, cmaps;
    const std::string base = doc.getResourceFolder().osPath();
    findFontResourceFolders(base.c_str(), fonts, cmaps);
    if (!contentPage_)
        contentPage_ = std::make_unique<PDFPage>(fonts.empty() ? nullptr : fonts.c_str(), 1, 0);
    PageContentPass pass(doc, page, fix, scratch, checks, *contentPage_, trimBoxes[slot], fonts,
                         cmaps);
    makeBleedZone(pass);

    // Fonts embedded before the page is read, so the walk sees them embedded.
    if (fix && profile_.isFontEmbedChange() && !pass.fonts.empty()) {
        const char* folders[1] = {pass.fonts.c_str()};
        doc.embedFonts(page, page, folders, 1, nullptr);
    }

    DURING
    PageHolder holder(doc.getPDDoc(), page);
    pass.holder = &holder;
    readPageContent(pass);
    checkContentCounts(pass);
    applyPageTransfers(pass);
    checkPageBleed(pass);
    // Text of the listed fonts as outlines: the font checks selected its layers.
    const CheckItem& nameIs = item(kGroupFont, Check::FNameIs);
    if (pass.read && fix && nameIs.action == kActChange &&
        (nameIs.severity == kSevWarning || nameIs.severity == kSevError) &&
        store_->objectList(page).find(kGroupFont, Check::FNameIs))
        pass.changed =
            outlineSelectedText(doc, pass.model, pass.fonts, pass.cmaps) > 0 || pass.changed;
    writePageContent(pass, savedTrap);
    pass.holder = nullptr;
    HANDLER
    pass.holder = nullptr;
    doc.reportPDFLibError(ERRORCODE);
    pass.read = false;
    END_HANDLER
    pass.border.reset();

    measureInkCoverage(pass);
    return pass.read;
}

// One walk over a layer list: the arguments its steps share, and the page's trim box with the
// boxes made from it: shrunk by a twentieth of a point, widened by the trim extra, and the media
// box grown by its size each way, for repairs.
struct PreflightMaker::LayerWalk {
    PDFTool& doc;
    int page;
    bool fix;
    ReportMessage& scratch;
    CosObj resources;
    BorderSpace* bleed;
    bool report;
    WalkCounts& counts;
    bool& lineFixed;
    const std::array<double, 4>& trim;
    double extra;
    double repairBox[4] = {};
    double shrunk[4] = {};
    double widened[4] = {};
    ASFixed trimFixed[4] = {};
    ASFixed widenedFixed[4] = {};

    void setBoxes(const std::array<double, 4>& m) {
        const auto& t = trim;
        const double mw = m[2] - m[0], mh = m[3] - m[1];
        const double grown[4] = {m[0] - mw, m[1] - mh, m[2] + mw, m[3] + mh};
        const double inner[4] = {t[0] + 0.05, t[1] + 0.05, t[2] - 0.05, t[3] - 0.05};
        const double outer[4] = {t[0] - extra, t[1] - extra, t[2] + extra, t[3] + extra};
        std::copy(grown, grown + 4, repairBox);
        std::copy(inner, inner + 4, shrunk);
        std::copy(outer, outer + 4, widened);
        fixedBox(trimFixed, t.data());
        fixedBox(widenedFixed, widened);
    }
};

// A layer where the walk found it: its box (clipped, with the line width), whether it paints,
// and whether it lies near the page or on it.
struct PreflightMaker::WalkedLayer {
    PDFLayer& layer;
    PDFLayer::Kind kind;
    double box[4] = {0, 0, -1, -1};
    bool hasBox = false;
    bool visible = false;
    bool nearPage = false;
    bool onPage = false;
};

bool PreflightMaker::walkPageObjects(PDFTool& doc, PDFLayerList& list, int page, bool fix,
                                     ReportMessage& scratch, CosObj resources, BorderSpace* bleed,
                                     bool report, WalkCounts& counts, bool& lineFixed) {
    if (page < 0 || page >= pageCount_)
        return false;
    const size_t slot = static_cast<size_t>(page);
    LayerWalk w{.doc = doc,
                .page = page,
                .fix = fix,
                .scratch = scratch,
                .resources = resources,
                .bleed = bleed,
                .report = report,
                .counts = counts,
                .lineFixed = lineFixed,
                .trim = trimBoxes[slot],
                .extra = profile_.getTrimExtra(10)};
    w.setBoxes(mediaBoxes[slot]);

    // The list's own default spaces; an outer list's are not inherited.
    std::unique_ptr<PDFCSpace> savedCMYK = std::move(defaultCMYK);
    std::unique_ptr<PDFCSpace> savedRGB = std::move(defaultRGB);
    std::unique_ptr<PDFCSpace> savedGray = std::move(defaultGray);
    takeDefaultSpaces(resources);

    bool listChanged = false;
    bool inOwnMarks = false;
    for (PDFLayer* layer = list.first; layer; layer = layer->next) {
        const PDFLayer::Kind kind = layer->getKind();
        // Repairs of the line state and of inline images the rewritten content carries in its
        // own form.
        if (fix && layer->needsRepair())
            listChanged = true;
        // Markers only bound the program's own marked content.
        if (kind >= PDFLayer::kSave) {
            if (!inOwnMarks && kind == PDFLayer::kBeginMark && isOwnMarkTag(*layer))
                inOwnMarks = true;
            else if (inOwnMarks && kind == PDFLayer::kEndMark)
                inOwnMarks = false;
            continue;
        }
        WalkedLayer l{*layer, kind};
        locateLayer(w, l);
        if (l.visible && l.onPage)
            counts.pageEmpty = false;
        ++counts.objects;
        if (kind == PDFLayer::kXIma || kind == PDFLayer::kIIma)
            ++counts.images;
        if (kind == PDFLayer::kShade)
            ++counts.shadings;

        if (kind == PDFLayer::kForm && !layer->isPostScript()) {
            if (walkFormLayer(w, l))
                listChanged = true;
        } else if (fix && (kind == PDFLayer::kPath)) {
            if (cropFarRectangle(w, l))
                listChanged = true;
        }
        if (checkWalkedLayer(w, l, inOwnMarks))
            listChanged = true;
    }
    // The outer list's default spaces come back.
    defaultCMYK = std::move(savedCMYK);
    defaultRGB = std::move(savedRGB);
    defaultGray = std::move(savedGray);
    return listChanged;
}

void PreflightMaker::takeDefaultSpaces(CosObj resources) {
    CosObj spaces =
        CosObjGetType(resources) == CosDict ? pdfDictGet(resources, "ColorSpace") : CosNewNull();
    if (CosObjGetType(spaces) != CosDict)
        return;
    auto take = [&](const char* key, std::unique_ptr<PDFCSpace>& out) {
        CosObj space = pdfDictGet(spaces, key);
        if (CosObjGetType(space) != CosNull)
            out = std::make_unique<PDFCSpace>(ASAtomFromString(key), space);
    };
    take("DefaultCMYK", defaultCMYK);
    take("DefaultRGB", defaultRGB);
    take("DefaultGray", defaultGray);
}

void PreflightMaker::locateLayer(const LayerWalk& w, WalkedLayer& l) {
    PDFLayer& layer = l.layer;
    l.hasBox = layer.getBBox(l.box, {.clipped = true, .withLineWidth = true});
    l.visible = layer.isPainted();
    const double* box = l.box;
    if (l.hasBox && box[0] <= box[2] && box[1] <= box[3] &&
        overlapsWidened(box, w.trim.data(), w.extra)) {
        if (overlapsWidened(box, w.shrunk, 0) &&
            layer.intersectsBox(w.trimFixed, PDFLayer::BoxTest::Bounds)) {
            l.onPage = true;
            l.nearPage = true;
        } else {
            l.nearPage = layer.intersectsBox(w.widenedFixed, PDFLayer::BoxTest::Bounds);
        }
    }
}

bool PreflightMaker::walkFormLayer(LayerWalk& w, WalkedLayer& l) {
    PDFLayer* layer = &l.layer;
    PDFTool& doc = w.doc;
    const int page = w.page;
    ReportMessage& scratch = w.scratch;
    auto* form = static_cast<PDFFormLayer*>(layer);
    const int bm = blendModeNumber(layer->getBlendMode());
    if (l.onPage && l.visible && bm >= 10 && bm <= 15) {
        PDFCSpace cmyk(PDFCSpace::kDeviceCMYK);
        noteColorSpace(doc, page, cmyk, Overprint::Off, OverprintMode::Zero, CosNewNull(), nullptr,
                       nullptr, Placement::OnPage);
    }
    const CheckItem& annot = item(kGroupContent, Check::OAnnot);
    CosObj formDict = form->object();
    if (annot.severity != kSevIgnore && CosObjGetType(formDict) == CosStream &&
        CosObjGetType(pdfDictGet(CosStreamDict(formDict), "KRVSAnnotType")) == CosName)
        addObjectMessage(scratch, page, kGroupContent, Check::OAnnot, kSevFixed,
                         text("IDS_PDFR_ACTION_APPLY").c_str(), l.hasBox ? l.box : nullptr);
    const CheckItem& blend = item(kGroupContent, Check::OBlend);
    if (w.report && blend.severity != kSevIgnore && l.visible && bm != 0 && bm != 16 &&
        (bm != 1 || blend.count() < 1 || blend.getInt(0) != 0)) {
        const char* name = ASAtomGetString(layer->getBlendMode());
        addObjectMessage(scratch, page, kGroupContent, Check::OBlend, blend.severity,
                         format("IDS_PDFR_CONTENT_BLENDING", {name ? name : ""}),
                         l.hasBox ? l.box : nullptr);
    }
    PDFLayerList* inner = form->innerList();
    if (!inner)
        return false;
    bool innerLineFixed = false;
    const bool innerChanged =
        walkPageObjects(doc, *inner, page, w.fix, scratch, form->formResources(w.resources),
                        w.bleed, w.report, w.counts, innerLineFixed);
    if (innerChanged) {
        form->markModified();
        // A line width fixed inside a scaled form belongs to this use only.
        if (innerLineFixed && !nearIdentity(layer->findMatrix()))
            form->makeResourceUnique();
    }
    return innerChanged;
}

bool PreflightMaker::cropFarRectangle(const LayerWalk& w, WalkedLayer& l) {
    // A filled or clipping rectangle far beyond the media box is cut back to it.
    PDFLayer& layer = l.layer;
    const double* mx = layer.findMatrix();
    const bool axisAligned = !mx || (std::fabs(mx[1]) <= 0.00001 && std::fabs(mx[2]) <= 0.00001) ||
                             (std::fabs(mx[0]) <= 0.00001 && std::fabs(mx[3]) <= 0.00001);
    if (!axisAligned || !layer.cropToBox(w.repairBox))
        return false;
    layer.getBBox(l.box, {.clipped = true, .withLineWidth = true});
    return true;
}

bool PreflightMaker::checkWalkedLayer(LayerWalk& w, WalkedLayer& l, bool inOwnMarks) {
    PDFTool& doc = w.doc;
    PDFLayer& layer = l.layer;
    const PDFLayer::Kind kind = l.kind;
    const int page = w.page;
    const bool fix = w.fix, report = w.report, visible = l.visible, onPage = l.onPage;
    double* box = l.box;
    bool changed = false;
    // Colour and content checks for what lies near the page.
    if (l.nearPage) {
        if (checkObjectColors(doc, layer, page, fix, box, w.scratch, w.resources, visible, onPage,
                              inOwnMarks, report))
            changed = true;
        if (checkContentObject(doc, layer, page, fix, box, w.scratch, visible, onPage, inOwnMarks,
                               w.bleed, report, w.lineFixed))
            changed = true;
    }
    // Images on the page.
    if (onPage &&
        ((kind >= PDFLayer::kXIma && kind <= PDFLayer::kIImaMask) || kind == PDFLayer::kForm) &&
        checkImage(doc, layer, page, fix, box, w.scratch, w.resources, onPage, inOwnMarks, report))
        changed = true;
    // Text.
    if (kind == PDFLayer::kText && l.nearPage) {
        if (!(box[0] < box[2] && box[1] < box[3]))
            layer.getBBox(box, {.withLineWidth = true});
        checkFont(doc, layer, page, fix, box, w.scratch, visible, onPage, inOwnMarks, report);
    }
    return changed;
}
