// LayerData: what the selected objects are made of: texts turned into their glyph outlines,
// filled paths into 1-bit image masks, and the font of selected texts replaced by a system
// font. The outlines and masks come from the registered PageGraphics.
#include "settings/layer_data.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/any_info.h"
#include "pdf/doc/outline_text_layers.h"
#include "pdf/doc/page_edit_history.h"
#include "pdf/doc/page_graphics.h"
#include "pdf/doc/page_layer_walk.h"
#include "pdf/doc/path_to_mask.h"
#include "pdf/doc/pdf_tool_x.h"
#include "pdf/fonts/pdf_font.h"
#include "pdf/fonts/pdf_font_set.h"
#include "pdf/layers/pdf_page.h"
#include "pdf/layers/pdf_path_layer.h"
#include "pdf/layers/pdf_text_layer.h"

namespace {

// The fonts that the selected texts show, each once.
std::vector<PDFFont*> layerFontsOf(const std::vector<PDFLayer*>& layers) {
    std::vector<PDFFont*> fonts;
    for (PDFLayer* l : layers) {
        if (l->getKind() != PDFLayer::kText)
            continue;
        const PDFTextState* ts = l->findTextState();
        if (ts && ts->font && std::find(fonts.begin(), fonts.end(), ts->font) == fonts.end())
            fonts.push_back(ts->font);
    }
    return fonts;
}

// "Fx<n>" with the first n that none of the dictionaries holds.
ASAtom layerFreeFontKey(const std::vector<CosObj>& dicts) {
    char key[32];
    for (int n = 1;; ++n) {
        std::snprintf(key, sizeof key, "Fx%d", n);
        bool taken = false;
        for (const CosObj& d : dicts)
            taken = taken || CosDictKnownKeyString(d, key);
        if (!taken)
            return ASAtomFromString(key);
    }
}

} // namespace

std::vector<PDFFont*> LayerData::selectedFonts() const {
    return layerFontsOf(selectedLayers());
}

CosObj LayerData::layerPageResources(WhenMissing missing) {
    CosObj resources = CosNewNull();
    PDPage current = nullptr;
    DURING
    current = PDDocAcquirePage(tool_->getPDDoc(), GetCurrentPage());
    CosObj pageObj = PDPageGetCosObj(current);
    resources = CosDictGetKeyString(pageObj, "Resources");
    if (CosObjGetType(resources) != CosDict && missing == WhenMissing::Made) {
        resources = CosNewDict(tool_->getCosDoc(), false, 4);
        CosDictPutKeyString(pageObj, "Resources", resources);
    }
    HANDLER
    resources = CosNewNull();
    END_HANDLER
    if (current)
        PDPageRelease(current);
    return resources;
}

CosObj LayerData::layerFontDictionary() {
    CosObj resources = layerPageResources(WhenMissing::Made);
    if (CosObjGetType(resources) != CosDict)
        return CosNewNull();
    CosObj fonts = CosDictGetKeyString(resources, "Font");
    if (CosObjGetType(fonts) != CosDict) {
        fonts = CosNewDict(tool_->getCosDoc(), false, 2);
        CosDictPutKeyString(resources, "Font", fonts);
    }
    return fonts;
}

bool LayerData::TextToOutlines() {
    if (!ready() || selected_ <= 0 || !beginChange())
        return false;
    PageGraphics* graphics = pageGraphics();
    AnyInfo* info = tool_->getInfo();
    if (!graphics) {
        if (info)
            info->addMessage(kInfoError, 3, "LayerData::TextToOutlines", kInfoMergeEqual);
        if (context_)
            ShowMessages({});
        return false;
    }
    std::string fonts, cmaps;
    const std::string base = tool_->getResourceFolder().osPath();
    findFontResourceFolders(base.c_str(), fonts, cmaps);
    // The outliner's fonts are those of this parse of the page: made for each conversion.
    std::unique_ptr<TextOutliner> outliner = graphics->newTextOutliner(
        info, fonts.empty() ? nullptr : fonts.c_str(), cmaps.empty() ? nullptr : cmaps.c_str());
    bool changed = false;
    if (outliner) {
        double area[4];
        std::copy(box_, box_ + 4, area);
        recordUndo(area);
        OutlineFontKinds kinds;
        kinds.type1 = kinds.trueType = kinds.fontFile3 = true;
        kinds.selectedOnly = true;
        // A clip without glyphs hides what it governs behind a square off the page.
        double media[4] = {0, 0, 0, 0};
        pageBoxOf(0, media);
        const double outside[2] = {std::min(media[0], media[2]) - 100,
                                   std::min(media[1], media[3]) - 100};
        first_ = nullptr;
        const int converted = outlineTextLayers(*layerList(), info, *outliner, kinds, outside);
        if (converted < 0) {
            // Half converted and never stored: the page model is read again from the page.
            edit_->undo(DialogData::pageView());
            edit_->clearRedo();
            UpdateSelection({.drawFrame = true, .statusText = true});
        } else if (converted > 0) {
            changed = true;
            RedrawSelection(area, {.statusText = true, .store = true});
        }
    }
    if (context_)
        ShowMessages({});
    return changed;
}

bool LayerData::CanRasterize() {
    for (PDFLayer* l : selectedLayers())
        if (l->getKind() == PDFLayer::kPath && l->isFilled() && !l->isStroked() && !l->isClip())
            return true;
    return false;
}

bool LayerData::RasterizePaths(double resolution) {
    if (!ready() || selected_ <= 0 || !(resolution > 0) || !beginChange())
        return false;
    AnyInfo* info = tool_->getInfo();
    if (!pageGraphics()) {
        if (info)
            info->addMessage(kInfoError, 3, "LayerData::RasterizePaths", kInfoMergeEqual);
        if (context_)
            ShowMessages({});
        return false;
    }
    CosObj resources = layerPageResources(WhenMissing::Made);
    if (CosObjGetType(resources) != CosDict)
        return false;
    double area[4];
    std::copy(box_, box_ + 4, area);
    recordUndo(area);
    CosDoc cos = tool_->getCosDoc();
    int counter = 1;
    // A path that also strokes or clips would lose that as a mask: only plain fills change.
    auto visit = [&](PDFLayerList& list, PDFLayer*& layer, CosObj within) -> int {
        if (!layer->selected || layer->getKind() != PDFLayer::kPath)
            return 0;
        auto* path = static_cast<PDFPathLayer*>(layer);
        const bool wasFirst = first_ == layer;
        PDFLayer* mask = replacePathByMask(list, *path, cos, within, resolution, counter);
        if (!mask)
            return 0;
        // The path is deleted: the first selected object must not point at it any more.
        if (wasFirst)
            first_ = mask->selected ? mask : nullptr;
        layer = mask;
        return 1;
    };
    const int converted = visitPageLayers(*layerList(), resources, visit);
    if (converted > 0) {
        if (first_ && !first_->selected)
            first_ = nullptr;
        RedrawSelection(area, {.statusText = true, .store = true});
    }
    if (context_)
        ShowMessages({});
    return converted > 0;
}

bool LayerData::ReplaceFont(const char* name) {
    if (!ready() || selected_ <= 0 || !name || !*name || !beginChange())
        return false;
    PDFFontSet* set = page()->fonts();
    if (!set)
        return false;
    double area[4];
    std::copy(box_, box_ + 4, area);
    recordUndo(area);
    const std::vector<PDFLayer*> chosen = selectedLayers();
    bool changed = false;
    for (PDFFont* old : layerFontsOf(chosen)) {
        PDFFont* replacement = set->findByBaseName(name);
        if (!replacement) {
            auto made = std::make_unique<PDFFont>(tool_->getCosDoc(), name, 0, true);
            // A system font that cannot be loaded: the texts keep their font.
            if (!made->valid || CosObjGetType(made->object()) != CosDict)
                continue;
            for (const CosObj& parent : old->parents())
                made->addParent(parent);
            if (made->parents().empty()) {
                // The old font came from no dictionary this parse saw: the page's own.
                CosObj fontDict = layerFontDictionary();
                if (CosObjGetType(fontDict) != CosDict)
                    continue;
                made->addParent(fontDict);
            }
            made->setName(layerFreeFontKey(made->parents()));
            made->replaceInParents(made->object());
            replacement = made.get();
            set->addFont(made.release(), PDFFontSet::FontEntry::Adopted);
        }
        if (replacement == old)
            continue;
        for (PDFLayer* l : chosen) {
            if (l->getKind() != PDFLayer::kText)
                continue;
            const PDFTextState* ts = l->findTextState();
            if (ts && ts->font == old)
                changed = static_cast<PDFTextLayer*>(l)->setFont(replacement, area) || changed;
        }
    }
    if (changed) {
        // The summary takes the new font from the texts (it keeps an edited state otherwise).
        first_ = nullptr;
        RedrawSelection(area, {.store = true});
        UpdateSelection({.drawFrame = true, .statusText = true});
    }
    return changed;
}
