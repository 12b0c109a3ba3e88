/*
 * Hands the document and its converted title to the host, destroying the title text before HANDLER
 * turns an error into null.
 */
#include "pdf/doc/host_window.h"

AVDoc openInHostWindow(PDDoc doc, const std::string& title) {
    AVDoc shown = nullptr;
    DURING
    ASText text = ASTextFromScriptText(title.c_str(), kASEUnicodeScript);
    try {
        shown = AVDocOpenFromPDDoc(doc, text);
    } catch (...) {
        ASTextDestroy(text);
        throw;
    }
    ASTextDestroy(text);
    HANDLER
    shown = nullptr;
    END_HANDLER
    return shown;
}
