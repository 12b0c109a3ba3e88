/*
 * Holds one part, one loader and one cleanup as plain globals; asking for the part runs the loader
 * if none has registered yet, then calls its start.
 */
#include "base/xml_part.h"

namespace {

const XmlPart* g_part = nullptr;
XmlPartLoader g_loader = nullptr;
bool g_loadTried = false;
void (*g_cleanup)() = nullptr;

} // namespace

void RegisterXmlPart(const XmlPart* part) {
    g_part = part;
}

const XmlPart* FindXmlPart() {
    return g_part;
}

const XmlPart* GetXmlPart() {
    if (!g_part && g_loader && !g_loadTried) {
        // Set before the call, so a load that brings no part is not tried again until
        // SetXmlPartLoader clears the flag.
        g_loadTried = true;
        g_loader(); // the part registers itself as it loads
    }
    if (g_part)
        g_part->start();
    return g_part;
}

void RegisterXmlPartCleanup(void (*cleanup)()) {
    g_cleanup = cleanup;
}

void CleanUpXmlPart() {
    if (g_cleanup)
        g_cleanup();
}

void SetXmlPartLoader(XmlPartLoader loader) {
    g_loader = loader;
    g_loadTried = false;
}
