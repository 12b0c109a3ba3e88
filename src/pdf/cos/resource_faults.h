// What makes an image, a colour space or a page box unreadable, as the page's one walk
// (PageContentsRead) judges the resources a page draws with before any run reads or changes
// the page: each answers an empty text when the object reads, else a short text that names the
// fault (it goes after the operator that draws the object in the refusal). The faults are those
// readers disagree on or that no reader takes: sizes beyond what the host's engine draws,
// samples of no known size, Indexed tables shorter than their entries, boxes beyond the
// host's 16.16 measure, and images whose stored data cannot decode to the samples they claim
// when those take more than 64 MB (a bomb of made-up samples). Short image data are no fault
// otherwise: they are read padded with 0.
#pragma once

#include <string>

#include "fpsdk/calls.h"
#include "pdf/cos/image_attrs.h"

class PDFCSpace;

// An image XObject's dictionary or an inline image's, with the resources its colour-space
// name is looked up in (the drawing level's first, then the page's).
std::string pdfImageFault(CosObj image, CosObj resources, CosObj pageResources, ImageDict dict);
// A colour space as painting or an image takes it; a base named by an inline image's Indexed
// space is looked up in the resources (the drawing level's first, then the page's).
std::string pdfColorSpaceFault(PDFCSpace& space, CosObj resources, CosObj pageResources);
// A function (a colour space's tint transform, a shading's): a sampled function whose stored
// samples are short of those its Size takes, also inside a stitching function.
std::string pdfFunctionFault(CosObj function, int depth = 0);
// A shading: its functions, and the tint transform or table of its colour space (a name of it
// looked up in the resources, the drawing level's first, then the page's).
std::string pdfShadingFault(CosObj shading, CosObj resources, CosObj pageResources);
// The page's boxes (MediaBox inherited, CropBox, BleedBox, TrimBox, ArtBox): numbers within
// the host's measure of ±32,767 units.
std::string pdfPageBoxFault(CosObj page);
