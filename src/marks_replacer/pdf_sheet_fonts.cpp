// The fonts and inks of a mark page's model while its texts are replaced: the resource folder
// the model reads fonts and CMaps from (the installed "Normalizer" folder when the sheet names
// none), the Unicode CMap of Japanese texts, the composite fonts the page only names embedded
// through the font provider, and the page written back with the inks it paints in.
#include <dlfcn.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/any_info.h"
#include "infra/dbg_client.h"
#include "marks_replacer/pdf_sheet.h"
#include "pdf/doc/trap_ink.h"
#include "pdf/fonts/pdf_cmap.h"
#include "pdf/fonts/pdf_font.h"
#include "pdf/fonts/pdf_font_set.h"
#include "trapping/page.h"
#include "trapping/page_parse.h"

namespace {

// The process densities the inks of a mark page are read with.
constexpr double kMarkInkDensities[4] = {0.61, 0.76, 0.16, 1.7};

// The folder of the module that holds this code (the plug-in, or a test program).
std::string fontsModuleFolder() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&fontsModuleFolder), &info) || !info.dli_fname)
        return std::string();
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::canonical(info.dli_fname, ec);
    return ec ? std::string() : p.parent_path().string();
}

std::string& defaultFolder() {
    static std::string folder = [] {
        const std::string module = fontsModuleFolder();
        return module.empty() ? std::string() : module + "/Normalizer";
    }();
    return folder;
}

bool isCJKFont(const PDFFont& font) {
    return font.isType0() && (font.isJapan1() || font.isGB1() || font.isCNS1() || font.isKorea1());
}

std::vector<PDFFont*> modelFonts(Page& model) {
    std::vector<PDFFont*> out;
    PDFFontSet* fonts = model.parser() ? model.parser()->fonts() : nullptr;
    for (int i = 0; fonts && i < fonts->count(); ++i)
        if (fonts->font(i))
            out.push_back(fonts->font(i));
    return out;
}

} // namespace

const std::string& PDFSheet::defaultResourceFolder() {
    return defaultFolder();
}

void PDFSheet::setDefaultResourceFolder(const std::string& folder) {
    defaultFolder() = folder;
}

std::string PDFSheet::markResourceFolder() const {
    const std::string own = resourceFolder_.osPath();
    return own.empty() ? defaultResourceFolder() : own;
}

void PDFSheet::loadMarkCMaps(Page& model, const std::string& resources) {
    for (PDFFont* font : modelFonts(model)) {
        if (!isCJKFont(*font))
            continue;
        // Replacement texts come as Unicode; a Japanese font over Identity codes takes them
        // through this CMap.
        std::string fonts, cmaps;
        findFontResourceFolders(resources.c_str(), fonts, cmaps);
        int result = 0;
        if (!loadPredefinedCMap(cmaps.c_str(), "UniJIS-UCS2-HW-H", &result))
            DBG_TRACE(DBG::LEVEL_WARNING, "PDFSheet::loadMarkCMaps",
                      "CMap UniJIS-UCS2-HW-H not found in " << cmaps.c_str() << " (" << result
                                                            << ")");
        return;
    }
}

int PDFSheet::embedMarkFonts(Page& model) {
    constexpr const char* kName = "PDFSheet::embedMarkFonts";
    DBG_TRACE_SCOPE(kName);
    if (!fontProvider_)
        return 0;
    int embedded = 0;
    for (PDFFont* font : modelFonts(model)) {
        if (!font->isType0() || font->embedded)
            continue;
        const std::string name = font->baseName ? font->baseName.get() : "";
        bool done = model.embedCJKFont(*font, fontProvider_, fontProviderData_, nullptr);
        if (!done && !alternativeFontName.empty())
            done = model.embedCJKFont(*font, fontProvider_, fontProviderData_,
                                      alternativeFontName.c_str());
        if (done) {
            ++embedded;
        } else {
            DBG_TRACE(DBG::LEVEL_WARNING, kName, "Cannot embed font " << name.c_str());
            addMessage(kInfoWarning, 211, name.c_str());
        }
    }
    return embedded;
}

bool PDFSheet::writeMarkPage(PlacedPDF& mark, Page& model, bool separated) {
    PDFTool& doc = *mark.document;
    int32_t count = 0;
    std::vector<TrapInk> inks;
    // The inks the page paints in, so that its colours are written back in their own spaces.
    if (!doc.readInks(mark.page, &count, &inks, kMarkInkDensities, PDFTool::OwnInkTable::Completed))
        return false;
    const bool written = separated
                             ? model.writeContents(PageViews::Kept)
                             : model.writePDFWithColor(Page::DeviceNTraps::Refused,
                                                       static_cast<int32_t>(inks.size()),
                                                       inks.empty() ? nullptr : inks.data(),
                                                       Page::TrapPlacement::WithLayers,
                                                       PageViews::Kept, Page::TrapOutput::LeftOut);
    inks.clear();
    return written;
}
