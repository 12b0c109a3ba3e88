/*
 * Keeps one view handle in a module-wide variable; Follow replaces it unconditionally, while
 * Forget and TakeHostFront leave it alone when their test fails.
 */
#include "toolui/tool_document.h"

#include "toolui/acrobat_events.h"

namespace {

AVDoc g_toolDocument = nullptr;

} // namespace

AVDoc ToolDocument::Current() {
    return g_toolDocument;
}

void ToolDocument::Follow(AVDoc doc) {
    g_toolDocument = doc;
}

void ToolDocument::Forget(AVDoc doc) {
    if (doc == g_toolDocument)
        g_toolDocument = nullptr;
}

void ToolDocument::TakeHostFront() {
    if (AVDoc front = AVAppGetActiveDoc(); IsValidDocument(front))
        g_toolDocument = front;
}
