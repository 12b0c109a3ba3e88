// Document paths, page thumbnails and the settings file beside a document.
#include <cstring>
#include <vector>

#include "base/any_abort.h"
#include "base/any_progress.h"
#include "base/config_file.h"
#include "pdf/cos/cos_access.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/pdf_tool_util.h"

// Builds thumbnails with a fixed 256-entry palette, works out where a document lives on disk, and
// reads the settings file that lies beside it. Paths come from two sources: the tool's own target
// or source path, and the path the host reports for the open file. The settings reader combines
// both, asking the host's file system first and falling back on the tool's path. The palette is
// filled completely for either kind, as three bytes per entry.
void pdfThumbnailPalette(ThumbPalette kind, uint8_t palette[768]) {
    if (kind == ThumbPalette::Gray) {
        for (int i = 0; i < 256; ++i)
            palette[3 * i] = palette[3 * i + 1] = palette[3 * i + 2] = static_cast<uint8_t>(i);
        return;
    }
    // Entries 0 to 45 are a grey ramp with rounded steps: k = 1 gives 277 / 45 = 6, and k = 45
    // gives 255.
    int k = 0;
    for (; k < 46; ++k)
        palette[3 * k] = palette[3 * k + 1] = palette[3 * k + 2] =
            static_cast<uint8_t>((255 * k + 22) / 45);
    static const int levels[6] = {0, 51, 102, 153, 204, 255};
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b) {
                // The six greys of the colour cube are already in the ramp (51 is entry 9, 102
                // entry 18). Leaving them out makes 216 - 6 = 210 colours, which with the 46 greys
                // fill exactly 256 entries.
                if (r == g && g == b)
                    continue;
                palette[3 * k] = static_cast<uint8_t>(levels[r]);
                palette[3 * k + 1] = static_cast<uint8_t>(levels[g]);
                palette[3 * k + 2] = static_cast<uint8_t>(levels[b]);
                ++k;
            }
}

// Adapts an abort object to the host's cancel callback; a null pointer means that nothing cancels.
ASBool abortCancelProc(void* abort) {
    return abort && static_cast<AnyAbort*>(abort)->isAborted();
}

bool getHostDocPath(PDDoc doc, FilePath& out) {
    if (!doc)
        return false;
    bool stored = false;
    DURING
    ASFile file = PDDocGetFile(doc);
    if (file) {
        ASFileSys fs = ASFileGetFileSys(file);
        ASPathName path = ASFileAcquirePathName(file);
        if (path) {
            char* url = nullptr;
            // URL and path are owned here, so they are released before the error travels on to the
            // handler, which turns it into false.
            try {
                url = ASFileSysURLFromPath(fs, path);
                if (url && std::strncmp(url, "file://", 7) == 0) {
                    char text[4096];
                    if (pdfPathToString(fs, path, text, sizeof text)) {
                        out.set(text);
                        stored = true;
                    }
                }
            } catch (...) {
                if (url)
                    ASfree(url);
                ASFileSysReleasePath(fs, path);
                throw;
            }
            if (url)
                ASfree(url);
            ASFileSysReleasePath(fs, path);
        }
    }
    HANDLER
    return false;
    END_HANDLER
    return stored;
}

// The target path comes before the source path; the host is asked when both are empty.
bool PDFTool::getPath(FilePath& out) {
    if (!target_.empty()) {
        out = target_;
        return true;
    }
    if (!source_.empty()) {
        out = source_;
        return true;
    }
    return getHostDocPath(doc_, out);
}

bool PDFTool::getPathText(std::string& out) {
    FilePath path;
    out.clear();
    if (!getPath(path))
        return false;
    out = path.narrow();
    return true;
}

// Either pointer may be null, and neither string is touched when no path is known.
bool PDFTool::getFileName(std::string* name, std::string* folder) {
    FilePath path;
    if (!getPath(path))
        return false;
    if (name)
        *name = path.getFileName().narrow();
    if (folder)
        *folder = path.getDirectory().narrow();
    return true;
}

// Works on any host document, so it relies on the host's path and ignores the target and source of
// a tool.
bool PDFTool::getDocFilePath(PDDoc doc, std::string* folder, std::string* name) {
    FilePath path;
    if (!getHostDocPath(doc, path))
        return false;
    if (name)
        *name = path.getFileName().narrow();
    if (folder)
        *folder = path.getDirectory().narrow();
    return true;
}

bool PDFTool::createThumbnails(int32_t first, int32_t last, Thumbnails old, AnyProgress* progress,
                               AnyAbort* abort) {
    if (!doc_)
        return false;
    uint8_t palette[768];
    // The first page decides the palette for the whole range.
    pdfThumbnailPalette(isSeparatedPage(first) ? ThumbPalette::Gray : ThumbPalette::Colour,
                        palette);
    const ASAtom rgb = atom("DeviceRGB");
    return hostFrame([&] {
        if (old == Thumbnails::Removed)
            PDDocDeleteThumbs(doc_, first, last, nullptr, nullptr);
        const int32_t begin = progress ? progress->spanBegin : 0;
        const int32_t end = progress ? progress->spanEnd : 100;
        // Without progress, or with a span of two steps or less, one host call makes all
        // thumbnails and polls the abort through the callback.
        if (!progress || begin >= end - 2) {
            PDDocCreateThumbs(doc_, first, last, rgb, 8, 255, palette, abortCancelProc, abort);
            if (progress)
                progress->setProgress(end);
        } else {
            // Page by page, so that progress can move: with span 20 to 60 and pages 0 to 7, page 3
            // gives 20 + 40 * 4 / 8 = 40. An abort is noticed between pages here.
            const int64_t count = last - first + 1;
            for (int32_t p = first; p <= last; ++p) {
                PDDocCreateThumbs(doc_, p, p, rgb, 8, 255, palette, nullptr, nullptr);
                progress->setProgress(static_cast<int32_t>(
                    begin + static_cast<int64_t>(end - begin) * (p - first + 1) / count));
                if (isAborted(abort))
                    break;
            }
        }
    });
}

// The extension is added to the full file name, so "a.pdf" leads to "a.pdf.ptl". The result is
// empty when no settings with content are found.
ObjRef<ConfigFile> PDFTool::readSideSettings(const char* extension) {
    if (!extension)
        extension = ".ptl";
    std::vector<char> data;
    DURING
    ASFile file = doc_ ? PDDocGetFile(doc_) : nullptr;
    if (file) {
        ASFileSys fs = ASFileGetFileSys(file);
        ASPathName path = ASFileAcquirePathName(file);
        char text[4096];
        bool named = path && pdfPathToString(fs, path, text, sizeof text);
        if (path)
            ASFileSysReleasePath(fs, path);
        // A private copy has no side files: they stay beside the file it was copied from.
        if (named && !privateCopy_.empty()) {
            const std::string own = source_.osPath();
            // A source path too long for the buffer gives up this route and leaves the search to
            // the fallback below.
            named = own.size() < sizeof text;
            if (named)
                std::strcpy(text, own.c_str());
        }
        if (named) {
            const std::string side = std::string(text) + extension;
            ASPathName sidePath = pdfPathFromCString(fs, side.c_str());
            ASFile sideFile = nullptr;
            if (sidePath && ASFileSysOpenFile(fs, sidePath, ASFILE_READ, &sideFile) == 0 &&
                sideFile) {
                const ASInt64 length = ASFileGetEOF(sideFile);
                // Empty files and files of 64 MiB or more are not read.
                if (length > 0 && length < (1 << 26)) {
                    data.resize(static_cast<size_t>(length) + 1);
                    const ASTArraySize got =
                        ASFileRead(sideFile, data.data(), static_cast<ASTArraySize>(length));
                    // The buffer keeps one zero byte behind the bytes actually read, also after a
                    // short read; a failed read empties it.
                    data.resize(got > 0 ? static_cast<size_t>(got) + 1 : 0);
                }
                ASFileClose(sideFile);
            }
            if (sidePath)
                ASFileSysReleasePath(fs, sidePath);
        }
    }
    HANDLER
    data.clear();
    END_HANDLER
    if (data.empty()) {
        // Also reached without a document and after a host error, whose handler has discarded
        // partial data.
        FilePath path;
        if (getPath(path)) {
            path.appendUtf8(extension);
            size_t length = 0;
            std::unique_ptr<char[]> bytes = path.readAll(length);
            if (bytes && length > 0)
                data.assign(bytes.get(), bytes.get() + length + 1);
        }
    }
    // The extra byte counts, so a size below 2 means no content.
    if (data.size() < 2)
        return {};
    ObjRef<ConfigFile> config = ObjRef<ConfigFile>::adopt(new ConfigFile());
    config->Parse(data.data(), static_cast<int32_t>(data.size() - 1));
    return config;
}
