/*
 * Keeps the current clip as a list of shapes in entry 0 and the saved lists above it, so pushing
 * and popping never move the current one elsewhere. Adding a shape first looks for a reason to
 * drop it, then removes the shapes it makes needless. The lists are owned here and released by
 * pop, reset and the destructor.
 */
#include "graphics/clip_state.h"

#include <algorithm>

#include "base/obj_list.h"
#include "base/obj_rect.h"
#include "graphics/obj_graphic.h"

namespace {

// One outline piece: only such a shape can be tested for holding a rectangle whole.
bool isSinglePiece(ObjMask& shape) {
    return shape.isGraphic() && static_cast<ObjGraphic&>(shape).itemCount() == 1;
}

// Compares with the other shape's box, so a yes is stricter than needed: a shape may hold the
// other one and still miss a corner of its box. No box means no.
bool holdsBoxOf(ObjMask& shape, ObjMask& other) {
    ObjRect* box = other.getBounds();
    const bool holds = box && shape.containsRect(*box, 0.001);
    Object::Release(box);
    return holds;
}

} // namespace

ClipState::ClipState(int32_t capacity) : _entries(size_t(std::max(capacity, 5)), nullptr) {}

ClipState::~ClipState() {
    reset();
}

void ClipState::addClip(ObjMask* shape, const ObjRect* pageBox) {
    if (!shape)
        return;
    if (pageBox && isSinglePiece(*shape) && shape->containsRect(*pageBox, 0.001))
        return;
    // A reference to the slot, so a list created below becomes the current set at once.
    ObjList*& set = _entries[0];
    if (!set) {
        set = new ObjList;
    } else if (set->count() > 0) {
        for (Object* o = set->first(); o; o = set->next()) {
            auto* c = static_cast<ObjMask*>(o);
            if (shape->isSameGeometry(*c, nullptr, 10) ||
                (isSinglePiece(*shape) && holdsBoxOf(*shape, *c)))
                return;
        }
        ObjRect* box = shape->getBounds();
        if (box) {
            // The reverse test: members that hold the new shape's box add nothing beside it.
            // removeCurrent hands back the following member, so next() must not be called after
            // it.
            for (Object* o = set->first(); o;) {
                auto* c = static_cast<ObjMask*>(o);
                if (isSinglePiece(*c) && c->containsRect(*box, 0.001))
                    o = set->removeCurrent();
                else
                    o = set->next();
            }
            Object::Release(box);
        }
    }
    set->Add(shape);
}

ObjRect* ClipState::clipBBox() const {
    ObjList* set = _entries[0];
    if (!set || set->count() == 0)
        return nullptr;
    ObjRect* result = nullptr;
    for (int32_t i = 0; i < set->count(); ++i) {
        ObjRect* box = static_cast<ObjMask*>(set->at(i))->getBounds();
        // A shape without a box makes the whole result null, even if others have one.
        if (!box) {
            Object::Release(result);
            return nullptr;
        }
        if (!result) {
            result = new ObjRect(*box);
        } else if (!result->intersect(*box)) {
            Object::Release(box);
            Object::Release(result);
            return nullptr;
        }
        Object::Release(box);
    }
    return result;
}

void ClipState::push() {
    // With capacity 5 the saved sets fill entries 1 to 4; a push at depth 4 first grows the vector
    // to 25.
    if (_depth >= capacity() - 1)
        grow(20);
    ++_depth;
    ObjList* set = _entries[0];
    if (set) {
        // The list is copied, not the shapes, so later addClip calls change only entry 0. Without
        // a clip the saved slot stays null, and pop brings back "no clip".
        auto* copy = new ObjList;
        copy->appendAll(*set);
        _entries[size_t(_depth)] = copy;
    }
}

void ClipState::pop() {
    if (_depth <= 0)
        return;
    Object::Release(_entries[0]);
    _entries[0] = _entries[size_t(_depth)];
    // The list has moved to entry 0; left here too, it would be released twice by reset.
    _entries[size_t(_depth)] = nullptr;
    --_depth;
}

void ClipState::reset() {
    for (ObjList*& e : _entries) {
        Object::Release(e);
        e = nullptr;
    }
    _depth = 0;
}

void ClipState::grow(int32_t n) {
    if (n > 0)
        _entries.resize(_entries.size() + size_t(n), nullptr);
}
