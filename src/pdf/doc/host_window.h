// Showing a document in a window of the host.
#pragma once

#include <string>

#include "fpsdk/calls.h"

// Opens the document in a host window titled with the UTF-8 title; the window holds the
// document from then on. Null when the host refuses it (its error is caught here); the title's
// text is given back either way.
AVDoc openInHostWindow(PDDoc doc, const std::string& title);
