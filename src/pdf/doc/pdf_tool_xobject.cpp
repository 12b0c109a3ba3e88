// XObject and image placement: an XObject named in the page's resources and drawn by a small
// content stream on top of or beneath the page's content; images from samples or a reader, and
// PostScript files as XObjects.
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "base/any_info.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/cos/pdf_ximage.h"
#include "pdf/cos/pdf_xobject.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/pdf_tool_util.h"

namespace {

// Row bytes and total bytes of an image, or false when they do not fit the address space.
bool imageSize(int32_t width, int32_t height, int32_t bits, int components, size_t* rowBytes,
               size_t* total) {
    // Rejects empty and negative sizes before any arithmetic, so the products below work on
    // positive factors only.
    if (width <= 0 || height <= 0 || bits <= 0 || bits > 16 || components <= 0)
        return false;
    // Each row is rounded up to whole bytes: 10 pixels of one 1-bit component take (10 + 7) / 8 =
    // 2 bytes. The 128-bit type keeps the product from overflowing before the limit is tested.
    const unsigned __int128 row =
        (static_cast<unsigned __int128>(width) * bits * components + 7) / 8;
    const unsigned __int128 all = row * static_cast<unsigned __int128>(height);
    // The limit is the signed 64-bit maximum because addImageEx passes byte counts to its reader
    // as int64_t.
    if (all > std::numeric_limits<int64_t>::max())
        return false;
    *rowBytes = static_cast<size_t>(row);
    *total = static_cast<size_t>(all);
    return true;
}

} // namespace

bool PDFTool::placeXObject(CosDoc doc, PDPage page, CosObj resources, PDFXObject& xobject,
                           const double* rect, const double* matrix, const char* clipPath,
                           const char* gsText, const char* prefix, const char* suffix,
                           Stacking stacking) {
    // Only an XObject without a name is entered in the resources. One that already has a name is
    // drawn under it as it stands, so the resources passed must already hold that name.
    if (xobject.name() == ASAtomNull) {
        const bool image = pdfNameIs(dictGet(xobject.object(), "Subtype"), "Image");
        const char* base = image ? "Im" : "Fm";
        CosObj xobjects = dictGet(resources, "XObject");
        ASAtom name;
        if (CosObjGetType(xobjects) == CosDict) {
            int counter = 1;
            name = pdfUniqueKey(xobjects, base, counter);
        } else {
            // A new dictionary has no names to clash with, so the first name is taken without a
            // search.
            xobjects = CosNewDict(doc, false, 4);
            pdfDictPut(resources, "XObject", xobjects);
            name = ASAtomFromString(image ? "Im1" : "Fm1");
        }
        CosDictPut(xobjects, name, xobject.object());
        // Keeping the name on the object lets the Do operator below find it, and a later placement
        // of the same object reuses the entry.
        xobject.setName(name);
    }
    // The q here and the Q at the end confine the clips, the matrix and the graphics state to this
    // one drawing.
    std::string text = "q\n";
    // The rectangle comes as two corners, while re wants a corner and a size: 10 20 110 70 is
    // written as 10 20 100 50. It is written before cm, so it clips in the coordinates in force
    // before the matrix applies.
    if (rect)
        appendFormat(text, "%.4lf %.4lf %.4lf %.4lf re\nW n\n", rect[0], rect[1], rect[2] - rect[0],
                     rect[3] - rect[1]);
    if (matrix && !isIdentityMatrix(matrix))
        appendFormat(text, "%.4lf %.4lf %.4lf %.4lf %.4lf %.4lf cm\n", matrix[0], matrix[1],
                     matrix[2], matrix[3], matrix[4], matrix[5]);
    // The path follows cm, so unlike the rectangle it is given in the coordinates of the matrix.
    if (clipPath && *clipPath) {
        text += clipPath;
        text += "\nW n\n";
    }
    if (gsText && *gsText)
        text += gsText;
    // The texts are joined without a separator, so gsText has to end in white space when a prefix
    // follows it.
    if (prefix && *prefix)
        text += prefix;
    appendFormat(text, "/%s Do\n", pdfNameString(xobject.name()));
    // Q follows directly, so the suffix must end in white space, or its last operator would run
    // together with the Q.
    if (suffix && *suffix)
        text += suffix;
    text += "Q\n";
    CosObj stream = pdfNewTextStream(doc, text, StreamPacking::Plain);
    CosObj contents = pdfContentsArray(doc, PDPageGetCosObj(page), 2);
    // Content streams are drawn in array order: the last one covers the page's content, and the
    // first one is covered by it.
    if (stacking == Stacking::OnTop)
        CosArrayInsert(contents, CosArrayLength(contents), stream);
    else
        CosArrayInsert(contents, 0, stream);
    return true;
}

bool PDFTool::addImage(int32_t page, const double* rect, const double* matrix, int32_t width,
                       int32_t height, int colorType, int32_t bits, const uint8_t* samples) {
    if (!doc_ || !samples)
        return false;
    bool ok = false;
    return hostFrame(false, [&] {
        CosDoc cos = PDDocGetCosDoc(doc_);
        PageHolder holder(doc_, page);
        PDFCSpace space;
        int components = 4;
        // Every colorType other than 1, 3 and -3 is read as four-component CMYK.
        if (colorType == 1) {
            space.setDeviceSpace(PDFCSpace::kDeviceGray);
            components = 1;
        } else if (colorType == 3) {
            space.setDeviceSpace(PDFCSpace::kDeviceRGB);
            components = 3;
        } else if (colorType == -3) {
            space.makeCIEBased(cos, PDFCSpace::kLab, nullptr, nullptr);
            components = 3;
        } else {
            space.setDeviceSpace(PDFCSpace::kDeviceCMYK);
        }
        size_t rowBytes = 0, total = 0;
        // Only the check counts here, because the two sizes are not used further. The caller's
        // buffer has to hold the whole image, as its length is not known here.
        if (!imageSize(width, height, bits, components, &rowBytes, &total)) {
            addMessage(kInfoError, 4, "PDFTool::addImage");
            return false;
        }
        // The last three arguments stand where addImageEx passes decode, compression and quality.
        PDFXImage image(cos, width, height, samples, &space, bits, true, 0, 100);
        // Without a stream there is no image to draw, so the page is left alone and the result
        // stays false.
        if (CosObjGetType(image.object()) == CosStream) {
            CosObj resources = pdfPageResources(cos, holder.obj());
            ok = placeXObject(cos, holder.get(), resources, image, rect, matrix, nullptr, nullptr,
                              nullptr, nullptr, PDFTool::Stacking::OnTop);
        }
        return ok;
    });
}

bool PDFTool::addImageEx(int32_t page, const double* rect, const double* matrix, int32_t width,
                         int32_t height, int32_t bits, ImageSamples imageSamples,
                         ImageReaderProc reader, const void* samplesOrContext,
                         const SColTable* inks, int compression, int quality,
                         ImageOverprint imageOverprint, double opacity) {
    const bool decode = imageSamples == ImageSamples::Direct;
    const bool overprint = imageOverprint == ImageOverprint::On;
    if (!doc_ || page < 0 || page >= numPages())
        return false;
    bool ok = false;
    // Held outside the callback, so the samples read there stay alive until addImageEx returns.
    std::unique_ptr<uint8_t[]> owned;
    return hostFrame(false, [&] {
        CosDoc cos = PDDocGetCosDoc(doc_);
        PDFCSpace space;
        int components = 4;
        // At most 32 inks are used, and the number kept is also the number of components per
        // pixel. A null or empty table means CMYK samples.
        const int inkCount = inks ? std::min(inks->getCount(), 32) : 0;
        if (inkCount > 0) {
            std::vector<ASAtom> names;
            std::vector<double> c, m, y, k;
            for (int i = 0; i < inkCount; ++i) {
                const SColor* ink = inks->at(i);
                // An ink without a name becomes None, the PDF colorant that leaves no marks.
                names.push_back(ASAtomFromString(ink->getName() ? ink->getName() : "None"));
                // Zeroed first because the result of getCMYK is not tested.
                double cmyk[4] = {0, 0, 0, 0};
                ink->getCMYK(cmyk);
                c.push_back(cmyk[0]);
                m.push_back(cmyk[1]);
                y.push_back(cmyk[2]);
                k.push_back(cmyk[3]);
            }
            space.makeDeviceN(cos, ASAtomNull, inkCount, names.data(), c.data(), m.data(), y.data(),
                              k.data());
            components = inkCount;
        } else {
            space.setDeviceSpace(PDFCSpace::kDeviceCMYK);
        }
        size_t rowBytes = 0, total = 0;
        const bool sized = imageSize(width, height, bits, components, &rowBytes, &total);
        const uint8_t* samples = nullptr;
        // A null samplesOrContext is accepted only with a reader, which receives it as its
        // context.
        if (!sized || (!reader && !samplesOrContext)) {
            addMessage(kInfoError, 4, "PDFTool::addImageEx");
            return false;
        }
        if (reader) {
            owned.reset(new (std::nothrow) uint8_t[total]);
            if (!owned) {
                addMessage(kInfoError, 4, "PDFTool::addImageEx");
                return false;
            }
            // Asks for whole rows, up to 65536 bytes at a time: rows of 3000 bytes are read 21 at
            // once, which is 63000 bytes. A row above 32768 bytes is read by itself.
            const size_t chunk = rowBytes <= 32768 ? rowBytes * (65536 / rowBytes) : rowBytes;
            size_t done = 0;
            while (done < total) {
                const size_t want = std::min(chunk, total - done);
                const int64_t got = reader(static_cast<int64_t>(want), owned.get() + done,
                                           const_cast<void*>(samplesOrContext));
                // Zero or a negative count ends the reading, whether it means the end of the data
                // or a failure.
                if (got < 1)
                    break;
                // The count is capped at what was asked for, so done cannot pass total. A short
                // read is fine, and the next call goes on from there.
                done += std::min(static_cast<size_t>(got), want);
            }
            // An incomplete image is reported and dropped. The page has not been opened yet, so
            // nothing on it has changed.
            if (done < total) {
                addMessage(kInfoError, 1702, "PDFTool::addImageEx");
                return false;
            }
            samples = owned.get();
        } else {
            samples = static_cast<const uint8_t*>(samplesOrContext);
        }
        PageHolder holder(doc_, page);
        CosObj resources = pdfPageResources(cos, holder.obj());
        CosObj gs = CosNewDict(cos, false, 3);
        pdfDictPut(gs, "Type", CosNewName(cos, false, atom("ExtGState")));
        // The lower-case op and ca apply to non-stroking painting, which is how images are drawn.
        pdfDictPut(gs, "op", CosNewBoolean(cos, false, overprint));
        // Outside 0.01 to 0.99 no ca is written and the image takes the opacity already in force.
        // A value of 1 therefore adds no transparency entry.
        if (opacity >= 0.01 && opacity <= 0.99)
            pdfDictPut(gs, "ca", pdfNewFixedNumber(cos, opacity));
        CosObj states = pdfDictGetOrNewDict(cos, resources, atom("ExtGState"),
                                            {.indirect = true, .sizeHint = 4});
        int counter = 1;
        const ASAtom gsName = pdfUniqueKey(states, "gs", counter);
        CosDictPut(states, gsName, gs);
        std::string gsText;
        // The line feed at the end separates this operator from whatever placeXObject appends
        // next.
        appendFormat(gsText, "/%s gs\n", pdfNameString(gsName));
        PDFXImage image(cos, width, height, samples, &space, bits, decode, compression, quality);
        if (CosObjGetType(image.object()) == CosStream)
            ok = placeXObject(cos, holder.get(), resources, image, rect, matrix, nullptr,
                              gsText.c_str(), nullptr, nullptr, PDFTool::Stacking::OnTop);
        return ok;
    });
}

bool PDFTool::placePostScriptFile(int32_t page, const FilePath& file, const double* rect,
                                  const double* matrix, const char* clipPath) {
    if (!doc_)
        return false;
    return hostFrame(false, [&] {
        bool ok = false;
        CosDoc cos = PDDocGetCosDoc(doc_);
        PageHolder holder(doc_, page);
        PDFXObject ps(cos, file.osPath().c_str());
        // The page's resources are fetched only once the file has become a stream, so a file that
        // cannot be used adds no entry to them.
        if (CosObjGetType(ps.object()) == CosStream)
            ok =
                placeXObject(cos, holder.get(), pdfPageResources(cos, holder.obj()), ps, rect,
                             matrix, clipPath, nullptr, nullptr, nullptr, PDFTool::Stacking::OnTop);
        return ok;
    });
}
