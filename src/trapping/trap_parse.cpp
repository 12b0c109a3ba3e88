#include "trapping/trap_parse.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/object.h"
#include "base/obj_trfm.h"
#include "graphics/obj_bitmap.h"
#include "graphics/obj_graphic.h"
#include "graphics/obj_mask.h"
#include "pdf/cos/image_attrs.h"
#include "pdf/cos/pdf_token_list.h"
#include "trapping/cont_mod.h"
#include "trapping/layer.h"
#include "trapping/layer_group.h"
#include "trapping/page.h"
#include "trapping/trap_info.h"
#include "trapping/trap_list.h"

TrapParse::TrapParse(Page* page, TrapColor& table, TrapParams& params, int32_t engineVersion,
                     bool applyOverprint, const std::vector<int32_t>* layerTable)
    : page_(page), table_(table), params_(params), engineVersion_(engineVersion),
      layerTable_(layerTable), applyOverprint_(applyOverprint) {
    if (page_ && page_->root())
        for (Layer* l = page_->root()->firstLeaf(); l; l = l->nextLeaf())
            leaves_.push_back(l);
}

TrapParse::~TrapParse() {
    Object::Release(current_);
    Object::Release(textTrap_);
}

void TrapParse::applyOverprint(bool isFill) {
    // Numbers from the page: their sum is taken in 64 bits.
    if (!applyOverprint_ || layerIndex_ < 1 || layerRun_ < 1 ||
        int64_t(layerIndex_) + layerRun_ > int64_t(leafCount()))
        return;
    PDFGState& s = state();
    const bool fill = s.ext.fillOverprint != 0, stroke = s.ext.strokeOverprint != 0;
    Layer* first = leaves_[size_t(layerIndex_)];
    const bool modeRule = first->isFlatColor() && (engineVersion_ <= 37 || s.ext.overprintMode == 1);
    const PDFCSpace& space = isFill ? s.color.fillSpace : s.color.strokeSpace;
    const bool notGray = space.kind() != PDFCSpace::kDeviceGray;
    const bool flag = isFill ? fill : stroke;
    for (int32_t i = layerIndex_; i < layerIndex_ + layerRun_; ++i)
        leaves_[size_t(i)]->setOverprint(table_, flag, flag, modeRule, notGray, &s);
    layerIndex_ = 0;
}

bool TrapParse::endText() {
    return PDFParse::endText();
}

bool TrapParse::endPath(ASInt32 flags) {
    const bool paints = flags & (kStroke | kFillNonZero | kFillEvenOdd);
    if (!inTrap_ && paints)
        applyOverprint((flags & (kFillNonZero | kFillEvenOdd)) != 0);
    // The area a trap paints is its outline.
    if (inTrap_ && current_ && (flags & (kFillNonZero | kFillEvenOdd))) {
        const double* m = state().matrix;
        ObjTrfm t(m[0], m[2], m[4], m[1], m[3], m[5]);
        t.pointsToMicrons();
        ObjRef<ObjGraphic> g = ObjRef<ObjGraphic>::adopt(
            new ObjGraphic(*this, true, nullptr, &t, nullptr, false, false, false, true));
        if (g->itemCount() > 0) {
            if (!current_->shape) {
                g->updateBounds();
                current_->setShape(g.get());
            } else if (current_->shape->isGraphic()) {
                static_cast<ObjGraphic*>(current_->shape)->appendFrom(*g, true, false);
                current_->shape->updateBounds();
            }
        }
    }
    return PDFParse::endPath(flags);
}

bool TrapParse::shading(PDFResObj* shade) {
    if (!inTrap_)
        applyOverprint(true);
    return PDFParse::shading(shade);
}

bool TrapParse::show(const unsigned char* bytes, int length) {
    if (!inTrap_)
        applyOverprint(state().text.renderMode != 1);
    return PDFParse::show(bytes, length);
}

bool TrapParse::inlineImage() {
    if (!inTrap_)
        applyOverprint(true);
    return PDFParse::inlineImage();
}

bool TrapParse::XImage(const char* name, CosObj image) {
    if (!inTrap_ || !current_ || !(current_->flags & ContMod::kBitmap)) {
        applyOverprint(true);
    } else if (!current_->shape) {
        // The spread (or choked) mask a bitmap trap paints is its outline, known by the trap
        // record the spreading left in its dictionary.
        CosObj tools = CosObjGetType(image) == CosStream
                           ? CosDictGet(CosStreamDict(image), ASAtomFromString("KRVS_Tools"))
                           : CosNewNull();
        CosObj record = CosObjGetType(tools) == CosDict
                            ? CosDictGet(tools, ASAtomFromString("TrapInfo"))
                            : CosNewNull();
        CosObj xobjects = CosObjGetType(pageResources()) == CosDict
                              ? CosDictGet(pageResources(), ASAtomFromString("XObject"))
                              : CosNewNull();
        if (CosObjGetType(record) == CosDict && CosObjGetType(xobjects) == CosDict) {
            ImageAttrs attrs;
            pdfInitImageAttrs(&attrs);
            pdfReadImageAttrs(image, pageResources(), pageResources(), false, &attrs);
            const double* m = state().matrix;
            ObjTrfm t(m[0], m[2], m[4], m[1], m[3], m[5]);
            t.pointsToMicrons();
            ObjRef<ObjBitmap> bitmap = ObjRef<ObjBitmap>::adopt(new ObjBitmap(
                attrs, image, name[0] == '/' ? name + 1 : name, xobjects, &t, nullptr));
            bitmap->updateBounds();
            current_->setShape(bitmap.get());
            endTrap();
        }
    }
    return PDFParse::XImage(name, image);
}

bool TrapParse::beginMarked(bool withProperties) {
    if (operands().count > 0) {
        const PDFToken& tag = operands().at(0);
        if (tag.kind == PDFToken::kName && tag.text.compare(0, 10, "/KRVS_Trap") == 0) {
            inTrap_ = true;
            beginTrap();
        } else if (tag.kind == PDFToken::kName && tag.text.compare(0, 9, "/KRVS_Lay") == 0) {
            int64_t n = -1, r = 1;
            if (tag.text.size() > 9)
                n = std::atoll(tag.text.c_str() + 9);
            for (int i = 1; i + 1 < operands().count; ++i) {
                const PDFToken& k = operands().at(i);
                const PDFToken& v = operands().at(i + 1);
                if (k.kind != PDFToken::kName || !v.isNumber())
                    continue;
                if (k.text == "/N")
                    n = v.getInt();
                else if (k.text == "/R")
                    r = v.getInt();
            }
            // A section beyond the page's layers is no section of this page.
            if (n >= 0 && n <= leafCount() && r >= 1 && n + r <= int64_t(leafCount()) + 1) {
                layerIndex_ = int32_t(n);
                layerRun_ = int32_t(r);
            }
        }
    }
    return PDFParse::beginMarked(withProperties);
}

void TrapParse::beginTrap() {
    Object::Release(current_);
    current_ = nullptr;
    std::vector<PDFToken> tokens;
    for (int i = 0; i < operands().count; ++i)
        tokens.push_back(operands().at(i));
    TrapDecision none;
    ObjRef<ContMod> trap = ObjRef<ContMod>::adopt(new ContMod(none, table_.count(), nullptr, nullptr));
    int64_t up = -1, low = -1;
    const bool read = trap->readMark(400, table_.count(), tokens.data(), int32_t(tokens.size()),
                                     &up, &low);
    if (!read) {
        if (trap->decision.mode != 5)
            ++trapsLost_;
        return;
    }
    // Numbers from the page go through the index map only when they are inside it.
    auto mapped = [this](int64_t n) -> int64_t {
        if (!layerTable_)
            return n;
        if (n < 0 || n >= int64_t(layerTable_->size()))
            return -2;
        return (*layerTable_)[size_t(n)];
    };
    const int64_t u = mapped(up);
    const int64_t l = low >= 0 ? mapped(low) : -1;
    const int64_t count = int64_t(leaves_.size());
    if (u < 0 || u >= count || (low >= 0 && (l < 0 || l >= count))) {
        ++trapsLost_;
        return;
    }
    trap->upper = leaves_[size_t(u)];
    trap->lower = low >= 0 ? leaves_[size_t(l)] : nullptr;
    current_ = trap.release();
}

void TrapParse::endTrap() {
    if (!current_)
        return;
    TrapInfo* info = current_->upper ? current_->upper->trapInfo() : nullptr;
    if (current_->shape && info) {
        if (!info->traps)
            info->traps = new TrapList();
        info->traps->add(current_);
    } else if (!current_->shape) {
        ++trapsLost_;
    }
    Object::Release(current_);
    current_ = nullptr;
}

bool TrapParse::endMarked() {
    if (inTrap_)
        endTrap();
    inTrap_ = false;
    return PDFParse::endMarked();
}
