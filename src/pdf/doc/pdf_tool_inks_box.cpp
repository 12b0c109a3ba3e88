// Inks painted inside a page box: what the page model finds painting in the box, as opposed to
// the colour spaces the page merely defines.
#include "pdf/doc/pdf_tool.h"

#include <memory>
#include <vector>

#include "base/any_info.h"
#include "base/fixed_point.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "pdf/content/parse_error_report.h"
#include "pdf/cos/cos_access.h"
#include "pdf/doc/pdf_tool_util.h"
#include "pdf/layers/pdf_form_layer.h"
#include "pdf/layers/pdf_page.h"

namespace {

// What one walk is asked and has found so far; a flag pointer is null when not asked.
struct InkBoxWalk {
    // Points at the fixed-point box of the page in hand; getInksInBox sets it anew before each
    // walk.
    const ASFixed* rect = nullptr;
    const std::vector<ASAtom>* atoms = nullptr;
    // used and white run parallel to atoms: entry i speaks of ink i. Copies of the walk share them
    // through the pointers.
    std::vector<bool>* used = nullptr;
    std::vector<bool>* white = nullptr;
    bool* overprint = nullptr;
    bool* knockout = nullptr;
    bool* transparency = nullptr;

    // True while a question is still open: a flag asked for but false, an ink not yet seen, or
    // white asked for and not yet found. With used at true, false the answer is true whatever the
    // flags say.
    bool goesOn() const {
        for (bool* flag : {overprint, knockout, transparency})
            if (flag && !*flag)
                return true;
        for (bool u : *used)
            if (!u)
                return true;
        if (white)
            for (bool w : *white)
                if (!w)
                    return true;
        return false;
    }
};

// Whether the walk should go on.
bool collectInksInRect(CosObj resources, PDFLayerList& list, InkBoxWalk walk) {
    for (PDFLayer* l = list.first; l; l = l->next) {
        if (l->getKind() == PDFLayer::kForm) {
            auto* form = static_cast<PDFFormLayer*>(l);
            PDFLayerList* inner = form->innerList();
            if (!inner || !form->isPainted())
                continue;
            // A flag found true needs no further asking inside the form.
            InkBoxWalk nested = walk;
            for (bool** flag : {&nested.overprint, &nested.knockout, &nested.transparency})
                if (*flag && **flag)
                    *flag = nullptr;
            // The nested answer can be dropped because walk itself is asked again at the end, and
            // what was found inside the form is already visible through the shared pointers. The
            // inner layers are tested against the same box.
            collectInksInRect(form->formResources(resources), *inner, nested);
            continue;
        }
        if (!l->isPainted() || l->isClip() || l->isOperatorLayer() || l->isMarker() ||
            !l->intersectsBox(walk.rect, PDFLayer::BoxTest::Bounds))
            continue;
        for (size_t i = 0; i < walk.atoms->size(); ++i)
            if (!(*walk.used)[i] &&
                l->usesColorants(resources, &(*walk.atoms)[i], 1, PDFLayer::Knockouts::Ignored))
                (*walk.used)[i] = true;
        // One white layer sets every entry, not just those of its own inks, so white answers for
        // the walked pages as a whole.
        if (walk.white && (l->paintsWhite(false) || l->isWhiteImage()))
            walk.white->assign(walk.white->size(), true);
        if (walk.transparency && l->isTransparent(BlendModes::Counted))
            *walk.transparency = true;
        // Both answers come from one call into locals, and the caller's flags are only ever raised
        // here, so a later layer cannot undo an earlier find.
        if (walk.overprint || walk.knockout) {
            bool overprints = false, knocks = false;
            l->getOverprint(&overprints, &knocks, AllSeparation::Ignored);
            if (walk.overprint && overprints)
                *walk.overprint = true;
            if (walk.knockout && knocks)
                *walk.knockout = true;
        }
    }
    return walk.goesOn();
}

} // namespace

// Watches the process inks and the inks of the pages' colour spaces, walks the page layers against
// the named box and returns copies of the inks that painted. Once the walk has begun, false means
// that a page or its box could not be read; the table still holds what the other pages gave.
bool PDFTool::getInksInBox(int32_t first, int32_t last, SColTable* table, bool* overprint,
                           bool* knockout, bool* transparency, const char* box,
                           WhiteLayer whiteLayer) {
    const bool layerFlag = whiteLayer == WhiteLayer::Marked;
    if (!doc_ || !table)
        return false;
    const bool neededSave = (PDDocGetFlags(doc_) & PDDocNeedsSave) != 0;
    for (bool* flag : {overprint, knockout, transparency})
        if (flag)
            *flag = false;
    // With no transparency on the pages this flag would stay false, and goesOn would keep the walk
    // running to the last page waiting for it. The question is dropped and the caller's flag stays
    // false.
    if (transparency && !usesTransparency(first, last))
        transparency = nullptr;
    table->clear();

    SColTable temp;
    temp.addProcessColors();
    fillColorTable(&temp, first, last, InkOutput::Own);
    std::vector<ASAtom> atoms;
    for (int i = 0; i < temp.getCount(); ++i)
        atoms.push_back(ASAtomFromString(temp.at(i)->getName() ? temp.at(i)->getName() : ""));
    std::vector<bool> used(atoms.size(), false), white(atoms.size(), false);

    InkBoxWalk walk;
    walk.atoms = &atoms;
    walk.used = &used;
    walk.white = layerFlag ? &white : nullptr;
    walk.overprint = overprint;
    walk.knockout = knockout;
    walk.transparency = transparency;

    bool allRead = true, goesOn = true;
    for (int32_t n = first; n <= last && goesOn; ++n) {
        double r[4];
        if (!getPageBox(n, box, r)) {
            allRead = false;
            continue;
        }
        ASFixed rect[4];
        DoubleRectToFixedRect(rect, r);
        walk.rect = rect;
        if (!hostFrame([&] {
                PageHolder page(doc_, n);
                PDFPage model(resourceFolder_.osPath().c_str(), 1, 1);
                if (model.setPage(page.get()) &&
                    model.parseContents(dictGet(page.obj(), "Contents")) && model.layers()) {
                    goesOn = collectInksInRect(model.pageResources(), *model.layers(), walk);
                } else {
                    reportWalkerFailure(model, info_);
                    allRead = false;
                }
            }))
            allRead = false;
    }

    for (size_t i = 0; i < used.size(); ++i) {
        if (!used[i])
            continue;
        auto copy = std::make_unique<SColor>(*temp.at(static_cast<int>(i)), true);
        // Layer 1 needs both the Marked request and white found in the box; otherwise the layer is
        // 0.
        copy->setLayer(layerFlag && white[i] ? 1 : 0);
        table->add(std::move(copy));
    }
    if (!neededSave)
        PDDocClearFlags(doc_, PDDocNeedsSave);
    return allRead;
}
