// PDFLayerList: the layers of one content stream in content order (a page's main and pattern
// lists, a form layer's inner lists). The list owns its layers; removing one deletes it after
// the next layer has taken over the state parts it lacks, so the others keep their look.
#pragma once

#include "pdf/layers/pdf_layer.h"

class HalftoneGroup;
class PDFObjSet;
class RectangleSet;

class PDFLayerList {
public:
    PDFLayerList() = default;
    ~PDFLayerList();
    PDFLayerList(const PDFLayerList&) = delete;
    PDFLayerList& operator=(const PDFLayerList&) = delete;

    void clear();
    // Before successor (null: at the end).
    void insert(PDFLayer* layer, PDFLayer* successor);
    // Deletes the layer; returns the layer after it.
    PDFLayer* remove(PDFLayer* layer);
    // Unlinks the layer without deleting it (the next layer takes over its missing parts).
    PDFLayer* unlink(PDFLayer* layer);
    void move(PDFLayer* layer, PDFLayer* successor);
    PDFLayerList* clone() const;
    bool hasSelection() const;

    // Writes every layer; true for an empty list.
    bool writeAll(PDFLayer::WriteContext& ctx);
    // Wireframe (every object as outlines stroked with the caller's pen; no clips, no q/Q) and
    // silhouette output (every object's area in the caller's colour); false at the first
    // failure, true for an empty list.
    bool writeWireframe(PDFLayer::WriteContext& ctx);
    bool writeSilhouette(PDFLayer::WriteContext& ctx);
    // The die lines of the layers (PDFLayer::vectorize) one after the other; a negative answer
    // stops the walk.
    int writeCFF2(double box[4], char* out, int room, const CFF2Output& cff2, double width);
    // Writes the list into a new indirect FlateDecode stream of the document; the null object
    // when writing failed.
    CosObj writeStream(CosDoc doc, CosObj attributes, PDFLayer::WriteContext& ctx);

    // Clean-up and passes.
    bool removeEmptyGroups(PDFLayer::InnerLists inner);
    bool removeUnusedResources(CosObj resources, ResourcePrune prune);
    int removeOptionalContent();
    // Sections whose BMC/BDC tag begins with the prefix, each up to its own EMC (nested marked
    // content counted); q and Q inside stay so saves keep balanced.
    int removeMarkedSections(const char* prefix, PDFLayer::InnerLists inner);
    int removeOutside(const ASFixed box[4], PDFLayer::InnerLists inner);
    int removeCovered(RectangleSet& set, PDFLayer::InnerLists inner);
    // Layers forget clip boxes that cut nothing of them; then clipping paths that cut nothing
    // (pageBox: the page's box, fixed) are removed until none is left. Returns the changes.
    int removeRedundantClips(const ASFixed pageBox[4]);
    // Every layer (visitText: every selected layer) offered to the callback for replacement;
    // returns the number replaced. resources: those of the list's content.
    int visit(CosObj resources, double firstValue, double secondValue, LayerVisitCallback callback,
              void* data);
    int visitText(TextVisitCallback callback, void* data);
    // Removes drawing layers that print nothing (with inks: paint none of them; without: paint
    // white over nothing printed) and masks unprinted samples of images over nothing printed.
    // Text layers take part too, or are left alone. Returns the number removed.
    enum class UnprintedText : bool { Left, Included };
    int removeUnprinted(CosObj resources, const ASAtom* inks, int count, UnprintedText texts);
    // A clip rectangle in front of every layer.
    void prependClipRect(const ASFixed box[4]);
    // The union box of the painting layers, each cut by its clip box when asked.
    enum class ClipBoxes : bool { Ignored, Applied };
    bool getFixedBBox(ASFixed out[4], ClipBoxes clipBoxes);
    // The union box in points of the drawing layers (false and out untouched when none has
    // one) and of the layers using one of the colorants.
    bool getBBox(double out[4], PDFLayer::BBoxOptions which);
    bool getColorantBBox(double out[4], CosObj resources, const ASAtom* colorants, int count,
                         PDFLayer::BBoxOptions which);
    // How many layers paint only white in one of the inks (within the box when given).
    int countWhiteObjects(CosObj resources, const ASAtom* inks, int count, const ASFixed* box);
    // Removes the selected layers. A selected form takes out its selected layers and goes
    // itself only when nothing is left in it (one with nothing selected inside stays). cleanUp:
    // save/restore pairs and text objects left empty here go too. Returns the number of layers
    // removed, those inside forms included.
    int removeSelected(bool cleanUp);
    // Removes the layers from the given one up to and including the first ET; returns the layer
    // after that ET (null when the list ends first, everything from the layer on gone).
    PDFLayer* removeTextObject(PDFLayer* layer);
    // The list holding the layer: this one, or the inner list of a form in it (depth first, the
    // last layer first); null when none does.
    PDFLayerList* findOwner(PDFLayer* layer);
    // The form whose inner list holds the target (parent when this list does), null when no
    // list does. counter grows by one for every object passed before the target: each layer
    // that is not an operator alone, and a drawing form without inner layers (closed or empty);
    // an open form counts the objects inside it instead.
    PDFLayer* findContainerForm(PDFLayer* parent, PDFLayer* target, int& counter);
    // Every selected layer gets a copy right after it, which takes the selection (forms copy
    // their selected nested layers); true when anything was copied.
    bool duplicateSelected();
    // Moves the selected layers toward the end (Front: drawn later) or the start; stepwise,
    // each only past the layers it does not overlap. A moved layer keeps the clips that
    // governed it (copied inside q ... Q) and text stays inside text objects. True when any
    // moved.
    bool reorderSelected(PDFLayer::Toward toward, PDFLayer::Reorder how);

    // Moves every layer of other before successor (null: at the end); other ends empty.
    void splice(PDFLayerList& other, PDFLayer* successor);
    // Dissolves the forms into this list; returns the number flattened.
    int flattenForms(CosObj resources, PDFObjSet* fonts, ASAtom prefix, int& counter);

    // Selection and hit tests over the layers (the topmost hit first).
    using LayerCallback = PDFLayer::LayerCallback;
    using ClipLayers = PDFLayer::ClipLayers;
    void deselectAll();
    void invertSelection(ClipLayers clipLayers);
    bool selectIf(LayerCallback callback, void* data, ClipLayers clipLayers);
    bool selectAt(const ASFixed point[2], bool* hit, LayerCallback filter, void* data, ASFixed t,
                  ClipLayers clipLayers);
    bool deselectAt(const ASFixed point[2], bool* hit, LayerCallback filter, void* data, ASFixed t,
                    ClipLayers clipLayers);
    bool selectInRect(const ASFixed rect[4], ClipLayers clipLayers);
    bool deselectInRect(const ASFixed rect[4], ClipLayers clipLayers);
    int forEachSelected(LayerCallback callback, void* data);
    PDFLayer* hitTest(const ASFixed point[2], LayerCallback filter, void* data, ASFixed t,
                      ClipLayers clipLayers);
    PDFLayer* hitTestRect(const ASFixed rect[4], ClipLayers clipLayers);
    PDFLayer* getColorAt(PDFCSpace& space, ASFixed* components, const ASFixed point[2],
                         LayerCallback filter, void* data, ASFixed t);
    // Moves the selected layers (forms with selected content move that content).
    int transformSelected(const double m[6], PDFLayer::Clip clip);
    void transformOwnParts(const double m[6], const double* box);

    // Ink passes.
    void selectByMode(int mode, CosObj resources, const ASAtom* colorants, int count,
                      RectangleSet* set, PDFLayer::Selection selection);
    // Whether an ink separation tracks coverage: objects under later opaque rectangles, and
    // transparent ones, stay unselected (and go), every drawing layer carries its own colours
    // and the ExtGStates lose their transparency entries.
    enum class Coverage : bool { Ignored, Tracked };
    // Gives every painting layer whose colours may change alone its own colours, then converts
    // the selected layers (unselected ones go unless allInks); false stops at a layer.
    bool convertColors(const PDFColorConversion& conversion, Coverage coverage);
    // Removes the layers that paint none of the inks (ASAtomNull: any ink). A removed layer that
    // knocked the inks out above kept paint (of this list, or keptBelow: under the list) stays
    // as a knock-out in the inks, so their plates keep the hole it made.
    int keepOnlyColorants(CosObj resources, const PDFLayer::ColorantKeep& keep,
                          bool keptBelow = false);

    // Bleed: every layer (forms' too) marks its border contacts; then the layers extend
    // themselves over the stretches where bleed is missing. True when a layer changed.
    void registerBorderContacts(BorderSpace& space, const double trim[4], double width,
                                const double* limit);
    bool addBleed(BorderSpace& space, const double trim[4], double width, PDFLayer** forms,
                  int depth, const double* limit, PDFLayer::FullPageImages images);
    // Rectangular objects at the trim edges reach out to the bleed edge; true when one did.
    bool extendToBleed(const double trim[4], double width, const double* limit);

    // Transfer functions: painting layers first take their own colours (a colour baked under
    // one setting must not reach a layer drawn under another), then every layer bakes; false
    // at the first failure.
    bool applyTransfers(CosDoc doc, CosObj resources, TransferRecordList& records,
                        const char* data);
    // Removes the baked transfer functions from the layers' own ExtGState parts (forms' too);
    // returns the number of parts changed.
    int removeTransfers(CosDoc doc);
    // Gives the painting layers (the selected ones) the group's screen for their class;
    // returns the number of layers handled.
    int applyHalftones(CosObj resources, const HalftoneGroup& group, bool selectedOnly);

    // Editing passes.
    // Neighbours that can take over the next layer do so (forms' lists too); returns the number
    // of layers removed.
    int mergeAdjacent();
    // Selected layers split into their shapes; true when one was split.
    bool splitSelected();
    // Every layer is wrapped in the optional-content group of its first listed colorant;
    // painting layers wrapped in none stay or go. Returns the number wrapped.
    enum class UnwrappedLayers : bool { Kept, Removed };
    int wrapInOptionalContent(const ASAtom* colorants, int count, const ASAtom* groupNames,
                              UnwrappedLayers unwrapped);
    void copyResourcesTo(CosObj source, CosObj target, PDFObjSet* fonts);
    // Tagged images and forms (with their inner layers), in content order.
    int countTagged();
    void forEachTagged(TaggedCallback callback, int& index, void* data);
    // Fills and strokes in the registration colour "All" outside the box (null: anywhere) are
    // removed (text only with flag); returns the number removed.
    int removeRegistrationPaint(const ASFixed* box, PDFLayer::RegistrationText text);

    PDFLayer* first = nullptr;
    PDFLayer* last = nullptr;
    int count = 0;
};
