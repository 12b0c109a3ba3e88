// libFuzzer target: the mesh-shading walks and the view-image reader over any bytes. The first
// bytes choose the stream's dictionary (shading type 4 to 7 with its bit widths, colour space,
// vertices per row and Decode; or a view image's size, bits, colour space, MaxPix and
// Background), the rest is the stream's data. Every walk must stay inside the data, a refused
// stream must leave nothing behind, and a mesh converted to gray must read again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "fpsdk/calls.h"
#include "fuzz_host_binding.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/cos/pdf_shade.h"
#include "pdf/cos/pdf_shade_mesh.h"
#include "pdf/cos/pdf_view_image.h"

namespace {

// The parameter bytes, read from the front; 0 once they run out.
struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    int next() { return at < size ? data[at++] : 0; }
};

CosObj integer(CosDoc doc, int v) {
    return CosNewInteger(doc, false, v);
}

CosObj name(CosDoc doc, const char* text) {
    return CosNewName(doc, false, ASAtomFromString(text));
}

CosObj streamOf(CosDoc doc, const uint8_t* data, size_t size, CosObj attrs) {
    ASStm mem = ASMemStmRdOpen(reinterpret_cast<const char*>(data), size);
    CosObj s =
        CosNewStream(doc, true, mem, 0, false, attrs, CosNewNull(), static_cast<ASInt64>(size));
    ASStmClose(mem);
    return s;
}

const char* const kSpaces[] = {"DeviceGray", "DeviceRGB", "DeviceCMYK", "Pattern", "Nonsense"};

void mesh(CosDoc doc, Reader& r) {
    static const int kBits[] = {0, 1, 2, 4, 8, 12, 16, 24, 32, 33, -8};
    CosObj a = CosNewDict(doc, false, 8);
    CosDictPutKeyString(a, "ShadingType", integer(doc, 4 + r.next() % 4));
    CosDictPutKeyString(a, "ColorSpace", name(doc, kSpaces[r.next() % 3]));
    CosDictPutKeyString(a, "BitsPerFlag", integer(doc, kBits[r.next() % 11]));
    CosDictPutKeyString(a, "BitsPerCoordinate", integer(doc, kBits[r.next() % 11]));
    const int bpc = r.next() % 4;
    CosDictPutKeyString(a, "BitsPerComponent", integer(doc, bpc == 0 ? 4 : bpc == 1 ? 16 : 8));
    CosDictPutKeyString(a, "VerticesPerRow", integer(doc, r.next() % 6 - 1));
    const int decodeLength = r.next() % 16;
    CosObj decode = CosNewArray(doc, false, static_cast<ASTArraySize>(decodeLength));
    for (int i = 0; i < decodeLength; ++i)
        CosArrayPut(decode, i, CosNewDouble(doc, false, r.next() * 2.0 - 20));
    CosDictPutKeyString(a, "Decode", decode);
    const size_t start = r.at < r.size ? r.at : r.size;
    std::unique_ptr<PDFShade> s(
        PDFShade::create(ASAtomNull, streamOf(doc, r.data + start, r.size - start, a)));
    auto* m = dynamic_cast<PDFShade47*>(s.get());
    if (!m)
        std::abort(); // a shading dictionary of types 4 to 7 always makes a mesh object
    double color[32];
    s->getAverageColor(color);
    s->getMaxCoverage();
    std::vector<int32_t> xs, ys;
    const int points = m->getPoints(xs, ys);
    if (!m->isValid() && points != 0)
        std::abort(); // an invalid mesh gives no points
    if (m->isValid() &&
        static_cast<size_t>(points) * 2 * m->bitsPerCoordinate > (r.size - start) * 8)
        std::abort(); // more coordinates than the data holds
    PDFCSpace gray(ASAtomFromString("DeviceGray"), CosNewNull());
    auto toGray = [](const double* in, double* out, ASInt32) { out[0] = in[0]; };
    std::unique_ptr<PDFShade> converted(
        s->convert(&gray, toGray, 0, PDFFunc::Mapping::Approximate));
    if (converted) {
        std::unique_ptr<PDFShade> back(PDFShade::create(ASAtomNull, converted->object()));
        if (!back || !back->isValid())
            std::abort(); // what the conversion wrote must read again
    }
}

void view(CosDoc doc, Reader& r) {
    CosObj d = CosNewDict(doc, false, 8);
    const int flags = r.next();
    if (flags & 1)
        CosDictPutKeyString(d, "Width", integer(doc, r.next() % 12 - 2));
    if (flags & 2)
        CosDictPutKeyString(d, "Height",
                            (flags & 4) ? integer(doc, r.next() % 12 - 2)
                                        : CosNewDouble(doc, false, 2.5));
    CosDictPutKeyString(d, "BitsPerComponent", integer(doc, (flags & 8) ? r.next() % 17 : 8));
    if (flags & 16)
        CosDictPutKeyString(d, "ColorSpace", name(doc, kSpaces[r.next() % 5]));
    if (flags & 32)
        CosDictPutKeyString(d, "MaxPix", integer(doc, r.next() - 5));
    if (flags & 64)
        CosDictPutKeyString(d, "Background", integer(doc, r.next() * 2 - 9));
    const int angle = (r.next() - 128) * 4;
    const int newWidth = r.next() % 12 - 1, newHeight = r.next() % 12 - 1;
    const size_t start = r.at < r.size ? r.at : r.size;
    bool ok = false;
    PDFViewImage v(streamOf(doc, r.data + start, r.size - start, d), &ok);
    const auto pixelsAgree = [&] {
        return v.pixels().size() ==
               static_cast<size_t>(v.width()) * v.height() * static_cast<size_t>(v.components());
    };
    if (!ok) {
        if (!v.pixels().empty())
            std::abort(); // a refused stream leaves no pixels
        return;
    }
    if (!pixelsAgree())
        std::abort();
    v.rotate(angle);
    v.resize(newWidth, newHeight);
    if (!pixelsAgree())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    bindHost();
    PDDoc doc = PDDocCreate();
    CosDoc cd = PDDocGetCosDoc(doc);
    Reader r{data, size};
    if (r.next() % 2 == 0)
        mesh(cd, r);
    else
        view(cd, r);
    PDDocClose(doc);
    return 0;
}
