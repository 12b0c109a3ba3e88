// Stream encoders: Flate (zlib, with PNG and TIFF predictors), ASCIIHex, ASCII85, RunLength,
// DCT (libjpeg), JPX (OpenJPEG) and CCITT fax (the engine's G3/G4 coder).
#include "pdf/cos_encoders.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include <jpeglib.h>
#include <openjpeg.h>
#include <zlib.h>

#include "core/host.h"
#include "fpsdk/pd_types.h"

namespace fphost {

namespace {

int intParam(pdf_obj* params, const char* key, int def) {
    int v = def;
    fzCall(cosErrGeneral, [&] {
        pdf_obj* o = pdf_dict_gets(fzContext(), params, key);
        if (pdf_is_number(fzContext(), o))
            v = pdf_to_int(fzContext(), o);
    });
    return v;
}

double realParam(pdf_obj* params, const char* key, double def) {
    double v = def;
    fzCall(cosErrGeneral, [&] {
        pdf_obj* o = pdf_dict_gets(fzContext(), params, key);
        if (pdf_is_number(fzContext(), o))
            v = pdf_to_real(fzContext(), o);
    });
    return v;
}

bool boolParam(pdf_obj* params, const char* key, bool def) {
    bool v = def;
    fzCall(cosErrGeneral, [&] {
        pdf_obj* o = pdf_dict_gets(fzContext(), params, key);
        if (pdf_is_bool(fzContext(), o))
            v = pdf_to_bool(fzContext(), o);
    });
    return v;
}

bool is(const char* f, const char* full, const char* abbrev) {
    return std::strcmp(f, full) == 0 || (abbrev && std::strcmp(f, abbrev) == 0);
}

size_t rowBytes(const EncodeParams& p) {
    return (static_cast<size_t>(p.colors) * p.bitsPerComponent * p.columns + 7) / 8;
}

std::string predict(const std::string& data, const EncodeParams& p) {
    if (p.predictor <= 1)
        return data;
    if (p.colors < 1 || p.columns < 1 || p.bitsPerComponent < 1)
        raise(cosErrBadFilter);
    const size_t row = rowBytes(p);
    const size_t bpp = std::max<size_t>(1, static_cast<size_t>(p.colors) * p.bitsPerComponent / 8);
    std::string out;
    if (p.predictor == 2) {
        if (p.bitsPerComponent != 8)
            raise(cosErrBadFilter); // horizontal differencing of 8-bit samples only
        out = data;
        for (size_t start = 0; start < data.size(); start += row) {
            size_t end = std::min(data.size(), start + row);
            for (size_t i = end; i-- > start + bpp;)
                out[i] = static_cast<char>(static_cast<unsigned char>(data[i]) -
                                           static_cast<unsigned char>(data[i - bpp]));
        }
        return out;
    }
    // PNG predictors: 10 None, 11 Sub, otherwise Up (a good choice for 12-15 alike).
    const int type = p.predictor == 10 ? 0 : p.predictor == 11 ? 1 : 2;
    out.reserve(data.size() + data.size() / row + 1);
    for (size_t start = 0; start < data.size(); start += row) {
        out.push_back(static_cast<char>(type));
        for (size_t i = 0; i < row; ++i) {
            unsigned char cur = start + i < data.size() ? data[start + i] : 0;
            unsigned char ref = 0;
            if (type == 1 && i >= bpp)
                ref = static_cast<unsigned char>(data[start + i - bpp]);
            else if (type == 2 && start >= row)
                ref = static_cast<unsigned char>(data[start - row + i]);
            out.push_back(static_cast<char>(cur - ref));
        }
    }
    return out;
}

// Level 4 packs content streams (runs of short numbers and operators) within a few per cent of
// level 6's size in a third of its time; what the pages draw is the same at any level.
constexpr int kFlateLevel = 4;

// One deflate state per thread, reset for each stream: setting up its window and tables costs
// more than packing a small stream (a barcode's page).
struct Deflater {
    z_stream z{};
    bool ready = false;
    ~Deflater() {
        if (ready)
            deflateEnd(&z);
    }
};

std::string flate(const std::string& data) {
    thread_local Deflater d;
    const int init = d.ready ? deflateReset(&d.z) : deflateInit(&d.z, kFlateLevel);
    if (init != Z_OK)
        raise(init == Z_MEM_ERROR ? ASErrorCode{genErrNoMemory} : ASErrorCode{cosErrBadFilter});
    d.ready = true;
    std::string out(deflateBound(&d.z, data.size()), '\0');
    const auto* in = reinterpret_cast<const Bytef*>(data.data());
    size_t left = data.size();
    d.z.next_out = reinterpret_cast<Bytef*>(out.data());
    d.z.avail_out = 0;
    size_t room = out.size();
    int rc = Z_OK;
    // zlib counts in 32 bits: a stream beyond that goes in in parts.
    constexpr size_t kPart = size_t{1} << 30;
    while (rc == Z_OK) {
        if (d.z.avail_in == 0 && left > 0) {
            d.z.next_in = const_cast<Bytef*>(in);
            d.z.avail_in = static_cast<uInt>(std::min(left, kPart));
            in += d.z.avail_in;
            left -= d.z.avail_in;
        }
        if (d.z.avail_out == 0 && room > 0) {
            d.z.avail_out = static_cast<uInt>(std::min(room, kPart));
            room -= d.z.avail_out;
        }
        rc = deflate(&d.z, left == 0 ? Z_FINISH : Z_NO_FLUSH);
    }
    if (rc != Z_STREAM_END)
        raise(rc == Z_MEM_ERROR ? ASErrorCode{genErrNoMemory} : ASErrorCode{cosErrBadFilter});
    out.resize(static_cast<size_t>(reinterpret_cast<char*>(d.z.next_out) - out.data()));
    return out;
}

// The output goes straight into the engine's buffer that the document takes, so the packed bytes
// are never held twice. Its first room is a quarter of the source when the length is known (a
// page's content packs to about that), and it grows by half as the encoder fills it: a stream
// that packs well never touches the room its bound would take, and the last step leaves little
// unused.
fz_buffer* flateStreamed(const std::function<size_t(char*, size_t)>& read, long long length) {
    thread_local Deflater d;
    const int init = d.ready ? deflateReset(&d.z) : deflateInit(&d.z, kFlateLevel);
    if (init != Z_OK)
        raise(init == Z_MEM_ERROR ? ASErrorCode{genErrNoMemory} : ASErrorCode{cosErrBadFilter});
    d.ready = true;
    constexpr size_t kFirstRoom = size_t{1} << 16;
    const size_t first =
        length > 0 ? std::max(kFirstRoom, static_cast<size_t>(length / 4) + 4096) : kFirstRoom;
    fz_buffer* made = nullptr;
    fzCall(cosErrGeneral, [&] { made = fz_new_buffer(fzContext(), first); });
    std::unique_ptr<fz_buffer, void (*)(fz_buffer*)> out(
        made, [](fz_buffer* b) { fz_drop_buffer(fzContext(), b); });
    std::vector<char> block(size_t{1} << 16);
    int rc = Z_OK;
    bool last = false;
    while (rc == Z_OK) {
        if (d.z.avail_in == 0 && !last) {
            const size_t got = read(block.data(), block.size());
            last = got == 0;
            d.z.next_in = reinterpret_cast<Bytef*>(block.data());
            d.z.avail_in = static_cast<uInt>(got);
        }
        fz_buffer* b = out.get();
        if (b->cap - b->len < 4096)
            fzCall(genErrNoMemory, [&] { fz_resize_buffer(fzContext(), b, b->cap + b->cap / 2); });
        // zlib counts in 32 bits.
        const size_t room = std::min<size_t>(b->cap - b->len, size_t{1} << 30);
        d.z.next_out = b->data + b->len;
        d.z.avail_out = static_cast<uInt>(room);
        rc = deflate(&d.z, last ? Z_FINISH : Z_NO_FLUSH);
        b->len += room - d.z.avail_out;
        if (rc == Z_BUF_ERROR && !last)
            rc = Z_OK; // no progress until more input comes
    }
    if (rc != Z_STREAM_END)
        raise(rc == Z_MEM_ERROR ? ASErrorCode{genErrNoMemory} : ASErrorCode{cosErrBadFilter});
    fzCall(genErrNoMemory, [&] { fz_trim_buffer(fzContext(), out.get()); });
    return out.release();
}

std::string asciiHex(const std::string& data) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(data.size() * 2 + data.size() / 32 + 2);
    for (size_t i = 0; i < data.size(); ++i) {
        unsigned char c = data[i];
        out += hex[c >> 4];
        out += hex[c & 15];
        if (i % 32 == 31)
            out += '\n';
    }
    out += '>';
    return out;
}

std::string ascii85(const std::string& data) {
    std::string out;
    out.reserve(data.size() * 5 / 4 + data.size() / 60 + 4);
    size_t col = 0;
    auto put = [&](char c) {
        out += c;
        if (++col == 72) {
            out += '\n';
            col = 0;
        }
    };
    for (size_t i = 0; i < data.size(); i += 4) {
        size_t n = std::min<size_t>(4, data.size() - i);
        uint32_t v = 0;
        for (size_t k = 0; k < 4; ++k)
            v = (v << 8) | (k < n ? static_cast<unsigned char>(data[i + k]) : 0);
        if (n == 4 && v == 0) {
            put('z');
            continue;
        }
        char digits[5];
        for (int k = 4; k >= 0; --k) {
            digits[k] = static_cast<char>('!' + v % 85);
            v /= 85;
        }
        for (size_t k = 0; k < n + 1; ++k)
            put(digits[k]);
    }
    out += "~>";
    return out;
}

std::string runLength(const std::string& data) {
    std::string out;
    size_t i = 0;
    const size_t n = data.size();
    while (i < n) {
        size_t run = 1;
        while (i + run < n && run < 128 && data[i + run] == data[i])
            ++run;
        if (run >= 2) {
            out += static_cast<char>(257 - run);
            out += data[i];
            i += run;
            continue;
        }
        size_t lit = 1;
        while (i + lit < n && lit < 128 && !(i + lit + 1 < n && data[i + lit] == data[i + lit + 1]))
            ++lit;
        out += static_cast<char>(lit - 1);
        out.append(data, i, lit);
        i += lit;
    }
    out += static_cast<char>(128);
    return out;
}

// ---- DCT ----

struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

void onJpegError(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1);
}

// libjpeg reports by longjmp: each step below sets its own jump and holds only C state (the
// output is a malloc'd block), so rows can come between the steps from any reader.
struct JpegStream {
    jpeg_compress_struct c;
    JpegError err;
    bool created = false;
    unsigned char* out = nullptr;
    unsigned long size = 0;
};

bool jpegStart(JpegStream& j, int w, int h, int colors, int scalePercent) {
    j.c.err = jpeg_std_error(&j.err.mgr);
    j.err.mgr.error_exit = &onJpegError;
    if (setjmp(j.err.jump))
        return false;
    jpeg_create_compress(&j.c);
    j.created = true;
    jpeg_mem_dest(&j.c, &j.out, &j.size);
    j.c.image_width = static_cast<JDIMENSION>(w);
    j.c.image_height = static_cast<JDIMENSION>(h);
    j.c.input_components = colors;
    j.c.in_color_space = colors == 1 ? JCS_GRAYSCALE : colors == 3 ? JCS_RGB : JCS_CMYK;
    jpeg_set_defaults(&j.c);
    jpeg_set_linear_quality(&j.c, scalePercent, TRUE);
    // With an Adobe marker readers take CMYK samples as inverted; without one every reader
    // takes them as they are.
    j.c.write_Adobe_marker = FALSE;
    jpeg_start_compress(&j.c, TRUE);
    return true;
}

bool jpegRows(JpegStream& j, const unsigned char* samples, int rows, size_t rowBytes) {
    if (setjmp(j.err.jump))
        return false;
    for (int r = 0; r < rows; ++r) {
        JSAMPROW row = const_cast<JSAMPROW>(samples + r * rowBytes);
        jpeg_write_scanlines(&j.c, &row, 1);
    }
    return true;
}

bool jpegFinish(JpegStream& j) {
    if (setjmp(j.err.jump))
        return false;
    jpeg_finish_compress(&j.c);
    return true;
}

// The JPEG of p.rows rows of samples that rows(buffer, count) fills a band at a time (false: the
// samples ended early). Raises cosErrBadFilter when the settings do not fit or the rows end.
std::string dctRows(const EncodeParams& p,
                    const std::function<bool(unsigned char* buffer, int count)>& rows) {
    if ((p.colors != 1 && p.colors != 3 && p.colors != 4) || p.columns < 1 || p.rows < 1 ||
        p.bitsPerComponent != 8)
        raise(cosErrBadFilter);
    const int scale = std::clamp(static_cast<int>(std::lround(p.qFactor * 100.0)), 1, 5000);
    const size_t rowBytes = static_cast<size_t>(p.columns) * p.colors;
    const int band = static_cast<int>(std::clamp<size_t>((size_t{1} << 20) / rowBytes, 1, 64));
    std::vector<unsigned char> buffer(rowBytes * band);
    JpegStream j;
    bool ok = jpegStart(j, p.columns, p.rows, p.colors, scale);
    for (int y = 0; ok && y < p.rows; y += band) {
        const int count = std::min(band, p.rows - y);
        ok = rows(buffer.data(), count) && jpegRows(j, buffer.data(), count, rowBytes);
    }
    ok = ok && jpegFinish(j);
    if (j.created)
        jpeg_destroy_compress(&j.c);
    std::string result;
    if (ok)
        result.assign(reinterpret_cast<char*>(j.out), j.size);
    std::free(j.out);
    if (!ok)
        raise(cosErrBadFilter);
    return result;
}

std::string dct(const std::string& data, const EncodeParams& p) {
    if (p.columns < 1 || p.rows < 1 ||
        data.size() < static_cast<size_t>(p.columns) * p.rows * std::max(p.colors, 1))
        raise(cosErrBadFilter);
    const size_t rowBytes = static_cast<size_t>(p.columns) * p.colors;
    size_t at = 0;
    return dctRows(p, [&](unsigned char* buffer, int count) {
        std::memcpy(buffer, data.data() + at, rowBytes * count);
        at += rowBytes * count;
        return true;
    });
}

// ---- JPX ----

struct OpjSink {
    std::string bytes;
    size_t pos = 0;
};

OPJ_SIZE_T opjWrite(void* buffer, OPJ_SIZE_T n, void* user) {
    auto* s = static_cast<OpjSink*>(user);
    if (s->pos + n > s->bytes.size())
        s->bytes.resize(s->pos + n);
    std::memcpy(s->bytes.data() + s->pos, buffer, n);
    s->pos += n;
    return n;
}

OPJ_OFF_T opjSkip(OPJ_OFF_T n, void* user) {
    auto* s = static_cast<OpjSink*>(user);
    if (static_cast<OPJ_OFF_T>(s->pos) + n < 0)
        return -1;
    s->pos = static_cast<size_t>(static_cast<OPJ_OFF_T>(s->pos) + n);
    if (s->pos > s->bytes.size())
        s->bytes.resize(s->pos);
    return n;
}

OPJ_BOOL opjSeek(OPJ_OFF_T n, void* user) {
    auto* s = static_cast<OpjSink*>(user);
    if (n < 0)
        return OPJ_FALSE;
    s->pos = static_cast<size_t>(n);
    if (s->pos > s->bytes.size())
        s->bytes.resize(s->pos);
    return OPJ_TRUE;
}

uint32_t bigEndian32(const std::string& s, size_t at) {
    return (uint32_t(uint8_t(s[at])) << 24) | (uint32_t(uint8_t(s[at + 1])) << 16) |
           (uint32_t(uint8_t(s[at + 2])) << 8) | uint32_t(uint8_t(s[at + 3]));
}

// Writes the enumerated space into the JP2 header's colour box, which openjpeg leaves 0
// ("unknown") for CMYK and Lab: readers then guess the space from the component count, or
// refuse. The box keeps its length; a file without such a box stays as it is.
void setJp2ColourSpace(std::string& jp2, uint32_t space) {
    auto walk = [&](size_t at, size_t end, const char* type, size_t& body, size_t& bodyEnd) {
        while (at + 8 <= end) {
            const uint32_t length = bigEndian32(jp2, at);
            if (length < 8 || at + length > end)
                return false; // no extended or open-ended box comes before the header
            if (jp2.compare(at + 4, 4, type) == 0) {
                body = at + 8;
                bodyEnd = at + length;
                return true;
            }
            at += length;
        }
        return false;
    };
    size_t header = 0, headerEnd = 0, colour = 0, colourEnd = 0;
    if (!walk(0, jp2.size(), "jp2h", header, headerEnd) ||
        !walk(header, headerEnd, "colr", colour, colourEnd) || colourEnd < colour + 7 ||
        jp2[colour] != 1)
        return;
    for (int i = 0; i < 4; ++i)
        jp2[colour + 3 + i] = static_cast<char>((space >> (24 - 8 * i)) & 0xFF);
}

struct OpjImageDrop {
    void operator()(opj_image_t* i) const { opj_image_destroy(i); }
};
struct OpjCodecDrop {
    void operator()(opj_codec_t* c) const { opj_destroy_codec(c); }
};
struct OpjStreamDrop {
    void operator()(opj_stream_t* s) const { opj_stream_destroy(s); }
};

std::string jpx(const std::string& data, const EncodeParams& p) {
    const int w = p.columns, h = p.rows, n = p.colors;
    if (n < 1 || n > 4 || w < 1 || h < 1 || p.bitsPerComponent != 8 ||
        data.size() < static_cast<size_t>(w) * h * n)
        raise(cosErrBadFilter);
    std::vector<opj_image_cmptparm_t> comps(static_cast<size_t>(n));
    for (auto& c : comps) {
        std::memset(&c, 0, sizeof c);
        c.dx = c.dy = 1;
        c.w = static_cast<OPJ_UINT32>(w);
        c.h = static_cast<OPJ_UINT32>(h);
        c.prec = 8;
        c.sgnd = 0;
    }
    OPJ_COLOR_SPACE cs = n == 1 ? OPJ_CLRSPC_GRAY : n == 3 ? OPJ_CLRSPC_SRGB : OPJ_CLRSPC_CMYK;
    std::unique_ptr<opj_image_t, OpjImageDrop> image(
        opj_image_create(static_cast<OPJ_UINT32>(n), comps.data(), cs));
    if (!image)
        raise(genErrNoMemory);
    image->x1 = static_cast<OPJ_UINT32>(w);
    image->y1 = static_cast<OPJ_UINT32>(h);
    for (int c = 0; c < n; ++c)
        for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i)
            image->comps[c].data[i] = static_cast<unsigned char>(data[i * n + c]);

    opj_cparameters_t params;
    opj_set_default_encoder_parameters(&params);
    params.tcp_numlayers = 1;
    params.cp_disto_alloc = 1;
    if (p.quality >= 100) {
        params.irreversible = 0;
        params.tcp_rates[0] = 0; // lossless
    } else {
        // Below 100 the quality is a compression ratio of the samples (2:1 to 50:1). Markers and
        // packet headers get bytes of their own on top: within the ratio's budget alone a small
        // image had none left for its samples and decoded mid-grey.
        params.irreversible = 1;
        const double raw = double(w) * h * n;
        const double ratio = 1 + (100 - std::clamp(p.quality, 1, 99)) / 2;
        const double tiles =
            p.tileWidth > 0 && p.tileHeight > 0
                ? std::ceil(double(w) / p.tileWidth) * std::ceil(double(h) / p.tileHeight)
                : 1.0;
        const double headers = 120 + 40.0 * n * tiles;
        params.tcp_rates[0] = static_cast<float>(std::max(1.0, raw / (raw / ratio + headers)));
    }
    // The component transform decorrelates the first three components: RGB, and the C, M and
    // Y of CMYK (black stays apart), as openjpeg does by default. Lab data (ColorTransform
    // false) keeps its components apart.
    params.tcp_mct = n >= 3 && p.colorTransform ? 1 : 0;
    if (p.tileWidth > 0 && p.tileHeight > 0) {
        params.tile_size_on = OPJ_TRUE;
        params.cp_tdx = p.tileWidth;
        params.cp_tdy = p.tileHeight;
    }
    // Resolutions must fit the smallest tile side.
    int side = std::min(params.tile_size_on ? std::min(p.tileWidth, p.tileHeight) : w,
                        params.tile_size_on ? h : std::min(w, h));
    side = std::min(side, std::min(w, h));
    int res = 1;
    while (res < 6 && (side >> res) >= 1)
        ++res;
    params.numresolution = res;

    // A JP2 file, not a bare codestream: readers look for its signature and header boxes.
    std::unique_ptr<opj_codec_t, OpjCodecDrop> codec(opj_create_compress(OPJ_CODEC_JP2));
    if (!codec || !opj_setup_encoder(codec.get(), &params, image.get()))
        raise(cosErrBadFilter);
    OpjSink sink;
    std::unique_ptr<opj_stream_t, OpjStreamDrop> stream(opj_stream_default_create(OPJ_FALSE));
    opj_stream_set_user_data(stream.get(), &sink, nullptr);
    opj_stream_set_write_function(stream.get(), &opjWrite);
    opj_stream_set_skip_function(stream.get(), &opjSkip);
    opj_stream_set_seek_function(stream.get(), &opjSeek);
    if (!opj_start_compress(codec.get(), image.get(), stream.get()) ||
        !opj_encode(codec.get(), stream.get()) || !opj_end_compress(codec.get(), stream.get()))
        raise(cosErrBadFilter);
    // The space asked for when it has the image's component count, else the count's own.
    const int asked = p.enumeratedSpace;
    const bool fits = (asked == 12 && n == 4) || ((asked == 14 || asked == 16) && n == 3) ||
                      (asked == 17 && n == 1);
    const int space = fits ? asked : n == 4 ? 12 : n == 3 ? 16 : 17;
    setJp2ColourSpace(sink.bytes, static_cast<uint32_t>(space));
    return sink.bytes;
}

std::string ccitt(const std::string& data, const EncodeParams& p) {
    const size_t row = (static_cast<size_t>(p.columns) + 7) / 8;
    int rows = p.rows > 0 ? p.rows : static_cast<int>(row ? data.size() / row : 0);
    if (p.columns < 1 || rows < 1 || data.size() < row * rows || p.k > 0)
        raise(cosErrBadFilter); // mixed 2D (K > 0) is not written
    fz_buffer* buf = nullptr;
    const auto* bits = reinterpret_cast<const unsigned char*>(data.data());
    int k = p.k, cols = p.columns;
    fzCall(cosErrBadFilter, [&] {
        buf = k < 0 ? fz_compress_ccitt_fax_g4(fzContext(), bits, cols, rows)
                    : fz_compress_ccitt_fax_g3(fzContext(), bits, cols, rows);
    });
    unsigned char* bytes = nullptr;
    size_t n = fz_buffer_storage(fzContext(), buf, &bytes);
    std::string out(reinterpret_cast<char*>(bytes), n);
    fz_drop_buffer(fzContext(), buf);
    return out;
}

} // namespace

EncodeParams readEncodeParams(pdf_obj* params) {
    EncodeParams p;
    if (!params)
        return p;
    p.colors = intParam(params, "Colors", p.colors);
    p.bitsPerComponent = intParam(params, "BitsPerComponent", p.bitsPerComponent);
    // The JPEG 2000 encoder's parameters name the image size Width and Height.
    p.columns = intParam(params, "Columns", intParam(params, "Width", p.columns));
    p.rows = intParam(params, "Rows", intParam(params, "Height", p.rows));
    p.predictor = intParam(params, "Predictor", p.predictor);
    p.k = intParam(params, "K", p.k);
    p.qFactor = realParam(params, "QFactor", p.qFactor);
    p.quality = intParam(params, "Quality", p.quality);
    if (boolParam(params, "EncodeLosslessly", false))
        p.quality = 100;
    p.colorTransform = boolParam(params, "ColorTransform", p.colorTransform);
    p.tileWidth = intParam(params, "TileWidth", p.tileWidth);
    p.tileHeight = intParam(params, "TileHeight", p.tileHeight);
    fzCall(cosErrGeneral, [&] {
        pdf_obj* spaces = pdf_dict_gets(fzContext(), params, "ColorSpace");
        pdf_obj* first = pdf_is_array(fzContext(), spaces) ? pdf_array_get(fzContext(), spaces, 0)
                                                           : spaces;
        pdf_obj* method = pdf_dict_gets(fzContext(), first, "Method");
        if (pdf_is_int(fzContext(), method))
            p.enumeratedSpace = pdf_to_int(fzContext(), method);
    });
    return p;
}

fz_buffer* flateFrom(const std::function<size_t(char* buffer, size_t room)>& read,
                     long long length) {
    return flateStreamed(read, length);
}

std::string dctFrom(const std::function<size_t(char* buffer, size_t room)>& read,
                    const EncodeParams& p) {
    const size_t rowBytes = static_cast<size_t>(std::max(p.columns, 0)) * std::max(p.colors, 0);
    return dctRows(p, [&](unsigned char* buffer, int count) {
        const size_t want = rowBytes * count;
        for (size_t got = 0, n; got < want; got += n)
            if ((n = read(reinterpret_cast<char*>(buffer) + got, want - got)) == 0)
                return false;
        return true;
    });
}

bool isDctFilter(const char* filter) {
    return is(filter, "DCTDecode", "DCT");
}

std::string encodeWithFilter(const char* f, const std::string& data, const EncodeParams& p) {
    if (is(f, "FlateDecode", "Fl"))
        return p.predictor <= 1 ? flate(data) : flate(predict(data, p));
    if (is(f, "ASCIIHexDecode", "AHx"))
        return asciiHex(data);
    if (is(f, "ASCII85Decode", "A85"))
        return ascii85(data);
    if (is(f, "RunLengthDecode", "RL"))
        return runLength(data);
    if (is(f, "DCTDecode", "DCT"))
        return dct(data, p);
    if (is(f, "JPXDecode", nullptr))
        return jpx(data, p);
    if (is(f, "CCITTFaxDecode", "CCF"))
        return ccitt(data, p);
    raise(cosErrBadFilter); // LZW and JBIG2 are read, not written
}

} // namespace fphost
