// An image painted on a page (an image XObject drawn by Do): known by its placed unit square,
// cut to its clip, since it has no exact outline. Written back with Do in a layer colour or in
// trap inks; a one-bit image mask can be spread or choked into a new image mask.
#pragma once

#include <cstdint>
#include <string>

#include "geometry/lc_bitmap.h"
#include "graphics/obj_mask.h"
#include "pdf/cos/image_attrs.h"

class AnyInfo;

class ObjBitmap : public ObjMask {
public:
    // One point in micrometres: the side of the unit square the placement maps.
    static constexpr double kUnit = 352.77777777777777;

    // The transform (µm) places the unit square; a shift within 0.01 is none. The clip is
    // retained.
    ObjBitmap(const ImageAttrs& attrs, CosObj image, const char* name, CosObj resources,
              const ObjTrfm* t, ObjMask* clip);
    ~ObjBitmap() override;

    // Pixels per centimetre of the placed image (the mean of both directions).
    double resolution() const;
    // The mask's painted pixels grown (distance > 0) or shrunk by the distance (µm) into a new
    // image mask XObject in the resources, placed on the source's pixel grid; the distance comes
    // back as applied (whole pixels). None on failure, with a warning in info when given. The
    // scratch file is made exclusively in the folder (the current one when none is given).
    ObjBitmap* offsetMask(AnyInfo* info, const char* folder, LC_Bitmap::Painted painted,
                          double* distance);
    // KRVS_Tools / TrapInfo with TV 1 and TW the distance in points.
    static void writeTrapInfo(CosObj dict, double distance);

    const ImageAttrs& attrs() const { return _attrs; }
    CosObj image() const { return _image; }
    CosObj resources() const { return _resources; }
    ObjMask* clip() const { return _clip; }

    // ObjMask
    void updateBounds() override;
    ObjMask* clone() const override;
    ObjGraphic* toGraphic(OutlineJoin join) override;
    bool hasOutline() const override { return false; }
    bool canOutline() const override { return false; }
    bool isBitmap() const override { return true; }
    const char* resourceName() const override { return _name.c_str(); }
    bool writePainted(PDFContentBuf& buffer, ObjOutputContext& context, ObjLayerColor& color,
                      PaintedOptions how) override;
    bool writeTrap(PDFContentBuf& buffer, ObjOutputContext& context, const int16_t* inks,
                   Paint paint) override;
    bool beginOutput(PDFContentBuf& buffer, ObjOutputContext& context, Paint paint,
                     double lineWidth) override;
    bool endOutput(PDFContentBuf& buffer, ObjOutputContext& context, Paint paint) override;

private:
    ObjBitmap* offsetPass(AnyInfo* info, const char* folder, LC_Bitmap::Painted painted,
                          int32_t pixels, bool spread, double* distance);

    ImageAttrs _attrs;
    std::string _name;
    CosObj _image;
    CosObj _resources;
    ObjMask* _clip = nullptr;
};
