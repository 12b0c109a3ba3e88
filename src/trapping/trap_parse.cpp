#include "trapping/trap_parse.h"

#include <cstdlib>
#include <cstring>

#include "base/object.h"
#include "graphics/obj_mask.h"
#include "trapping/cont_mod.h"
#include "trapping/layer.h"
#include "trapping/layer_group.h"
#include "trapping/page.h"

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
    if (!applyOverprint_ || layerIndex_ < 1 || layerIndex_ + layerRun_ > leafCount())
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
    if (!inTrap_)
        applyOverprint(true);
    return PDFParse::XImage(name, image);
}

bool TrapParse::beginMarked(bool withProperties) {
    if (operands().count > 0) {
        const PDFToken& tag = operands().at(0);
        if (tag.kind == PDFToken::kName && tag.text.compare(0, 10, "/KRVS_Trap") == 0) {
            inTrap_ = true;
        } else if (tag.kind == PDFToken::kName && tag.text.compare(0, 9, "/KRVS_Lay") == 0) {
            int32_t n = -1, r = 1;
            if (tag.text.size() > 9)
                n = std::atoi(tag.text.c_str() + 9);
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
            if (n >= 0) {
                layerIndex_ = n;
                layerRun_ = r < 1 ? 1 : r;
            }
        }
    }
    return PDFParse::beginMarked(withProperties);
}

bool TrapParse::endMarked() {
    inTrap_ = false;
    return PDFParse::endMarked();
}
