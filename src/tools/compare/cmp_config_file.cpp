/*
 * Rebuilds two printed surfaces as one-page PDFs from a key file and the PNG separations it names,
 * and keeps one difference mask per ink. The constructor does this in one pass: it parses the
 * keys, centres the boxes on the origin, makes the folder, places the images of each ink and saves
 * both files. If an ink or a save fails, both surfaces are dropped, so usable() is false while
 * info_ keeps the messages. BuildDiffMask later samples the ink masks into one raster and has to
 * run before GetDiffMask or GetDiffPercent can show a difference. Clip boxes and requested areas
 * use the same centred coordinates as the pages.
 */
#include "tools/compare/cmp_config_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <wx/image.h>
#include <wx/log.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/config_file.h"
#include "base/file_path.h"
#include "base/fixed_point.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "pdf/doc/pdf_tool.h"

namespace {

// The output value that switches an ink off: set here for unselected inks, and looked for in the
// caller's table by BuildDiffMask.
constexpr int kPtcIgnore = 2;

// size is written only on success. Folders and devices fail the S_ISREG test, while a link to a
// regular file passes because stat follows it.
bool ptcRegularFileSize(const std::string& path, int64_t& size) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    size = int64_t(st.st_size);
    return true;
}

// The width and height a PNG file declares (its IHDR), read before anything is decoded.
bool ptcPngSize(const std::string& path, int64_t& width, int64_t& height) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    // 24 bytes reach just far enough: the signature takes 0 to 7, the chunk length 8 to 11, the
    // chunk name 12 to 15, the width 16 to 19 and the height 20 to 23. A shorter file is refused.
    unsigned char head[24];
    const size_t n = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (n < sizeof head || std::memcmp(head, kSignature, 8) != 0 ||
        std::memcmp(head + 12, "IHDR", 4) != 0)
        return false;
    // PNG numbers are big-endian. Each byte is widened before the shift, so a high top byte can't
    // turn the result negative; 00 00 04 B0 gives 1200.
    auto be32 = [&](int at) {
        return (int64_t(head[at]) << 24) | (int64_t(head[at + 1]) << 16) |
               (int64_t(head[at + 2]) << 8) | int64_t(head[at + 3]);
    };
    width = be32(16);
    height = be32(20);
    return true;
}

// The name part of a file's text: a name from the key file never reaches outside the folder.
std::string ptcBareName(const std::string& name) {
    // Both kinds of slash count as separators, so "../x\Out.pdf" becomes "Out.pdf". A name that
    // ends in a slash comes out empty, and surfacePath then takes its fallback.
    const size_t slash = name.find_last_of("/\\");
    std::string bare = slash == std::string::npos ? name : name.substr(slash + 1);
    if (bare == "." || bare == "..")
        bare.clear();
    return bare;
}

// The highest ink index named by any ink key, plus one: "NumColors" counts no further.
int ptcInkKeysPresent(const ConfigFile& keys) {
    static const char* const kPrefixes[] = {"Name", "Type", "CMYK", "RGB", "Lab",
                                            "Select", "PNGA", "PNGB"};
    // A digit must follow the prefix directly and the number must end the key: "Name7" raises the
    // count to 8, while "NameSurfaceA" and "Name7x" are passed over. The upper bound on the index
    // keeps the conversion to int and the plus one from overflowing.
    int count = 0;
    for (int32_t i = 0; i < keys.Count(); ++i) {
        const char* key = keys.Key(i);
        for (const char* prefix : kPrefixes) {
            const size_t n = std::strlen(prefix);
            if (std::strncmp(key, prefix, n) != 0 || !std::isdigit((unsigned char)key[n]))
                continue;
            char* end = nullptr;
            const long index = std::strtol(key + n, &end, 10);
            if (end && *end == 0 && index >= 0 && index < (1 << 20))
                count = std::max(count, int(index) + 1);
        }
    }
    return count;
}

// Only the first letter decides, in either case; a missing value or another letter gives 0.
int ptcInkType(const char* value) {
    switch (value ? value[0] : 0) {
    case 'O':
    case 'o':
        return 2;
    case 'T':
    case 't':
        return 1;
    case 'D':
    case 'd':
        return 5;
    default:
        return 0;
    }
}

// The toolkit's PNG loader, registered once.
void ptcEnsurePngHandler() {
    // wxImage takes ownership of the handler, so it is not deleted here, and the lookup keeps a
    // second one from being added.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
}

} // namespace

void CMPMask::setSize(int w, int h, const uint8_t* source) {
    // The half level was made from the old pixels, so it has to go whenever they are replaced.
    // Code that writes to pixels directly after halfLevel has run won't see the change there until
    // the next setSize. A source must hold w * h bytes and must not point into this mask.
    half.reset();
    if (w <= 0 || h <= 0) {
        width = height = 0;
        pixels.clear();
        pixels.shrink_to_fit();
        return;
    }
    width = w;
    height = h;
    const size_t n = size_t(w) * size_t(h);
    if (source)
        pixels.assign(source, source + n);
    else
        pixels.assign(n, 0);
}

// Built once and then reused, each level owning the next smaller one. Halving rounds down, so a 5
// x 3 mask gives 2 x 1 and a mask one pixel wide gives an empty level. A block of 0, 0, 40, 0
// becomes 40.
CMPMask& CMPMask::halfLevel() {
    if (!half) {
        half = std::make_unique<CMPMask>();
        const int w = width / 2, h = height / 2;
        half->setSize(w, h, nullptr);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                half->pixels[size_t(y) * size_t(w) + size_t(x)] =
                    std::max({at(2 * x, 2 * y), at(2 * x + 1, 2 * y), at(2 * x, 2 * y + 1),
                              at(2 * x + 1, 2 * y + 1)});
    }
    return *half;
}

void CMPTolerantDifference(const CMPMask& first, const CMPMask& second, CMPMask& out) {
    if (first.width != second.width || first.height != second.height) {
        out.setSize(first.width, first.height,
                    first.pixels.empty() ? nullptr : first.pixels.data());
        return;
    }
    const int w = first.width, h = first.height;
    // out is zeroed before the inputs are read, so it must be a different object from both. This
    // also supplies the zero border, because the loops visit inner pixels only; an image less than
    // 3 pixels wide or high stays all 0.
    out.setSize(w, h, nullptr);
    for (int y = 1; y + 1 < h; ++y)
        for (int x = 1; x + 1 < w; ++x) {
            const int v = first.at(x, y);
            if (v == second.at(x, y))
                continue;
            // With v = 200 and neighbours of 120 and 195 in second, the result is 5. A neighbour
            // equal to v gives 0 and ends the search. Only second is searched, so swapping the
            // arguments can change the result.
            int best = 255;
            for (int dy = -1; dy <= 1 && best > 0; ++dy)
                for (int dx = -1; dx <= 1 && best > 0; ++dx)
                    best = std::min(best, std::abs(v - int(second.at(x + dx, y + dy))));
            out.pixels[size_t(y) * size_t(w) + size_t(x)] = uint8_t(best);
        }
}

void CMPAddRegion(CMPMask& source, int x0, int y0, int x1, int y1, CMPMask& target) {
    if (target.width <= 0 || target.height <= 0)
        return;
    CMPMask* level = &source;
    auto clamp = [&] {
        x0 = std::max(x0, 0);
        y0 = std::max(y0, 0);
        x1 = std::min(x1, level->width - 1);
        y1 = std::min(y1, level->height - 1);
    };
    clamp();
    // Goes to coarser levels while the region is larger than the target in either direction, so
    // that the sampling below doesn't step over small differences. A region 400 wide for a target
    // 100 wide passes 200 and stops at 100.
    while (x1 >= x0 && y1 >= y0 &&
           (x1 - x0 + 1 > target.width || y1 - y0 + 1 > target.height) && level->width > 1 &&
           level->height > 1) {
        level = &level->halfLevel();
        // The edges are inclusive, so 0..399 becomes 0..199. The clamp after it matters for odd
        // sizes: in a mask 5 wide, x1 = 4 becomes 2, but the half level ends at column 1.
        x0 /= 2, y0 /= 2, x1 /= 2, y1 /= 2;
        clamp();
    }
    if (x1 < x0 || y1 < y0 || level->width <= 0 || level->height <= 0)
        return;
    const int64_t rw = x1 - x0 + 1, rh = y1 - y0 + 1;
    for (int r = 0; r < target.height; ++r) {
        // Nearest-pixel sampling: with rh = 10 and 4 target rows, row 3 reads offset 7. As r stays
        // below the target height, the offset stays below rh and sy can't pass y1. The 64-bit
        // product avoids overflow.
        const int sy = int(y0 + int64_t(r) * rh / target.height);
        for (int c = 0; c < target.width; ++c) {
            const int sx = int(x0 + int64_t(c) * rw / target.width);
            const int v = level->at(sx, sy);
            if (v == 0)
                continue;
            uint8_t& t = target.pixels[size_t(r) * size_t(target.width) + size_t(c)];
            // The target is added to, not overwritten, so several inks pile up in one raster: 200
            // plus 100 stops at 255 instead of wrapping to 44.
            t = uint8_t(std::min(255, int(t) + v));
        }
    }
}

CMPConfigFile::CMPConfigFile(const FilePath& path) {
    const std::string file = path.getUtf8();
    int64_t size = 0;
    // A missing file, or one of 20 bytes or less, ends here without a message. This and the other
    // early returns before the surfaces are made leave usable() false.
    if (!ptcRegularFileSize(file, size) || size <= 20)
        return;
    if (size_t(size) > kMaxFileBytes) {
        info_.addMessageUTF8(kInfoError, 56, file.c_str(), kInfoAddNew);
        return;
    }
    size_t length = 0;
    std::unique_ptr<char[]> bytes = path.readAll(length);
    if (!bytes || length <= 20)
        return;
    keys_ = ObjRef<ConfigFile>::adopt(new ConfigFile());
    // Parse returns 0 on success. After a failure the keys are dropped, and the lookups, which
    // test keys_ first, then answer 0 or false.
    if (keys_->Parse(bytes.get(), int32_t(length)) != 0) {
        keys_ = ObjRef<ConfigFile>();
        return;
    }
    const int clipCount = GetClipBoxCount();
    bool ok = readRect("MediaBox", media_);
    double trim[4];
    // Without a TrimBox the readable clip boxes are combined, and without any of those the
    // MediaBox serves. If the MediaBox itself was unreadable, media_ is still all zeros here, and
    // the check on ok below ends the work.
    if (!readRect("TrimBox", trim)) {
        bool any = false;
        for (int i = 0; i < clipCount; ++i) {
            char key[32];
            std::snprintf(key, sizeof key, "ClipBox%d", i);
            double clip[4];
            if (!readRect(key, clip))
                continue;
            if (any)
                UniteRect(trim, clip);
            else
                std::copy(clip, clip + 4, trim);
            any = true;
        }
        if (!any)
            std::copy(media_, media_ + 4, trim);
    }
    if (!ok) {
        info_.addMessage(kInfoError, 1, "MediaBox missing in configuration file", kInfoAddNew);
        return;
    }
    // Moves the centre of the MediaBox to the origin: 0 0 600 800 gives shifts of -300 and -400
    // and the box -300 -400 300 400. GetClipBox adds the same shifts, so its boxes match the page.
    shiftX_ = -(media_[0] + media_[2]) / 2;
    shiftY_ = -(media_[1] + media_[3]) / 2;
    for (double* r : {media_, trim}) {
        r[0] += shiftX_, r[2] += shiftX_;
        r[1] += shiftY_, r[3] += shiftY_;
    }
    ClipRectInPlace(trim, media_);
    // The folder must exist before the tools are made, because they receive it and their target
    // paths lie inside it.
    if (!makeFolder()) {
        info_.addMessageUTF8(kInfoError, 57, getTempDir().c_str(), kInfoAddNew);
        return;
    }
    const FilePath folder(folder_.c_str());
    surfaceA_ = std::make_unique<PDFTool>(nullptr, folder, &info_, nullptr, nullptr, FilePath());
    surfaceB_ = std::make_unique<PDFTool>(nullptr, folder, &info_, nullptr, nullptr, FilePath());
    for (PDFTool* s : {surfaceA_.get(), surfaceB_.get()}) {
        // createPage reports success as 0, setPageBox as true. Once ok is false the remaining
        // steps are skipped, the ink loop doesn't start and the surfaces are dropped at the end.
        ok = ok && s->createPage(media_, -1) == 0 && s->setPageBox(0, "TrimBox", trim);
    }
    surfaceA_->setTargetPath(FilePath(surfacePath("NameSurfaceA", "SurfaceA.pdf").c_str()));
    surfaceB_->setTargetPath(FilePath(surfacePath("NameSurfaceB", "SurfaceB.pdf").c_str()));

    int32_t numColors = 0;
    if (keys_->GetLong("NumColors", numColors) != 0 || numColors < 0)
        numColors = 0;
    // Keeps a large "NumColors" from sizing the tables: 1000000 with keys only up to "Name3" gives
    // 4. With 0 inks colors_ stays null and the pages are saved without images.
    numColors = std::min(numColors, int32_t(ptcInkKeysPresent(*keys_)));
    if (numColors > 0) {
        colors_ = std::make_unique<SColTable>(numColors);
        // Sized ahead so that mask i belongs to colour i. An ink without any PNG keeps an empty
        // mask, which BuildDiffMask skips.
        inkMasks_.resize(size_t(numColors));
    }
    for (int i = 0; i < numColors && ok; ++i) {
        char key[32];
        std::snprintf(key, sizeof key, "Name%d", i);
        const char* nameValue = nullptr;
        std::string name;
        if (keys_->GetString(key, &nameValue) == 0 && nameValue && *nameValue)
            name = nameValue; // UTF-8 is this system's narrow text; any length
        else
            name = "Color" + std::to_string(i + 1);
        std::snprintf(key, sizeof key, "Type%d", i);
        const char* typeValue = nullptr;
        keys_->GetString(key, &typeValue);
        const int type = ptcInkType(typeValue);
        double v[4];
        std::unique_ptr<SColor> ink;
        // The first key that yields all its numbers wins, in the order CMYK, RGB, Lab. A "CMYK0"
        // with three numbers fails the count and "RGB0" is tried next.
        if (scanInk("CMYK", i, "%lf %lf %lf %lf", 4, v)) {
            ink = std::make_unique<SColor>(name.c_str(), type, 4, v, -1);
        } else if (scanInk("RGB", i, "%lf %lf %lf", 3, v)) {
            ink = std::make_unique<SColor>(name.c_str(), type, 3, v, -1);
        } else if (scanInk("Lab", i, "%lf %lf %lf", 3, v)) {
            // XYZ of the D50 white point, to which the Lab values refer.
            static const double kD50[3] = {0.9642, 1.0, 0.8249};
            ink = std::make_unique<SColor>(name.c_str(), kD50, v, type, -1, nullptr, nullptr);
        } else {
            // No values: the table gives the ink its defaults by name.
            ink = std::make_unique<SColor>(name.c_str(), type, 0, nullptr, -1);
        }
        // A missing "Select" key counts as not selected. Such an ink is still placed and still
        // gets its mask; only its output value differs.
        if (!IsSelected(i))
            ink->setOutput(kPtcIgnore);
        // Must come before placeInk, which fetches the ink from the table by index. After the
        // move, ink is empty.
        colors_->add(std::move(ink));

        CMPMask tonesA, tonesB;
        bool haveA = false, haveB = false;
        for (int side = 0; side < 2 && ok; ++side) {
            std::snprintf(key, sizeof key, side == 0 ? "PNGA%d" : "PNGB%d", i);
            const char* png = nullptr;
            // A side without a PNG is no error: its flag stays false and the ink is simply absent
            // from that surface.
            if (keys_->GetString(key, &png) != 0 || !png || !*png)
                continue;
            std::string p(png);
            if (p.size() > 511)
                p.resize(511);
            PDFTool& surface = side == 0 ? *surfaceA_ : *surfaceB_;
            CMPMask& tones = side == 0 ? tonesA : tonesB;
            ok = placeInk(surface, i, p, tones);
            (side == 0 ? haveA : haveB) = ok;
        }
        if (!ok)
            break;
        // With images on both sides the tolerant difference is kept. With one only, its tones are
        // the mask, so the ink counts as different wherever it prints.
        if (haveA && haveB)
            CMPTolerantDifference(tonesA, tonesB, inkMasks_[size_t(i)]);
        else if (haveA || haveB)
            inkMasks_[size_t(i)] = std::move(haveA ? tonesA : tonesB);
    }
    if (ok) {
        for (PDFTool* s : {surfaceA_.get(), surfaceB_.get()}) {
            ok = ok && s->save(PDFTool::Save::Full);
            // Noted one by one as they are saved, so if the first save works and the second fails,
            // the destructor still removes the first file.
            if (ok)
                written_.push_back(s->getTargetPath().getUtf8());
        }
    }
    if (!ok) {
        surfaceA_.reset();
        surfaceB_.reset();
    }
}

CMPConfigFile::~CMPConfigFile() {
    inkMasks_.clear();
    diffMask_.reset();
    keys_ = ObjRef<ConfigFile>();
    colors_.reset();
    // The tools are released before the files they wrote are removed. The folder comes last
    // because rmdir removes only an empty one.
    surfaceA_.reset();
    surfaceB_.reset();
    for (const std::string& file : written_)
        FilePath(file.c_str()).remove(2);
    if (!folder_.empty())
        ::rmdir(folder_.c_str());
}

bool CMPConfigFile::makeFolder() {
    std::string pattern = getTempDir();
    if (!pattern.empty() && pattern.back() != '/')
        pattern += '/';
    pattern += "fpcompare-XXXXXX";
    // mkdtemp replaces the X's in place, so it needs a writable, null-terminated copy. The folder
    // it creates is open to its owner only.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back(0);
    if (!::mkdtemp(buf.data()))
        return false;
    folder_ = buf.data();
    return true;
}

std::string CMPConfigFile::surfacePath(const char* nameKey, const char* fallback) const {
    const char* value = nullptr;
    std::string name;
    if (keys_ && keys_->GetString(nameKey, &value) == 0 && value)
        name = ptcBareName(value);
    if (name.empty())
        name = fallback;
    return folder_ + "/" + name;
}

bool CMPConfigFile::scanInk(const char* prefix, int index, const char* format, int count,
                            double* values) const {
    char key[32];
    std::snprintf(key, sizeof key, "%s%d", prefix, index);
    const char* text = nullptr;
    if (!keys_ || keys_->GetString(key, &text) != 0 || !text)
        return false;
    // Four pointers are passed whatever the format asks for; sscanf ignores the surplus. A failed
    // scan may have overwritten some of values, so they count only when this returns true.
    return std::sscanf(text, format, &values[0], &values[1], &values[2], &values[3]) == count;
}

bool CMPConfigFile::readRect(const char* key, double rect[4]) const {
    const char* text = nullptr;
    if (!keys_ || keys_->GetString(key, &text) != 0 || !text)
        return false;
    // Scanned into a local array so that rect is unchanged on failure. The constructor and
    // GetClipBox rely on the zeros they put there beforehand.
    double r[4];
    if (std::sscanf(text, "%lf %lf %lf %lf", &r[0], &r[1], &r[2], &r[3]) != 4)
        return false;
    std::copy(r, r + 4, rect);
    return true;
}

bool CMPConfigFile::placeInk(PDFTool& surface, int ink, const std::string& utf8Path,
                             CMPMask& tones) {
    int64_t size = 0;
    if (!ptcRegularFileSize(utf8Path, size)) {
        info_.addMessageUTF8(kInfoError, 53, utf8Path.c_str(), kInfoAddNew);
        return false;
    }
    int64_t w = 0, h = 0;
    // Checked on the declared size, before decoding. The limit per side keeps w * h well inside 64
    // bits, and the product is then held to kMaxImagePixels: 65535 x 65535 passes the first test
    // and fails the second.
    if (!ptcPngSize(utf8Path, w, h) || w <= 0 || h <= 0 || w > 65535 || h > 65535 ||
        w * h > kMaxImagePixels) {
        info_.addMessageUTF8(kInfoError, 56, utf8Path.c_str(), kInfoAddNew);
        return false;
    }
    ptcEnsurePngHandler();
    wxImage image;
    {
        wxLogNull quiet; // a damaged file is our message, not the toolkit's dialog
        // The decoded size must equal the declared one, because the copy loop below reads w * h
        // pixels from the image data.
        if (!image.LoadFile(wxString::FromUTF8(utf8Path.c_str()), wxBITMAP_TYPE_PNG) ||
            !image.IsOk() || image.GetWidth() != w || image.GetHeight() != h) {
            // A damaged image is named, so that the window's message says which one.
            info_.addMessageUTF8(kInfoError, 56, utf8Path.c_str(), kInfoAddNew);
            return false;
        }
    }
    const double mw = media_[2] - media_[0], mh = media_[3] - media_[1];
    // The mean of the horizontal and vertical pixels per inch: 72 points per inch, halved for the
    // mean, gives 36. An image 600 pixels wide and high on a 144 point square gives 150 + 150 =
    // 300. The highest value over all images is kept.
    if (mw > 0 && mh > 0)
        resolution_ = std::max(resolution_, double(w) * 36 / mw + double(h) * 36 / mh);
    tones.setSize(int(w), int(h), nullptr);
    const unsigned char* rgb = image.GetData();
    const size_t pixels = size_t(w) * size_t(h);
    // wxImage holds three bytes per pixel. The first one is enough, since a gray PNG decodes to
    // three equal channels.
    for (size_t p = 0; p < pixels; ++p)
        tones.pixels[p] = rgb[3 * p];
    SColTable one(1);
    one.add(colors_->at(ink), SColTable::InkEntry::Copied);
    // Stretches the unit square of a PDF image over the whole MediaBox, so images of different
    // pixel sizes still cover the same area.
    const double matrix[6] = {mw, 0, 0, mh, media_[0], media_[1]};
    // The tones as they are (no inverting Decode): 255 is the full ink.
    return surface.addImageEx(0, nullptr, matrix, int32_t(w), int32_t(h), 8,
                              PDFTool::ImageSamples::Direct, nullptr, tones.pixels.data(), &one, 0,
                              0, PDFTool::ImageOverprint::On, 1.0);
}

int CMPConfigFile::GetClipBoxCount() const {
    int32_t n = 0;
    if (!keys_ || keys_->GetLong("NumClipBoxes", n) != 0)
        return 0;
    return std::max(0, int(n));
}

bool CMPConfigFile::GetClipBox(int index, double rect[4]) const {
    char key[32];
    std::snprintf(key, sizeof key, "ClipBox%d", index);
    // When the key can't be read, the result is a box of zero size at the shift, not leftover
    // values.
    std::fill(rect, rect + 4, 0.0);
    const bool ok = readRect(key, rect);
    rect[0] += shiftX_, rect[2] += shiftX_;
    rect[1] += shiftY_, rect[3] += shiftY_;
    return ok;
}

bool CMPConfigFile::IsSelected(int index) const {
    char key[32];
    std::snprintf(key, sizeof key, "Select%d", index);
    const char* value = nullptr;
    return keys_ && keys_->GetString(key, &value) == 0 && value &&
           (value[0] == 'T' || value[0] == 't');
}

void CMPConfigFile::BuildDiffMask(int width, int height, const double area[4],
                                  const SColTable* inks) {
    if (!diffMask_)
        diffMask_ = std::make_unique<CMPMask>();
    // Runs before the checks, so an early return leaves a zeroed or empty raster and never the
    // differences of the last call.
    diffMask_->setSize(width, height, nullptr);
    if (!surfaceA_ || width <= 0 || height <= 0)
        return;
    double m[4];
    surfaceA_->getPageBox(0, "MediaBox", m);
    const double W = m[2] - m[0], H = m[3] - m[1];
    if (!(W > 0) || !(H > 0))
        return;
    for (int i = 0; i < inkMaskCount(); ++i) {
        const SColor* ink = colors_ ? colors_->at(i) : nullptr;
        // Inks are matched by name, so the caller's table may have another order. An ink it
        // doesn't list is still included.
        if (inks && ink && ink->getName())
            if (const SColor* chosen = inks->find(ink->getName()); chosen && chosen->getOutput() == kPtcIgnore)
                continue;
        CMPMask& mask = inkMasks_[size_t(i)];
        if (mask.width <= 0 || mask.height <= 0 || mask.pixels.empty())
            continue;
        const int g = mask.width, h = mask.height;
        // Page points to mask pixels, rounded. With a page from -300 to 300, a mask 1200 wide and
        // an area from -150 to 150, x0 is 300 and x1 is 899. The y edges swap because mask rows
        // run down while page y runs up, and the -1 makes the far edge inclusive. Values outside
        // the mask are clamped by CMPAddRegion.
        const int x0 = int(std::trunc((area[0] - m[0]) * g / W + 0.5));
        const int y0 = int(std::trunc((m[3] - area[3]) * h / H + 0.5));
        const int x1 = int(std::trunc((area[2] - m[0]) * g / W + 0.5)) - 1;
        const int y1 = int(std::trunc((m[3] - area[1]) * h / H + 0.5)) - 1;
        CMPAddRegion(mask, x0, y0, x1, y1, *diffMask_);
    }
}

// Null until BuildDiffMask has made a raster that isn't empty. The next BuildDiffMask may move the
// pixels, so the pointer shouldn't be kept across calls.
const uint8_t* CMPConfigFile::GetDiffMask() const {
    return diffMask_ && !diffMask_->pixels.empty() ? diffMask_->pixels.data() : nullptr;
}

double CMPConfigFile::GetDiffPercent(int x, int y) const {
    if (!diffMask_ || x < 0 || y < 0 || x >= diffMask_->width || y >= diffMask_->height)
        return 0;
    // A value of 51 gives 20 percent. Points outside the raster give 0, the same as no difference.
    return diffMask_->at(x, y) * 100.0 / 255.0;
}
