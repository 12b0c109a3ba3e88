// TrapList: the traps of one layer (each a ContMod), ordered by the paint number of the
// neighbour layer, with the list of trap outlines that are cut out of the layer's own painting
// while it is written.
#pragma once

#include <cstdint>

#include "base/mem_pool.h"
#include "base/obj_list.h"
#include "base/object.h"

class ContMod;
class Layer;
class ObjMask;
class PDFContentBuf;
class TrapEnter;
class TrapInfo;

class TrapList : public Object {
public:
    TrapList() = default;
    // Copies of every trap of the other list, in order.
    TrapList(TrapList& other, int32_t inkCount);
    ~TrapList() override;
    TrapList(const TrapList&) = delete;
    TrapList& operator=(const TrapList&) = delete;

    // Before the first trap whose neighbour's number is not smaller (a trap without neighbour
    // counts as 0); retains it.
    bool insertSorted(ContMod* trap);
    // The outlines of the traps that take their upper layer's colour over the lower one: into
    // this list's clip list, and into those of the layers between the pair (info's below list,
    // above the lower layer) that share an ink with the upper layer and meet the outline.
    void collectClips(TrapInfo& info, int32_t inkCount);
    bool add(ContMod* trap) { return insertSorted(trap); }
    void addClip(ObjMask* outline);
    ContMod* findByNeighbour(Layer* layer);
    bool containsNeighbour(Layer* layer) { return findByNeighbour(layer) != nullptr; }
    bool hasPartner(Layer* layer) { return containsNeighbour(layer); }
    // Some trap's neighbour is a form layer or inside one (traps of direction 1 only with all).
    bool hasFormNeighbour(bool all);
    // Turns to direction 1 the traps whose neighbour paints one ink while the traps towards the
    // layers below that neighbour run that way; the number changed.
    int32_t redirectTraps(int32_t inkCount, bool all);
    void clear() {
        traps_.clear();
        trapNodes_.reset(0);
    }
    int32_t count() const { return traps_.count(); }
    ContMod* at(int32_t i) const;
    // The traps of the list through ContMod::write: all of them, or those on one side.
    bool writeTraps(PDFContentBuf& buffer, TrapEnter& context, bool all, bool lowerSide);
    // The clip section around the layer's own painting: its outline minus the collected trap
    // outlines, inside "/KRVS_Clip" marked content; nothing when there is nothing to cut.
    bool beginClip(Layer* layer, PDFContentBuf& buffer, TrapEnter& context);
    bool endClip(PDFContentBuf& buffer, TrapEnter& context);
    ObjList& traps() { return traps_; }
    ObjList* clipList() const { return clips_; }
    void releaseClips();

private:
    // The nodes of the trap list, freed with it (a crowded page's lists hold hundreds of
    // thousands of traps, a few dozen each). Declared before the list, which must go first.
    GrowingPool trapNodes_;
    ObjList traps_{&trapNodes_};
    ObjList* clips_ = nullptr;
};
