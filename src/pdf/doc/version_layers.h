// The layer passes of a version page: the analysis that tells whether knocking out is safe,
// the preparation, the selection by inks, the marking of the layers to knock out and the
// knock-out itself, whose areas come from the registered page graphics.
//
// Marks are the layers' selection flags: a marking pass keeps the mark only on selected layers
// that qualify. Layer matrices are taken as page space, so the knock-out runs on a prepared
// page (forms flattened into the main list).
#pragma once

#include <memory>

#include "fpsdk/pd_types.h"

class AnyInfo;
class PageArea;
class PageGraphics;
class PDFLayer;
class PDFLayerList;
class PDFPage;

// The number of painting layers whose look depends on what lies under them (soft masks,
// constant alpha, blend modes): cutting holes into earlier layers would change it.
int analyseVersionLayers(PDFLayerList& list);

// Forms are flattened into the page's main list, so that selection and knock-out reach their
// content; returns the number flattened.
int prepareVersionPage(PDFPage& page, PDPage pdPage);

// Selects the painting layers that use one of the inks, text layers among them or not; returns
// the number selected.
enum class InkTexts : bool { Skipped, Selected };
int selectInkLayers(PDFLayerList& list, CosObj resources, const ASAtom* inks, int count,
                    InkTexts texts);

// Keeps the mark on selected images (not masks) larger than 10 x 10 pixels that paint with a
// base ink and with a version ink and are clipped by paths only; returns the number marked.
int markMixedInkLayers(CosObj resources, PDFLayerList& list, const ASAtom* versionInks,
                       int versionCount, const ASAtom* baseInks, int baseCount);

// Keeps the mark on selected images, image masks and paths that fill without stroking or
// clipping, clipped by paths only; returns the number marked.
int markVersionInkLayers(PDFLayerList& list);

// The area a layer paints (a path's fill, an image's unit square) cut by the path clips that
// govern it, in page space; false when the geometry could not be built. out is null when
// nothing is visible.
bool layerVisibleArea(PDFLayer& layer, PageGraphics& graphics, std::unique_ptr<PageArea>& out);

// Removes the marked layers; what they covered of earlier layers is cut out of them by a clip
// (an earlier layer nothing is left of goes). Marked layers over nothing unmarked just go.
// False (error 4 into info when the scratch buffer cannot hold an outline) when a geometry
// failed; layers handled before stay changed.
bool knockOutMarkedLayers(PDFLayerList& list, PageGraphics& graphics, AnyInfo* info);

// Removes the painting layers that put none of the inks on the plates (what the version
// transform made of other inks' objects: the inks at zero) where no earlier layer paints one of
// them: they change no plate of the inks, and in a view they would hide what lies under the
// version part; a layer that paints nothing on any plate (the None colorant, process zeros
// under overprint with OPM 1) goes wherever it lies. Clips, forms and layers without a box
// stay. Returns the number removed.
int removeBlankOverNothing(PDFLayerList& list, CosObj resources, const ASAtom* inks, int count);
