// The kernel's undo and redo: a ring of steps holding copies of the polygons an edit touches.
#include "view/cpe_kernel.h"

#include <algorithm>

void cPE_Kernel::UndoStep::Clear() {
    removed.clear();
    changed.clear();
    after.clear();
    introduced.clear();
    type = 0;
}

cPE_Kernel::cUndoBuffer::cUndoBuffer(uint32_t d) : depth(d) {
    Initialise();
}

void cPE_Kernel::cUndoBuffer::Initialise() {
    steps.clear();
    for (uint32_t i = 0; i < depth; ++i) {
        steps.push_back(std::make_unique<UndoStep>());
    }
    index = 0;
}

cPE_Kernel::UndoStep* cPE_Kernel::cUndoBuffer::Step(int offset) {
    if (depth == 0) {
        return nullptr;
    }
    int64_t pos = int64_t(index) + offset;
    while (pos < 0) {
        pos += depth;
    }
    return steps[size_t(pos % depth)].get();
}

int32_t cPE_Kernel::undoLimit() const {
    // One ring position is kept free for the redo snapshot that the first undo records; a ring
    // of depth steps therefore holds at most depth - 1 undoable edits.
    return undo.depth == 0 ? 0 : int32_t(undo.depth) - 1;
}

void cPE_Kernel::SaveUndo(int type) {
    if (type == 0) {
        return;
    }
    snapshotPending = 1;
    redoCount = 0;
    if (undoCount < undoLimit()) {
        ++undoCount;
    }
    if (undo.depth == 0) {
        return;
    }
    undo.index = int32_t((uint32_t(undo.index) + 1) % undo.depth);
    UndoStep* step = undo.Step(0);
    step->Clear();
    step->type = type;
    if (type == 1) {
        for (cPE_Polygon* p : polygonView_) {
            step->changed.push_back(std::make_unique<cPE_Polygon>(*p));
        }
        return;
    }
    for (cPE_Polygon* p : selected) {
        auto copy = std::make_unique<cPE_Polygon>(*p);
        if (type == 4 && int(p->Vertices().size()) - int(p->selection.size()) < 2) {
            step->removed.push_back(std::move(copy));
        } else {
            step->changed.push_back(std::move(copy));
        }
    }
}

cPE_Polygon* cPE_Kernel::polygonById(int32_t id) {
    for (auto& p : polygons_) {
        if (p->id == id) {
            return p.get();
        }
    }
    return nullptr;
}

void cPE_Kernel::putBack(const cPE_Polygon& saved) {
    if (cPE_Polygon* present = polygonById(saved.id)) {
        removePolygon(present);
    }
    auto* copy = new cPE_Polygon(saved);
    AddPolygonObject(copy);
    RegisterSelected(copy);
}

bool cPE_Kernel::restore(UndoStep* step) {
    if (!step || step->type == 0) {
        return false;
    }
    // Keep what the undo replaces, so that the step can be redone exactly.
    step->after.clear();
    step->introduced.clear();
    if (step->type != 1) {
        for (const auto& p : step->removed) {
            step->introduced.push_back(p->id);
        }
        for (const auto& p : step->changed) {
            if (cPE_Polygon* present = polygonById(p->id)) {
                step->after.push_back(std::make_unique<cPE_Polygon>(*present));
            } else {
                step->introduced.push_back(p->id);
            }
        }
    }
    bool result = false;
    selected.clear();
    currentCtrl = nullptr;
    for (const auto& p : step->removed) {
        auto* copy = new cPE_Polygon(*p);
        AddPolygonObject(copy);
        RegisterSelected(copy);
        result = true;
    }
    if (step->type == 1 && !polygons_.empty()) {
        while (!polygons_.empty()) {
            removePolygon(polygons_.back().get());
        }
        result = true;
    }
    for (const auto& saved : step->changed) {
        putBack(*saved);
        result = true;
    }
    RecomputeBounds();
    return result;
}

bool cPE_Kernel::Undo() {
    // Nothing recorded to go back to: the ring position may hold the redo snapshot.
    if (undoCount <= 0) {
        return false;
    }
    return restoreStepBack();
}

bool cPE_Kernel::restoreStepBack() {
    const int32_t saved = undoCount;
    UndoStep* step = undo.Step(0);
    int back = -1;
    if (snapshotPending) {
        SaveUndo(1);
        back = -2;
    }
    const bool result = restore(step);
    if (undo.depth > 0) {
        int64_t pos = int64_t(undo.index) + back;
        while (pos < 0) {
            pos += undo.depth;
        }
        undo.index = int32_t(pos % undo.depth);
    }
    snapshotPending = 0;
    undoCount = saved;
    if (redoCount < undoLimit()) {
        ++redoCount;
    }
    if (saved > 0) {
        --undoCount;
    }
    return result;
}

bool cPE_Kernel::redoStep(UndoStep* step) {
    if (!step || step->type == 0) {
        return false;
    }
    selected.clear();
    currentCtrl = nullptr;
    bool result = false;
    for (int32_t id : step->introduced) {
        if (cPE_Polygon* present = polygonById(id)) {
            removePolygon(present);
            result = true;
        }
    }
    for (const auto& saved : step->after) {
        putBack(*saved);
        result = true;
    }
    RecomputeBounds();
    return result;
}

bool cPE_Kernel::Redo() {
    if (redoCount <= 0) {
        return false;
    }
    const int32_t savedRedo = redoCount;
    const int32_t savedUndo = undoCount;
    // The last undone step lies one position ahead; it is redone from what its undo replaced
    // (the next step's record would restore only the polygons that step touched).
    const bool result = redoStep(undo.Step(1));
    if (undo.depth > 0) {
        undo.index = int32_t((uint32_t(undo.index) + 1) % undo.depth);
    }
    redoCount = savedRedo > 0 ? savedRedo - 1 : savedRedo;
    undoCount = savedUndo < undoLimit() ? savedUndo + 1 : savedUndo;
    return result;
}
