/*
 * Keeps child layers in paint order on a doubly linked list and answers questions about the whole
 * by asking the children in turn. The outline made from them sits in the shape cache, which is
 * dropped when the list changes or the group is moved. A trap run goes through trapLeaves:
 * createTrapInfo decides whether traps are possible, the relations are built, and then the leaves
 * are trapped one after another. The writers bring the children back as content, with their traps
 * before and after them, and keep the context's saved state in step with the q and Q operators
 * they write.
 */
#include "trapping/layer_group.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "base/any_info.h"
#include "base/any_progress.h"
#include "base/obj_list.h"
#include "base/obj_rect.h"
#include "graphics/engine_version.h"
#include "graphics/obj_graphic.h"
#include "graphics/obj_stroke.h"
#include "graphics/obj_text.h"
#include "pdf/cos/pdf_content_buf.h"
#include "trapping/color_layer.h"
#include "trapping/layer_color.h"
#include "trapping/layer_util.h"
#include "trapping/trap_enter.h"
#include "trapping/trap_info.h"
#include "trapping/trap_list.h"
#include "trapping/trap_params.h"

LayerGroup::LayerGroup() : Layer(nullptr, nullptr) {}

LayerGroup::~LayerGroup() {
    // The trap records refer to other layers: they go before the layers do.
    for (Layer* l = first_; l; l = l->next_)
        l->setTrapInfo(nullptr);
    setTrapInfo(nullptr);
    removeAll();
}

// Takes a reference before linking. A given `before` has to be a child of this group already,
// since its links are used unchecked; in an empty group it is ignored.
void LayerGroup::insert(Layer* layer, Layer* before) {
    if (!layer)
        return;
    layer->Retain();
    if (!first_) {
        first_ = last_ = layer;
        layer->prev_ = layer->next_ = nullptr;
    } else if (before) {
        layer->next_ = before;
        layer->prev_ = before->prev_;
        if (before->prev_)
            before->prev_->next_ = layer;
        else
            first_ = layer;
        before->prev_ = layer;
    } else {
        layer->prev_ = last_;
        layer->next_ = nullptr;
        last_->next_ = layer;
        last_ = layer;
    }
    ++count_;
    // The cached outline was built from the former children and would lack the new one.
    dropShapeCache();
}

// The layer must be a child of this group: its own links alone decide what is changed, and a layer
// with no neighbours would set first_ and last_ to null.
void LayerGroup::remove(Layer* layer) {
    if (!layer || count_ == 0)
        return;
    if (layer->prev_)
        layer->prev_->next_ = layer->next_;
    else
        first_ = layer->next_;
    if (layer->next_)
        layer->next_->prev_ = layer->prev_;
    else
        last_ = layer->prev_;
    layer->prev_ = layer->next_ = nullptr;
    --count_;
    dropShapeCache();
    // A layer out of the tree keeps no trap record: its relation lists hold the layers that
    // hold it, and the pair would keep each other alive after the group is gone.
    layer->setTrapInfo(nullptr);
    // Comes last, as this may be the final reference and the layer may be gone afterwards.
    Object::Release(layer);
}

void LayerGroup::removeAll() {
    while (first_)
        remove(first_);
}

// The first child stands for the whole group: once something is listed above it, the relations
// count as built.
bool LayerGroup::hasRelationTable() {
    return first_ && first_->trapInfo() && first_->trapInfo()->above.count() > 0;
}

// Descends into nested groups. One without leaves returns null and is passed over, so the search
// goes on with the next child.
Layer* LayerGroup::firstLeaf() {
    for (Layer* l = first_; l; l = l->next_)
        if (Layer* leaf = l->firstLeaf())
            return leaf;
    return nullptr;
}

Layer* LayerGroup::lastLeaf() {
    for (Layer* l = last_; l; l = l->prev_)
        if (Layer* leaf = l->lastLeaf())
            return leaf;
    return nullptr;
}

// The children get the same parent as the group itself, not the group.
void LayerGroup::setParent(Layer* parent) {
    for (Layer* l = first_; l; l = l->next_)
        l->setParent(parent);
    Layer::setParent(parent);
}

// Engine versions below 400 count the direct children, so a nested group with five leaves counts
// as one; later versions count all five.
int32_t LayerGroup::leafCount() {
    if (engineVersion() < 400)
        return count_;
    int32_t n = 0;
    for (Layer* l = first_; l; l = l->next_)
        n += l->leafCount();
    return n;
}

bool LayerGroup::makesPartialMask(bool luminosity) {
    for (Layer* l = first_; l; l = l->next_)
        if (l->makesPartialMask(luminosity))
            return true;
    return false;
}

// The caller owns the returned rectangle. Children without a box add nothing, and null comes back
// when none of them has one.
ObjRect* LayerGroup::getBBox() {
    ObjRect* box = nullptr;
    for (Layer* l = first_; l; l = l->next_) {
        ObjRef<ObjRect> b = ObjRef<ObjRect>::adopt(l->getBBox());
        if (!b)
            continue;
        uniteInto(box, *b);
    }
    return box;
}

// Returns a reference that the caller must release, or null when there is no shape. A lone child
// answers for itself with the caller's cache choice; with two or more children the union is built
// once and then served from the group's shape cache.
ObjMask* LayerGroup::getClipShape(ClipCache cache) {
    if (count_ == 1)
        return first_->getClipShape(cache);
    if (shapeCache()) {
        shapeCache()->Retain();
        return shapeCache();
    }
    if (count_ < 2)
        return nullptr;
    std::vector<ObjRef<ObjGraphic>> parts;
    for (Layer* l = first_; l; l = l->next_) {
        ObjRef<ObjMask> s = ObjRef<ObjMask>::adopt(l->getClipShape(ClipCache::Use));
        if (!s)
            continue;
        // The clone gives the group a graphic of its own, so a single part can become the cached
        // result and have its bounds updated without changing the child's outline.
        ObjRef<ObjGraphic> g = ObjRef<ObjGraphic>::adopt(s->toGraphic(OutlineJoin::Unite));
        if (g)
            parts.push_back(ObjRef<ObjGraphic>::adopt(new ObjGraphic(*g, ItemCopy::Cloned)));
    }
    if (parts.empty())
        return nullptr;
    ObjGraphic* united = nullptr;
    if (parts.size() == 1) {
        united = parts[0].release();
    } else {
        std::vector<ObjGraphic*> operands;
        std::vector<ObjGraphic::Combine> ops;
        // The first part is the operand the operation is called on, so the lists start at index 1:
        // three parts give two operands and two unions.
        for (size_t i = 1; i < parts.size(); ++i) {
            operands.push_back(parts[i].get());
            ops.push_back(ObjGraphic::kUnion);
        }
        if (parts[0]->booleanOpList(int32_t(operands.size()), operands.data(), ops.data(), &united,
                                    ItemCopy::Shared, ItemCopy::Shared) != 0) {
            Object::Release(united);
            return nullptr;
        }
    }
    if (!united)
        return nullptr;
    united->updateBounds();
    // Two references are needed from here on: the cache takes over one and the caller gets the
    // other.
    united->Retain();
    setShapeCache(united);
    return united;
}

ObjMask* LayerGroup::lightShape(bool* light, double threshold, CosObj adjust, const ObjRect* seed) {
    *light = true;
    // The children act in paint order: a light one is added to the shape and a dark one is cut out
    // of it, so a later child wins where two overlap. The seed is the area that counts as light at
    // the start. Without it, dark children before the first light one have nothing to cut and are
    // passed over. A shape already in the cache is returned as it stands, without a look at
    // threshold, adjust or seed.
    if (!shapeCache() && first_) {
        ObjRef<ObjGraphic> cache;
        if (seed) {
            cache = ObjRef<ObjGraphic>::adopt(new ObjGraphic(*seed));
            cache->updateBounds();
        }
        for (Layer* l = first_; l; l = l->next_) {
            bool childLight = false;
            ObjRef<ObjMask> s =
                ObjRef<ObjMask>::adopt(l->lightShape(&childLight, threshold, adjust, nullptr));
            if (!s)
                continue;
            ObjRef<ObjGraphic> g = ObjRef<ObjGraphic>::adopt(s->toGraphic(OutlineJoin::Unite));
            if (!g)
                continue;
            if (cache) {
                ObjGraphic* out = nullptr;
                if (cache->booleanOp(*g, childLight ? ObjGraphic::kUnion : ObjGraphic::kSubtract,
                                     &out) == 0) {
                    // A successful operation may leave no graphic, for example when a dark child
                    // covers everything. An empty one takes its place, so that later light
                    // children are still united with it.
                    cache = ObjRef<ObjGraphic>::adopt(out ? out : new ObjGraphic());
                    cache->updateBounds();
                } else {
                    // On failure the shape stays as it was before this child, and whatever the
                    // operation produced is released.
                    Object::Release(out);
                }
            } else if (childLight) {
                cache = g;
            }
        }
        if (cache)
            setShapeCache(cache.release());
    }
    if (!shapeCache())
        return nullptr;
    shapeCache()->Retain();
    return shapeCache();
}

bool LayerGroup::hitTest(double x, double y, double tolerance) {
    for (Layer* l = first_; l; l = l->next_)
        if (l->hitTest(x, y, tolerance))
            return true;
    return false;
}

bool LayerGroup::createTrapInfo(TrapColor& table, TrapParams* params, int32_t level,
                                int32_t& counter, bool& any) {
    bool set = false;
    const int32_t passed = engineVersion() < 20 ? level : 0;
    // The call stands to the left of ||, so each child gets its trap info even after an earlier
    // one has returned true. The counter and `any` run on through all the children.
    for (Layer* l = first_; l; l = l->next_)
        set = l->createTrapInfo(table, params, passed, counter, any) || set;
    // Traps need two different inks to meet, so a table with one ink rules them out however many
    // layers there are.
    trapsPossible_ = any && table.count() > 1;
    // With Black and one other ink, traps stay possible when some direct child of ink class 0 has
    // a black tint from 1 to 10000. A tint of 0 or the -1 that marks an unset entry does not
    // count, so a page whose black is never used is not trapped.
    if (trapsPossible_ && table.count() == 2) {
        int32_t black = -1;
        for (int32_t i = 0; i < 2; ++i)
            if (std::string(table.inkName(i)) == "Black")
                black = i;
        if (black >= 0) {
            trapsPossible_ = false;
            for (Layer* l = first_; l && !trapsPossible_; l = l->next_) {
                TrapInfo* t = l->trapInfo();
                if (t && t->tints.inkClass == 0 && size_t(black) < t->tints.tints.size()) {
                    const int16_t v = t->tints.tints[size_t(black)];
                    trapsPossible_ = v >= 1 && v <= 10000;
                }
            }
        }
    }
    return trapsPossible_;
}

bool LayerGroup::checkTrapColors(FormsAndGroups formsAndGroups, TrapColorTest test) {
    // With a choice other than ByContent the answer is false before a single child is asked.
    bool ok = formsAndGroups == FormsAndGroups::ByContent;
    for (Layer* l = first_; l && ok; l = l->next_)
        ok = l->checkTrapColors(formsAndGroups, test);
    return ok;
}

// Walks the leaves, not the direct children, so layers inside nested groups are reached too; the
// group's own traps go last.
void LayerGroup::clearTraps() {
    for (Layer* l = firstLeaf(); l; l = l->nextLeaf())
        l->clearTraps();
    Layer::clearTraps();
}

bool LayerGroup::hasTraps(TrapsCounted counted) {
    for (Layer* l = last_; l; l = l->prev_)
        if (l->hasTraps(counted))
            return true;
    return false;
}

void LayerGroup::transform(const ObjTrfm& t) {
    for (Layer* l = first_; l; l = l->next_)
        l->transform(t);
    // The cached outline is still in the old coordinates.
    dropShapeCache();
}

bool LayerGroup::isOpaque() {
    // An empty group is not opaque; without this test the loop would find no objection and return
    // true.
    if (!first_)
        return false;
    for (Layer* l = first_; l; l = l->next_)
        if (!l->isOpaque())
            return false;
    return true;
}

bool LayerGroup::isValid() {
    if (!first_)
        return false;
    for (Layer* l = first_; l; l = l->next_)
        if (!l->isValid())
            return false;
    return true;
}

// The children write one after another into the same buffer, each with what the earlier ones left.
// With a size of 100 and a first child that writes 30, the second starts at offset 30 with 70
// left. One negative result makes the whole call fail with -1.
int32_t LayerGroup::writeGlyphShows(char* buffer, int32_t size, const char* op, PDFFont* font) {
    int32_t total = 0;
    for (Layer* l = first_; l; l = l->next_) {
        const int32_t n = l->writeGlyphShows(buffer + total, size - total, op, font);
        if (n < 0)
            return -1;
        total += n;
    }
    return total;
}

bool LayerGroup::isTransparent(TransparencyTest test) {
    for (Layer* l = first_; l; l = l->next_)
        if (l->isTransparent(test))
            return true;
    return false;
}

bool LayerGroup::hasTransparency() {
    for (Layer* l = first_; l; l = l->next_)
        if (l->hasTransparency())
            return true;
    return false;
}

// Lays the children over the background in paint order, each weighted by its coverage of the
// clipped rectangle. With a background of 0, a child of coverage 0.25 and value 0.8 gives 0.2; a
// next one of coverage 0.5 and value 0.4 gives 0.5 * 0.2 + 0.5 * 0.4 = 0.3. Each child is asked
// with the original background, not with the running value.
double LayerGroup::blendValue(const ObjRect& rect, double background, BlendSource source) {
    if (count_ == 1)
        return first_->blendValue(rect, background, source);
    ObjRef<ObjRect> b = ObjRef<ObjRect>::adopt(getBBox());
    if (!b)
        return background;
    ObjRect clipped(rect);
    if (!clipped.intersect(*b))
        return background;
    double value = background;
    for (Layer* l = first_; l; l = l->next_) {
        const double v = l->coverage(clipped);
        const double w = l->blendValue(rect, background, source);
        value = (1 - v) * value + v * w;
    }
    return value;
}

bool LayerGroup::tintsInRect(TrapColor& table, LayerTrapColor& tints, const ObjRect& rect,
                             WindowPixels pixels, Layer* other) {
    ObjRef<ObjRect> b = ObjRef<ObjRect>::adopt(getBBox());
    // A group that has no box or lies outside the rectangle leaves the tints alone, and this
    // counts as success.
    if (!b)
        return true;
    ObjRect clipped(rect);
    if (!clipped.intersect(*b))
        return true;
    // A single child without transparency needs no compositing and answers directly.
    if (count_ == 1 && !first_->hasTransparency())
        return first_->tintsInRect(table, tints, clipped, pixels, other);
    // One alpha is handed from child to child, so each is composited over what the earlier ones
    // built up.
    double alpha = 0;
    for (Layer* l = first_; l; l = l->next_)
        if (!l->compositeColor(table, tints, clipped, &alpha, other))
            return false;
    return true;
}

// Starts with -1 for each ink of the table, then lets the children fill in theirs over the group's
// whole box. The result is trapsPossible_, so createTrapInfo must have run before; a child that
// fails ends the compositing but does not change the result.
bool LayerGroup::setTrapColors(TrapColor& table, TrapParams* params, LayerTrapColor& tints) {
    tints.fill(table.count(), -1, 0);
    if (count_ == 1) {
        first_->setTrapColors(table, params, tints);
        return trapsPossible_;
    }
    ObjRef<ObjRect> b = ObjRef<ObjRect>::adopt(getBBox());
    if (b) {
        double alpha = 0;
        for (Layer* l = first_; l; l = l->next_)
            if (!l->compositeColor(table, tints, *b, &alpha, nullptr))
                break;
    }
    return trapsPossible_;
}

bool LayerGroup::writeContent(PDFContentBuf& buffer, TrapEnter& context, ContentOptions content) {
    const bool plain = content.plain;
    // The context's record of the output state is saved along with q and restored along with Q.
    // Otherwise it would go on claiming colours and states that Q has undone, and later layers
    // would leave out operators they need.
    context.saveState();
    bool ok = buffer.ensureRoom(2) && buffer.Write("q\n");
    for (Layer* l = first_; l && ok; l = l->next_)
        ok = l->beginOutput(buffer, context, {.plain = plain}) &&
             l->writeContent(buffer, context, {.plain = plain}) &&
             l->endOutput(buffer, context, {.plain = plain});
    context.restoreState();
    return ok && buffer.ensureRoom(2) && buffer.Write("Q\n");
}

int32_t LayerGroup::trapLeaves(TrapColor** tables, TrapParams** params, int32_t sets,
                               TrapDecision& decision, const ObjRect& pageBox, ObjList* keptMasks,
                               AnyAbort* abort, AnyProgress* progress, AnyInfo* info,
                               const char* tempFolder, TrapEnter* context) {
    // params[0] is read right after this, so at least one set is needed.
    if (sets < 1)
        return 0;
    TrapParams& first = *params[0];
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    const bool timed = first.CheckTrapTime > 0;
    const int64_t limit = first.MaxTrapTime;
    int32_t counter = 0;
    bool any = false;
    // Sets trapsPossible_, on which the next step and the early return below depend.
    createTrapInfo(*tables[0], params[0], 0, counter, any);
    if (trapsPossible_ && !hasRelationTable())
        buildTrapRelations(*tables[0], first, pageBox, keptMasks);
    int32_t begin = 0, end = 100;
    if (progress) {
        begin = progress->spanBegin;
        end = progress->spanEnd;
        // The preparation counts as a twentieth of the span: 0 to 100 makes the walk start at 5.
        begin += (end - begin) / 20;
        progress->setProgress(begin);
    }
    if (!trapsPossible_)
        return 0;
    const int32_t n = leafCount();
    const bool transparency = hasTransparency();
    // The outlines stay as they are through the walk, so which layers lie near which is
    // learnt once: a layer between or over a pair is asked about its lower layer again for
    // every upper layer of that one.
    struct KeepNear {
        LayerGroup* group;
        explicit KeepNear(LayerGroup* g) : group(g) {
            for (Layer* l = group->firstLeaf(); l; l = l->nextLeaf())
                if (TrapInfo* t = l->trapInfo())
                    t->nearKept = true;
        }
        // Runs on each way out of the function, including the breaks below and an exception, so
        // what was learnt about neighbours does not outlive this walk and go stale when outlines
        // change.
        ~KeepNear() {
            for (Layer* l = group->firstLeaf(); l; l = l->nextLeaf())
                if (TrapInfo* t = l->trapInfo())
                    t->forgetNear();
        }
    } keepNear(this);
    int32_t total = 0, i = 0, reported = begin;
    for (Layer* l = firstLeaf(); l; l = l->nextLeaf(), ++i) {
        total += l->trapLeaf(tables, params, sets, decision, context, keptMasks, abort, progress,
                             nullptr, info, tempFolder, transparency);
        if (progress && n > 0) {
            // The product is formed in 64 bits so that it does not overflow with many leaves. With
            // a span of 5 to 100 and ten leaves, the first one gives 5 + 95 / 10 = 14. Steps of 4
            // or less are not reported.
            const int32_t v = begin + int32_t(int64_t(i + 1) * (end - begin) / n);
            if (v > reported + 4) {
                progress->setProgress(v);
                reported = v;
            }
        }
        // The traps made up to this point are kept and counted in the result.
        if (isAborted(abort))
            break;
        if (timed) {
            const int64_t elapsed =
                std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start).count();
            // Past the limit the walk stops, unless nine tenths of the count are done; then it may
            // take up to 60 seconds more. With a limit of 300 and a count of 100, at 320 seconds
            // it stops after leaf 86 but goes on after leaf 90, until more than 360 seconds have
            // passed.
            if (elapsed > limit && (elapsed > limit + 60 || i + 1 < count_ * 9 / 10)) {
                if (info) {
                    char text[32];
                    // Minutes and seconds: 125 becomes 2:05.
                    std::snprintf(text, sizeof text, "%ld:%02ld", long(elapsed / 60),
                                  long(elapsed % 60));
                    info->addMessage(first.CheckTrapTime, 329, text, kInfoAddNew);
                }
                break;
            }
        }
    }
    return total;
}

void LayerGroup::collectTrapClips(int32_t inkCount) {
    Layer* last = lastLeaf();
    // All the lists are emptied before the first is filled, so the second loop starts from nothing
    // and repeated calls do not pile up clips. The walk ends at the group's own last leaf, since
    // nextLeaf may lead on beyond the group.
    for (Layer* l = firstLeaf(); l; l = l == last ? nullptr : l->nextLeaf())
        if (l->trapInfo() && l->trapInfo()->traps)
            l->trapInfo()->traps->releaseClips();
    for (Layer* l = firstLeaf(); l; l = l == last ? nullptr : l->nextLeaf())
        if (l->trapInfo() && l->trapInfo()->traps)
            l->trapInfo()->traps->collectClips(*l->trapInfo(), inkCount);
}

bool LayerGroup::writeRange(PDFContentBuf& buffer, TrapEnter& context, AnyProgress* progress,
                            int32_t mode, Layer* from, Layer* to, Filter filter,
                            const ObjRect* area) {
    // Done by the group without a parent, whose leaves include those of nested groups, so it is
    // not repeated at each level.
    if (mode != 0 && !parent())
        collectTrapClips(context.inkCount());
    Layer* begin = from ? from : first_;
    Layer* end = to;
    int32_t total = count_;
    // The total serves the progress report alone. Layers numbered 3 to 7 make 5.
    if (from && to && from->trapInfo() && to->trapInfo())
        total = to->trapInfo()->number - from->trapInfo()->number + 1;
    // A white first layer with number 0 is not written.
    if (begin && begin == first_ && begin->trapInfo() && begin->trapInfo()->number == 0 &&
        begin->isWhite())
        begin = begin->next_;
    int32_t pBegin = progress ? progress->spanBegin : 0;
    int32_t pEnd = progress ? progress->spanEnd : 100;
    int32_t reported = pBegin, i = 0;
    context.saveState();
    bool ok = buffer.ensureRoom(2) && buffer.Write("q\n");
    for (Layer* l = begin; l && ok; l = l->next_) {
        // A layer that the filter refuses still counts for progress and can still be the end of
        // the range.
        if (!filter || filter(area, l)) {
            if (mode != 0) {
                // The order makes the painting right: the traps of the lower side go under the
                // layer's content and the others on top of it. `plain` is asked once and kept, so
                // that the marker's begin, the content and its end agree.
                ok = l->writeTraps(buffer, context, {.lowerSide = true});
                const bool plain = ok && l->isPlainOutput();
                ok = ok && l->beginOutput(buffer, context, {.trapping = true, .plain = plain}) &&
                     l->writeContent(buffer, context, {.plain = plain}) &&
                     l->endOutput(buffer, context, {.trapping = true, .plain = plain}) &&
                     l->writeTraps(buffer, context, {.lowerSide = false});
            } else {
                ok = l->beginOutput(buffer, context, {.plain = true}) &&
                     l->writeContent(buffer, context, {.plain = true}) &&
                     l->endOutput(buffer, context, {.plain = true});
            }
        }
        ++i;
        if (progress && total > 0) {
            const int32_t v = pBegin + int32_t(int64_t(i) * (pEnd - pBegin) / total);
            if (v > reported + 2) {
                progress->setProgress(v);
                reported = v;
            }
        }
        // Tested after the layer has been written, so `to` is part of the range; a null end lets
        // the loop run to the last child.
        if (l == end)
            break;
    }
    context.restoreState();
    return ok && buffer.ensureRoom(2) && buffer.Write("Q\n");
}

bool LayerGroup::writeTrapped(PDFContentBuf& buffer, TrapEnter& context, TrappedOutput output) {
    const bool trapsOnly = output.trapsOnly, skipInked = output.skipInked;
    const int16_t* inks = output.inks;
    Layer* to = output.to;
    const int32_t dim = output.dim;
    // An exception from the steps below reaches the caller as false, like a failed write.
    try {
        if (!trapsOnly && !parent())
            collectTrapClips(context.inkCount());
        Layer* l = first_;
        // All white layers at the start are passed over; a white one after the first coloured
        // layer is written, as it may cover something.
        while (l && l->isWhite())
            l = l->next_;
        context.saveState();
        bool ok = buffer.ensureRoom(2) && buffer.Write("q\n");
        for (; l && ok; l = l->next_) {
            // A layer that is passed over must still end the walk when it is `to`; otherwise the
            // loop would run on to the last child.
            if (skipInked && l->hasTrapInk(context.inkCount(), inks)) {
                if (l == to)
                    break;
                continue;
            }
            if (!trapsOnly)
                ok = l->writeTraps(buffer, context, {.lowerSide = true});
            const bool plain = ok && l->isPlainOutput();
            ok = ok && l->beginOutput(buffer, context, {.trapping = !trapsOnly, .plain = plain}) &&
                 l->writeContent(buffer, context, {.plain = plain}) &&
                 l->endOutput(buffer, context, {.trapping = !trapsOnly, .plain = plain});
            TrapInfo* t = l->trapInfo();
            // Dims by painting the layer's shape again in white, with a transparency state for the
            // rest of the percentage: a dim of 70 asks for the state of 30. This is done for
            // layers of ink class 0, of a kind other than 3, that have more than one ink. It comes
            // after the content it lightens and before the upper traps, which keep their full
            // strength.
            if (ok && dim < 100 && t && t->tints.inkClass == 0 && t->tints.kind != 3 &&
                t->countInks(context.inkCount(), 0) > 1) {
                const ASAtom gs = context.transparencyStateName(100 - dim);
                // The white and the transparency state must not reach the next layer, so they get
                // their own q and Q with the context state saved around them.
                context.saveState();
                ObjRef<LayerColor> white =
                    ObjRef<LayerColor>::adopt(new LayerColor(0.0, 0.0, 0.0, 0.0, ASAtomNull));
                ok = buffer.Write("q\n") && buffer.putName(gs, " gs\n") && l->paintInColour(buffer, context, *white) &&
                     buffer.Write("Q\n");
                context.restoreState();
            }
            if (ok && !trapsOnly)
                ok = l->writeTraps(buffer, context, {.lowerSide = false});
            if (l == to)
                break;
        }
        context.restoreState();
        return ok && buffer.Write("Q\n");
    } catch (...) {
        return false;
    }
}

bool LayerGroup::writeTrapsRange(PDFContentBuf& buffer, TrapEnter& context,
                                 AnyProgress* progress, Layer* from, Layer* to) {
    int32_t pBegin = progress ? progress->spanBegin : 0;
    int32_t pEnd = progress ? progress->spanEnd : 100;
    int32_t reported = pBegin, i = 0;
    bool ok = buffer.ensureRoom(2) && buffer.Write("q\n");
    for (Layer* l = from ? from : first_; l && ok; l = l->next_) {
        // Both sides of the traps are written in one call, as no content comes between them here.
        ok = l->writeTraps(buffer, context, {.all = true});
        ++i;
        if (progress && count_ > 0) {
            const int32_t v = pBegin + int32_t(int64_t(i) * (pEnd - pBegin) / count_);
            if (v > reported) {
                progress->setProgress(v);
                reported = v;
            }
        }
        if (l == to)
            break;
    }
    return ok && buffer.ensureRoom(2) && buffer.Write("Q\n");
}

namespace {

// The text whose words a layer gives: its filled text, or the stroked text of a stroke that
// fills nothing (render modes 1 and 5); null for any other layer.
ObjText* wordsOf(Layer* layer) {
    // Has to come first, because the cast below holds for colour layers alone.
    if (!layer->isColorLayer())
        return nullptr;
    ObjMask* m = static_cast<ColorLayer*>(layer)->mask();
    if (m && m->isText())
        return static_cast<ObjText*>(m);
    if (m && m->isStroke()) {
        ObjMask* s = static_cast<ObjStroke*>(m)->stroked();
        // Text under a stroke that still has a transform waiting is not given.
        if (s && s->isText() && !m->pendingTransform()) {
            auto* t = static_cast<ObjText*>(s);
            if (t->state.renderMode == 1 || t->state.renderMode == 5)
                return t;
        }
    }
    return nullptr;
}

} // namespace

// Works in three passes: it records each layer's box and gathers the covers, sorts the covers into
// a grid, then tests each layer against the covers in one cell. Layers are removed in the last
// pass alone, so an index keeps meaning the same place in the paint order.
int32_t LayerGroup::removeCoveredLayers(ObjList* hiddenText) {
    // A layer goes when some later large opaque rectangle holds its box (with the margin), or
    // when it has no box and such a rectangle follows it. The later rectangles that could hold
    // a box are found through a grid of the rectangles' cells, so that pages of many objects do
    // not compare every pair.
    const double margin = engineVersion() >= 74 ? -5 : 10;
    std::vector<Layer*> layers;
    std::vector<ObjRect> boxes;
    std::vector<bool> boxed;
    struct Cover {
        size_t index;
        ObjRect box;
    };
    std::vector<Cover> covers;
    for (Layer* l = first_; l; l = l->next_) {
        ObjRef<ObjRect> b = ObjRef<ObjRect>::adopt(l->getBBox());
        layers.push_back(l);
        boxed.push_back(bool(b));
        boxes.push_back(b ? *b : ObjRect());
        // The first layer has nothing beneath it to hide, so it is no cover.
        if (l == first_ || !l->isRectangle() || !l->isOpaque())
            continue;
        ObjRef<ObjRect> B = ObjRef<ObjRect>::adopt(l->getShapeBBox());
        // Smaller rectangles are left out: both sides must measure at least 2000 units.
        if (B && B->x1 - B->x0 >= 2000 && B->y1 - B->y0 >= 2000)
            covers.push_back({layers.size() - 1, *B});
    }
    if (covers.empty())
        return 0;
    ObjRect range = covers[0].box;
    for (const Cover& c : covers)
        range.unite(c.box);
    // A margin of 10 asks the cover to reach more than 10 units beyond the box; -5 lets the box
    // stick out by less than 5. For a box that starts at 100 the cover must start before 90 or
    // before 105. The cells are widened by 11 or 6 units, so a box that sticks out is still found.
    const double grow = std::fabs(margin) + 1;
    const int cells = 64;
    const double cw = std::max(1.0, (range.x1 - range.x0 + 2 * grow) / cells);
    const double ch = std::max(1.0, (range.y1 - range.y0 + 2 * grow) / cells);
    auto cellOf = [&](double v, double lo, double size) {
        // With a range of 0 to 10000 and a growth of 11, a cell is 10022 / 64 = 156.6 wide: 0
        // falls into cell 0 and 10000 into cell 63. The clamp keeps values at or beyond the edges
        // inside the grid.
        return std::clamp(int((v - lo + grow) / size), 0, cells - 1);
    };
    // The cells point into `covers`, which must not grow from here on, or the pointers would
    // dangle.
    std::vector<std::vector<const Cover*>> grid(size_t(cells) * cells);
    for (const Cover& c : covers)
        for (int gy = cellOf(c.box.y0 - grow, range.y0, ch); gy <= cellOf(c.box.y1 + grow, range.y0, ch); ++gy)
            for (int gx = cellOf(c.box.x0 - grow, range.x0, cw); gx <= cellOf(c.box.x1 + grow, range.x0, cw); ++gx)
                grid[size_t(gy) * cells + size_t(gx)].push_back(&c);
    // Covers were added in paint order, so the last one has the highest index.
    const size_t lastCover = covers.back().index;
    int32_t removed = 0;
    for (size_t i = 0; i < layers.size(); ++i) {
        bool covered = false;
        if (!boxed[i]) {
            // Without a box there is nothing to compare; a cover later in the order is enough.
            covered = i < lastCover;
        } else {
            const ObjRect& b = boxes[i];
            // One cell is enough to look at: a cover that holds the whole box also holds its
            // centre, and it was entered in each cell it touches.
            const double cx = (b.x0 + b.x1) / 2, cy = (b.y0 + b.y1) / 2;
            if (cx >= range.x0 - grow && cx <= range.x1 + grow && cy >= range.y0 - grow &&
                cy <= range.y1 + grow)
                for (const Cover* c : grid[size_t(cellOf(cy, range.y0, ch)) * cells +
                                           size_t(cellOf(cx, range.x0, cw))])
                    if (c->index > i && c->box.x0 < b.x0 - margin && c->box.y0 < b.y0 - margin &&
                        c->box.x1 > b.x1 + margin && c->box.y1 > b.y1 + margin) {
                        covered = true;
                        break;
                    }
        }
        if (covered) {
            // The text is handed over before the removal, which may release the last reference to
            // the layer and its text with it.
            if (ObjText* t = hiddenText ? wordsOf(layers[i]) : nullptr)
                hiddenText->Add(t);
            remove(layers[i]);
            ++removed;
        }
    }
    return removed;
}
