/*
 * Builds a one-page PDF document from content text and logs, as lines of text, what a parse of
 * such content hands to its virtual operations. The constructor gives the page a Resources
 * dictionary and a content stream. The add methods build a font, image, pattern, form or graphics
 * state and enter it through category() under a name that the content then uses, so name and
 * content must agree by the time the page is parsed. RecordingParse appends to one list as
 * operations arrive, which keeps their order.
 */
#include "pdf/content/support/content_page.h"

#include <sstream>

namespace contenttest {

ContentPage::ContentPage(const std::string& content) : doc_(1) {
    page_ = PDDocAcquirePage(doc_.pd(), 0);
    pageObj_ = PDPageGetCosObj(page_);
    resources_ = CosNewDict(doc_.cos(), true, 4);
    CosDictPutKeyString(pageObj_, "Resources", resources_);
    CosObj attrs = CosNewDict(doc_.cos(), false, 1);
    CosDictPutKeyString(pageObj_, "Contents", costest::stream(doc_.cos(), content, attrs));
}

ContentPage::~ContentPage() {
    // The body runs before doc_ is destroyed, so the page is given back while its document still
    // exists.
    PDPageRelease(page_);
}

// Resources are left alone, so names entered earlier stay usable by the new content.
void ContentPage::setContent(const std::string& content) {
    CosObj attrs = CosNewDict(doc_.cos(), false, 1);
    CosDictPutKeyString(pageObj_, "Contents", costest::stream(doc_.cos(), content, attrs));
}

void ContentPage::setContents(const std::vector<std::string>& streams) {
    // One stream is stored directly, not as an array of one. An empty list goes on to the code
    // below and leaves an empty array as Contents.
    if (streams.size() == 1)
        return setContent(streams.front());
    CosObj all = CosNewArray(doc_.cos(), false, static_cast<ASTArraySize>(streams.size()));
    for (size_t i = 0; i < streams.size(); ++i)
        CosArrayPut(all, static_cast<ASTArraySize>(i),
                    costest::stream(doc_.cos(), streams[i], CosNewDict(doc_.cos(), false, 1)));
    CosDictPutKeyString(pageObj_, "Contents", all);
}

// Gives a stream or an array, depending on how the content was last set.
CosObj ContentPage::contents() const {
    return CosDictGetKeyString(pageObj_, "Contents");
}

CosObj ContentPage::category(const char* name) {
    CosObj d = CosDictGetKeyString(resources_, name);
    // A missing key reads as a null object, so this test covers both a missing entry and one of
    // another type, which is replaced. The result is the dictionary the resources hold: what a
    // caller puts into it lands on the page.
    if (CosObjGetType(d) != CosDict) {
        d = CosNewDict(doc_.cos(), false, 4);
        CosDictPutKeyString(resources_, name, d);
    }
    return d;
}

void ContentPage::addHelvetica(const char* name) {
    CosDoc doc = doc_.cos();
    // No Widths and no FontDescriptor are needed, as readers bring the metrics of the standard 14
    // fonts themselves.
    CosObj font = CosNewDict(doc, true, 4);
    CosDictPutKeyString(font, "Type", costest::name(doc, "Font"));
    CosDictPutKeyString(font, "Subtype", costest::name(doc, "Type1"));
    CosDictPutKeyString(font, "BaseFont", costest::name(doc, "Helvetica"));
    CosDictPutKeyString(category("Font"), name, font);
}

// The samples are one byte per pixel, row after row without padding, so a 4 by 2 image needs 8
// bytes; the caller must pass width times height of them.
void ContentPage::addGrayImage(const char* name, int width, int height,
                               const std::string& samples) {
    CosDoc doc = doc_.cos();
    CosObj attrs = CosNewDict(doc, false, 6);
    CosDictPutKeyString(attrs, "Subtype", costest::name(doc, "Image"));
    CosDictPutKeyString(attrs, "Width", costest::integer(doc, width));
    CosDictPutKeyString(attrs, "Height", costest::integer(doc, height));
    CosDictPutKeyString(attrs, "BitsPerComponent", costest::integer(doc, 8));
    CosDictPutKeyString(attrs, "ColorSpace", costest::name(doc, "DeviceGray"));
    CosDictPutKeyString(category("XObject"), name, costest::stream(doc, samples, attrs));
}

void ContentPage::addImageMask(const char* name) {
    CosDoc doc = doc_.cos();
    CosObj attrs = CosNewDict(doc, false, 6);
    CosDictPutKeyString(attrs, "Subtype", costest::name(doc, "Image"));
    CosDictPutKeyString(attrs, "Width", costest::integer(doc, 1));
    CosDictPutKeyString(attrs, "Height", costest::integer(doc, 1));
    CosDictPutKeyString(attrs, "ImageMask", CosNewBoolean(doc, false, true));
    // A mask has one bit per sample, and a row is filled up to a whole byte, so one byte holds the
    // image. Its zero bit paints under the default Decode array.
    CosDictPutKeyString(category("XObject"), name, costest::stream(doc, std::string(1, '\0'), attrs));
}

void ContentPage::addTilingPattern(const char* name, const std::string& content) {
    CosDoc doc = doc_.cos();
    CosObj attrs = CosNewDict(doc, false, 8);
    CosDictPutKeyString(attrs, "PatternType", costest::integer(doc, 1));
    CosDictPutKeyString(attrs, "PaintType", costest::integer(doc, 1));
    CosDictPutKeyString(attrs, "TilingType", costest::integer(doc, 1));
    CosDictPutKeyString(attrs, "BBox", numbers("0 0 100 100"));
    // The steps equal the sides of the BBox, so neighbouring cells touch without gap or overlap.
    CosDictPutKeyString(attrs, "XStep", costest::integer(doc, 100));
    CosDictPutKeyString(attrs, "YStep", costest::integer(doc, 100));
    CosDictPutKeyString(category("Pattern"), name, costest::stream(doc, content, attrs));
}

void ContentPage::addSoftMask(const char* name, const std::string& content) {
    CosDoc doc = doc_.cos();
    CosObj attrs = CosNewDict(doc, false, 4);
    CosDictPutKeyString(attrs, "Type", costest::name(doc, "XObject"));
    CosDictPutKeyString(attrs, "Subtype", costest::name(doc, "Form"));
    CosDictPutKeyString(attrs, "BBox", numbers("0 0 100 100"));
    // The Group entry makes the form a transparency group, which a soft mask's G has to be.
    CosObj group = CosNewDict(doc, false, 2);
    CosDictPutKeyString(group, "S", costest::name(doc, "Transparency"));
    CosDictPutKeyString(attrs, "Group", group);
    // The mask follows the group's brightness: white content lets drawing through, black hides it.
    // With no BC entry the backdrop is black, so places the content leaves unpainted hide it too.
    CosObj mask = CosNewDict(doc, false, 2);
    CosDictPutKeyString(mask, "S", costest::name(doc, "Luminosity"));
    CosDictPutKeyString(mask, "G", costest::stream(doc, content, attrs));
    CosObj state = CosNewDict(doc, true, 2);
    CosDictPutKeyString(state, "SMask", mask);
    CosDictPutKeyString(category("ExtGState"), name, state);
}

// Nothing is added to the glyph text, so it has to begin with its own d0 or d1 operator.
void ContentPage::addType3(const char* name, const std::string& glyph) {
    CosDoc doc = doc_.cos();
    CosObj font = CosNewDict(doc, true, 10);
    CosDictPutKeyString(font, "Type", costest::name(doc, "Font"));
    CosDictPutKeyString(font, "Subtype", costest::name(doc, "Type3"));
    CosDictPutKeyString(font, "FontBBox", numbers("0 0 1000 1000"));
    // Glyph space is 1000 units to one text unit: the width of 1000 below advances 1000 * 0.001 *
    // 12 = 12 units at font size 12.
    CosDictPutKeyString(font, "FontMatrix", numbers("0.001 0 0 0.001 0 0"));
    CosObj procs = CosNewDict(doc, false, 1);
    CosDictPutKeyString(procs, "a", costest::stream(doc, glyph, CosNewDict(doc, false, 1)));
    CosDictPutKeyString(font, "CharProcs", procs);
    CosObj encoding = CosNewDict(doc, false, 2);
    CosObj differences = CosNewArray(doc, false, 2);
    // Code 97 is 'a'. Differences, FirstChar, LastChar and the single width must agree on it, and
    // the name after it must be the key in CharProcs.
    CosArrayInsert(differences, 0, costest::integer(doc, 97));
    CosArrayInsert(differences, 1, costest::name(doc, "a"));
    CosDictPutKeyString(encoding, "Differences", differences);
    CosDictPutKeyString(font, "Encoding", encoding);
    CosDictPutKeyString(font, "FirstChar", costest::integer(doc, 97));
    CosDictPutKeyString(font, "LastChar", costest::integer(doc, 97));
    CosDictPutKeyString(font, "Widths", numbers("1000"));
    CosDictPutKeyString(category("Font"), name, font);
}

// Reading stops at the first text that is no number, and an empty text gives an empty array. Whole
// numbers become real objects as well.
CosObj ContentPage::numbers(const char* text) {
    std::istringstream in(text);
    CosObj a = CosNewArray(doc_.cos(), false, 6);
    double v;
    int i = 0;
    while (in >> v)
        CosArrayInsert(a, i++, CosNewDouble(doc_.cos(), false, v));
    return a;
}

CosObj ContentPage::addForm(const char* name, const std::string& content, CosObj resources,
                            const char* bbox) {
    CosDoc doc = doc_.cos();
    CosObj attrs = CosNewDict(doc, false, 4);
    CosDictPutKeyString(attrs, "Type", costest::name(doc, "XObject"));
    CosDictPutKeyString(attrs, "Subtype", costest::name(doc, "Form"));
    CosDictPutKeyString(attrs, "BBox", numbers(bbox));
    // With the default null object the form gets no Resources entry of its own.
    if (CosObjGetType(resources) == CosDict)
        CosDictPutKeyString(attrs, "Resources", resources);
    // The caller gets the same object that the resources hold, so it can be compared with or
    // changed after it is entered.
    CosObj form = costest::stream(doc, content, attrs);
    CosDictPutKeyString(category("XObject"), name, form);
    return form;
}

// All segment kinds come first, each with a k, then all coordinates. The line is complete before
// the base class ends the path, and the base class's result is passed on.
bool RecordingParse::endPath(ASInt32 flags) {
    std::ostringstream s;
    s << "path " << flags;
    for (int i = 0; i < segmentCount(); ++i)
        s << " k" << segmentKinds()[i];
    for (int i = 0; i < coordinateCount(); ++i)
        s << " " << coordinates()[i];
    events.push_back(s.str());
    return PDFParse::endPath(flags);
}

bool RecordingParse::show(const unsigned char* bytes, int length) {
    // The explicit length keeps zero bytes in the shown string.
    events.push_back("show " + std::string(reinterpret_cast<const char*>(bytes), length));
    return PDFParse::show(bytes, length);
}

bool RecordingParse::XForm(const char* name, CosObj form) {
    events.push_back(std::string("form ") + name);
    // The form's name is already recorded here; returning true without entering it lets the parse
    // go on after the form.
    if (!enterForms)
        return true;
    bool ok = beginForm(name, form, FormClip::ToBBox) && parseContents(form);
    // endForm() stands first so that it runs even when beginForm() or parseContents() failed; the
    // other way round, && would skip it.
    return endForm() && ok;
}

bool RecordingParse::XImage(const char* name, CosObj) {
    events.push_back(std::string("image ") + name);
    return true;
}

bool RecordingParse::inlineImage() {
    // Records the length of the data, not its bytes.
    events.push_back("inline " + std::to_string(inlineDataLength()));
    return true;
}

bool RecordingParse::beginMarked(bool props) {
    events.push_back(props ? "BDC" : "BMC");
    return true;
}

bool RecordingParse::endMarked() {
    events.push_back("EMC");
    return true;
}

bool RecordingParse::postScript(const char* bytes, int length) {
    events.push_back("PS " + std::string(bytes, length));
    return true;
}

} // namespace contenttest
