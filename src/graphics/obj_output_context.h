// What the object writers need of the trapping engine's output context and layer colours.
// The trapping engine implements both; the writers keep the output state current as they write
// so that the next object only writes what changed.
#pragma once

#include <cstdint>
#include <vector>

#include "pdf/content/pdf_text_state.h"
#include "pdf/cos/paint_side.h"

class ObjTrfm;
class PDFContentBuf;
class PDFLineState;

// Colour part of the output graphics state, per painting mode (0 fill, 1 stroke).
struct ObjOutputColor {
    const char* spaceName = nullptr; // resource name of the colour space, or a device name
    bool cmyk = false;               // DeviceCMYK: written with k / K
    int32_t count = 0;
    double components[32] = {};
    const char* colorName = nullptr; // ink painted by a single-ink space, or none
    const char* pattern = nullptr;   // pattern name of a Pattern colour, or none
};

struct ObjOutputState {
    ObjOutputColor color[2];
    bool fillOverprint = false;
    bool strokeOverprint = false;
    bool overprintMode1 = false;
    const char* intent = nullptr; // rendering intent written last, or none
};

class ObjOutputContext {
public:
    virtual ~ObjOutputContext() = default;

    virtual ObjOutputState& state() = 0;
    // The output line state (what has been written), changed by the stroke writers.
    virtual PDFLineState& lineState() = 0;
    // q and Q of the output state stack; false when the state cannot be saved.
    virtual bool saveState() = 0;
    virtual void restoreState() = 0;

    // Inks of the trap ink values, in list order.
    virtual int32_t inkCount() const = 0;
    virtual const char* inkName(int32_t ink) const = 0;
    // Name of the colour space that paints this ink alone, or null when it cannot.
    virtual const char* inkSpaceName(int32_t ink) const = 0;
    // Positions of cyan, magenta, yellow and black in the ink list (-1 when absent).
    virtual void processPositions(int32_t positions[4]) const = 0;
    virtual bool processOnly() const = 0;

    // Which ExtGState resources overprintStates makes: the overprint pair (on, off), the
    // overprint-mode pair (0, 1), or both.
    struct ExtGStatePairs {
        bool overprint = false;
        bool overprintMode = false;
    };
    // Creates the ExtGState resources on first use. False when they cannot be made.
    virtual bool overprintStates(ExtGStatePairs pairs) = 0;
    // Resource names of overprint on/off and overprint mode 0/1 (valid after overprintStates).
    virtual const char* overprintName(bool on) const = 0;
    virtual const char* overprintModeName(bool mode1) const = 0;

    // One colour space that paints all ink values at once (components out, count out), or
    // null. cmyk out is set for DeviceCMYK.
    virtual const char* colourSpaceFor(const int16_t* inks, double* components, int32_t* count,
                                       bool inOrder, bool allPositive, bool allNonPositive,
                                       bool* cmyk) = 0;
    // Colour space of a subset of the process inks (1 cyan, 2 magenta, 4 yellow, 8 black).
    virtual const char* processSpace(int32_t flags) = 0;

    // Current text state and transformation matrix of the output (text writers), with their
    // stack of saved states (q and Q around text with a pending transform).
    virtual PDFTextState& textState() { return _text; }
    virtual double* matrix() { return _ctm; }
    void pushTextState() {
        _saved.push_back(Saved{_text, {_ctm[0], _ctm[1], _ctm[2], _ctm[3], _ctm[4], _ctm[5]}});
    }
    void popTextState() {
        if (_saved.empty())
            return;
        _text = _saved.back().text;
        for (int i = 0; i < 6; ++i)
            _ctm[i] = _saved.back().ctm[i];
        _saved.pop_back();
    }

private:
    struct Saved {
        PDFTextState text;
        double ctm[6];
    };
    PDFTextState _text;
    double _ctm[6] = {1, 0, 0, 1, 0, 0};
    std::vector<Saved> _saved;
};

class ObjLayerColor {
public:
    virtual ~ObjLayerColor() = default;
    // Brings intent, overprint, overprint mode and the fill or stroke colour of the output state
    // up to date, writing only what changes; false when the buffer cannot be flushed.
    virtual bool writeColor(PDFContentBuf& buffer, ObjOutputContext& context, PaintSide side,
                            int32_t overprintOption, int32_t overprintModeOption) = 0;
};

// Opens the state an object with a placement (µm) is written in: the output state is saved, "q"
// written and the placement, re-expressed in points, put before the context's matrix and
// written with cm. False when the state cannot be saved or a write fails (the save stays).
bool openPlacedState(PDFContentBuf& buffer, ObjOutputContext& context, const ObjTrfm& placement);
// The transform in points as a content matrix; NegativeZero::AsZero has a -0 written as 0.
enum class NegativeZero : bool { Kept, AsZero };
void pointMatrix(const ObjTrfm& t, double m[6], NegativeZero zero);
// Restores what openPlacedState saved and writes "Q"; false when the write fails.
bool closePlacedState(PDFContentBuf& buffer, ObjOutputContext& context);
