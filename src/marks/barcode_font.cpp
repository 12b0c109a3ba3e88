#include "marks/barcode_font.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/config_file.h"
#include "base/text_convert.h"
#include "pdf/fonts/cjk_font_name.h"
#include "pdf/fonts/font_encodings.h"
#include "pdf/fonts/pdf_font.h"

namespace {

const char* const kBase14[12] = {
    "Helvetica",   "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique",
    "Courier",     "Courier-Bold",   "Courier-Oblique",   "Courier-BoldOblique",
    "Times-Roman", "Times-Bold",     "Times-Italic",      "Times-BoldItalic"};

std::string key(const char* name, int type) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s%d", name, type);
    return buf;
}

bool startsWith(const std::string& s, const char* prefix) {
    return s.compare(0, std::strlen(prefix), prefix) == 0;
}

// Single-byte codes of a UTF-8 text in the code page of the set (unmappable as '?').
std::string toCodePage(int codePage, std::string_view utf8) {
    const std::u16string u = utf8ToUtf16(utf8);
    std::string out(u.size() + 1, '\0');
    std::vector<uint16_t> units(u.begin(), u.end());
    initFontEncodings().unicodeToCodePage(codePage, units.data(), int(units.size()),
                                          reinterpret_cast<unsigned char*>(out.data()));
    out.resize(u.size());
    return out;
}

} // namespace

int BarcodeCharSetCodePage(int charSet) {
    if (charSet == 0 || charSet == 6)
        return 0;
    if (charSet >= 7 && charSet <= 15)
        return charSet;
    return -1;
}

BarcodeFont::BarcodeFont(const char* name) {
    SetName(name);
}

void BarcodeFont::Assign(const BarcodeFont& other) {
    if (charSet_ != other.charSet_ || name_ != other.name_ || first_ != other.first_ ||
        last_ != other.last_)
        pdfFont_.reset();
    if (!pdfFont_) {
        pdfFont_ = other.pdfFont_;
        fontDoc_ = other.fontDoc_;
    }
    charSet_ = other.charSet_;
    name_ = other.name_;
    first_ = other.first_;
    last_ = other.last_;
    writingMode_ = other.writingMode_;
}

bool BarcodeFont::IsEqual(const BarcodeFont& other) const {
    return charSet_ == other.charSet_ && first_ == other.first_ && last_ == other.last_ &&
           writingMode_ == other.writingMode_ && name_ == other.name_;
}

bool BarcodeFont::IsBase14Name(const char* name) {
    if (!name)
        return false;
    for (const char* n : kBase14)
        if (std::strcmp(n, name) == 0)
            return true;
    return false;
}

const char* BarcodeFont::DefaultFontName(int charSet) {
    return GetCJKFontName(charSet);
}

bool BarcodeFont::LoadFont(PDDoc doc, const char* /*cjkFontPath*/, int charSet) {
    int c = charSet == 99 ? (charSet_ == 99 ? 0 : charSet_) : charSet;
    CosDoc cos = PDDocGetCosDoc(doc);
    if (pdfFont_ && fontDoc_ == cos)
        return true;
    pdfFont_.reset();
    fontDoc_ = cos;
    if (c == 0 && IsBase14Name(name_.c_str())) {
        int16_t widths[256];
        initFontEncodings().getStandardWidths(name_.c_str(), widths);
        const int first = std::clamp(first_, 0, 255), last = std::clamp(last_, first, 255);
        auto f = std::make_shared<PDFFont>(cos, name_.c_str(), "WinAnsiEncoding", widths + first,
                                           first, last);
        if (f->valid)
            pdfFont_ = f;
        return bool(pdfFont_);
    }
    // An installed font of the name, else the set's default font.
    for (const std::string& name : {name_, std::string(DefaultFontName(c))}) {
        try {
            auto f = std::make_shared<PDFFont>(cos, name.c_str(), c, GetWritingMode() != 0);
            if (f->valid) {
                pdfFont_ = f;
                return true;
            }
        } catch (...) {
        }
    }
    return false;
}

void BarcodeFont::SetFromPDFFont(const PDFFont& font) {
    const int cjk = font.getCJKEncoding();
    if (charSet_ != 99 && cjk >= 0 && cjk <= 5)
        charSet_ = cjk;
    const char* encoding =
        font.encodingName != ASAtomNull ? ASAtomGetString(font.encodingName) : nullptr;
    SetName(font.baseName ? font.baseName.get() : "", encoding);
    pdfFont_ = std::make_shared<PDFFont>(font);
    fontDoc_ = CosObjGetDoc(font.object());
    const CosObj dict = font.object();
    const CosObj first = CosDictGetKeyString(dict, "FirstChar");
    const CosObj last = CosDictGetKeyString(dict, "LastChar");
    if (CosObjGetType(first) == CosInteger && CosObjGetType(last) == CosInteger)
        SetCharRange(CosIntegerValue(first), CosIntegerValue(last));
}

void BarcodeFont::SetName(const char* name, const char* suffix) {
    std::string n = name ? name : "";
    if (n.size() > 7 && n[6] == '+')
        n.erase(0, 7);
    if (n == "Times Roman")
        n = "Times-Roman";
    if (suffix && *suffix) {
        const size_t s = std::strlen(suffix);
        if (n.size() > s + 1 && n.compare(n.size() - s, s, suffix) == 0)
            n.erase(n.size() - s - 1);
    }
    if (n != name_)
        pdfFont_.reset();
    name_ = n;
}

void BarcodeFont::SetCharSet(int index, const char* name) {
    if (index == charSet_)
        return;
    charSet_ = index;
    pdfFont_.reset();
    if (index == 11 || index == 12)
        writingMode_ = 2;
    else if (writingMode_ == 2)
        writingMode_ = 1;
    name_ = name && *name ? name : DefaultFontName(index);
}

int BarcodeFont::GetWritingMode() const {
    if (charSet_ == 11 || charSet_ == 12)
        return writingMode_ == 0 ? 2 : writingMode_;
    if (charSet_ == 1 || charSet_ == 2 || charSet_ == 3 || charSet_ == 5)
        return writingMode_ == 2 ? 1 : writingMode_;
    return 1;
}

void BarcodeFont::SetWritingMode(int mode) {
    int m = mode;
    if (charSet_ == 11 || charSet_ == 12)
        m = m == 0 ? 2 : m;
    else if (charSet_ == 1 || charSet_ == 2 || charSet_ == 3 || charSet_ == 5)
        m = m == 2 ? 1 : m;
    else
        m = 1;
    writingMode_ = m;
}

int BarcodeFont::GetStyle() const {
    auto has = [&](const char* s) { return name_.find(s) != std::string::npos; };
    if (has("-BoldIt") || has(",BoldIt") || has("-BoldOb") || has(",BoldOb"))
        return 3;
    if (has("-Bold") || has(",Bold"))
        return 1;
    if (has("-Italic") || has(",Italic") || has("-Oblique") || has(",Oblique"))
        return 2;
    return 0;
}

double BarcodeFont::GetCapHeight(double size) const {
    int cap = 718;
    if (charSet_ == 1 || charSet_ == 3 || charSet_ == 5)
        cap = 737;
    else if (charSet_ == 2)
        cap = 742;
    return cap * size / 1000.0;
}

std::string BarcodeFont::GetDisplayName() const {
    if (startsWith(name_, "Helvetica"))
        return "Arial";
    if (startsWith(name_, "Courier"))
        return "Courier New";
    if (startsWith(name_, "Times-Roman"))
        return "Times New Roman";
    size_t cut = name_.find('-');
    if (cut == std::string::npos)
        cut = name_.find(',');
    std::string n = name_.substr(0, cut);
    return n.empty() ? "Arial" : n;
}

int BarcodeFont::DetectCharSet(const std::u16string& text) {
    static const int kOrder[] = {0, 7, 13, 8, 9, 10};
    FontEncodings& enc = initFontEncodings();
    int best = 0;
    size_t bestMissing = SIZE_MAX;
    for (int set : kOrder) {
        enc.loadCodePage(set);
        const uint8_t* table = enc.fromUnicode[set].get();
        size_t missing = 0;
        for (char16_t c : text)
            if (c >= 128 && (!table || !table[c]))
                ++missing;
        if (missing < bestMissing) {
            best = set;
            bestMissing = missing;
        }
        if (missing == 0)
            break;
    }
    return best;
}

double BarcodeFont::GetTextWidth(double size, const char* text, int length,
                                 double /*spacing*/) const {
    if (!text)
        return 0;
    std::string_view t(text, length > 0 ? size_t(length) : std::strlen(text));
    int set = charSet_;
    if (set == 99)
        set = DetectCharSet(utf8ToUtf16(t));
    const bool standard = set == 0 && IsBase14Name(name_.c_str());
    const bool loaded = pdfFont_ && !(set >= 1 && set <= 5);
    // Without a loaded PDF font only the standard fonts of the Western set have widths.
    if (!standard && !loaded)
        return 0;
    std::string codes(t);
    const int page = BarcodeCharSetCodePage(set);
    if (page >= 0 && (last_ > 127 || !isPlainAscii(t)))
        codes = toCodePage(page, t);
    double widths[256];
    if (standard && !pdfFont_) {
        int16_t w[256];
        initFontEncodings().getStandardWidths(name_.c_str(), w);
        for (int i = 0; i < 256; ++i)
            widths[i] = w[i];
    } else {
        for (int i = 0; i < 256; ++i)
            widths[i] = pdfFont_->getCodeWidth(uint16_t(i));
    }
    double widest = 0, line = 0;
    for (unsigned char c : codes) {
        if (c == '\n') {
            widest = std::max(widest, line);
            line = 0;
            continue;
        }
        line += widths[c];
    }
    widest = std::max(widest, line);
    return widest * size / 1000.0;
}

double BarcodeFont::GetTextHeight(double size, const char* text, int length, double spacing) const {
    if (!IsHorizontal())
        return size;
    const size_t n = text ? (length > 0 ? size_t(length) : std::strlen(text)) : 0;
    const auto feeds = n ? std::count(text, text + n, '\n') : 0;
    return size + size * spacing * double(feeds);
}

void BarcodeFont::ReadSettings(const ConfigFile& settings, int type) {
    int32_t v = 0;
    if (settings.GetLong(key("BCFtChS", type).c_str(), v) == ConfigFile::kOk)
        SetCharSet(std::max(0, int(v)), nullptr);
    const char* s = nullptr;
    if (settings.GetString(key("BCFtNm", type).c_str(), &s) == ConfigFile::kOk && s)
        SetName(s);
    if (settings.GetString(key("BCFtCR", type).c_str(), &s) == ConfigFile::kOk && s) {
        int a = 0, b = 0;
        if (std::sscanf(s, "%d %d", &a, &b) == 2)
            SetCharRange(a, b);
    }
    if (settings.GetLong(key("BCFtWM", type).c_str(), v) == ConfigFile::kOk)
        SetWritingMode(int(v));
}

void BarcodeFont::WriteSettings(ConfigFile& settings, int type) const {
    const std::string cs = key("BCFtChS", type);
    if (charSet_ == 0)
        settings.Remove(cs.c_str());
    else
        settings.SetLong(cs.c_str(), charSet_);
    settings.SetString(key("BCFtNm", type).c_str(), name_.c_str());
    const std::string cr = key("BCFtCR", type);
    if (charSet_ >= 1 && charSet_ <= 5) {
        settings.Remove(cr.c_str());
    } else {
        char buf[48];
        std::snprintf(buf, sizeof buf, "%d %d", first_, last_);
        settings.SetString(cr.c_str(), buf);
    }
    const std::string wm = key("BCFtWM", type);
    if (GetWritingMode() == 1)
        settings.Remove(wm.c_str());
    else
        settings.SetLong(wm.c_str(), GetWritingMode());
}
