/*
 * Turns a TIFF or a Scitex CT file into a RasterImage of interleaved 8-bit samples, rows top
 * first. The two readers are independent apart from sizeOk, which each calls before it allocates
 * the sample buffer. The TIFF reader copies simple scanline layouts itself and leaves other
 * layouts to libtiff's conversion to RGB. The CT reader parses two header blocks, then reads the
 * rows in file order. Fields of the image are filled in along the way, so its content counts only
 * when the reader returns true.
 */
#include "jobticket/raster_image_file.h"

#include <tiffio.h>

#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// libtiff's own messages go to this buffer instead of stderr; the reader reports the last one.
thread_local std::string tiffMessage;

// Each call replaces the stored text, and vsnprintf cuts a message to the 511 characters that fit.
// A null module is shown as "TIFF".
void tiffHandler(const char* module, const char* fmt, va_list ap) {
    char buf[512];
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    tiffMessage = std::string(module ? module : "TIFF") + ": " + buf;
}

struct TiffCloser {
    void operator()(TIFF* t) const { TIFFClose(t); }
};

bool sizeOk(int64_t width, int64_t height, int64_t components, std::string& reason) {
    if (width <= 0 || height <= 0 || width > 1000000 || height > 1000000) {
        reason = "the image has no sensible size";
        return false;
    }
    // The side limits above keep this product within 64 bits: at most 10^12 pixels times 4
    // components. An image of 10000 by 10000 passes with 1 component (100,000,000 bytes) but not
    // with 3, since the limit is 268,435,456.
    if (static_cast<uint64_t>(width) * static_cast<uint64_t>(height) *
            static_cast<uint64_t>(components) >
        kMaxSampleBytes) {
        reason = "the image is larger than the label reader accepts";
        return false;
    }
    return true;
}

// Returns pixels per inch. A value per centimetre is scaled, so 100 becomes 254; any other unit
// leaves the number as it stands. The test is written !(r > 0) so that NaN also falls back to 72.
double resolution(TIFF* tif, ttag_t tag, uint16_t unit) {
    float r = 0;
    if (!TIFFGetField(tif, tag, &r) || !(r > 0) || !std::isfinite(r))
        return 72;
    return unit == RESUNIT_CENTIMETER ? r * 2.54 : r;
}

} // namespace

bool readTiffImage(const std::string& path, RasterImage& image, std::string& reason) {
    TIFFErrorHandler oldError = TIFFSetErrorHandler(tiffHandler);
    // With warnings switched off, a warning cannot replace the error text kept in tiffMessage.
    TIFFErrorHandler oldWarning = TIFFSetWarningHandler(nullptr);
    // The buffer outlives a call, so text from an earlier file on this thread must go before this
    // one is opened.
    tiffMessage.clear();
    std::unique_ptr<TIFF, TiffCloser> tif(TIFFOpen(path.c_str(), "r"));
    // Every return from here on goes through done, which puts the previous handlers back. The
    // reason is taken before the file is closed, so a message raised by closing cannot replace it,
    // and a reason already set, such as sizeOk's, is kept. The file is closed while tiffHandler is
    // still installed.
    auto done = [&](bool ok) {
        if (!ok && reason.empty())
            reason = tiffMessage.empty() ? "not a readable TIFF file" : tiffMessage;
        tif.reset();
        TIFFSetErrorHandler(oldError);
        TIFFSetWarningHandler(oldWarning);
        return ok;
    };
    if (!tif)
        return done(false);
    uint32_t w = 0, h = 0;
    uint16_t spp = 1, bps = 1, photometric = 0, planar = PLANARCONFIG_CONTIG, unit = RESUNIT_INCH;
    TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &h);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_BITSPERSAMPLE, &bps);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_RESOLUTIONUNIT, &unit);
    if (!TIFFGetField(tif.get(), TIFFTAG_PHOTOMETRIC, &photometric))
        return done(false);
    image.xResolution = resolution(tif.get(), TIFFTAG_XRESOLUTION, unit);
    image.yResolution = resolution(tif.get(), TIFFTAG_YRESOLUTION, unit);
    image.width = static_cast<int>(w);
    image.height = static_cast<int>(h);

    int components = 0;
    if (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE)
        components = 1;
    else if (photometric == PHOTOMETRIC_RGB)
        components = 3;
    else if (photometric == PHOTOMETRIC_SEPARATED && spp >= 4)
        components = 4;
    // The direct path needs whole-byte samples, interleaved in scanlines. Samples beyond the
    // colour components are allowed and skipped later. A photometric value not matched above
    // leaves components at 0 and so takes the RGBA path.
    const bool direct = components > 0 && spp >= components && (bps == 8 || bps == 16) &&
                        planar == PLANARCONFIG_CONTIG && !TIFFIsTiled(tif.get());
    if (direct) {
        if (!sizeOk(w, h, components, reason))
            return done(false);
        image.components = components;
        image.samples.assign(static_cast<std::size_t>(w) * h * components, 0);
        const tmsize_t lineBytes = TIFFScanlineSize(tif.get());
        // The bytes the loops below may index in one row: 100 pixels of 4 samples at 16 bits need
        // 800. A shorter scanline is refused, because the loops do not check bounds themselves.
        const std::size_t want = static_cast<std::size_t>(w) * spp * (bps / 8);
        if (lineBytes <= 0 || static_cast<std::size_t>(lineBytes) < want) {
            reason = "the TIFF file's rows do not hold its samples";
            return done(false);
        }
        std::vector<uint8_t> line(static_cast<std::size_t>(lineBytes));
        for (uint32_t y = 0; y < h; ++y) {
            if (TIFFReadScanline(tif.get(), line.data(), y, 0) < 0)
                return done(false);
            uint8_t* out = image.samples.data() + static_cast<std::size_t>(y) * w * components;
            for (uint32_t x = 0; x < w; ++x)
                for (int c = 0; c < components; ++c) {
                    // Input advances by spp and output by components, which drops extra samples.
                    // For RGB with one extra sample, pixel 2 is read from samples 8 to 10 and
                    // written to 6 to 8.
                    const std::size_t i = static_cast<std::size_t>(x) * spp + c;
                    uint8_t v;
                    if (bps == 16) {
                        uint16_t s;
                        // The byte buffer is copied from rather than cast, which avoids an
                        // unaligned 16-bit read. libtiff has already put the samples in the
                        // machine's byte order.
                        std::memcpy(&s, line.data() + 2 * i, 2);
                        // Scales 0..65535 to 0..255 with rounding, as 65535 is 255 * 257: 128
                        // gives 0, 129 gives 1 and 65535 gives 255.
                        v = static_cast<uint8_t>((s + 128) / 257);
                    } else {
                        v = line[i];
                    }
                    if (photometric == PHOTOMETRIC_MINISWHITE)
                        v = static_cast<uint8_t>(255 - v);
                    out[static_cast<std::size_t>(x) * components + c] = v;
                }
        }
        return done(true);
    }
    // Everything else (palettes, YCbCr, bilevel, tiles, planes) through libtiff's RGBA reader.
    if (!sizeOk(w, h, 4, reason))
        return done(false);
    // libtiff packs each pixel into 32 bits, hence the size check with 4 components although only
    // 3 are kept.
    std::vector<uint32_t> rgba(static_cast<std::size_t>(w) * h);
    // The top-left orientation matches the row order of RasterImage; libtiff's plain RGBA call
    // would put the bottom row first. The final 0 tells libtiff not to stop at the first read
    // error.
    if (!TIFFReadRGBAImageOriented(tif.get(), w, h, rgba.data(), ORIENTATION_TOPLEFT, 0))
        return done(false);
    image.components = 3;
    image.samples.resize(static_cast<std::size_t>(w) * h * 3);
    for (std::size_t i = 0; i < rgba.size(); ++i) {
        // The packed word is taken apart with libtiff's macros, and its alpha byte is dropped.
        image.samples[3 * i] = static_cast<uint8_t>(TIFFGetR(rgba[i]));
        image.samples[3 * i + 1] = static_cast<uint8_t>(TIFFGetG(rgba[i]));
        image.samples[3 * i + 2] = static_cast<uint8_t>(TIFFGetB(rgba[i]));
    }
    return done(true);
}

bool readScitexCTImage(const std::string& path, RasterImage& image, std::string& reason) {
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!f) {
        reason = std::string("cannot open the file: ") + std::strerror(errno);
        return false;
    }
    // A control block and a parameter block of 1024 bytes each, then the rows.
    unsigned char head[2048];
    if (std::fread(head, 1, sizeof head, f.get()) != sizeof head) {
        reason = "the CT file is shorter than its two header blocks";
        return false;
    }
    if (head[80] != 'C' || head[81] != 'T') {
        reason = "not a Scitex CT continuous-tone file";
        return false;
    }
    const unsigned char* p = head + 1024;
    const int units = p[0];
    const int separations = p[1];
    // The header's numbers are fixed-width text without a terminator, so the field is copied into
    // a string before strtod sees it. Leading blanks are skipped and text after the number is
    // ignored; a field that does not start with a number fails.
    auto number = [&](int offset, int length, double& out) {
        std::string text(reinterpret_cast<const char*>(p + offset),
                         static_cast<std::size_t>(length));
        char* end = nullptr;
        out = std::strtod(text.c_str(), &end);
        return end != text.c_str() && std::isfinite(out);
    };
    double physicalHeight = 0, physicalWidth = 0, rows = 0, columns = 0;
    // The four fields lie back to back from offset 4 to 56 of the parameter block, each height
    // before its width.
    if (!number(4, 14, physicalHeight) || !number(18, 14, physicalWidth) || !number(32, 12, rows) ||
        !number(44, 12, columns)) {
        reason = "the CT file's sizes are not numbers";
        return false;
    }
    if (separations != 1 && separations != 3 && separations != 4) {
        reason = "the CT file has " + std::to_string(separations) + " separations";
        return false;
    }
    if (rows != std::floor(rows) || columns != std::floor(columns) ||
        !sizeOk(static_cast<int64_t>(columns), static_cast<int64_t>(rows), separations, reason))
        return false;
    image.width = static_cast<int>(columns);
    image.height = static_cast<int>(rows);
    image.components = separations;
    // Sizes in millimetres need 25.4 to give pixels per inch: 3000 columns over 254 mm are 300 per
    // inch. A physical size of zero or less gives 72 instead.
    const double perInch = units == 0 ? 25.4 : 1.0;
    image.xResolution = physicalWidth > 0 ? columns / physicalWidth * perInch : 72;
    image.yResolution = physicalHeight > 0 ? rows / physicalHeight * perInch : 72;
    const std::size_t w = static_cast<std::size_t>(image.width);
    // A width of 5 is read as 6 bytes. The pad byte must be consumed to stay aligned with the next
    // row, but the copy loop stops at w.
    const std::size_t line = w + (w % 2); // each separation's row is padded to an even length
    std::vector<unsigned char> buffer(line);
    image.samples.assign(w * image.height * separations, 0);
    // The file holds one whole row per separation, all separations of row 0 before row 1, so this
    // loop order must match the sequential reads.
    for (int y = 0; y < image.height; ++y)
        for (int s = 0; s < separations; ++s) {
            if (std::fread(buffer.data(), 1, line, f.get()) != line) {
                reason = "the CT file ends before its last row";
                return false;
            }
            uint8_t* out = image.samples.data() + static_cast<std::size_t>(y) * w * separations;
            // Spreads the separation's row over every separations-th output byte. Only
            // four-separation data is inverted, so a stored 255 becomes 0, no ink; gray and RGB
            // are copied as they are.
            for (std::size_t x = 0; x < w; ++x)
                out[x * separations + s] =
                    separations == 4 ? static_cast<uint8_t>(255 - buffer[x]) : buffer[x];
        }
    return true;
}
