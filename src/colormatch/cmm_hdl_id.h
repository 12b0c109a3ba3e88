// CMM_Hdl_ID: one colour transform of a conversion run, identified by its source colour space,
// rendering intent and object class; building the record asks the colour handle for the
// transform, which the handle keeps under its number.
#pragma once

#include "base/object.h"
#include "pdf/cos/pdf_cspace.h"

class AnyInfo;
class CMM_Hdl;
class SColTable;

class CMM_Hdl_ID : public Object {
public:
    enum ClassBits : int { kImages = 1, kGraphics = 2, kBoth = 3 };

    // source: the space whose colours are converted; target: the run's target space. A Gray
    // source given with grayAsCMYK is kept (and converted) as DeviceCMYK. processMap: a
    // Separation/DeviceN given with its process plates converts as 4-component CMYK. The paths
    // may be null; labProfile is the Lab slot's profile (a CMYK source converts even into its
    // own profile when one is given).
    // A Separation/DeviceN given with an ink table and a folder of paper profiles converts its
    // colorants as the inks they are: each by its Lab value (the ink's, or a stand-in from its
    // name or tint transform) over its paper, into the target profile (Lab without one). map:
    // one class per colorant (0..31 the converted ones' channels, 32 and up passed through
    // after the target's components, -1 left out), or null for all in order.
    CMM_Hdl_ID(AnyInfo* info, PDFCSpace& source, PDFCSpace& target, int intent, int classBits,
               bool processMap, const char* sourceProfile, const char* targetProfile, CMM_Hdl* cmm,
               int options, bool grayAsCMYK, const char* labProfile,
               const SColTable* inks = nullptr, const char* nColorFolder = nullptr,
               const int* map = nullptr);
    ~CMM_Hdl_ID() override;

    PDFCSpace& space() { return space_; }
    int intent() const { return intent_; }
    // -1 when no transform was made.
    int transform() const { return transform_; }
    int classBits() const { return classBits_; }

    // The colour handle's kind of a colour space: 0 CMYK, 1 RGB, 2 gray, 5 Lab, 9 n-colour.
    static int moduleKind(PDFCSpace& space);

private:
    void makeInkTransform(AnyInfo* info, PDFCSpace& source, PDFCSpace& target,
                          const char* targetProfile, CMM_Hdl* cmm, const SColTable* inks,
                          const char* folder, const int* map);

    PDFCSpace space_;
    int intent_;
    int transform_ = -1;
    int classBits_;
};
