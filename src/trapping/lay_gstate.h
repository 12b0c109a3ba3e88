// LayGState: the part of the graphics state a layer keeps besides its colour, clip and transform:
// the ExtGState part (overprint, overprint mode, transparency and the named ExtGState resources
// that set them), the flatness and, for a layer painted through a soft mask with a group, the
// layers parsed from that group. Shared by reference count between layers.
#pragma once

#include "base/object.h"
#include "pdf/content/pdf_gstate.h"

class LayerGroup;
class PDFContentBuf;
class TrapEnter;

class LayGState : public Object {
public:
    // The overprint of each paint, as the ExtGState's op (fill) and OP (stroke) state it.
    struct Overprints {
        bool fill = false;
        bool stroke = false;
    };
    // A copy of the source with the two overprint flags set as given and overprint mode 1; the
    // soft-mask group is shared.
    LayGState(const LayGState& source, Overprints overprints);
    explicit LayGState(const PDFGState& state);
    ~LayGState() override;
    LayGState(const LayGState&) = delete;
    LayGState& operator=(const LayGState&) = delete;

    bool isEqual(const LayGState& other, PDFGSExtParams::Ignored ignored) const;
    bool matchesState(const PDFGState& state) const;
    void setSoftMaskGroup(LayerGroup* group);
    LayerGroup* softMaskGroup() const { return softMaskGroup_; }

    // force writes the ExtGState resources even when the writer's state equals this one;
    // allowRestore clears what the writer's state holds beyond this one by Q q instead of the
    // reset resource.
    struct WriteOptions {
        bool force = false;
        bool allowRestore = false;
    };
    // Brings the writer's state to this one: ExtGState resources (after a reset when the
    // writer's state holds entries this one lacks), overprint and overprint-mode resources,
    // flatness. False when the buffer cannot make room.
    bool write(PDFContentBuf& buffer, TrapEnter& context, WriteOptions options);
    // The same for what traps paint under: overprint and overprint mode are left to the
    // traps, which write the ones they paint with, where this state and the writer's differ
    // in nothing else (a page read back holds the run's own overprint states in its layers'
    // states, and writing them here added operators that changed nothing).
    bool writeForTraps(PDFContentBuf& buffer, TrapEnter& context);

    bool overprint(PaintSide side) const {
        return side == PaintSide::Stroke ? extGState.strokeOverprint : extGState.fillOverprint;
    }
    bool overprintModeOne() const { return extGState.overprintMode == 1; }

    PDFGSExtParams extGState;
    ASFixed flatness = 0;

private:
    bool writeFlatness(PDFContentBuf& buffer, TrapEnter& context);

    LayerGroup* softMaskGroup_ = nullptr;
};
