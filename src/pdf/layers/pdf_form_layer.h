// PDFFormLayer: a Do of a form XObject (or a coloured tiling pattern's cell) with the form's
// own layers in inner lists when the form was opened. An edited form is written on its own
// into a new form XObject under a fresh name, so other users of the old one keep it.
#pragma once

#include <algorithm>
#include <array>
#include <memory>

#include "base/fixed_point.h"
#include "pdf/layers/pdf_layer_list.h"
#include "pdf/layers/pdf_xobj_layer.h"

class PDFFormLayer : public PDFXObjLayer {
public:
    // An opened form holds its own layers in its inner list; a closed one stays one Do.
    enum class FormContent : bool { Closed, Opened };
    // Whether the form keeps a list of its own for the pattern cells it paints.
    enum class PatternList : bool { None, Made };
    PDFFormLayer(ASAtom name, CosObj form, CosObj dict, const ASFixed* clipBox, FormContent content,
                 PatternList patternList, ClipFit clipFit);
    PDFLayer* clone() override;
    Kind getKind() override { return kForm; }
    bool transform(const double m[6], Clip clip) override;
    bool transformOwnParts(const double m[6], const double* box) override;
    void deselect() override;
    bool toggleSelection(ClipLayers clipLayers) override;
    bool selectIf(LayerCallback callback, void* data, ClipLayers clipLayers) override;
    bool selectAt(const ASFixed point[2], bool* hit, LayerCallback filter, void* data, ASFixed t,
                  ClipLayers clipLayers) override;
    bool deselectAt(const ASFixed point[2], bool* hit, LayerCallback filter, void* data, ASFixed t,
                    ClipLayers clipLayers) override;
    bool selectInRect(const ASFixed rect[4], ClipLayers clipLayers) override;
    bool deselectInRect(const ASFixed rect[4], ClipLayers clipLayers) override;
    bool callIfSelected(LayerCallback callback, void* data) override;
    bool isSelectedOrHidden() override;
    bool transformIfSelected(const double m[6], Clip clip) override;
    PDFLayer* hitTest(const ASFixed point[2], LayerCallback filter, void* data, ASFixed t,
                      ClipLayers clipLayers) override;
    PDFLayer* hitTestRect(const ASFixed rect[4], ClipLayers clipLayers) override;
    PDFLayer* getColorAt(PDFCSpace& space, ASFixed* components, const ASFixed point[2],
                         LayerCallback filter, void* data, ASFixed t) override;
    void selectByMode(int mode, CosObj resources, const ASAtom* colorants, int count,
                      RectangleSet* set, Selection selection) override;
    bool isTransparent(BlendModes blendModes) override;
    bool knocksOut() override;
    bool write(WriteContext& ctx) override;
    // The BBox outline stroked, then the inner layers' wireframe.
    bool writeWireframe(WriteContext& ctx) override;
    // The inner layers' shapes inside q, the BBox clip and Q.
    bool writeShape(WriteContext& ctx) override;
    bool usesColorants(CosObj resources, const ASAtom* colorants, int count,
                       Knockouts knockouts) override;
    bool paintsColorant(ASAtom colorant, AllSeparation all, CosObj resources) override;
    bool isWhiteFor(CosObj resources, const ASAtom* colorants, int count,
                    const ASFixed* box) override;
    bool getColorantBBox(double out[4], CosObj resources, const ASAtom* colorants, int count,
                         BBoxOptions which) override;
    bool duplicateSelected() override;
    int reorderSelected(Toward toward, Reorder how) override;
    bool isPainted() override;
    bool isRectangular() override { return false; }
    bool getFixedBBox(ASFixed out[4], LineWidth lineWidth) override;
    int dropRedundantClipBox(const ASFixed* pageBox) override;
    // The BBox reaches out to the bleed edge where the form meets a trim edge, then the inner
    // layers extend themselves (addBleed: over the border space's missing stretches).
    bool extendToBleed(const double trim[4], double width, const double* limit) override;
    bool addBleed(BorderSpace& space, PDFLayerList& list, const double trim[4], double width,
                  PDFLayer** forms, int depth, const double* limit, FullPageImages images) override;
    bool removeEmptyGroups(InnerLists inner) override;
    bool removeUnusedResources(ResourcePrune prune) override;
    int keepOnlyColorants(CosObj resources, const ColorantKeep& keep, bool keptBelow) override;
    bool knocksOutInks(CosObj resources, const ASAtom* inks, int count) override;
    // The nested layers are already knock-outs or kept (keepOnlyColorants ran first).
    bool becomeKnockout(CosDoc, CosObj, PDFCSpace&) override { return open_; }
    int removeRegistrationPaint(const ASFixed* box, RegistrationText text) override;
    int removeOptionalContent() override;
    bool storeModified(CosDoc doc, WriteContext& ctx, NestedForms nested) override;
    bool convertNestedColors(const PDFColorConversion& conversion) override;
    bool applyTransfer(CosDoc doc, CosObj resources, TransferRecordList& records,
                       const char* data) override;
    int flatten(CosObj resources, PDFObjSet* fonts, PDFLayerList& list, ASAtom prefix,
                int& counter) override;
    // A form drawn as one group (transparency, isolated or knockout group, PostScript) stays.
    bool canFlatten();
    PDFLayerList* innerList() override { return open_ ? &list_ : nullptr; }
    PDFLayer* visit(PDFLayerList& list, double firstValue, double secondValue,
                    LayerVisitCallback callback, void* data, int& count) override;
    PDFLayer* visitText(PDFLayerList& list, TextVisitCallback callback, void* data,
                        int& count) override;
    int vectorize(double box[4], char* out, int room, const CFF2Output& cff2,
                  double width) override;
    void markModified() override { modified_ = true; }
    // A tagged form with a BBox reports it under Matrix x the matrix in effect, then its inner
    // layers follow.
    int countTagged() override;
    void forEachTagged(TaggedCallback callback, int& index, void* data) override;

    PDFLayerList* patternList() { return patterns_.get(); }
    // The inner layers or those of a pattern cell the form defines changed: the form is
    // written anew.
    bool hasChanges() const;
    // Writes the changed coloured tiling pattern cells of a list into new pattern streams,
    // each entered under a fresh name in the resources' Pattern dictionary; the layers of
    // users (and of cells and forms drawing with the same resources) take the fresh names, so
    // every other user of a pattern keeps the one it had. False when a cell cannot be written.
    static bool storePatternCells(PDFLayerList* cells, PDFLayerList& users, CosObj resources,
                                  const char* folder);
    // The matrix in force at the start of the form's content (the form's own space).
    void setStartMatrix(const double m[6]) { std::copy(m, m + 6, start_); }
    bool isOpen() const { return open_; }
    bool isModified() const { return modified_; }
    bool isPatternCell() const;
    // The resources the form's content uses (its own, else those it was drawn with).
    CosObj formResources(CosObj outer) const;
    // Where entries the rewritten form names may be added: a copy of its own resources, written
    // with the new form, so the form it replaces keeps its resources as they are (else the
    // resources it was drawn with).
    CosObj writableFormResources(CosObj outer);
    // The form's BBox (x0 y0 x1 y1, form space): a grown one waiting to be written, else the
    // dictionary's.
    bool formBBox(double out[4]) const;

private:
    // An open form's selection through its layers: change(list_), then selected while any of
    // them is.
    template <typename Change>
    bool selectInner(Change&& change) {
        change(list_);
        selected = list_.hasSelection();
        return selected;
    }
    // The form's start matrix after m.
    void moveStart(const double m[6]);
    // Moves the BBox's sides near the trim edges out to the bleed edge; true when one moved.
    bool extendBBoxToBleed(const double trim[4], double width, const double* limit);
    // Writes the inner list into a new form stream entered into the XObject resources.
    bool writeModifiedForm(WriteContext& ctx);
    // The inner list (after the changed cells of the form's own patterns) as a new stream with
    // the form's attributes and a copy of its own resources; a null object on failure.
    CosObj writeContentStream(CosObj outerResources, const char* folder);

    PDFLayerList list_;
    std::unique_ptr<PDFLayerList> patterns_;
    bool open_;
    bool modified_ = false;
    // Selected inner layers moved: the BBox is recomputed when the form is written.
    bool bboxStale_ = false;
    double start_[6] = {1, 0, 0, 1, 0, 0};
    // The form's resources trimmed to what its layers use: written with the new form, the
    // shared ones stay.
    CosObj ownResources_ = CosNewNull();
    // The form's stream is one this layer wrote (with resources of its own).
    bool ownStream_ = false;
    // A BBox grown for bleed: written with the new form, the shared one stays.
    std::unique_ptr<std::array<double, 4>> bbox_;
};
