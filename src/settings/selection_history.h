// The undo and redo store of changes made to one picked page object of the colour tools: an
// image or form XObject or a shading whose colour space was changed in place, or which was
// replaced by a new object. Two stacks of equal capacity, newest entry first. Host thread only.
#pragma once

#include <vector>

#include "fpsdk/calls.h"

class SelectionHistory {
public:
    // Capacity 1 to 20 as given; larger gives 20, zero or negative 2.
    explicit SelectionHistory(int capacity);
    ~SelectionHistory();
    SelectionHistory(const SelectionHistory&) = delete;
    SelectionHistory& operator=(const SelectionHistory&) = delete;

    // One change: the object before and after (the same object for an in-place colour-space
    // change), their /ColorSpace entries, the resource category ("XObject" or "Shading") and
    // the object's bounds on the page in points (x0, y0, x1, y1). Empties the redo stack; the
    // oldest entry falls off a full undo stack. Always true.
    bool push(CosObj oldObject, CosObj oldColorSpace, CosObj newObject, CosObj newColorSpace,
              ASAtom category, const double rect[4]);
    bool canUndo() const;
    bool canRedo() const;
    void clearUndo();
    void clearRedo();
    void clear();
    // Reverts (redoes) the newest change on the page the view shows; true when an object of
    // that page was changed. A change whose object the shown page does not hold stays where it
    // is, so that it can still be undone on its own page.
    bool undo(AVPageView pageView);
    bool redo(AVPageView pageView);

    int capacity() const { return capacity_; }

private:
    struct Entry {
        CosObj oldObject{};
        CosObj newObject{};
        CosObj oldColorSpace{};
        CosObj newColorSpace{};
        ASAtom category = 0;
        double rect[4] = {0, 0, 0, 0};
    };
    // Back is an undo, Forward a redo.
    enum class Direction : bool { Back, Forward };
    bool step(AVPageView pageView, Direction direction);

    int capacity_;
    std::vector<Entry> undo_;
    std::vector<Entry> redo_;
};
