/*
 * Holds a layer's trap entries together with the outlines to be cut out of that layer's own
 * painting. collectClips gathers outlines into this list and into the lists of other layers the
 * trap concerns; beginClip turns them into one PDF clip and endClip closes it. clips_ links those
 * two calls: if it is still set after beginClip, a graphics state is open. redirectTraps can flip
 * entries to the other side, and writeTraps emits them by side.
 */
#include "trapping/trap_list.h"

#include <algorithm>
#include <vector>

#include "base/obj_rect.h"
#include "graphics/obj_graphic.h"
#include "pdf/cos/pdf_content_buf.h"
#include "trapping/cont_mod.h"
#include "trapping/layer.h"
#include "trapping/layer_util.h"
#include "trapping/trap_enter.h"
#include "trapping/trap_info.h"

namespace {

} // namespace

// Each entry becomes a ContMod of its own, so a direction flipped here leaves the other list
// alone. Gathered clips are not carried over.
TrapList::TrapList(TrapList& other, int32_t inkCount) {
    for (ContMod* t : itemsOf<ContMod>(&other.traps_)) {
        ObjRef<ContMod> copy = ObjRef<ContMod>::adopt(new ContMod(*t, inkCount));
        traps_.Add(copy.get());
    }
}

TrapList::~TrapList() {
    releaseClips();
}

ContMod* TrapList::at(int32_t i) const {
    return static_cast<ContMod*>(traps_.at(i));
}

// Keeps entries ascending by the lower layer's trap number. Inserting 5 into 3, 5, 8 puts it
// before the existing 5; with no equal or higher number the cursor ends at the sentinel and the
// entry goes last.
bool TrapList::insertSorted(ContMod* trap) {
    if (!trap)
        return false;
    const int32_t n = trapNumberOf(trap->lower);
    PtrList& l = traps_.ptrList();
    for (l.cursor = l.first; l.cursor != l.sentinel(); l.cursor = l.cursor->next) {
        auto* t = static_cast<ContMod*>(static_cast<Object*>(l.cursor->item));
        if (t->lower && trapNumberOf(t->lower) >= n)
            break;
    }
    if (!traps_.insertBeforeCursor(trap))
        return false;
    trap->Retain();
    return true;
}

void TrapList::addClip(ObjMask* outline) {
    if (!outline)
        return;
    if (!clips_)
        clips_ = new ObjList();
    clips_->Add(outline);
}

// A trap's shape is cut from this layer, and also from layers between the pair that share ink with
// the upper one and whose box meets the trap's.
void TrapList::collectClips(TrapInfo& info, int32_t inkCount) {
    for (ContMod* t : itemsOf<ContMod>(&traps_)) {
        if (t->flags == 0 || !t->shape || !t->coversLower(inkCount))
            continue;
        addClip(t->shape);
        TrapInfo* li = t->lower ? t->lower->trapInfo() : nullptr;
        TrapInfo* ui = t->upper ? t->upper->trapInfo() : nullptr;
        if (!li || !ui)
            continue;
        ObjRef<ObjRect> box = ObjRef<ObjRect>::adopt(t->getBBox());
        if (!box)
            continue;
        const std::vector<Layer*> above = itemsOf<Layer>(&li->above);
        for (Layer* m : itemsOf<Layer>(&info.below)) {
            TrapInfo* mi = m->trapInfo();
            // The candidate comes from info.below, so requiring a number above the lower layer's,
            // and membership in that layer's above list, leaves only layers stacked over it.
            if (!mi || mi->tints.inkClass == 1 || mi->number <= li->number ||
                m->hasTransparentGState() || !ui->sharesInk(*mi, inkCount, -1) ||
                std::find(above.begin(), above.end(), m) == above.end())
                continue;
            ObjRef<ObjRect> mb = ObjRef<ObjRect>::adopt(m->getBBox());
            if (!mb || !mb->overlapsBy(*box, 0.001, 0.001))
                continue;
            if (!mi->traps)
                mi->traps = new TrapList();
            mi->traps->addClip(t->shape);
        }
    }
}

void TrapList::releaseClips() {
    Object::Release(clips_);
    // Null is what beginClip and endClip read as "no clip", and the destructor releases again.
    clips_ = nullptr;
}

ContMod* TrapList::findByNeighbour(Layer* layer) {
    for (ContMod* t : itemsOf<ContMod>(&traps_))
        if (t->lower == layer)
            return t;
    return nullptr;
}

bool TrapList::hasFormNeighbour(bool all) {
    for (ContMod* t : itemsOf<ContMod>(&traps_)) {
        if (!t->lower || (!all && t->decision.direction == 1))
            continue;
        if (t->lower->isFormLayer())
            return true;
        for (Layer* p = t->lower->parent(); p; p = p->parent())
            if (p->isFormLayer())
                return true;
    }
    return false;
}

// An entry against a one-ink partner follows the entries against the many-ink or see-through
// layers under that partner. If all those found have direction 1, it becomes 1 too; a single 0
// among them, or none found, leaves it unchanged.
int32_t TrapList::redirectTraps(int32_t inkCount, bool all) {
    std::vector<ContMod*> collected;
    const std::vector<ContMod*> traps = itemsOf<ContMod>(&traps_);
    for (ContMod* t : traps) {
        if (t->shape || !t->lower || t->decision.direction != 0 || (!all && t->decision.blackTrap))
            continue;
        TrapInfo* li = t->lower->trapInfo();
        if (li && li->countInks(inkCount, 0) == 1 && !li->seeThrough)
            collected.push_back(t);
    }
    // When every entry is a candidate, none is left to follow.
    if (collected.empty() || collected.size() == traps.size())
        return 0;
    int32_t changed = 0;
    for (ContMod* t : collected) {
        bool found = false, broken = false;
        for (Layer* l : itemsOf<Layer>(&t->lower->trapInfo()->below)) {
            TrapInfo* i = l->trapInfo();
            if (!i || !(i->countInks(inkCount, 0) > 1 || i->seeThrough))
                continue;
            // This entry is never a candidate itself, since its partner fails the one-ink test, so
            // flips made earlier in the loop cannot affect the result.
            ContMod* towards = findByNeighbour(l);
            if (!towards)
                continue;
            found = true;
            if (towards->decision.direction != 1) {
                broken = true;
                break;
            }
        }
        if (!broken && found) {
            t->decision.direction = 1;
            ++changed;
        }
    }
    return changed;
}

bool TrapList::writeTraps(PDFContentBuf& buffer, TrapEnter& context, bool all, bool lowerSide) {
    for (ContMod* t : itemsOf<ContMod>(&traps_)) {
        if (t->flags == 0 || !(all || lowerSide == (t->decision.direction == 1)))
            continue;
        if (!t->write(buffer, context, all))
            return false;
    }
    return true;
}

bool TrapList::beginClip(Layer* layer, PDFContentBuf& buffer, TrapEnter& context) {
    if (clips_ && clips_->count() == 0)
        releaseClips();
    if (!clips_)
        return true;
    ObjRef<ObjMask> own = ObjRef<ObjMask>::adopt(layer->getClipShape(ClipCache::Use));
    ObjRef<ObjGraphic> outline =
        ObjRef<ObjGraphic>::adopt(own ? own->toGraphic(OutlineJoin::Unite) : nullptr);
    // Each early exit drops the clips, so that endClip writes no Q without a matching q.
    if (!outline) {
        releaseClips();
        return true;
    }
    ObjRef<ObjGraphic> rest = outline;
    bool any = false;
    for (ObjMask* c : itemsOf<ObjMask>(clips_)) {
        ObjRef<ObjGraphic> g = ObjRef<ObjGraphic>::adopt(c->toGraphic(OutlineJoin::Unite));
        if (!g)
            continue;
        any = true;
        ObjGraphic* out = nullptr;
        if (rest->booleanOp(*g, ObjGraphic::kSubtract, &out) != 0) {
            Object::Release(out);
            releaseClips();
            return true;
        }
        // No result means the cuts took the whole outline; further subtraction is pointless.
        if (!out) {
            rest = ObjRef<ObjGraphic>::adopt(new ObjGraphic());
            break;
        }
        rest = ObjRef<ObjGraphic>::adopt(out);
    }
    // An empty remainder skips the comparison, because a fully covered layer still needs its clip.
    if (!any || (rest->itemCount() > 0 && rest->isSameGeometry(*outline, nullptr, 10))) {
        releaseClips();
        return true;
    }
    if (rest->itemCount() == 0)
        rest = ObjRef<ObjGraphic>::adopt(new ObjGraphic(ObjRect(-1000, -1000, 0, 0)));
    rest->updateBounds();
    context.saveState();
    return buffer.Write("q\n") && buffer.Write("/KRVS_Clip BMC\n") &&
           rest->writeClip(buffer, context, ObjMask::TextClip::MayOutline) && buffer.Write("EMC\n");
}

bool TrapList::endClip(PDFContentBuf& buffer, TrapEnter& context) {
    if (!clips_)
        return true;
    const bool ok = buffer.Write("Q\n");
    if (context.depth() > 0)
        context.restoreState();
    releaseClips();
    return ok;
}
