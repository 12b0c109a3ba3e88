// LayerGroup: an ordered list of layers (the page's top level, the content of a form kept whole,
// a soft-mask group). It holds one reference to each child, answers the family's questions for
// the union of its children, runs the trap computation over its leaves and writes its children
// back as content.
#pragma once

#include <cstdint>

#include "trapping/layer.h"

class AnyAbort;
class AnyInfo;
class AnyProgress;

class LayerGroup : public Layer {
public:
    LayerGroup();
    ~LayerGroup() override;

    // Before `before` (at the end when null); takes a reference.
    void insert(Layer* layer, Layer* before);
    void append(Layer* layer) { insert(layer, nullptr); }
    void remove(Layer* layer);
    void removeAll();
    bool hasRelationTable();
    // The trap run over the leaves: the number of traps made.
    int32_t trapLeaves(TrapColor** tables, TrapParams** params, int32_t sets, TrapDecision& decision,
                       const ObjRect& pageBox, ObjList* keptMasks, AnyAbort* abort,
                       AnyProgress* progress, AnyInfo* info, const char* tempFolder,
                       TrapEnter* context);
    void buildTrapRelations(TrapColor& table, TrapParams& params, const ObjRect& pageBox,
                            ObjList* keptMasks);
    // Fills the clip lists of the group's leaves from their covering traps (emptied first), so
    // that the layers they cover leave the traps' areas to them when written.
    void collectTrapClips(int32_t inkCount);
    // Writes the layers from..to (null: first, last) with their markers (mode 0: without
    // traps). The filter, when given, chooses the layers written.
    using Filter = bool (*)(const ObjRect* area, Layer* layer);
    bool writeRange(PDFContentBuf& buffer, TrapEnter& context, AnyProgress* progress,
                    int32_t mode, Layer* from, Layer* to, Filter filter, const ObjRect* area);
    // What writeTrapped writes: trapsOnly leaves the traps out (the layers are written without
    // their marks); with skipInked the layers holding one of the inks are passed over; the
    // layers up to `to` (null: all); dim below 100 paints set layers over in white at
    // 100 - dim percent.
    struct TrappedOutput {
        bool trapsOnly = false;
        bool skipInked = false;
        const int16_t* inks = nullptr;
        Layer* to = nullptr;
        int32_t dim = 100;
    };
    // The page for trapping output: the layers, traps around them.
    bool writeTrapped(PDFContentBuf& buffer, TrapEnter& context, TrappedOutput output);
    // Every layer's traps, after all content.
    bool writeTrapsRange(PDFContentBuf& buffer, TrapEnter& context, AnyProgress* progress,
                         Layer* from, Layer* to);
    // Drops the layers hidden under large opaque rectangles; the number removed. The text of
    // a dropped layer that gives its words (its fill, or the stroke of text that fills
    // nothing) goes to hiddenText (retained) when given, so that its words stay on the page.
    int32_t removeCoveredLayers(ObjList* hiddenText = nullptr);

    Layer* first() const { return first_; }
    Layer* last() const { return last_; }
    int32_t count() const { return count_; }
    bool trapsPossible() const { return trapsPossible_; }

    // Layer
    bool isGroup() const override { return true; }
    Layer* firstLeaf() override;
    Layer* lastLeaf() override;
    void setParent(Layer* parent) override;
    int32_t leafCount() override;
    bool makesPartialMask(bool luminosity) override;
    ObjRect* getBBox() override;
    ObjMask* getClipShape(ClipCache cache) override;
    ObjMask* lightShape(bool* light, double threshold, CosObj adjust, const ObjRect* seed) override;
    bool hitTest(double x, double y, double tolerance) override;
    bool createTrapInfo(TrapColor& table, TrapParams* params, int32_t level, int32_t& counter,
                        bool& any) override;
    bool checkTrapColors(FormsAndGroups formsAndGroups, TrapColorTest test) override;
    void clearTraps() override;
    bool hasTraps(TrapsCounted counted) override;
    void transform(const ObjTrfm& t) override;
    bool isOpaque() override;
    bool isValid() override;
    int32_t writeGlyphShows(char* buffer, int32_t size, const char* op, PDFFont* font) override;
    bool isTransparent(TransparencyTest test) override;
    bool hasTransparency() override;
    double blendValue(const ObjRect& rect, double background, BlendSource source) override;
    bool tintsInRect(TrapColor& table, LayerTrapColor& tints, const ObjRect& rect,
                     WindowPixels pixels, Layer* other) override;
    bool setTrapColors(TrapColor& table, TrapParams* params, LayerTrapColor& tints) override;
    bool writeContent(PDFContentBuf& buffer, TrapEnter& context, ContentOptions content) override;

private:
    Layer* last_ = nullptr;
    Layer* first_ = nullptr;
    int32_t count_ = 0;
    bool trapsPossible_ = false;
};
