// PDFPage: the walker that turns a page's content into an editable list of layers. Every
// painting operation, save and restore, text bracket, marker and form becomes one PDFLayer
// carrying only the state parts that changed since the previous layer. Tools change the layers
// through the list operations and the page passes and write the result back as the page's
// content (storeContents).
//
// Calling order: construct; setPage; parseContents with the page's Contents; list and page
// operations; one writer; reset. A page whose parse failed is never stored.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "pdf/content/pdf_parse.h"
#include "pdf/cos/page_views.h"
#include "pdf/layers/pdf_layer_list.h"

class PDFFormLayer;
class PDFContentBuf;

// How PDFPage::storeContents ends once the stream is stored: finish, the layers write what they
// changed of their own (form layers their form streams); notify, the views showing the page are
// redrawn; selectedOnly, only the selected layers are finished.
struct StoreOptions {
    bool finish = true;
    bool notify = false;
    bool selectedOnly = false;
};

class PDFPage : public PDFParse {
public:
    // Decides whether a form's content is opened (parsed into layers).
    using MarkTest = bool (*)(ASInt32 value, CosObj form);

    PDFPage(const char* resourceFolder, ASInt32 defaultAnswer, ASInt32 patternList);
    PDFPage(const char* resourceFolder, MarkTest test, ASInt32 testValue, ASInt32 patternList);
    ~PDFPage() override;

    bool setPage(PDPage page) override;
    bool reset() override;
    bool beginForm(const char* name, CosObj form, FormClip clip) override;
    bool endForm() override;
    bool saveState() override;
    bool restoreState() override;
    bool beginText() override;
    bool endText() override;
    bool endPath(ASInt32 paintFlags) override;
    bool shading(PDFResObj* shade) override;
    bool show(const unsigned char* bytes, int length) override;
    bool inlineImage() override;
    bool XImage(const char* name, CosObj image) override;
    bool XForm(const char* name, CosObj form) override;
    bool XObject(const char* name, CosObj obj) override;
    bool beginMarked(bool withProperties) override;
    bool endMarked() override;
    bool markPoint(bool withProperties) override;
    bool beginCompat() override;
    bool endCompat() override;
    bool postScript(const char* bytes, int length) override;

    // The list a new layer joins: the current level's list, or its pattern list when there is
    // one (a pattern cell's layers).
    enum class LayerTarget : bool { Content, Patterns };
    void addLayer(PDFLayer* layer, LayerTarget target);
    // Whether the list put in place of the main list deletes the old one with its layers, or
    // the caller keeps it.
    enum class OldLayers : bool { Kept, Deleted };
    void setLayers(PDFLayerList* list, OldLayers old);
    bool loadPatternLayers(CosObj resources, PDFLayerList* list);

    // Page operations.
    bool removeEmptyGroups(PDFLayer::InnerLists inner);
    // Prunes the page's Resources. A Resources dictionary that is inherited or shared with
    // other pages is first replaced by the page's own copy, so other pages keep theirs.
    bool removeUnusedResources(PDPage page, ResourcePrune prune = {});
    int removeOptionalContent(PDPage page);
    int removeMarkedSections(const char* prefix, PDFLayer::InnerLists inner);
    int removeOutside(const ASFixed box[4], PDFLayer::InnerLists inner);
    int removeCovered(PDFLayer::InnerLists inner);
    int removeUnprinted(const ASAtom* inks, int count, PDFLayerList::UnprintedText texts);
    void prependClipRect(const ASFixed box[4]);
    // Drops clip boxes and clipping paths that cut nothing (the page's box counts as the
    // page); returns the number of changes.
    int removeRedundantClips();
    // With FromThreshold an object painted only in removed inks, at the threshold or above,
    // leaves whole instead of losing those inks.
    enum class Knockout : bool { Off, FromThreshold };
    // The space colours map onto: the kept inks (unselected layers go), or a Separation "All"
    // (nothing is removed).
    enum class KeptSpace : bool { KeptInks, All };
    // Keeps the inks whose keep flag is set (alternates: four CMYK values per ink) and removes
    // the others from every selected layer.
    bool separateInks(CosDoc doc, PDPage page, const char* data, const ASAtom* inks,
                      const ASInt16* keep, const double* alternates, int count, Knockout knockout,
                      double threshold, int mode, KeptSpace target, PDFLayerList::Coverage coverage,
                      int option);
    // Replaces every form of the main list by its layers; returns the number flattened.
    int flattenForms(PDPage page);
    // Bakes the transfer functions of the ExtGState settings into colours, shadings and images
    // and then drops them from the ExtGState parts, so they are not applied twice; records:
    // the number of distinct settings met. True when the page has no resources.
    bool applyTransfers(PDPage page, const char* data, int* records);
    // Extends the objects at the trim box's edges into the bleed (space: marked by the layers'
    // registerBorderContacts and prepared). True when a layer changed.
    bool addBleed(BorderSpace& space, const double trim[4], double width, const double* limit,
                  PDFLayer::FullPageImages images);
    // Rectangular objects (and forms' boxes) near the trim edges reach out to the bleed edge.
    bool extendToBleed(const double trim[4], double width, const double* limit);
    // Screens by object class, on every layer or the selected ones; returns the number of
    // layers handled.
    enum class HalftoneLayers : bool { All, Selected };
    int setHalftones(PDPage page, const HalftoneGroup& group, HalftoneLayers layers);
    // Wraps every layer in the optional-content group of the first listed colorant it uses
    // (BDC /OC /group ... EMC) and makes the groups (entered in the page's Properties under
    // their names; stepTypes may be null); with remove, painting layers in no group go.
    // Returns the number wrapped.
    int wrapInOptionalContent(CosDoc doc, PDPage page, int count, const ASAtom* colorants,
                              const ASAtom* groups, const ASAtom* stepTypes,
                              PDFLayerList::UnwrappedLayers unwrapped);
    // Fills and strokes in "All" outside the box (null: anywhere; text only when asked), forms
    // included; returns the number removed.
    int removeRegistrationPaint(const ASFixed* box, PDFLayer::RegistrationText text);
    // The union of the selected layers' boxes (x0 y0 x1 y1, points; zeros when none has one);
    // returns the number of selected layers with a box.
    int getSelectionBBox(double out[4], PDFLayerList::ClipBoxes clipBoxes);
    // Removes the layers that paint none of the inks (count 0: that paint nothing).
    int keepOnlyColorants(const PDFLayer::ColorantKeep& keep);

    // Writes the main list as the page's new Contents (FlateDecode). The buffer and the output
    // stack are the caller's. False (page unchanged) when writing failed.
    bool storeContents(CosDoc doc, PDPage page, PDFContentBuf& buffer, PDFGStateStack& output,
                       StoreOptions options = {});

    // The page as black hairline outlines, stored as its Contents (fonts entered as OX1, OX2
    // ... in the page's Font resources). folder: for spill files.
    bool writeWireframe(PDPage page, const char* folder, PageViews views);
    // The page's objects as areas of one colour (count 1 gray, 3 RGB, 4 CMYK), stored as its
    // Contents.
    bool writeSilhouette(PDPage page, const char* folder, const double* values, int count,
                         PageViews views);
    // The same areas written as the new Contents of a page of another document (image masks
    // the layers use are copied into it): the highlight of what a page paints.
    bool writeLayersInColour(PDPage target, const char* folder, const double* values, int count,
                             PageViews views);

    // The page's paths as a CFF2 die-line text in buffer: header (bounds x0 y0 x1 y1 in points,
    // written in millimetres), the subroutine of the layers' records, trailer. box receives
    // the records' extent. Returns the length, 0 when no layer wrote anything, -1 when the
    // buffer is too small, or a callback's negative error.
    int writeCFF2(const char* name, const double bounds[4], double box[4], char* buffer,
                  int capacity, const CFF2Output& cff2, double width);

    PDFLayerList* layers() { return main_.get(); }
    PDFLayerList* patternLayers() { return patterns_.get(); }
    const ASFixed* pageBox() const { return pageBox_; }
    const char* resourceFolder() const { return folder_.empty() ? nullptr : folder_.c_str(); }
    // Layers made so far on this page (all lists); a limit setting stops runaway content.
    long layerCount() const { return layersMade_; }
    long maxLayers = 20000000;

private:
    const ASFixed* clipArgument() const;
    // Whether the clip argument is the clip in effect exactly (the rectangle flag).
    PDFLayer::ClipFit clipFit() const;
    void pushClip();
    void popClip();
    PDFLayerList* targetList(LayerTarget target);
    void overprintShadingPatterns(CosDoc doc, CosObj resources);
    void overprintConverted(CosDoc doc, CosObj resources, PDFLayerList::Coverage coverage);
    // The page's Resources for a write: a new dictionary of its own when it has none at all.
    CosObj writableResources(PDPage page);
    // The page's own Resources: inherited or shared ones are replaced by a copy (values shared)
    // before a pass changes them, so other pages keep theirs. Null when there are none.
    CosObj ownResources(PDPage page);

    std::string folder_;
    std::unique_ptr<PDFLayerList> main_;
    std::unique_ptr<PDFLayerList> patterns_;
    PDFGState reference_;
    // The state parts last handed to a layer: q and Q layers take the whole state, and share
    // what has not changed instead of copying it.
    PDFLayer::SharedParts shared_;
    ASFixed pageBox_[4];
    std::unique_ptr<std::array<ASFixed, 4>> textClip_;
    std::vector<std::array<ASFixed, 4>> clips_;
    std::vector<unsigned char> clipRect_;
    int clipDepth_ = 0;
    PDFFormLayer* formLayers_[kLevels] = {};
    MarkTest test_;
    ASInt32 testValue_;
    bool defaultAnswer_ = true;
    long layersMade_ = 0;
};
