// TrapEnter: the output context of one page written by the trapping engine. It finds or makes in
// the page's resources what the written colours and states need (process ink spaces, one space
// per ink of the trap colour table, joined and DeviceN spaces for trap colours, overprint and
// overprint-mode states, the reset state, copies of given states), and keeps the stack of
// output graphics states that mirrors the q and Q written so far.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "base/object.h"
#include "graphics/obj_output_context.h"
#include "pdf/content/pdf_gstate.h"
#include "pdf/cos/pdf_cspace_set.h"

class PDFCSpace;
class TrapColor;

class TrapEnter : public Object, public ObjOutputContext {
public:
    // The page's resources gain what the writers ask for; the table is not owned and must
    // outlive the context.
    TrapEnter(PDPage page, TrapColor& table);
    ~TrapEnter() override;
    TrapEnter(const TrapEnter&) = delete;
    TrapEnter& operator=(const TrapEnter&) = delete;

    // The process combination space for a mask (1 Cyan, 2 Magenta, 4 Yellow, 8 Black; 15 is
    // DeviceCMYK); null for 0 or when it cannot be made.
    PDFCSpace* processSpaceFor(int32_t mask);
    // The space a trap colour is painted in and its component tints (1/100 %) in the space's
    // order; null when the colour cannot be painted.
    PDFCSpace* colourSpaceFor(const int16_t* tints, int16_t* components, int32_t* count,
                              bool processFirst, bool skipZero);
    int32_t inkIndex(const char* name) const;
    // The ink of the set that each of the space's first n components paints (-1 for none): the
    // process inks of DeviceCMYK and DeviceGray, the colorants of Separation and DeviceN.
    void componentInks(PDFCSpace* space, int32_t n, int32_t* inks) const;
    // Those inks, and each component's factor and offset (fractions) from the weights w and
    // tints p by ink: factor 1 and offset 0 for a component of no ink, offset -1 for an ink p
    // leaves unpainted. Each ink found is taken from p (-1): the object paints it now. A gray
    // space's offset is turned into its inverted tint where asked (a shading's gray). identity,
    // where given, is cleared unless every ink keeps its tint (factor 1, offset 0). True when
    // every component paints an ink.
    enum class GrayTint : bool { AsInk, Inverted };
    bool componentTints(PDFCSpace* space, int32_t n, int32_t* inks, const int16_t* w, int16_t* p,
                        double* factor, double* offset, GrayTint gray = GrayTint::AsInk,
                        bool* identity = nullptr) const;
    // The space that paints the ink alone (borrowed), or null.
    PDFCSpace* inkSpace(int32_t ink) const {
        return ink >= 0 && ink < int32_t(inkSpaces_.size()) ? inkSpaces_[size_t(ink)].get()
                                                            : nullptr;
    }
    ASAtom transparencyStateName(int32_t percent);
    ASAtom extGStateName(CosObj state);
    ASAtom defaultStateName();
    PDFCSpace* findDeviceN(int32_t count, const ASAtom* colorants);
    PDFCSpace* findCombined(PDFCSpace& first, PDFCSpace& second);

    // The current output state of the writers (ExtGState part, flatness, line and text state,
    // matrix); its colour and overprint part is state().
    PDFGState& gstate() { return frames_.back().g; }
    int32_t depth() const { return int32_t(frames_.size()) - 1; }
    CosDoc document() const { return doc_; }
    CosObj resources() const { return resources_; }
    PDPage page() const { return page_; }
    TrapColor& table() const { return table_; }
    int32_t trapCounter = 0;
    // Scratch tint arrays of the layer trap writers, one entry per ink.
    std::vector<int16_t> scratch[3];

    // ObjOutputContext
    ObjOutputState& state() override { return frames_.back().out; }
    PDFLineState& lineState() override { return frames_.back().g.line; }
    bool saveState() override;
    void restoreState() override;
    int32_t inkCount() const override;
    const char* inkName(int32_t ink) const override;
    const char* inkSpaceName(int32_t ink) const override;
    void processPositions(int32_t positions[4]) const override;
    bool processOnly() const override;
    bool overprintStates(ExtGStatePairs pairs) override;
    const char* overprintName(bool on) const override;
    const char* overprintModeName(bool mode1) const override;
    const char* colourSpaceFor(const int16_t* inks, double* components, int32_t* count,
                               bool inOrder, bool allPositive, bool allNonPositive,
                               bool* cmyk) override;
    const char* processSpace(int32_t flags) override;

private:
    struct Frame {
        ObjOutputState out;
        PDFGState g;
    };
    CosObj colorSpaceDict();
    CosObj extGStateDict(int32_t room);
    void scanResources();
    void makeInkSpaces();
    // Registers a new space in the page's ColorSpace dictionary and the page's set.
    PDFCSpace* keep(std::unique_ptr<PDFCSpace> space);

    PDPage page_;
    CosDoc doc_ = nullptr;
    CosObj resources_;
    TrapColor& table_;
    std::unique_ptr<PDFCSpace> process_[16];
    // Overprint off, on, mode 0, mode 1, the default state.
    ASAtom names_[5] = {ASAtomNull, ASAtomNull, ASAtomNull, ASAtomNull, ASAtomNull};
    std::vector<Frame> frames_;
    std::vector<std::unique_ptr<PDFCSpace>> inkSpaces_;
    int32_t processIndex_[4] = {-1, -1, -1, -1};
    PDFCSpaceSet pageSpaces_{20};
    // Spaces made here; the page set borrows them.
    std::vector<std::unique_ptr<PDFCSpace>> made_;
    bool deviceN_ = true;
    bool cmykTable_ = false;
};

class PDFContentBuf;
// A stream of the buffer's text in the document (FlateDecode above the threshold; extra: the
// stream's dictionary, or null).
CosObj trapContentStream(CosDoc doc, PDFContentBuf& buffer, int64_t threshold, CosObj extra);

// Where not every component of an object paints an ink (componentTints false), each ink is
// painted alone: a component whose ink the object paints under 1 % hands its tint back to p (the
// trap paints it), the others that paint an ink call paint(k) in order until one answers false.
// False then.
bool paintInksAlone(int32_t n, const int32_t* inks, const double* factor, const double* offset,
                    int16_t* p, const std::function<bool(int32_t)>& paint);
