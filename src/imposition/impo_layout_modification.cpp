// The layout modification settings in the job-ticket layer's form and in the record the
// engine keeps, both ways.
#include "imposition/impo_layout_modification.h"

#include <algorithm>

namespace RIRI {

// The reader's layout modification settings into the record the engine keeps.
void impoLayoutModificationRec(const LayoutModificationParams& p, LayoutModificationRec& r) {
    // Switches are kept in the record as 1 or 0, and the way back tests for nonzero, so both
    // settings survive a round trip.
    r.flag = p.apply ? 1 : 0;
    r.pageSize[0] = p.pageSizeX;
    r.pageSize[1] = p.pageSizeY;
    r.pageSizeDoCenter = p.pageSizeDoCenter ? 1 : 0;
    r.pageSizeProportional = p.pageSizeProportional ? 1 : 0;
    r.adjustmentX = p.adjustmentX;
    r.adjustmentY = p.adjustmentY;
    r.offsetFront[0] = p.offsetFrontX;
    r.offsetFront[1] = p.offsetFrontY;
    r.offsetBack[0] = p.offsetBackX;
    r.offsetBack[1] = p.offsetBackY;
    // The names cross here: the settings' clipOffsetSelection lands in clipSizeMode, while the
    // record's own clipOffsetSelection is filled from sizePolicy further down. Matching fields by
    // name would mix up two different settings.
    r.clippingMode = p.clipAreaSource;
    r.clipSizeMode = p.clipOffsetSelection;
    // The rectangles change names as well: clipRect becomes clipOffsetValues and clipSizeRect
    // becomes clipBox. Exactly four values are copied in their existing order, so each array must
    // hold at least four.
    std::copy(p.clipRect, p.clipRect + 4, r.clipOffsetValues);
    std::copy(p.clipSizeRect, p.clipSizeRect + 4, r.clipBox);
    r.sujetPosition = p.imageShiftCenter;
    r.shiftFront[0] = p.shiftFrontX;
    r.shiftFront[1] = p.shiftFrontY;
    r.shiftBack[0] = p.shiftBackX;
    r.shiftBack[1] = p.shiftBackY;
    // The spare fields carry real settings: maxMediaDimension here, then pageMode, bleedMargin and
    // outputFileName below. Reusing one for something else would corrupt what the reverse
    // conversion returns.
    r.spareDouble = p.maxMediaDimension;
    // sizePolicy is stored twice, here and in fitMode, so code that changes it in the record has
    // to keep the two equal.
    r.clipOffsetSelection = p.sizePolicy;
    r.fitMode = p.sizePolicy;
    r.printerMargin = p.printerMargin;
    r.spareInt = p.pageMode;
    r.spareDouble2 = p.bleedMargin;
    r.spareText = p.outputFileName;
    r.EffectiveMedia = p.media;
    r.rotation = p.effectiveRotation;
    r.scaling[0] = p.scalingX;
    r.scaling[1] = p.scalingY;
    r.scaleToFitMedia[0] = p.scaleToFitMediaX;
    r.scaleToFitMedia[1] = p.scaleToFitMediaY;
    r.fitScale[0] = p.fitScaleX;
    r.fitScale[1] = p.fitScaleY;
    r.mirrorAround = p.mirror ? 1 : 0;
    // The value crosses unconverted despite the differing names: 2 here comes back as 2.
    r.maxSheetsPerSignature = p.surfacesPerSheet;
    r.toolType = p.toolType;
    r.sequenceType = p.sequenceType;
    r.imposedPrint = p.isImposedPrint ? 1 : 0;
}

// The record the engine keeps back into the job-ticket layer's settings.
void impoLayoutModificationParams(const LayoutModificationRec& r, LayoutModificationParams& p) {
    // Any nonzero number counts as set, so a record holding 2 gives true and would be written back
    // as 1.
    p.apply = r.flag != 0;
    p.pageSizeX = r.pageSize[0];
    p.pageSizeY = r.pageSize[1];
    p.pageSizeDoCenter = r.pageSizeDoCenter != 0;
    p.pageSizeProportional = r.pageSizeProportional != 0;
    p.adjustmentX = r.adjustmentX;
    p.adjustmentY = r.adjustmentY;
    p.offsetFrontX = r.offsetFront[0];
    p.offsetFrontY = r.offsetFront[1];
    p.offsetBackX = r.offsetBack[0];
    p.offsetBackY = r.offsetBack[1];
    // These two lines undo the crossed names of the forward conversion and must change together
    // with it.
    p.clipAreaSource = r.clippingMode;
    p.clipOffsetSelection = r.clipSizeMode;
    std::copy(r.clipOffsetValues, r.clipOffsetValues + 4, p.clipRect);
    std::copy(r.clipBox, r.clipBox + 4, p.clipSizeRect);
    p.imageShiftCenter = r.sujetPosition;
    p.shiftFrontX = r.shiftFront[0];
    p.shiftFrontY = r.shiftFront[1];
    p.shiftBackX = r.shiftBack[0];
    p.shiftBackY = r.shiftBack[1];
    p.maxMediaDimension = r.spareDouble;
    // Only fitMode is read back; a change made to the record's clipOffsetSelection alone does not
    // reach the settings.
    p.sizePolicy = r.fitMode;
    p.printerMargin = r.printerMargin;
    p.pageMode = r.spareInt;
    p.bleedMargin = r.spareDouble2;
    p.outputFileName = r.spareText;
    p.media = r.EffectiveMedia;
    p.effectiveRotation = r.rotation;
    p.scalingX = r.scaling[0];
    p.scalingY = r.scaling[1];
    p.scaleToFitMediaX = r.scaleToFitMedia[0];
    p.scaleToFitMediaY = r.scaleToFitMedia[1];
    p.fitScaleX = r.fitScale[0];
    p.fitScaleY = r.fitScale[1];
    p.mirror = r.mirrorAround != 0;
    p.surfacesPerSheet = r.maxSheetsPerSignature;
    p.toolType = r.toolType;
    p.sequenceType = r.sequenceType;
    p.isImposedPrint = r.imposedPrint != 0;
}

} // namespace RIRI
