// Embedding a composite CJK font that the page only names: a PostScript job shows every run
// of the page's text in the font, the caller's converter turns it into a PDF that embeds what
// it shows, and that PDF's one font replaces the font's dictionary.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "graphics/engine_version.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/doc/pdf_tool_util.h"
#include "pdf/fonts/pdf_font.h"
#include "pdf/fonts/pdf_font_set.h"
#include "trapping/layer.h"
#include "trapping/layer_group.h"
#include "trapping/page.h"

namespace {

// The job names fonts and CMaps: a name of regular characters is written as a name, any other
// as a string made a name ("(...) cvn"), so that no text of the document becomes code.
bool isRegularNameChar(unsigned char c) {
    return c > 32 && c < 127 && !std::strchr("()<>[]{}/%", c);
}

std::string psString(const std::string& s) {
    std::string out = "(";
    char octal[8];
    for (unsigned char c : s) {
        if (c == '(' || c == ')' || c == '\\') {
            out.push_back('\\');
            out.push_back(char(c));
        } else if (c < 32 || c > 126) {
            std::snprintf(octal, sizeof octal, "\\%03o", c);
            out += octal;
        } else {
            out.push_back(char(c));
        }
    }
    return out + ")";
}

std::string psName(const std::string& s) {
    bool regular = !s.empty();
    for (unsigned char c : s)
        regular = regular && isRegularNameChar(c);
    return regular ? "/" + s : psString(s) + " cvn";
}

// A new empty file of the folder made for this run alone: "<folder>/fpcjkXXXXXX<suffix>".
std::string exclusiveFile(const std::string& folder, const char* suffix) {
    std::string path = folder + "/fpcjkXXXXXX" + suffix;
    std::vector<char> buffer(path.begin(), path.end());
    buffer.push_back('\0');
    const int fd = mkstemps(buffer.data(), int(std::strlen(suffix)));
    if (fd < 0)
        return {};
    close(fd);
    return buffer.data();
}

struct RemovedOnExit {
    std::string path;
    ~RemovedOnExit() {
        if (!path.empty())
            std::remove(path.c_str());
    }
};

} // namespace

bool Page::embedCJKFont(PDFFont& F, PSToPDFConverter convert, void* value,
                        const char* preferredName) {
    EngineVersionScope scope(version_);
    if (F.embedded || F.encodingName == ASAtomNull || F.encodingName == ASAtom(0xFFFF) ||
        !convert || !root_ || !pdPage_)
        return false;
    const std::string cmap = ASAtomGetString(F.encodingName);
    std::string name;
    if (preferredName && *preferredName)
        name = std::string(preferredName) + "-" + cmap;
    else if (preferredName)
        name = preferredName;
    else
        name = F.baseName ? F.baseName.get() : "";
    if (name.empty())
        return false;

    // The descendant's name: the font name up to where the CMap's name begins in it.
    std::string descendant = name;
    if (const size_t at = descendant.find(cmap); at != std::string::npos) {
        descendant.resize(at);
        if (!descendant.empty() && descendant.back() == '-')
            descendant.pop_back();
    }
    if (descendant.empty())
        descendant = name;
    std::string job = F.horizontal ? "%!\n<</PageSize [5000 100]>> setpagedevice\n"
                                   : "%!\n<</PageSize [100 5000]>> setpagedevice\n";
    job += psName(name) + "\n" + psName(cmap) + "\n[" + psName(descendant) +
           "]\ncomposefont\n10 scalefont setfont\n";
    job += F.horizontal ? "50 50 moveto\n" : "50 4950 moveto\n";
    const char* move = F.horizontal ? "show\n50 50 moveto" : "show\n50 4950 moveto";

    // Every run of text in the font, each shown at the start point; a layer whose outline is
    // that of the layer before (fill and stroke of one text) is shown once.
    int32_t writers = 0;
    std::vector<char> buffer(128 * 1024);
    Layer* previous = nullptr;
    for (Layer* l = root_->first(); l; previous = l, l = l->next()) {
        if (previous && l->hasSameClip(previous))
            continue;
        int32_t n = -1;
        while ((n = l->writeGlyphShows(buffer.data(), int32_t(buffer.size()), move, &F)) < 0 &&
               buffer.size() < (64u << 20))
            buffer.resize(buffer.size() * 2);
        if (n > 0) {
            job.append(buffer.data(), size_t(n));
            ++writers;
        }
    }
    job += "\nshowpage\n";

    std::string folder = tempFolder_;
    if (folder.empty()) {
        std::error_code ec;
        folder = std::filesystem::temp_directory_path(ec).string();
        if (ec || folder.empty())
            folder = "/tmp";
    }
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    bool result = false;
    {
        RemovedOnExit ps{exclusiveFile(folder, ".ps")};
        RemovedOnExit pdf{exclusiveFile(folder, ".pdf")};
        if (ps.path.empty() || pdf.path.empty())
            return false;
        FILE* f = std::fopen(ps.path.c_str(), "wb");
        if (!f)
            return false;
        const bool complete = std::fwrite(job.data(), 1, job.size(), f) == job.size();
        const bool closed = std::fclose(f) == 0;
        std::error_code ec;
        if (writers > 0 && complete && closed && convert(ps.path.c_str(), pdf.path.c_str(), value) &&
            std::filesystem::file_size(pdf.path, ec) > 0 && !ec) {
            PDDoc converted = nullptr;
            PDPage page = nullptr;
            ASFileSys fs = ASGetDefaultFileSys();
            ASPathName path = nullptr;
            result = pdfTry([&] {
                path = ASFileSysCreatePathName(fs, ASAtomFromString("Cstring"), pdf.path.c_str(),
                                               nullptr);
                converted = PDDocOpen(path, fs, nullptr, false);
                page = PDDocAcquirePage(converted, 0);
                PDFFontSet fonts(5);
                if (!fonts.readPage(page, {}) || fonts.count() != 1)
                    ASRaise(genErrBadParm);
                PDFFont* found = fonts.font(0);
                CosDoc here = CosObjGetDoc(F.object());
                if (!found->embedded || !fonts.checkFont(here, false))
                    ASRaise(genErrBadParm);
                CosObj copy = pdfCopyObject(here, found->object());
                CosObj encoding = dictGet(F.object(), "Encoding");
                if (CosObjGetType(encoding) != CosNull)
                    pdfDictPut(copy, "Encoding", pdfCopyObject(here, encoding));
                // The font's own dictionary takes the embedded font's entries, so every page
                // and form that refers to it shows the embedded glyphs.
                CosObj own = F.object();
                for (const PDFEntry& e : pdfEntries(own))
                    CosDictRemove(own, CosNameValue(e.key));
                for (const PDFEntry& e : pdfEntries(copy))
                    CosDictPut(own, CosNameValue(e.key), e.value);
                F.read(F.name(), own);
            });
            result = result && F.embedded;
            if (page)
                pdfTry([&] { PDPageRelease(page); });
            if (converted)
                pdfTry([&] { PDDocClose(converted); });
            if (path)
                pdfTry([&] { ASFileSysReleasePath(fs, path); });
        }
    }
    if (result || preferredName || writers == 0)
        return result;

    // The common Japanese fonts of the same family under their other names.
    static const char* const kGothic[] = {"KozGoPro-Medium", "KozGoProVI-Medium",
                                          "KozGoPr6N-Medium"};
    static const char* const kMincho[] = {"KozMinProVI-Regular", "KozMinPr6N-Regular"};
    auto endsWith = [&name](const char* tail) {
        const size_t n = std::strlen(tail);
        return name.size() >= n && name.compare(name.size() - n, n, tail) == 0;
    };
    std::vector<const char*> others;
    if (name.size() >= 14 && name.rfind("KozGoPr", 0) == 0 && endsWith("-Medium"))
        others.assign(std::begin(kGothic), std::end(kGothic));
    else if (name.size() >= 16 && name.rfind("KozMinPr", 0) == 0 && endsWith("-Regular"))
        others.assign(std::begin(kMincho), std::end(kMincho));
    for (const char* other : others)
        if (name != other && embedCJKFont(F, convert, value, other))
            return true;
    return false;
}
