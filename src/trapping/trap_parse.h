// TrapParse: the walker that reads a trapped page's content back onto the page model: the layer
// markers ("/KRVS_Lay") name the layers whose content follows, and the overprint found in that
// content is handed to them; trap sections ("/KRVS_Trap") belong to the traps, not the layers.
#pragma once

#include <cstdint>
#include <vector>

#include "pdf/content/pdf_parse.h"

class ContMod;
class Layer;
class ObjMask;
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
    bool inTrap() const { return inTrap_; }

private:
    // A "/KRVS_Trap" mark opens a trap record; its painted paths are its outline; its end
    // hands it to its upper layer's list. A mark that does not read counts as lost.
    void beginTrap();
    void endTrap();

    Page* page_;
    ObjMask* textTrap_ = nullptr;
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
    bool inTrap_ = false;
};
