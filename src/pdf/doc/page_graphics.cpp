/*
 * Holds one unowned pointer to the implementation, null until one is registered.
 */
#include "pdf/doc/page_graphics.h"

namespace {
PageGraphics* gGraphics = nullptr;
} // namespace

void registerPageGraphics(PageGraphics* graphics) {
    gGraphics = graphics;
}

PageGraphics* pageGraphics() {
    return gGraphics;
}
