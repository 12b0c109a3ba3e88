/*
 * Walks a page's content and gathers which process plates and watched colorants its paints touch,
 * and under what overprint. The paint operators pass the current colour through classifySide to
 * classifyColor, while images and shadings hand over their own colour space, and the results
 * collect in flags that only rise until setPage lowers them. Once answered() holds, the operator
 * sets stoppedEarly_ and returns false to end the walk, and parseContents turns that failure back
 * into success. Coloured tiling patterns and forms bring their own colours, so their content is
 * walked instead.
 */
#include "pdf/content/cmyk_parse.h"

#include <algorithm>
#include <cstdio>

#include "pdf/content/walker_resources.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_copy.h"

using namespace cosnames;

namespace {

// The graphics state answers overprint and its mode as flags.
Overprint overprintOf(bool on) {
    return on ? Overprint::On : Overprint::Off;
}
OverprintMode modeOf(bool modeOne) {
    return modeOne ? OverprintMode::One : OverprintMode::Zero;
}

// A value of a dictionary or stream; the null object for anything else.
CosObj entryOf(CosObj obj, const char* key) {
    const CosType t = CosObjGetType(obj);
    return t == CosDict || t == CosStream ? CosDictGetKeyString(obj, key) : CosNewNull();
}

// What a form inherits that decides what it paints: colours and overprint.
std::string inheritedKey(CosObj form, const PDFGState& s) {
    std::string key = std::to_string(CosObjGetID(form)) + ":";
    auto side = [&](const PDFCSpace& space, const PDFColorValues& v, ASAtom pattern) {
        char text[64];
        // Two signed and two unsigned 32-bit numbers with their slashes take at most 46
        // characters, so the text is never cut short.
        std::snprintf(text, sizeof text, "%d/%d/%u/%u/", space.kind(), space.components(),
                      unsigned(space.name()), unsigned(pattern));
        key += text;
        // Two spaces can agree in kind and component count and still differ, as two ICC profiles
        // do; the object number tells them apart.
        if (CosObjIsIndirect(space.object()))
            key += std::to_string(CosObjGetID(space.object()));
        key += "/";
        // The values belong in the key because a form may paint with the colour it inherits: under
        // black it can touch plates that it leaves alone under white.
        for (int i = 0; i < space.components() && i < PDFCSpace::kMaxComponents; ++i)
            key += std::to_string(v[i]) + ",";
    };
    side(s.color.fillSpace, s.color.fill, s.color.fillPattern);
    side(s.color.strokeSpace, s.color.stroke, s.color.strokePattern);
    key += std::to_string(s.ext.getOverprint(PaintSide::Fill)) +
           std::to_string(s.ext.getOverprint(PaintSide::Stroke)) +
           std::to_string(s.ext.isOverprintMode1());
    return key;
}

} // namespace

// Nothing in this class reads path geometry, so segments and rectangles are skipped. watchedFound
// runs parallel to watchedColorants, index for index.
CMYKParse::CMYKParse(const ASAtom* watched, int count, bool knockout) : knockoutMode(knockout) {
    tolerateShortInlineImages = true;
    skipPathSegments = true;
    skipRectangles = true;
    decodeToMemory = false;
    for (int i = 0; i < count; ++i)
        watchedColorants.push_back(watched[i]);
    watchedFound.assign(watchedColorants.size(), false);
}

CMYKParse::~CMYKParse() = default;

// With no watched colorants the loop passes at once and the four process plates decide. The
// overprint and white flags hold up the stop only when watchOverprint is set.
bool CMYKParse::answered() const {
    if (!(usesCyan && usesMagenta && usesYellow && usesBlack))
        return false;
    for (bool f : watchedFound)
        if (!f)
            return false;
    return !watchOverprint || (overprintOn && overprintOff && whitePaint);
}

// Clears the results of the previous page before the base class takes the new one. The visited
// forms must go too: a form skipped as already seen would add nothing to the freshly lowered
// flags.
bool CMYKParse::setPage(PDPage page) {
    visitedForms_.clear();
    overprintOn = overprintOff = whitePaint = false;
    usesCyan = usesMagenta = usesYellow = usesBlack = false;
    watchedFound.assign(watchedColorants.size(), false);
    stoppedEarly_ = false;
    readPageDefaultSpaces(page, defaultCMYK_, defaultRGB_, defaultGray_);
    return PDFParse::setPage(page);
}

// XForm calls this again for a form's content, so an early stop inside a form ends only that
// level. The flags stay up, so the next paint classified at the outer level stops that one as
// well.
bool CMYKParse::parseContents(CosObj contents) {
    stoppedEarly_ = false;
    if (PDFParse::parseContents(contents))
        return true;
    // Only the walker's own early stop is no error.
    if (stoppedEarly_) {
        errorCode_ = 0;
        errorText_[0] = 0;
        return true;
    }
    return false;
}

CosObj CMYKParse::patternOf(ASAtom name) {
    return findPatternResource(*this, name);
}

// Null values mean that no single colour is known, as for images; the colorants of a Separation or
// DeviceN space then count as inked. The space is copied first because the steps below replace it
// by its base or default space.
bool CMYKParse::classifyColor(const PDFCSpace& given, Overprint overprint, OverprintMode mode,
                              CosObj pattern, const ASFixed* values) {
    const bool op = overprint == Overprint::On, opmOne = mode == OverprintMode::One;
    (op ? overprintOn : overprintOff) = true;
    PDFCSpace space(given);
    const ASFixed* v = values;
    const PlateTints tints;
    // Resolve Indexed, shading patterns and uncoloured tiling patterns to their spaces: an
    // Indexed colour's plates are its entry's, a shading's those of its colours.
    if (space.kind() == PDFCSpace::kIndexed) {
        PDFCSpace base;
        if (space.getAlternate(base) && !base.IsSeparationOrDeviceN()) {
            usePlates(processPlatesOfFixed(space, v, tints, press));
            // Knocking out, the entry's own plates are not enough: the plates the base space
            // reports without values are added.
            if (knockoutMode)
                usePlates(processPlatesOf(base, nullptr, nullptr, tints, press));
            return answered();
        }
        if (space.getAlternate(base))
            space.CopyFrom(base);
        // The value is an index into the table, not a tint of the base space, so it must not be
        // read as one below.
        v = nullptr;
    } else if (space.kind() == PDFCSpace::kPattern) {
        v = nullptr;
        const CosObj type = entryOf(pattern, "PatternType");
        const CosObj paint = entryOf(pattern, "PaintType");
        if (CosObjGetType(type) == CosInteger && CosIntegerValue(type) == 2) {
            CosObj sh = entryOf(pattern, "Shading");
            PDFCSpace s(ASAtomNull, entryOf(sh, "ColorSpace"));
            if (!s.IsSeparationOrDeviceN()) {
                usePlates(shadingPlatesOf(sh, tints, press));
                return answered();
            }
            space.CopyFrom(s);
        } else if (CosObjGetType(paint) == CosInteger && CosIntegerValue(paint) == 2) {
            PDFCSpace base;
            if (space.getAlternate(base))
                space.CopyFrom(base);
        } else {
            // Reached by patterns that are neither a shading nor uncoloured, such as a name that
            // resolves to nothing: only the overprint flag is recorded.
            return answered();
        }
    }
    // Comes after the pattern is resolved, so the device space beneath an uncoloured tiling
    // pattern is replaced as well. A replaced space is no longer a device space and so cannot set
    // whitePaint below.
    if (space.kind() == PDFCSpace::kDeviceCMYK && defaultCMYK_)
        space.CopyFrom(*defaultCMYK_);
    else if (space.kind() == PDFCSpace::kDeviceRGB && defaultRGB_)
        space.CopyFrom(*defaultRGB_);
    else if (space.kind() == PDFCSpace::kDeviceGray && defaultGray_)
        space.CopyFrom(*defaultGray_);
    auto all = [&] { usesCyan = usesMagenta = usesYellow = usesBlack = true; };
    switch (space.kind()) {
    case PDFCSpace::kDeviceCMYK:
    case PDFCSpace::kDeviceGray:
    case PDFCSpace::kDeviceRGB:
    case PDFCSpace::kCalGray:
    case PDFCSpace::kCalRGB:
    case PDFCSpace::kLab:
    case PDFCSpace::kICCBased: {
        // Without knockout only the plates reported here count. In knockout mode a DeviceCMYK
        // colour with overprint on and mode 1 still adds just these, while mode 0, or an image
        // with its null values, marks all four.
        const InkedPlates plates = processPlatesOfFixed(space, v, tints, press);
        usePlates(plates);
        // Device white: a CMYK of no ink, a grey of paper.
        if (v &&
            (space.kind() == PDFCSpace::kDeviceCMYK || space.kind() == PDFCSpace::kDeviceGray) &&
            !plates.plate[0] && !plates.plate[1] && !plates.plate[2] && !plates.plate[3])
            whitePaint = true;
        // Knocking out, a colour clears every plate but those overprint mode 1 leaves.
        if (knockoutMode && !(space.kind() == PDFCSpace::kDeviceCMYK && v && op && opmOne))
            all();
        break;
    }
    case PDFCSpace::kSeparation:
    case PDFCSpace::kDeviceN: {
        ASAtom names[PDFCSpace::kMaxComponents];
        if (!space.getColorants(names))
            break;
        const int n = std::min(space.components(), PDFCSpace::kMaxComponents);
        // None leaves no mark and is not counted: a space of one spot colorant and None has inked
        // = 1 and is treated like a plain Separation.
        int inked = 0;
        for (int i = 0; i < n; ++i)
            if (names[i] != atom("None"))
                ++inked;
        bool allEmpty = true;
        for (int i = 0; i < n; ++i) {
            const bool empty = v && v[i] == 0;
            allEmpty = allEmpty && (empty || names[i] == atom("None"));
            bool* process = names[i] == atom("Cyan")      ? &usesCyan
                            : names[i] == atom("Magenta") ? &usesMagenta
                            : names[i] == atom("Yellow")  ? &usesYellow
                            : names[i] == atom("Black")   ? &usesBlack
                                                          : nullptr;
            if (process) {
                if (!(empty && !knockoutMode && !*process))
                    *process = true;
                continue;
            }
            for (size_t w = 0; w < watchedColorants.size(); ++w) {
                if (watchedColorants[w] != names[i])
                    continue;
                // A zero tint of a lone colorant does not touch its plate, but in a space of two
                // or more named colorants it does. For a watched spot at 0 beside Cyan at 1.0,
                // inked is 2 and the spot is found.
                if (!empty || knockoutMode || inked >= 2)
                    watchedFound[w] = true;
                break;
            }
        }
        // Needs real values: white here means that every colorant other than None has tint 0.
        if (!whitePaint && v)
            whitePaint = allEmpty;
        break;
    }
    default:
        break;
    }
    return answered();
}

void CMYKParse::usePlates(const InkedPlates& plates) {
    usesCyan = usesCyan || plates.plate[0];
    usesMagenta = usesMagenta || plates.plate[1];
    usesYellow = usesYellow || plates.plate[2];
    usesBlack = usesBlack || plates.plate[3];
}

// When the colour is a coloured tiling pattern, returns false with the pattern in tiling, and the
// caller walks its cell later. Otherwise tiling is left as it was and the result is that of
// classifyColor.
bool CMYKParse::classifySide(PaintSide side, OverprintMode mode, CosObj* tiling) {
    const bool fill = side == PaintSide::Fill;
    PDFColorState& c = state().color;
    PDFCSpace& space = fill ? c.fillSpace : c.strokeSpace;
    const ASAtom patternName = fill ? c.fillPattern : c.strokePattern;
    CosObj pattern = space.kind() == PDFCSpace::kPattern ? patternOf(patternName) : CosNewNull();
    const CosObj type = entryOf(pattern, "PatternType");
    const CosObj paint = entryOf(pattern, "PaintType");
    if (CosObjGetType(type) == CosInteger && CosIntegerValue(type) == 1 &&
        CosObjGetType(paint) == CosInteger && CosIntegerValue(paint) == 1) {
        *tiling = pattern;
        return false;
    }
    return classifyColor(space, overprintOf(state().ext.getOverprint(side)), mode, pattern,
                         fill ? c.fill : c.stroke);
}

// Both sides are classified before the base class runs. If the stroke already answers everything,
// the fill is not looked at.
bool CMYKParse::endPath(ASInt32 flags) {
    const OverprintMode mode = modeOf(state().ext.isOverprintMode1());
    CosObj strokeTiling = CosNewNull(), fillTiling = CosNewNull();
    bool done = false;
    if (flags & kStroke)
        done = classifySide(PaintSide::Stroke, mode, &strokeTiling);
    if (!done && (flags & (kFillNonZero | kFillEvenOdd)))
        done = classifySide(PaintSide::Fill, mode, &fillTiling);
    if (done) {
        stoppedEarly_ = true;
        return false;
    }
    if (!PDFParse::endPath(flags))
        return false;
    return walkTilingPattern(strokeTiling) && walkTilingPattern(fillTiling);
}

bool CMYKParse::show(const unsigned char* bytes, int length) {
    // Modes 3 and 7 paint nothing, so invisible and clip-only text touches no plate; 2 and 6 both
    // fill and stroke.
    const int m = state().text.renderMode;
    const OverprintMode mode = modeOf(state().ext.isOverprintMode1());
    CosObj strokeTiling = CosNewNull(), fillTiling = CosNewNull();
    bool done = false;
    if (m == 1 || m == 2 || m == 5 || m == 6)
        done = classifySide(PaintSide::Stroke, mode, &strokeTiling);
    if (!done && (m == 0 || m == 2 || m == 4 || m == 6))
        done = classifySide(PaintSide::Fill, mode, &fillTiling);
    if (done) {
        stoppedEarly_ = true;
        return false;
    }
    if (!PDFParse::show(bytes, length))
        return false;
    return walkTilingPattern(strokeTiling) && walkTilingPattern(fillTiling);
}

bool CMYKParse::shading(PDFResObj* shade) {
    PDFCSpace space(ASAtomNull, entryOf(shade->object(), "ColorSpace"));
    // This path bypasses classifyColor, so it has to record the overprint flag itself. Separation
    // and DeviceN shadings, and all shadings in knockout mode, go through classifyColor without
    // values.
    if (!space.IsSeparationOrDeviceN() && !knockoutMode) {
        (state().ext.getOverprint(PaintSide::Fill) ? overprintOn : overprintOff) = true;
        usePlates(shadingPlatesOf(shade->object(), PlateTints{}, press));
        if (answered()) {
            stoppedEarly_ = true;
            return false;
        }
        return PDFParse::shading(shade);
    }
    if (classifyColor(space, overprintOf(state().ext.getOverprint(PaintSide::Fill)),
                      OverprintMode::Zero, CosNewNull(), nullptr)) {
        stoppedEarly_ = true;
        return false;
    }
    return PDFParse::shading(shade);
}

bool CMYKParse::recordImage() {
    const ImageAttrs& a = imageAttrs();
    bool done = false;
    // A mask is painted in the current fill colour, which may be a tiling pattern; other images
    // are judged by their colour space alone, whatever their samples hold.
    if (a.imageMask) {
        CosObj tiling = CosNewNull();
        done = classifySide(PaintSide::Fill, modeOf(state().ext.isOverprintMode1()), &tiling);
        if (CosObjGetType(tiling) != CosNull)
            return walkTilingPattern(tiling);
    } else {
        PDFCSpace space;
        pdfImageColorSpace(a, space);
        done = classifyColor(space, overprintOf(state().ext.getOverprint(PaintSide::Fill)),
                             OverprintMode::Zero, CosNewNull(), nullptr);
    }
    if (done) {
        stoppedEarly_ = true;
        return false;
    }
    return true;
}

bool CMYKParse::inlineImage() {
    return recordImage() && PDFParse::inlineImage();
}

bool CMYKParse::XImage(const char* name, CosObj image) {
    return recordImage() && PDFParse::XImage(name, image);
}

bool CMYKParse::XForm(const char* name, CosObj form) {
    // A form drawn again under the same inherited colours and overprint paints the same.
    const bool indirect = CosObjIsIndirect(form);
    // The key is taken before the form's content runs, while the state still holds what the form
    // inherits. A direct form has no object number to be known by and is walked each time.
    const std::string key = indirect ? inheritedKey(form, state()) : std::string();
    if (indirect && visitedForms_.count(key))
        return PDFParse::XForm(name, form);
    bool ok = beginForm(name, form, FormClip::None);
    if (ok)
        ok = parseContents(form);
    // Runs even when beginForm or the walk failed, so the level is closed on every path. The key
    // is stored only after success, so a failed form is not taken for a visited one.
    const bool closed = endForm();
    if (!ok || !closed)
        return false;
    if (indirect)
        visitedForms_.insert(key);
    return PDFParse::XForm(name, form);
}
