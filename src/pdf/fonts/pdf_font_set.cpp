#include "pdf/fonts/pdf_font_set.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "pdf/cos/cos_access.h"

namespace {

std::string& cmapFallback() {
    static std::string folder = "/usr/share/poppler/cMap";
    return folder;
}

bool isSeparator(char c) {
    return c == '/' || c == '\\';
}

bool folderExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}

// Position of the last separator: "/" or "\", or ":" right after a drive letter; npos if none.
size_t lastSeparator(const std::string& path) {
    for (size_t i = path.size(); i-- > 0;) {
        if (isSeparator(path[i]))
            return i;
        if (path[i] == ':' && i == 1 && std::isalpha(static_cast<unsigned char>(path[0])))
            return i;
    }
    return std::string::npos;
}

std::string_view nameWithoutTag(const PDFFont* f) {
    std::string_view n = f->baseName.get();
    return n.size() > 7 && n[6] == '+' ? n.substr(7) : n;
}

// Fonts without a base name first (by Subtype, then encoding), then not embedded before
// embedded, then by name without a subset tag, then full programs before subsets.
int compareFonts(const PDFFont* a, const PDFFont* b) {
    const bool an = a->baseName != nullptr, bn = b->baseName != nullptr;
    if (!an || !bn) {
        if (an != bn)
            return an ? 1 : -1;
        if (a->subtype != b->subtype)
            return a->subtype < b->subtype ? -1 : 1;
        if (a->encodingName != b->encodingName)
            return a->encodingName < b->encodingName ? -1 : 1;
        return 0;
    }
    if (a->embedded != b->embedded)
        return a->embedded ? 1 : -1;
    int c = nameWithoutTag(a).compare(nameWithoutTag(b));
    if (c)
        return c < 0 ? -1 : 1;
    const bool as = a->embedded && a->isSubset(), bs = b->embedded && b->isSubset();
    if (as != bs)
        return as ? 1 : -1;
    if (a->encodingName != b->encodingName)
        return a->encodingName < b->encodingName ? -1 : 1;
    if (a->subtype != b->subtype)
        return a->subtype < b->subtype ? -1 : 1;
    return 0;
}

} // namespace

const std::string& defaultCMapFolder() {
    return cmapFallback();
}

void setDefaultCMapFolder(const std::string& folder) {
    cmapFallback() = folder;
}

PDFFontSet::PDFFontSet(int capacity) : PDFObjSet(ASAtomFromString("Font"), capacity) {}

PDFFontSet::~PDFFontSet() = default;

PDFResObj* PDFFontSet::newObject(ASAtom name, CosObj obj) {
    return new PDFFont(name, obj);
}

void PDFFontSet::addFont(PDFFont* font, FontEntry entry) {
    if (count() >= capacity())
        grow(2);
    append(entry == FontEntry::Copied ? new PDFFont(*font) : font);
}

PDFFont* PDFFontSet::findByBaseName(const char* name) const {
    if (!name)
        return nullptr;
    for (int i = 0; i < count(); ++i) {
        PDFFont* f = font(i);
        if (f->baseName && std::strcmp(f->baseName.get(), name) == 0)
            return f;
    }
    return nullptr;
}

PDFFont* PDFFontSet::findCompatible(const PDFFont& other, const char* name) const {
    for (int i = count(); i-- > 0;)
        if (font(i)->covers(other, name))
            return font(i);
    return nullptr;
}

void PDFFontSet::sort() {
    if (count() < 2)
        return;
    std::stable_sort(items_.begin(), items_.end(), [](const auto& a, const auto& b) {
        return compareFonts(static_cast<const PDFFont*>(a.get()),
                            static_cast<const PDFFont*>(b.get())) < 0;
    });
    reindex();
}

bool PDFFontSet::checkFont(CosDoc, bool) {
    return pdfTry([] {});
}

void findFontResourceFolders(const char* base, std::string& fonts, std::string& cmaps) {
    fonts.clear();
    cmaps.clear();
    const std::string given = base && *base ? base : ".";
    std::string folder = given;
    if (folder.size() > 1 && (isSeparator(folder.back()) || folder.back() == ':'))
        folder.pop_back();
    for (;;) {
        const std::string resource = folder + "/Resource";
        if (folderExists(resource)) {
            if (folderExists(resource + "/Font"))
                fonts = resource + "/Font";
            if (folderExists(resource + "/CMap"))
                cmaps = resource + "/CMap";
            break;
        }
        const size_t cut = lastSeparator(folder);
        if (cut == std::string::npos || cut == 0)
            break;
        folder.resize(cut);
    }
    std::string root = given;
    if (root.size() > 1 && isSeparator(root.back()))
        root.pop_back();
    if (fonts.empty() && folderExists(root + "/fonts"))
        fonts = root + "/fonts";
    if (cmaps.empty() && folderExists(root + "/CMap"))
        cmaps = root + "/CMap";
    if (cmaps.empty() && folderExists(cmapFallback()))
        cmaps = cmapFallback();
}
