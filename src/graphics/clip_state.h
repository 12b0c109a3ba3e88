// ClipState: the clipping part of the graphics state while content is parsed into shapes. The
// current clip is the intersection of a short set of shapes; shapes that cannot narrow it are
// dropped as they come, so pages that repeat one clip keep a set of one. q saves a copy of the
// set, Q brings the saved one back.
#pragma once

#include <cstdint>
#include <vector>

#include "base/object.h"

class ObjList;
class ObjMask;
class ObjRect;

class ClipState : public Object {
public:
    // Room for at least five sets.
    explicit ClipState(int32_t capacity);
    ~ClipState() override;
    ClipState(const ClipState&) = delete;
    ClipState& operator=(const ClipState&) = delete;

    // Adds a clipping shape (retained) to the current set. pageBox (may be null): a single
    // outline that holds the whole page box does not restrict anything and is left out.
    void addClip(ObjMask* shape, const ObjRect* pageBox);
    // Bounding box of the current clip (a new rectangle), or null without a clip or when the
    // shapes' boxes do not overlap.
    ObjRect* clipBBox() const;
    void push();
    // Nothing without a saved set (a Q without its q).
    void pop();
    void reset();
    void grow(int32_t n);

    // The current set (null: no clip).
    ObjList* current() const { return _entries[0]; }
    int32_t depth() const { return _depth; }
    int32_t capacity() const { return int32_t(_entries.size()); }

private:
    // Entry 0 is the current set, 1..depth the saved ones (newest last); null: no clip.
    std::vector<ObjList*> _entries;
    int32_t _depth = 0;
};
