// A filled path turned into a 1-bit image mask of its area: the object tool's rasterising and
// the optimise run's small dark fills share it.
#pragma once

#include "fpsdk/pd_types.h"

class PDFLayer;
class PDFLayerList;
class PDFPathLayer;

// Replaces the path layer (it must only fill: no stroke, no clip) in the list by an image-mask
// XObject of its filled area rendered at the resolution (dots per inch), stored in the
// resources' XObject dictionary under the next free "HIM<counter>" key and painted in the
// path's colour where the path was. Answers the mask layer (the path is deleted), or null with
// the list untouched when no PageGraphics is registered or the area is empty, cannot be built
// or rendered.
PDFLayer* replacePathByMask(PDFLayerList& list, PDFPathLayer& path, CosDoc cos, CosObj resources,
                            double resolution, int& counter);
