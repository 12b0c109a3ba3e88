// A walk over the layers of a parsed page and of the forms opened in it, for page operations
// that change layers one by one.
#pragma once

#include <functional>

#include "fpsdk/pd_types.h"

class PDFLayer;
class PDFLayerList;

// Answers the number of layers it changed; it may replace the layer it is given (in the list)
// and then sets the reference to the replacement, after which the walk goes on.
using PageLayerVisitor = std::function<int(PDFLayerList& list, PDFLayer*& layer, CosObj resources)>;

// Calls the visitor for every layer that is not a form, with the resources its content uses;
// forms whose layers changed are marked for writing. Returns the sum of the answers.
int visitPageLayers(PDFLayerList& list, CosObj resources, const PageLayerVisitor& visit);
