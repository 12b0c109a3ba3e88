/*
 * Walks a page's content and gathers what a press check asks about: colour spaces, fonts, images
 * and forms, the plates inked, overprint, the narrowest fills and strokes, flatness and, in
 * coverage mode, the heaviest ink. The painting overrides read the graphics state and also pass
 * the operator to PDFParse; tiling patterns that carry their own colours are walked like forms, so
 * the same overrides see their content. setPage() clears the findings, the walk fills them, and
 * checkPDFX() judges them together with the page dictionary, so it belongs after the walk of the
 * same page.
 */
#include "pdf/content/info_parse.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "pdf/content/image_coverage.h"
#include "pdf/content/process_plates.h"
#include "pdf/content/walker_resources.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_ext_gs_obj_set.h"
#include "pdf/cos/pdf_shade.h"

using namespace cosnames;

namespace {

constexpr ASFixed kInfoFixedOne = 0x10000;

// Gives null for anything but a dictionary or stream, so lookups can be chained: the ColorSpace of
// a pattern's Shading comes out null when either step is lacking.
CosObj valueOf(CosObj obj, const char* key) {
    const CosType t = CosObjGetType(obj);
    return t == CosDict || t == CosStream ? CosDictGetKeyString(obj, key) : CosNewNull();
}

bool isName(CosObj obj, const char* name) {
    return CosObjGetType(obj) == CosName && CosNameValue(obj) == atom(name);
}

int intValue(CosObj obj, int fallback) {
    return CosObjGetType(obj) == CosInteger ? CosIntegerValue(obj) : fallback;
}

// The clamp keeps the product within 32 bits: 32767 * 65536 still fits a signed 32-bit value,
// 32768 * 65536 does not.
ASFixed toFixed(double v) {
    v = std::clamp(v, -32767.0, 32767.0);
    return static_cast<ASFixed>(std::lround(v * 65536.0));
}

double fixedValue(ASFixed v) {
    return v / 65536.0;
}

// True only for the identity within 0.00001, the translation aside. A quarter turn or a mirroring
// fails the test although it keeps lengths; the callers then take the general way through
// vectorLength(), which yields the same lengths.
bool isUnscaled(const double* m) {
    return m[0] > 0.99999 && m[0] < 1.00001 && m[3] > 0.99999 && m[3] < 1.00001 &&
           m[1] > -0.00001 && m[1] < 0.00001 && m[2] > -0.00001 && m[2] < 0.00001;
}

// Length of a user space vector after the matrix. The translation is left out because it moves
// points and not lengths: under [0 2 -2 0] the vector (3, 0) becomes (0, 6), length 6.
double vectorLength(const double* m, double x, double y) {
    return std::hypot(m[0] * x + m[2] * y, m[1] * x + m[3] * y);
}

// Takes the four numbers in file order without sorting the corners. On false, out may be partly
// written.
bool readBox(CosObj box, double out[4]) {
    if (CosObjGetType(box) != CosArray || CosArrayLength(box) < 4)
        return false;
    for (int i = 0; i < 4; ++i) {
        CosObj v = CosArrayGet(box, i);
        const CosType t = CosObjGetType(v);
        if (t != CosInteger && t != CosReal)
            return false;
        out[i] = pdfRealValue(v);
    }
    return true;
}

// An entry of the page or of its ancestors.
CosObj inherited(CosObj pageDict, const char* key) {
    // The bound of 64 levels also ends the climb when the Parent links form a loop.
    CosObj node = pageDict;
    for (int depth = 0; depth < 64 && CosObjGetType(node) == CosDict; ++depth) {
        CosObj v = CosDictGetKeyString(node, key);
        if (CosObjGetType(v) != CosNull)
            return v;
        node = CosDictGetKeyString(node, "Parent");
    }
    return CosNewNull();
}

// Shared edges count as inside. Both boxes must have their lower left corner first.
bool inside(const double box[4], const double outer[4]) {
    return box[0] >= outer[0] && box[1] >= outer[1] && box[2] <= outer[2] && box[3] <= outer[3];
}

} // namespace

InfoParse::InfoParse(bool coverage)
    : colorSpaces(std::make_unique<PDFCSpaceSet>(20)), usedFonts(std::make_unique<PDFFontSet>(20)),
      forms(std::make_unique<PDFXObjSet>(20)), minFlatness(toFixed(10000.0)),
      coverageMode(coverage) {
    tolerateShortInlineImages = true;
    skipPathSegments = false;
    skipRectangles = false;
    growImages(20);
}

InfoParse::~InfoParse() = default;

void InfoParse::growImages(int n) {
    // The records stay where they are; only the table of them grows.
    images.reserve(images.size() + n);
    for (int i = 0; i < n; ++i)
        images.push_back(std::make_unique<PDFImageInfo>());
}

bool InfoParse::setPage(PDPage page) {
    colorSpaces->clear();
    usedFonts->clear();
    forms->clear();
    // 10000 stands for nothing measured yet, as the minimums only ever move down from it.
    minFillFeature = minStrokeWidth = 10000.0;
    imageCount = 0;
    minFlatness = toFixed(10000.0);
    maxFlatness = maxCoverage = 0;
    usesCyan = usesMagenta = usesYellow = usesBlack = false;
    whiteOverprint = grayOverprint = blackOverprint = colorOverprint = false;
    hasPostScript = inTrapContent = false;
    trapDepth_ = 0;
    // measureFill() switches these on once a fill can get no narrower; left on, the next page's
    // paths would go unrecorded and unmeasured.
    skipPathSegments = skipRectangles = false;
    readPageDefaultSpaces(page, defaultCMYK, defaultRGB, defaultGray);
    return PDFParse::setPage(page);
}

CosObj InfoParse::patternOf(ASAtom name) {
    return findPatternResource(*this, name);
}

// Notes one painted colour. values may be null when the colour is not known, as for images and
// shadings; the space is then recorded and its inks are taken as present, but nothing is added to
// the coverage.
void InfoParse::classifyColor(const PDFCSpace& given, bool op, CosObj pattern,
                              const ASFixed* values) {
    PDFCSpace space(given);
    const ASFixed* v = values;
    resolvePaintedSpace(space, pattern, v);
    bool known = false;
    for (int i = colorSpaces->count() - 1; i >= 0 && !known; --i)
        known = colorSpaces->space(i)->isEqual(space);
    if (!known)
        colorSpaces->append(new PDFCSpace(space));

    // Nothing more can be learned once the four plates, and for an overprinting colour the four
    // overprint flags, are set. Coverage mode goes on, since a later colour may be heavier. The
    // space was listed before this exit because checkPDFX() needs it whatever the plates say.
    if (usesCyan && usesMagenta && usesYellow && usesBlack && !coverageMode &&
        (!op || (whiteOverprint && grayOverprint && blackOverprint && colorOverprint)))
        return;
    const double sum = noteInks(space, op, v);
    if (coverageMode && v)
        maxCoverage = std::max(maxCoverage, toFixed(sum));
}

// Replaces the space by the one whose inks reach the plates: the base of an Indexed space, the
// shading's space for a shading pattern, the underlying space for an uncoloured tiling pattern. In
// these cases v becomes null, because the values no longer belong to the space; an Indexed value,
// for one, is a table index and no tint.
void InfoParse::resolvePaintedSpace(PDFCSpace& space, CosObj pattern, const ASFixed*& v) {
    if (space.kind() == PDFCSpace::kIndexed) {
        PDFCSpace base;
        if (space.getAlternate(base))
            space.CopyFrom(base);
        v = nullptr;
    } else if (space.kind() == PDFCSpace::kPattern && CosObjGetType(pattern) != CosNull) {
        v = nullptr;
        if (intValue(valueOf(pattern, "PatternType"), 0) == 2) {
            PDFCSpace s(ASAtomNull, valueOf(valueOf(pattern, "Shading"), "ColorSpace"));
            space.CopyFrom(s);
        } else if (intValue(valueOf(pattern, "PaintType"), 0) == 2) {
            PDFCSpace base;
            if (space.getAlternate(base))
                space.CopyFrom(base);
        }
    }
    // Comes last so that a device space found under an Indexed or Pattern space is replaced too.
    // The list then holds the default space, which is why DeviceRGB with a DefaultRGB is not
    // judged as DeviceRGB by checkColorSpace().
    if (space.kind() == PDFCSpace::kDeviceCMYK && defaultCMYK)
        space.CopyFrom(*defaultCMYK);
    else if (space.kind() == PDFCSpace::kDeviceRGB && defaultRGB)
        space.CopyFrom(*defaultRGB);
    else if (space.kind() == PDFCSpace::kDeviceGray && defaultGray)
        space.CopyFrom(*defaultGray);
}

void InfoParse::notePlates(PDFCSpace& space, const ASFixed* v) {
    // The ink lists' rule: a grey of any kind on Black, the other spaces a press converts on
    // every plate.
    const InkedPlates p = processPlatesOfFixed(space, v, PlateTints{}, nullptr);
    usesCyan = usesCyan || p.plate[0];
    usesMagenta = usesMagenta || p.plate[1];
    usesYellow = usesYellow || p.plate[2];
    usesBlack = usesBlack || p.plate[3];
}

// Sets the plate and overprint flags for one colour and returns its ink in full colorants, so
// DeviceGray 0.25 gives 0.75. With v null the tints are unknown: plates that could be inked are
// taken as inked, and the sum stays 0.
double InfoParse::noteInks(PDFCSpace& space, bool op, const ASFixed* v) {
    auto all = [&] { usesCyan = usesMagenta = usesYellow = usesBlack = true; };
    const int n = std::min(space.components(), PDFCSpace::kMaxComponents);
    double sum = 0;
    switch (space.kind()) {
    case PDFCSpace::kDeviceCMYK:
        if (v) {
            sum = noteProcessInks(v, op);
        } else {
            all();
            colorOverprint = colorOverprint || op;
        }
        break;
    case PDFCSpace::kDeviceGray:
        // White puts down no ink, so it marks neither the black plate nor a grey overprint.
        if (!v || v[0] < kInfoFixedOne) {
            usesBlack = true;
            grayOverprint = grayOverprint || op;
        }
        if (v)
            sum = 1.0 - fixedValue(v[0]);
        break;
    case PDFCSpace::kDeviceRGB: {
        // Equal components are a grey and mark Black alone, other colours mark the four plates.
        // The sum still runs over three components: 0.5 0.5 0.5 marks Black and gives 1.5.
        const bool gray = v && v[0] == v[1] && v[1] == v[2];
        if (!v || !gray || v[0] < kInfoFixedOne)
            usesBlack = true;
        if (!v || !gray)
            all();
        colorOverprint = colorOverprint || op;
        if (v)
            for (int i = 0; i < 3; ++i)
                sum += 1.0 - fixedValue(v[i]);
        break;
    }
    case PDFCSpace::kCalGray:
    case PDFCSpace::kCalRGB:
        notePlates(space, v);
        colorOverprint = colorOverprint || op;
        if (v)
            for (int i = 0; i < n; ++i)
                sum += 1.0 - fixedValue(v[i]);
        break;
    case PDFCSpace::kLab:
        all();
        colorOverprint = colorOverprint || op;
        break;
    case PDFCSpace::kICCBased:
        notePlates(space, v);
        colorOverprint = colorOverprint || op;
        if (v) {
            // Four components are read as inks and added as they are, fewer as light: 0.2 0.4 0.6
            // gives 0.8 + 0.6 + 0.4 = 1.8. A Lab profile adds nothing.
            if (n == 4) {
                for (int i = 0; i < 4; ++i)
                    sum += fixedValue(v[i]);
            } else if (!space.isLab()) {
                for (int i = 0; i < n; ++i)
                    sum += 1.0 - fixedValue(v[i]);
            }
        }
        break;
    case PDFCSpace::kSeparation:
    case PDFCSpace::kDeviceN:
        sum = noteColorantInks(space, n, op, v);
        break;
    default:
        break;
    }
    return sum;
}

// Needs v. An overprinting colour falls in just one class: any cyan, magenta or yellow makes it
// colour, 0 0 0 0.5 is black, and 0 0 0 0 is white, which shows what lies beneath instead of
// knocking it out.
double InfoParse::noteProcessInks(const ASFixed* v, bool op) {
    usesCyan = usesCyan || v[0] > 0;
    usesMagenta = usesMagenta || v[1] > 0;
    usesYellow = usesYellow || v[2] > 0;
    usesBlack = usesBlack || v[3] > 0;
    if (op) {
        const bool cmy = v[0] > 0 || v[1] > 0 || v[2] > 0;
        colorOverprint = colorOverprint || cmy;
        blackOverprint = blackOverprint || (!cmy && v[3] > 0);
        whiteOverprint = whiteOverprint || (!cmy && v[3] == 0);
    }
    double sum = 0;
    for (int i = 0; i < 4; ++i)
        sum += fixedValue(v[i]);
    return sum;
}

// With v null the named colorants count as inked. With values, a colorant at 0 sets no plate or
// overprint flag, so only tints that print are noted.
double InfoParse::noteColorantInks(PDFCSpace& space, int n, bool op, const ASFixed* v) {
    ASAtom names[PDFCSpace::kMaxComponents];
    if (!space.getColorants(names))
        return 0;
    double sum = 0;
    bool allZero = true;
    for (int i = 0; i < n; ++i) {
        // None never marks the page, so its tint stays out of the sum.
        if (names[i] != atom("None") && v)
            sum += fixedValue(v[i]);
        if (v && v[i] != 0)
            allZero = false;
        if (v && v[i] <= 0)
            continue;
        if (names[i] == atom("Black")) {
            usesBlack = true;
            blackOverprint = blackOverprint || op;
        } else if (op && names[i] != atom("None") && names[i] != atom("All") &&
                   names[i] != atom("NexPress DryInk clear")) {
            colorOverprint = true;
        }
        if (names[i] == atom("Cyan"))
            usesCyan = true;
        else if (names[i] == atom("Magenta"))
            usesMagenta = true;
        else if (names[i] == atom("Yellow"))
            usesYellow = true;
    }
    // White overprint is noted here only for spaces that isProcess() accepts, with zero in each
    // tint. The test of whiteOverprint in front keeps the assignment from clearing a flag set
    // earlier.
    if (op && v && !whiteOverprint && space.isProcess() && !space.isAllNone())
        whiteOverprint = allZero;
    return sum;
}

// Classifies the current fill or stroke colour. A tiling pattern of PaintType 1 brings its own
// colours, so it is handed back through tiling for the caller to walk, and nothing is classified
// here; otherwise tiling is left as it was.
void InfoParse::classifySide(PaintSide side, CosObj* tiling) {
    const bool fill = side == PaintSide::Fill;
    PDFColorState& c = state().color;
    PDFCSpace& space = fill ? c.fillSpace : c.strokeSpace;
    CosObj pattern = space.kind() == PDFCSpace::kPattern
                         ? patternOf(fill ? c.fillPattern : c.strokePattern)
                         : CosNewNull();
    if (intValue(valueOf(pattern, "PatternType"), 0) == 1 &&
        intValue(valueOf(pattern, "PaintType"), 0) == 1) {
        *tiling = pattern;
        return;
    }
    classifyColor(space, state().ext.getOverprint(side), pattern, fill ? c.fill : c.stroke);
}

// Parses a tiling cell as if it were a form. Anything but a stream, such as the null left when no
// pattern was set, counts as success.
bool InfoParse::walkPattern(CosObj pattern, PaintedBy paintedBy) {
    const bool inText = paintedBy == PaintedBy::Text;
    if (CosObjGetType(pattern) != CosStream)
        return true;
    // The cell's operators must start with an empty operand list. A cell painted by text is parsed
    // in page mode, and the text operator's mode and operands are put back afterwards, also when
    // the cell fails; after a graphics operator the list stays empty.
    PDFTokenList saved(operands_);
    operands_.count = 0;
    const ASInt32 mode = mode_;
    if (inText)
        mode_ = kPageMode;
    const bool ok = XForm("/Pattern", pattern);
    mode_ = mode;
    operands_.count = 0;
    if (inText)
        operands_.append(saved);
    return ok;
}

void InfoParse::takeFlatness() {
    const ASFixed f = state().line.flatness;
    maxFlatness = std::max(maxFlatness, f);
    minFlatness = std::min(minFlatness, f);
}

// Trap content and colours made only of All or None are kept out of the narrowest widths, so they
// cannot set the minimum.
bool InfoParse::measuresWidths(const PDFCSpace& given) const {
    if (inTrapContent)
        return false;
    PDFCSpace space(given);
    return !space.isAllSeparation() && !space.isAllNone();
}

void InfoParse::measureFill() {
    const double f = pathMinFeature(segmentCount(), segmentKinds(), coordinateCount(),
                                    coordinates(), state().matrix);
    minFillFeature = std::min(minFillFeature, f);
    // Nothing smaller than 0 can be found: stop recording segments.
    if (minFillFeature <= 0)
        skipPathSegments = skipRectangles = true;
}

// deviceLineWidth() returns at least 0.0001, so a line of width 0 brings the minimum down to
// 0.0001 and not to 0.
void InfoParse::measureStroke() {
    minStrokeWidth = std::min(minStrokeWidth, deviceLineWidth(state().line.width, state().matrix));
}

// Measures the path and classifies the colours before PDFParse::endPath() handles the operator.
// The tiling cells come last, because walking one parses content of its own in the midst of this
// operator; the fill's cell is skipped if the stroke's fails.
bool InfoParse::endPath(ASInt32 flags) {
    PDFColorState& c = state().color;
    CosObj strokeTiling = CosNewNull(), fillTiling = CosNewNull();
    if (flags & kStroke) {
        if (minStrokeWidth > 0 && measuresWidths(c.strokeSpace))
            measureStroke();
        classifySide(PaintSide::Stroke, &strokeTiling);
    }
    if (flags & (kFillNonZero | kFillEvenOdd)) {
        if (segmentCount() > 0 && minFillFeature > 0 && measuresWidths(c.fillSpace))
            measureFill();
        classifySide(PaintSide::Fill, &fillTiling);
    }
    takeFlatness();
    if (!PDFParse::endPath(flags))
        return false;
    return walkPattern(strokeTiling, PaintedBy::Graphics) &&
           walkPattern(fillTiling, PaintedBy::Graphics);
}

bool InfoParse::show(const unsigned char* bytes, int length) {
    const int m = state().text.renderMode;
    CosObj strokeTiling = CosNewNull(), fillTiling = CosNewNull();
    // Render modes 1, 2, 5 and 6 stroke the glyphs, and 0, 2, 4 and 6 fill them. Mode 3 is
    // invisible, so its font is not recorded; mode 7 only clips, so it has a font but no colour.
    if (m == 1 || m == 2 || m == 5 || m == 6) {
        if (minStrokeWidth > 0 && measuresWidths(state().color.strokeSpace))
            measureStroke();
        classifySide(PaintSide::Stroke, &strokeTiling);
    }
    if (m == 0 || m == 2 || m == 4 || m == 6)
        classifySide(PaintSide::Fill, &fillTiling);
    if (m != 3 && state().text.font)
        recordFont(state().text.font);
    takeFlatness();
    if (!PDFParse::show(bytes, length))
        return false;
    return walkPattern(strokeTiling, PaintedBy::Text) && walkPattern(fillTiling, PaintedBy::Text);
}

bool InfoParse::shading(PDFResObj* shade) {
    CosObj obj = shade->object();
    PDFCSpace space(ASAtomNull, valueOf(obj, "ColorSpace"));
    // A shading paints with the fill side's overprint setting. Its colours vary, so it is
    // classified without values, and its heaviest ink is asked of PDFShade below.
    classifyColor(space, state().ext.getOverprint(PaintSide::Fill), CosNewNull(), nullptr);
    if (coverageMode) {
        std::unique_ptr<PDFShade> s(PDFShade::create(ASAtomNull, obj));
        if (s && s->isValid() && !space.isLab())
            maxCoverage = std::max(maxCoverage, toFixed(s->getMaxCoverage()));
    }
    return PDFParse::shading(shade);
}

// Looks for the same font object, newest first. Fonts that are merely alike get an entry each, so
// checkPDFX() tests the embedding of each one.
void InfoParse::recordFont(PDFFont* font) {
    for (int i = usedFonts->count() - 1; i >= 0; --i)
        if (usedFonts->font(i)->isSameFont(*font, PDFFont::FontIdentity::SameObject))
            return;
    usedFonts->addFont(font, PDFFontSet::FontEntry::Copied);
}

// Records an image for both kinds of drawing; image is null for an inline one, whose data comes
// from the parser's buffer.
bool InfoParse::recordImage(CosObj image) {
    // Asking for as many records as there are doubles the table: 20, 40, 80.
    if (imageCount >= static_cast<int>(images.size()))
        growImages(static_cast<int>(images.size()));
    const ImageAttrs& a = imageAttrs();
    images[imageCount]->set(a, image, &state().color.fillSpace, state().matrix);
    ++imageCount;
    // A mask has no colours of its own and is painted with the current fill colour, which may be a
    // tiling pattern to walk. Its samples are therefore not measured.
    if (a.imageMask) {
        CosObj tiling = CosNewNull();
        classifySide(PaintSide::Fill, &tiling);
        if (CosObjGetType(tiling) != CosNull)
            return walkPattern(tiling, PaintedBy::Graphics);
        return true;
    }
    PDFCSpace space;
    pdfImageColorSpace(a, space);
    classifyColor(space, state().ext.getOverprint(PaintSide::Fill), CosNewNull(), nullptr);
    if (coverageMode && !space.isLab()) {
        double coverage = 0;
        if (CosObjGetType(image) == CosStream) {
            ImageCoverage measure(a, space, ASAtomNull, image);
            // Only the return value matters here, so the threshold is 0 and no counter is passed.
            coverage = measure.measure(0, nullptr);
        } else {
            // Only the bytes read: a short inline image is measured as far as it goes.
            ImageAttrs held = a;
            // ImageCoverage copies length bytes, so the length must not pass what the buffer
            // holds. If 1000 bytes are declared and 600 were read, 600 are used; a negative count
            // becomes 0.
            held.length = static_cast<ASUns32>(
                std::min<size_t>(std::max<ASInt32>(inlineDataLength(), 0), inlineData().size()));
            held.length = std::min(held.length, a.length);
            ImageCoverage measure(held, space, inlineData().data());
            coverage = measure.measure(0, nullptr);
        }
        maxCoverage = std::max(maxCoverage, toFixed(coverage));
    }
    return true;
}

bool InfoParse::inlineImage() {
    const bool recorded = recordImage(CosNewNull());
    // The base call stands first so that it runs even when recording failed; swapped, the && would
    // skip it.
    return PDFParse::inlineImage() && recorded;
}

bool InfoParse::XImage(const char* name, CosObj image) {
    const bool recorded = recordImage(image);
    return PDFParse::XImage(name, image) && recorded;
}

bool InfoParse::XForm(const char* name, CosObj form) {
    const char* bare = name && name[0] == '/' ? name + 1 : (name ? name : "");
    // Tiling cells arrive here as well, through walkPattern(), so checkPDFX() also tests them for
    // OPI and LZW. The name is stored without its slash: /Fm1 becomes Fm1.
    forms->append(new PDFXObject(atom(bare), form));
    if (isName(valueOf(form, "Subtype2"), "PS"))
        hasPostScript = true;
    bool ok = beginForm(name, form, FormClip::None);
    if (ok)
        ok = parseContents(form);
    // Called even when beginForm() or the parsing failed, so what beginForm() opened is closed on
    // each path that returns.
    const bool closed = endForm();
    const bool base = ok && closed && PDFParse::XForm(name, form);
    return ok && closed && base;
}

bool InfoParse::XObject(const char* name, CosObj obj) {
    if (!hasPostScript && isName(valueOf(obj, "Subtype"), "PS"))
        hasPostScript = true;
    return PDFParse::XObject(name, obj);
}

// Tracks whether the walk is inside a trap section. Only a sequence with a property list can open
// one, and the tag is compared by its first ten characters, so longer tags with the same beginning
// match too.
bool InfoParse::beginMarked(bool withProperties) {
    if (inTrapContent) {
        // Sequences inside a trap section end before it does.
        ++trapDepth_;
    } else if (withProperties && operands().count > 0) {
        const PDFToken& t = operands().at(0);
        if (t.kind == PDFToken::kName && t.text.compare(0, 10, "/KRVS_Trap") == 0) {
            inTrapContent = true;
            trapDepth_ = 1;
        }
    }
    return PDFParse::beginMarked(withProperties);
}

bool InfoParse::endMarked() {
    // A trap tag sets the depth to 1, a sequence nested in it makes it 2, and the first end brings
    // it back to 1. Only the second end closes the section.
    if (inTrapContent && --trapDepth_ <= 0) {
        inTrapContent = false;
        trapDepth_ = 0;
    }
    return PDFParse::endMarked();
}

bool InfoParse::postScript(const char* bytes, int length) {
    hasPostScript = true;
    return PDFParse::postScript(bytes, length);
}

// ---- PDF/X verdict ----

int InfoParse::checkColorSpace(PDFCSpace& space) {
    // Verdicts are ranked: 0 refuses and sets reason, 1 is given for CIE-based spaces, 2 for those
    // with no objection. checkPDFX() keeps the lowest it meets.
    switch (space.kind()) {
    case PDFCSpace::kDeviceRGB:
        reason = kDeviceRGB;
        return 0;
    case PDFCSpace::kCalGray:
    case PDFCSpace::kCalRGB:
    case PDFCSpace::kLab:
    case PDFCSpace::kICCBased:
        return 1;
    case PDFCSpace::kIndexed:
    case PDFCSpace::kPattern: {
        // The verdict is that of the space beneath, so Indexed over DeviceRGB is refused. A
        // Pattern without an underlying space passes with 2.
        PDFCSpace base;
        if (!space.getAlternate(base))
            return 2;
        return checkColorSpace(base);
    }
    case PDFCSpace::kSeparation:
    case PDFCSpace::kDeviceN: {
        CosObj obj = space.object();
        if (CosObjGetType(obj) != CosArray || CosArrayLength(obj) < 3)
            return 2;
        // Element 2 of the array is the alternate space, which decides. An alternate that is
        // itself a Separation or DeviceN is not followed further.
        PDFCSpace alternate(ASAtomNull, CosArrayGet(obj, 2));
        if (alternate.kind() == PDFCSpace::kSeparation || alternate.kind() == PDFCSpace::kDeviceN)
            return 2;
        return checkColorSpace(alternate);
    }
    default:
        return 2;
    }
}

// Returns 0 with reason set, or else 2, lowered to 1 for an image with an Alternates array. The
// tests end at the first refusal, so reason names only that one: OPI comes before transparency,
// and LZW comes last.
int InfoParse::checkXObject(CosObj stream, XObjectKind kind) {
    const bool isImage = kind == XObjectKind::Image;
    if (CosObjGetType(stream) != CosStream)
        return 2;
    if (CosDictKnownKeyString(stream, "OPI")) {
        reason = kOPI;
        return 0;
    }
    int verdict = 2;
    if (isImage) {
        if (CosDictKnownKeyString(stream, "SMask") || CosDictKnownKeyString(stream, "Group")) {
            reason = kTransparency;
            return 0;
        }
        CosObj alternates = CosDictGetKeyString(stream, "Alternates");
        if (CosObjGetType(alternates) == CosArray) {
            verdict = 1;
            for (int i = 0; i < CosArrayLength(alternates); ++i) {
                CosObj d = CosArrayGet(alternates, i);
                CosObj flag = valueOf(d, "DefaultForPrinting");
                if (CosObjGetType(flag) == CosBoolean && CosBooleanValue(flag)) {
                    reason = kAlternateForPrinting;
                    return 0;
                }
            }
        }
    }
    // Filter may be a single name or an array of them; LZWDecode anywhere in the chain refuses the
    // stream.
    CosObj filter = CosDictGetKeyString(stream, "Filter");
    bool lzw = isName(filter, "LZWDecode");
    if (CosObjGetType(filter) == CosArray)
        for (int i = 0; i < CosArrayLength(filter) && !lzw; ++i)
            lzw = isName(CosArrayGet(filter, i), "LZWDecode");
    if (lzw) {
        reason = kLZW;
        return 0;
    }
    return verdict;
}

// Returns 0 when nothing is found, 5 for actions or destinations and 6 for an annotation that
// reaches into box; checkPDFX() uses these numbers as the reason. box must have its lower left
// corner first, while a Rect is sorted here.
int checkAnnotations(CosObj pageDict, const double box[4], PDFXRepair repair) {
    const bool fix = repair == PDFXRepair::Fix;
    int result = 0;
    if (CosDictKnownKeyString(pageDict, "AA")) {
        result = 5;
        // A mere check can stop at the page's own actions. A repair goes on, since the
        // annotations' flags still have to be changed.
        if (!fix)
            return result;
    }
    CosObj annots = CosDictGetKeyString(pageDict, "Annots");
    if (CosObjGetType(annots) != CosArray)
        return result;
    for (int i = 0; i < CosArrayLength(annots); ++i) {
        CosObj a = CosArrayGet(annots, i);
        if (CosObjGetType(a) != CosDict)
            continue;
        if (fix) {
            // Clears the Print flag, value 4, and keeps the other bits: 28 becomes 24.
            CosObj f = CosDictGetKeyString(a, "F");
            if (CosObjGetType(f) == CosInteger && (CosIntegerValue(f) & 4))
                CosDictPutKeyString(a, "F",
                                    CosNewInteger(CosObjGetDoc(a), false, CosIntegerValue(f) & ~4));
        }
        if (CosDictKnownKeyString(a, "A") || CosDictKnownKeyString(a, "AA") ||
            CosDictKnownKeyString(a, "Dest")) {
            result = 5;
            continue;
        }
        // Once a result stands, the rectangles are no longer tested, so a 6 never replaces a 5. An
        // action found later still turns a 6 into a 5.
        if (result != 0 || isName(CosDictGetKeyString(a, "Subtype"), "Popup"))
            continue;
        double r[4];
        if (!readBox(CosDictGetKeyString(a, "Rect"), r))
            continue;
        const double llx = std::min(r[0], r[2]), urx = std::max(r[0], r[2]);
        const double lly = std::min(r[1], r[3]), ury = std::max(r[1], r[3]);
        // Touching edges count as reaching in: with box 0 0 600 800, a Rect of 600 10 650 40 gives
        // 6.
        if (box[2] >= llx && box[3] >= lly && urx >= box[0] && ury >= box[1])
            result = 6;
    }
    return result;
}

int InfoParse::checkAnnotationsGuarded(CosObj pageDict, const double box[4], PDFXRepair repair) {
    // An error raised while the annotations are read yields 6, so a page whose annotations cannot
    // be examined is refused and not passed.
    int result = 6;
    DURING
    result = checkAnnotations(pageDict, box, repair);
    HANDLER
    errorCode_ = 11;
    ASGetErrorString(ERRORCODE, errorText_, sizeof errorText_);
    result = 6;
    END_HANDLER
    return result;
}

int InfoParse::checkExtGStates(PDPage page, PDFXRepair repair) {
    const bool fix = repair == PDFXRepair::Fix;
    CosObj res = PDPageGetCosResources(page);
    PDFExtGSObjSet set(20);
    set.readCategory(res);
    CosObj dict = valueOf(res, "ExtGState");
    CosDoc doc = CosObjGetDoc(PDPageGetCosObj(page));
    for (int i = 0; i < set.count(); ++i) {
        PDFGSExtParams& p = set.gs(i)->params();
        // Halftones go before the neutrality test, so with Fix a state is not refused for a
        // halftone that could be removed.
        if (fix)
            p.removeHalftone(doc);
        if (!p.isNeutral()) {
            // A state with several faults reports one, in the order transparency, transfer
            // function, halftone.
            reason = p.isTransparent(BlendModes::Counted)       ? kTransparency
                     : p.hasTransfer(HalftoneTransfer::Counted) ? kTransfer
                                                                : kHalftone;
            return 0;
        }
    }
    if (!fix)
        return 2;
    // The page's dictionary is written only in this second loop, after the states have passed the
    // first, so a page refused above keeps its ExtGState entries.
    for (int i = 0; i < set.count(); ++i) {
        PDFGSExtParams& p = set.gs(i)->params();
        p.removeTransfer(doc, HalftoneTransfer::Counted);
        // The edits change copies: the page's own ExtGState dictionary takes them.
        if (p.appliedCount() > 0 && CosObjGetType(dict) == CosDict &&
            !CosObjEqual(p.applied(0), set.gs(i)->object()))
            CosDictPut(dict, set.gs(i)->name(), p.applied(0));
    }
    return 2;
}

int InfoParse::checkPDFX(PDPage page, PDFXRepair repair) {
    int result = 2;
    reason = kNoReason;
    // The verdict can only go down. The later steps run while it is above 0, so reason stays with
    // the first refusal.
    auto lower = [&](int v) { result = std::min(result, v); };
    DURING
    CosObj pageDict = PDPageGetCosObj(page);
    if (hasPostScript) {
        reason = kPostScript;
        result = 0;
    }
    if (result > 0) {
        CosObj tools = CosDictGetKeyString(pageDict, "KRVS_Tools");
        if (CosDictKnownKeyString(pageDict, "SeparationInfo") ||
            CosDictKnownKeyString(pageDict, "PlateColor") ||
            (CosObjGetType(tools) == CosDict && CosDictKnownKeyString(tools, "Separations"))) {
            reason = kPreSeparated;
            result = 0;
        }
    }
    double box[4] = {0, 0, 0, 0};
    if (result > 0) {
        CosObj trim = CosDictGetKeyString(pageDict, "TrimBox");
        CosObj art = CosDictGetKeyString(pageDict, "ArtBox");
        const bool hasTrim = CosObjGetType(trim) == CosArray;
        const bool hasArt = CosObjGetType(art) == CosArray;
        double outer[4];
        // Exactly one of TrimBox and ArtBox must be on the page itself; both or neither is
        // refused. That box must then lie within BleedBox and CropBox where these exist: 10 10 590
        // 780 fits a crop of 0 0 600 790. Of these boxes only CropBox is looked up through the
        // ancestors.
        bool ok = hasTrim != hasArt && readBox(hasTrim ? trim : art, box);
        CosObj bleed = CosDictGetKeyString(pageDict, "BleedBox");
        if (ok && CosObjGetType(bleed) == CosArray)
            ok = readBox(bleed, outer) && inside(box, outer);
        CosObj crop = inherited(pageDict, "CropBox");
        if (ok && CosObjGetType(crop) == CosArray)
            ok = readBox(crop, outer) && inside(box, outer);
        if (!ok) {
            reason = kPageBoxes;
            result = 0;
        }
    }
    if (result > 0) {
        // Always a mere check, whatever repair says: the annotations are not changed from here.
        const int a = checkAnnotationsGuarded(pageDict, box, PDFXRepair::CheckOnly);
        reason = a;
        if (a != 0)
            result = 0;
    }
    for (int i = 0; result > 0 && i < usedFonts->count(); ++i) {
        if (!usedFonts->font(i)->embedded) {
            reason = kNotEmbedded;
            result = 0;
        }
    }
    // Inline images were recorded with a null object and have no stream dictionary to check.
    for (int i = 0; result > 0 && i < imageCount; ++i)
        if (CosObjGetType(images[i]->image) != CosNull)
            lower(checkXObject(images[i]->image, XObjectKind::Image));
    for (int i = 0; result > 0 && i < forms->count(); ++i)
        lower(checkXObject(forms->xobject(i)->object(), XObjectKind::Form));
    for (int i = 0; result > 0 && i < colorSpaces->count(); ++i)
        lower(checkColorSpace(*colorSpaces->space(i)));
    // Runs last because it may edit the page: the repair is tried only on a page that nothing
    // before has refused.
    if (result > 0)
        lower(checkExtGStates(page, repair));
    HANDLER
    ASGetErrorString(ERRORCODE, errorText_, sizeof errorText_);
    errorCode_ = 11;
    // A page that raises an error is refused, while reason keeps what it held at that moment.
    result = 0;
    END_HANDLER
    return result;
}

// ---- Geometry helpers ----

double pathMinFeature(int segmentCount, const ASInt32* kinds, int coordCount, const double* coords,
                      const double* ctm) {
    // Finds the narrowest rectangle side in device units, or 0 for lines that enclose no area.
    // 10000 is returned when neither occurs; other polygons and curves do not lower it.
    double result = 10000;
    const bool plain = !ctm || isUnscaled(ctm);
    int c = 0;
    // Last two points, and the kind of the segment before.
    double px = 0, py = 0, ppx = 0, ppy = 0;
    ASInt32 previous = -1;
    for (int s = 0; s < segmentCount && result > 0; ++s) {
        const ASInt32 k = kinds[s];
        const int need = k == PDFParse::kMoveTo || k == PDFParse::kLineTo   ? 2
                         : k == PDFParse::kCurveTo                          ? 6
                         : k == PDFParse::kCurveY || k == PDFParse::kCurveV ? 4
                         : k == PDFParse::kRectangle                        ? 4
                                                                            : 0;
        // Coordinates that run out end the scan, and what was found up to there is returned.
        if (c + need > coordCount)
            break;
        const double* p = coords + c;
        c += need;
        switch (k) {
        case PDFParse::kMoveTo:
            ppx = px;
            ppy = py;
            px = p[0];
            py = p[1];
            break;
        case PDFParse::kLineTo: {
            const bool spike = previous == PDFParse::kLineTo && p[0] == ppx && p[1] == ppy &&
                               (px != ppx || py != ppy);
            const ASInt32 next = s + 1 < segmentCount ? kinds[s + 1] : -1;
            const bool alone = previous == PDFParse::kMoveTo &&
                               (next == -1 || next == PDFParse::kMoveTo ||
                                next == PDFParse::kClosePath || next == PDFParse::kRectangle) &&
                               (p[0] != px || p[1] != py);
            if (spike || alone)
                result = 0;
            ppx = px;
            ppy = py;
            px = p[0];
            py = p[1];
            break;
        }
        case PDFParse::kCurveTo:
        case PDFParse::kCurveY:
        case PDFParse::kCurveV:
            ppx = p[need - 4];
            ppy = p[need - 3];
            px = p[need - 2];
            py = p[need - 1];
            break;
        case PDFParse::kRectangle: {
            double w, h;
            if (plain) {
                w = std::fabs(p[2]);
                h = std::fabs(p[3]);
            } else {
                // The sides are carried through the matrix separately, without the origin: 10 by 4
                // at half scale gives 5 and 2, so 2.
                w = vectorLength(ctm, p[2], 0);
                h = vectorLength(ctm, 0, p[3]);
            }
            result = std::min(result, std::min(w, h));
            px = p[0];
            py = p[1];
            break;
        }
        default:
            break;
        }
        previous = k;
    }
    return result;
}

// Takes the wider of the two axis directions: width 2 under a matrix that scales x by 3 and y by 1
// gives 6. The floor of 0.0001 keeps a zero width above 0.
double deviceLineWidth(double width, const double* ctm) {
    double w = width;
    if (ctm && !isUnscaled(ctm) && width > 0)
        w = std::max(vectorLength(ctm, width, 0), vectorLength(ctm, 0, width));
    return w > 0.0001 ? w : 0.0001;
}

double minUserLineWidth(double width, const double* ctm, double m) {
    if (ctm && !isUnscaled(ctm)) {
        const double sx = vectorLength(ctm, 1, 0), sy = vectorLength(ctm, 0, 1);
        if (sx > 0 && sy > 0)
            m /= std::max(sx, sy);
    }
    return std::max(width, m);
}
