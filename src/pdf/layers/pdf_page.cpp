#include "pdf/layers/pdf_page.h"

#include <cstring>

#include "base/fixed_point.h"
#include "pdf/content/bbox_parse.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/page_boxes.h"
#include "pdf/fonts/pdf_font_set.h"
#include "pdf/layers/pdf_com_layer.h"
#include "pdf/layers/pdf_form_layer.h"
#include "pdf/layers/pdf_iima_layer.h"
#include "pdf/layers/pdf_path_layer.h"
#include "pdf/layers/pdf_shade_layer.h"
#include "pdf/layers/pdf_text_layer.h"

namespace {

bool alwaysOpen(ASInt32, CosObj) {
    return true;
}

ASAtom atomOf(const char* name) {
    return ASAtomFromString(name[0] == '/' ? name + 1 : name);
}

} // namespace

PDFPage::PDFPage(const char* resourceFolder, ASInt32 defaultAnswer, ASInt32 patternList)
    : PDFPage(resourceFolder, nullptr, 0, patternList) {
    defaultAnswer_ = (defaultAnswer & 0xFFFF) != 0;
    test_ = nullptr;
}

PDFPage::PDFPage(const char* resourceFolder, MarkTest test, ASInt32 testValue, ASInt32 patternList)
    : folder_(resourceFolder ? resourceFolder : ""), main_(std::make_unique<PDFLayerList>()),
      patterns_((patternList & 0xFFFF) ? std::make_unique<PDFLayerList>() : nullptr),
      test_(test ? test : &alwaysOpen), testValue_(testValue) {
    std::memset(pageBox_, 0, sizeof pageBox_);
    // The page model writes forms on their own, so a form must carry what it uses.
    copyExtGStateIntoForms = true;
}

PDFPage::~PDFPage() = default;

// ---- Clip bounds ----

const ASFixed* PDFPage::clipArgument() const {
    if (clips_.empty())
        return nullptr;
    if (clipRect_[0] && FixedRectEqual(clips_[0].data(), pageBox_, 655))
        return nullptr;
    return clips_[0].data();
}

PDFLayer::ClipFit PDFPage::clipFit() const {
    return !clips_.empty() && clipRect_[0] ? PDFLayer::ClipFit::Exact : PDFLayer::ClipFit::Bounds;
}

void PDFPage::pushClip() {
    if (clips_.empty())
        return;
    if (clipDepth_ + 1 >= static_cast<int>(clips_.size())) {
        std::array<ASFixed, 4> box{pageBox_[0], pageBox_[1], pageBox_[2], pageBox_[3]};
        clips_.resize(clips_.size() + 20, box);
        clipRect_.resize(clipRect_.size() + 20, 1);
    }
    ++clipDepth_;
    clips_[clipDepth_] = clips_[0];
    clipRect_[clipDepth_] = clipRect_[0];
}

void PDFPage::popClip() {
    if (clipDepth_ < 1)
        return;
    clips_[0] = clips_[clipDepth_];
    clipRect_[0] = clipRect_[clipDepth_];
    --clipDepth_;
}

// ---- Layers ----

PDFLayerList* PDFPage::targetList(LayerTarget target) {
    const bool toPatternList = target == LayerTarget::Patterns;
    PDFFormLayer* form = formLayers_[level_];
    if (form)
        return toPatternList && form->patternList() ? form->patternList() : form->innerList();
    return toPatternList && patterns_ ? patterns_.get() : main_.get();
}

void PDFPage::addLayer(PDFLayer* layer, LayerTarget target) {
    PDFLayerList* list = targetList(target);
    if (!list) {
        delete layer;
        return;
    }
    ++layersMade_;
    const PDFLayer::Kind kind = layer->getKind();
    const bool force = kind == PDFLayer::kForm || kind == PDFLayer::kSave ||
                       kind == PDFLayer::kRestore || list->count % 50 == 0;
    bool textStart = false;
    if (kind == PDFLayer::kText) {
        textStart = !list->last || list->last->getKind() != PDFLayer::kText;
        static_cast<PDFTextLayer*>(layer)->firstOfRun = textStart;
    }
    list->insert(layer, nullptr);
    if (layer->previous)
        layer->shareClipBox(*layer->previous);
    layer->takeState(state(), reference_, force, textStart, &shared_);
    reference_.copy(state());
}

void PDFPage::setLayers(PDFLayerList* list, OldLayers old) {
    if (old == OldLayers::Kept)
        (void)main_.release(); // the caller keeps the old list
    main_.reset(list);
}

namespace {

bool layerLimitReached(PDFPage& page) {
    return page.layerCount() >= page.maxLayers;
}

} // namespace

#define FP_ADD_LAYER(expr)                                                                         \
    do {                                                                                           \
        if (layerLimitReached(*this)) {                                                            \
            failOperator("limit reached");                                                         \
            return false;                                                                          \
        }                                                                                          \
        addLayer(expr, LayerTarget::Content);                                                      \
    } while (0)

bool PDFPage::setPage(PDPage page) {
    main_->clear();
    reference_.reset();
    shared_ = PDFLayer::SharedParts();
    layersMade_ = 0;
    textClip_.reset();
    for (auto& f : formLayers_)
        f = nullptr;
    bool ok = true;
    DURING
    // Reading leaves the page as it is: a page without Resources gets them at its first write.
    CosObj pageObj = PDPageGetCosObj(page);
    ASFixedRect box;
    pdfGetPageMediaBox(pageObj, &box);
    fixedRectSides(box, pageBox_);
    HANDLER
    ok = false;
    END_HANDLER
    std::array<ASFixed, 4> pb{pageBox_[0], pageBox_[1], pageBox_[2], pageBox_[3]};
    if (clips_.empty()) {
        clips_.assign(20, pb);
        clipRect_.assign(20, 1);
    }
    clips_[0] = pb;
    clipRect_[0] = 1;
    clipDepth_ = 0;
    ok = PDFParse::setPage(page) && ok;
    if (ok)
        loadFontCMaps(folder_.c_str());
    const bool patternsOk = ok && loadPatternLayers(pageResources(), patterns_.get());
    return ok && patternsOk;
}

bool PDFPage::reset() {
    return PDFParse::reset();
}

bool PDFPage::loadPatternLayers(CosObj resources, PDFLayerList* list) {
    if (!list)
        return true;
    list->clear();
    if (CosObjGetType(resources) != CosDict)
        return true;
    CosObj patterns = CosDictGetKeyString(resources, "Pattern");
    if (CosObjGetType(patterns) != CosDict)
        return true;
    for (const PDFEntry& e : pdfEntries(patterns)) {
        CosObj p = e.value;
        if (CosObjGetType(p) != CosStream)
            continue;
        CosObj type = pdfDictGet(p, "PatternType"), paint = pdfDictGet(p, "PaintType");
        if (pdfGetInt(type) != 1 || pdfGetInt(paint) != 1)
            continue;
        xobjectDict_ = patterns;
        std::string name = "/";
        name += ASAtomGetString(CosNameValue(e.key));
        // Pattern cells go to the pattern list of the level that holds them.
        if (!XForm(name.c_str(), p))
            return false;
    }
    return true;
}

bool PDFPage::saveState() {
    if (layerLimitReached(*this)) {
        failOperator("limit reached");
        return false;
    }
    pushClip();
    if (!PDFParse::saveState())
        return false;
    addLayer(new PDFSaveLayer(), LayerTarget::Content);
    return true;
}

bool PDFPage::restoreState() {
    PDFParse::restoreState();
    FP_ADD_LAYER(new PDFRestoreLayer());
    popClip();
    return true;
}

bool PDFPage::beginText() {
    FP_ADD_LAYER(new PDFBeginTextLayer());
    return PDFParse::beginText();
}

bool PDFPage::endText() {
    FP_ADD_LAYER(new PDFEndTextLayer());
    if (textClip_) {
        intersectFixedRect(clips_[0].data(), textClip_->data());
        clipRect_[0] = 0;
        textClip_.reset();
    }
    return PDFParse::endText();
}

bool PDFPage::endPath(ASInt32 flags) {
    if (layerLimitReached(*this)) {
        failOperator("limit reached");
        return false;
    }
    auto* layer = new PDFPathLayer(segmentKinds(), segmentCount(), coordinates(), coordinateCount(),
                                   flags, clipArgument(), clipFit());
    addLayer(layer, LayerTarget::Content);
    if (layer->isClip() && !clips_.empty()) {
        ASFixed box[4];
        layer->getFixedBBox(box, PDFLayer::LineWidth::Included);
        intersectFixedRect(clips_[0].data(), box);
        clipRect_[0] = clipRect_[0] && layer->isRectangular();
    }
    return PDFParse::endPath(flags);
}

bool PDFPage::shading(PDFResObj* shade) {
    // The name the content used: the set's item may carry another name for the same object.
    const PDFToken& operand = operands().at(0);
    const ASAtom name =
        operand.kind == PDFToken::kName ? atomOf(operand.text.c_str()) : shade->name();
    FP_ADD_LAYER(new PDFShadeLayer(name, shade->object(), pageBox_, clipArgument(), clipFit()));
    return PDFParse::shading(shade);
}

bool PDFPage::show(const unsigned char* bytes, int length) {
    if (layerLimitReached(*this)) {
        failOperator("limit reached");
        return false;
    }
    // The operand being shown tells whether it was written in hexadecimal.
    bool hex = false;
    for (int i = 0; i < operands().count; ++i) {
        const PDFToken& t = operands().at(i);
        if (t.kind == PDFToken::kHexString &&
            reinterpret_cast<const unsigned char*>(t.text.data()) == bytes) {
            hex = true;
            break;
        }
    }
    auto* layer = new PDFTextLayer(bytes, length, hex, clipArgument(), clipFit());
    addLayer(layer, LayerTarget::Content);
    if (layer->isClip()) {
        ASFixed box[4];
        if (layer->getFixedBBox(box, PDFLayer::LineWidth::Included)) {
            if (!textClip_)
                textClip_ = std::make_unique<std::array<ASFixed, 4>>(
                    std::array<ASFixed, 4>{box[0], box[1], box[2], box[3]});
            else
                unionFixedRect(textClip_->data(), box);
        }
    }
    const bool ok = PDFParse::show(bytes, length);
    std::memcpy(reference_.text.textMatrix, state().text.textMatrix,
                sizeof reference_.text.textMatrix);
    return ok;
}

bool PDFPage::inlineImage() {
    FP_ADD_LAYER(new PDFIImaLayer(imageAttrs(), inlineData().data(), inlineDataLength(),
                                  clipArgument(), clipFit()));
    return true;
}

bool PDFPage::XImage(const char* name, CosObj image) {
    FP_ADD_LAYER(new PDFXImaLayer(atomOf(name), image, xobjectDict(), imageAttrs(), clipArgument(),
                                  clipFit()));
    return PDFParse::XImage(name, image);
}

bool PDFPage::XObject(const char* name, CosObj obj) {
    FP_ADD_LAYER(new PDFXObjLayer(atomOf(name), obj, xobjectDict(), clipArgument(), clipFit()));
    return PDFParse::XObject(name, obj);
}

bool PDFPage::XForm(const char* name, CosObj form) {
    const bool entered = beginForm(name, form, FormClip::None);
    PDFGState saved(reference_);
    bool ok = entered;
    if (entered && formLayers_[level_] && formLayers_[level_]->isOpen()) {
        // The form is written on its own: its first layers carry their complete state.
        state().markUnset();
        if (CosObjGetType(pdfDictGet(form, "Group")) == CosDict)
            state().ext.resetForGroup(document());
        reference_.copy(state());
        ok = parseContents(form);
    }
    const bool closed = endForm();
    reference_.copy(saved);
    return ok && closed;
}

bool PDFPage::beginForm(const char* name, CosObj form, FormClip) {
    if (!formLimitsAllowEntry(form))
        return false;
    if (layerLimitReached(*this)) {
        failOperator("limit reached");
        failedForm_ = true;
        return false;
    }
    pushClip();
    if (!PDFParse::saveState()) {
        popClip();
        failedForm_ = true;
        return false;
    }
    const bool open = test_ ? test_(testValue_, form) : defaultAnswer_;
    // Type is optional in a pattern: a cell without it is known by its PatternType, else it
    // would be written into the page's content as a Do of a name no XObject has.
    CosObj type = pdfDictGet(form, "Type");
    const bool pattern =
        (CosObjGetType(type) == CosName && CosNameValue(type) == ASAtomFromString("Pattern")) ||
        CosObjGetType(pdfDictGet(form, "PatternType")) == CosInteger;
    auto* layer = new PDFFormLayer(
        atomOf(name), form, xobjectDict(), clipArgument(),
        open ? PDFFormLayer::FormContent::Opened : PDFFormLayer::FormContent::Closed,
        patterns_ ? PDFFormLayer::PatternList::Made : PDFFormLayer::PatternList::None, clipFit());
    // A pattern cell painted with Do while there is no pattern list joins the main list.
    addLayer(layer, pattern && patterns_ ? LayerTarget::Patterns : LayerTarget::Content);
    ++level_;
    setLevel(level_, form, pdfDictGet(form, "Resources"), atomOf(name), stack_.depth);
    formLayers_[level_] = layer;
    readDefaultColorSpaces();
    bool ok = loadPatternLayers(levels_[level_].resources, layer->patternList());
    CosObj matrix = pdfDictGet(form, "Matrix");
    if (CosObjGetType(matrix) == CosArray && CosArrayLength(matrix) == 6) {
        double m[6];
        pdfGetNumberArray(matrix, m);
        state().concat(m);
    }
    std::memcpy(levels_[level_].matrix, state().matrix, sizeof state().matrix);
    layer->setStartMatrix(state().matrix);
    if (!clips_.empty()) {
        ASFixed box[4];
        if (layer->getFixedBBox(box, PDFLayer::LineWidth::Included))
            intersectFixedRect(clips_[0].data(), box);
        const double* m = state().matrix;
        const bool axis = (std::abs(m[0]) < 1e-5 && std::abs(m[3]) < 1e-5) ||
                          (std::abs(m[1]) < 1e-5 && std::abs(m[2]) < 1e-5);
        clipRect_[0] = clipRect_[0] && axis;
    }
    return ok;
}

bool PDFPage::endForm() {
    if (failedForm_) {
        failedForm_ = false;
        return true;
    }
    if (level_ > 0) {
        while (stack_.depth > levels_[level_].depth)
            restoreState();
        formLayers_[level_] = nullptr;
        leaveLevel(level_);
        --level_;
    }
    PDFParse::restoreState();
    popClip();
    return true;
}

bool PDFPage::beginMarked(bool withProperties) {
    PDFTokenList copy(operands());
    copy.count = operands().count - 1; // the operands without the operator
    FP_ADD_LAYER(new PDFBeginMarkLayer(ASAtomFromString(withProperties ? "BDC" : "BMC"), &copy));
    return true;
}

bool PDFPage::endMarked() {
    FP_ADD_LAYER(new PDFEndMarkLayer());
    return true;
}

bool PDFPage::markPoint(bool withProperties) {
    PDFTokenList copy(operands());
    copy.count = operands().count - 1;
    FP_ADD_LAYER(new PDFSetMarkLayer(ASAtomFromString(withProperties ? "DP" : "MP"), &copy));
    return true;
}

bool PDFPage::beginCompat() {
    FP_ADD_LAYER(new PDFBeginCompatLayer());
    return PDFParse::beginCompat();
}

bool PDFPage::endCompat() {
    FP_ADD_LAYER(new PDFEndCompatLayer());
    return PDFParse::endCompat();
}

bool PDFPage::postScript(const char* bytes, int length) {
    FP_ADD_LAYER(new PDFPSLayer(bytes, length, clipArgument(), clipFit()));
    return true;
}
