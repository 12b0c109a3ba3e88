// TrapParse: the walker that reads a trapped page's content back onto the page model: the layer
// markers ("/KRVS_Lay") name the layers whose content follows, and the overprint found in that
// content is handed to them; trap sections ("/KRVS_Trap") become the traps of their layers,
// their outlines read from what the section paints (a filled, clipped or stroked path, text, or
// the image of a bitmap trap), and computed again at the section's end when it painted none.
#pragma once

#include <cstdint>
#include <vector>

#include "pdf/content/pdf_parse.h"

class ContMod;
class Layer;
class ObjMask;
class ObjStroke;
class ObjText;
class Page;
class TrapColor;
class TrapParams;

class TrapParse : public PDFParse {
public:
    // layerTable: for each leaf of the comparison page, the matching leaf of this page or -1
    // (may be null).
    TrapParse(Page* page, TrapColor& table, TrapParams& params, int32_t engineVersion,
              bool applyOverprint, const std::vector<int32_t>* layerTable);
    ~TrapParse() override;

    // Hands the overprint in force to the layers of the last layer marker.
    void applyOverprint(bool isFill);

    bool endText() override;
    bool endPath(ASInt32 paintFlags) override;
    bool shading(PDFResObj* shade) override;
    bool show(const unsigned char* bytes, int length) override;
    bool inlineImage() override;
    bool XImage(const char* name, CosObj image) override;
    bool beginMarked(bool withProperties) override;
    bool endMarked() override;

    int32_t trapsLost() const { return trapsLost_; }
    int32_t layerIndex() const { return layerIndex_; }
    int32_t layerRun() const { return layerRun_; }
    int32_t leafCount() const { return int32_t(leaves_.size()); }
    // A trap section is open and its outline not read yet.
    bool inTrap() const { return current_ != nullptr; }

private:
    // A "/KRVS_Trap" mark makes a trap in its upper layer's list; a mark that does not read
    // counts as lost.
    void beginTrap();
    // The trap's outline is known: the section's later painting is the trap's, not a layer's.
    void releaseTrap();
    // releaseTrap, but for a clip-first trap whose outline is still to follow its clip.
    void releaseTrapUnlessOutlineFollows();
    // A stroked outline becomes the trap's shape, its width scaled by the matrix's own scale
    // (the line width is in the painting's user space).
    void takeStrokeShape(ObjStroke& line, const double* matrix);
    // The outline or clip outline read from the section, as the trap's flags place it.
    void takeOutline(ObjMask* outline, bool clip);
    // The text shown inside the section so far becomes the outline when its painting agrees
    // with the trap's stroke flag; released in any case.
    void finishText();
    bool inBitmapTrap() const;

    Page* page_;
    ObjText* text_ = nullptr;
    PDFGState textState_;
    ContMod* current_ = nullptr;
    TrapColor& table_;
    TrapParams& params_;
    std::vector<Layer*> leaves_;
    int32_t layerIndex_ = 0;
    int32_t layerRun_ = 1;
    int32_t engineVersion_;
    const std::vector<int32_t>* layerTable_;
    int32_t trapsLost_ = 0;
    bool applyOverprint_;
};
