// HalftoneGroup: halftone screens by object class (all objects, images, image masks, shadings,
// paths, text). Prepared against one resource dictionary it holds an ExtGState resource per
// screen (and one restoring the default screen) for the layers to apply.
#pragma once

#include <memory>

#include "fpsdk/calls.h"

class PDFHalftone;
class PDFExtGSObject;
class PDFLayer;

class HalftoneGroup {
public:
    enum Slot { kAll, kImages, kMasks, kShadings, kPaths, kText, kDefault, kSlots };

    HalftoneGroup(PDFHalftone* all, PDFHalftone* images, PDFHalftone* masks, PDFHalftone* shadings,
                  PDFHalftone* paths, PDFHalftone* text);
    // The screens only; the copy is prepared on its own.
    HalftoneGroup(const HalftoneGroup& other);
    HalftoneGroup& operator=(const HalftoneGroup&) = delete;
    virtual ~HalftoneGroup();

    // Enters an ExtGState per screen into the resources (reusing equal entries), and, when
    // asked, also one that sets the default screen.
    enum class DefaultScreen : bool { Left, Entered };
    void prepare(CosObj resources, DefaultScreen defaultScreen);
    // The prepared ExtGState for the layer's class (else the one for all objects); null for a
    // layer that paints nothing or that no screen applies to.
    PDFExtGSObject* getExtGStateFor(PDFLayer* layer);
    PDFExtGSObject* defaultExtGState() { return extGStates_[kDefault].get(); }
    PDFHalftone* halftone(int slot) const { return halftones_[slot]; }

private:
    PDFHalftone* halftones_[6];
    std::unique_ptr<PDFExtGSObject> extGStates_[kSlots];
};
