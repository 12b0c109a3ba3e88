// Page content appending: paths, rectangles, ellipses, crop and register marks, background
// fills and the bracketing or clipping of a page's content, each added as a new content stream
// with the colour spaces and graphics states it names.
#include <cmath>
#include <cstring>
#include <memory>

#include "base/any_info.h"
#include "color/s_color.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/page_boxes.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/cos/stream_data.h"
#include "pdf/cos/tools_record.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/pdf_tool_util.h"

namespace {

// Streams of this many bytes or more are stored FlateDecode compressed.
constexpr size_t kFlateThreshold = 100;
constexpr double kEllipseFactor = 0.5485837;

// The comparison is exact and case-sensitive. resolveInk uses it to keep these five names out of
// the page's Varnish/Inks list.
bool isProcessOrAllName(const char* name) {
    return std::strcmp(name, "Cyan") == 0 || std::strcmp(name, "Magenta") == 0 ||
           std::strcmp(name, "Yellow") == 0 || std::strcmp(name, "Black") == 0 ||
           std::strcmp(name, "All") == 0;
}

// The colour space the ink is drawn in: its own Separation over DeviceCMYK, built once.
bool ensureInkColorSpace(CosDoc doc, SColor& ink) {
    // A cached space is kept even when it has no resource name yet; prepareInkResources gives it
    // one.
    if (ink.getColorSpace())
        return true;
    const char* name = ink.getName();
    if (!name || ink.getComponentCount() <= 0)
        return false;
    double cmyk[4] = {0, 0, 0, 0};
    ink.getCMYK(cmyk);
    const ASAtom colorant = ASAtomFromString(name);
    auto space = std::make_unique<PDFCSpace>();
    space->makeDeviceN(doc, ASAtomNull, 1, &colorant, &cmyk[0], &cmyk[1], &cmyk[2], &cmyk[3]);
    // Any kind other than a Separation is refused before it is cached, so the ink stays without a
    // space and prepareInkResources answers an empty name.
    if (space->kind() != PDFCSpace::kSeparation)
        return false;
    ink.setColorSpaceCache(std::move(space));
    return true;
}

// The first Separation of the page's colour spaces whose colorant is the ink's name.
bool adoptPageSeparation(CosObj colorSpaces, SColor& ink) {
    const char* name = ink.getName();
    for (const PDFEntry& e : pdfEntries(colorSpaces)) {
        // A Separation array has four elements: the family name, the colorant, the alternate space
        // and the tint transform. Shorter arrays and spaces given as a bare name are skipped
        // before their elements are read.
        if (CosObjGetType(e.value) != CosArray || CosArrayLength(e.value) < 4)
            continue;
        if (!pdfNameIs(CosArrayGet(e.value, 0), "Separation") ||
            !pdfNameIs(CosArrayGet(e.value, 1), name))
            continue;
        // The space takes the resource key as its name, so content can select it with cs or CS and
        // no second entry is needed.
        auto space = std::make_unique<PDFCSpace>(CosNameValue(e.key), e.value);
        ink.setColorSpaceCache(std::move(space));
        return true;
    }
    return false;
}

// A graphics state holding exactly Type, op, OP, OPM 1 and SA true with this overprint.
bool isInkGraphicsState(CosObj gs, bool overprint) {
    // The count of five rules out states with further keys, such as a soft mask or an opacity,
    // which would change how the ink paints.
    if (CosObjGetType(gs) != CosDict || pdfDictSize(gs) != 5)
        return false;
    CosObj op = dictGet(gs, "op");
    CosObj OP = dictGet(gs, "OP");
    CosObj opm = dictGet(gs, "OPM");
    CosObj sa = dictGet(gs, "SA");
    // Each type is checked before its value is read. OPM may be written as 1 or 1.0, and SA must
    // be true.
    return pdfNameIs(dictGet(gs, "Type"), "ExtGState") && CosObjGetType(op) == CosBoolean &&
           CosObjGetType(OP) == CosBoolean && (CosBooleanValue(op) != 0) == overprint &&
           (CosBooleanValue(OP) != 0) == overprint &&
           (CosObjGetType(opm) == CosInteger || CosObjGetType(opm) == CosReal) &&
           pdfGetNumber(opm) == 1 && CosObjGetType(sa) == CosBoolean && CosBooleanValue(sa);
}

// Drawing parameters resolved from an ink.
struct InkDraw {
    std::string gsName;
    std::string csName;
    // Borrowed from the ink's own name, not copied, so it must be used while the ink still holds
    // that name. It stays null for process inks, All, unnamed inks and no ink.
    const char* appendName = nullptr; // listed in Varnish/Inks
    PageViews views = PageViews::Redrawn;
};

// Runs edit(cos, contents, type) in a host frame on the page's Contents when they are a stream or
// an array, and makes the array it answers the page's Contents; an edit answering a null object
// leaves the page as it is, and so does a page without contents.
template <typename Edit>
bool editPageContents(PDFTool& tool, PDDoc doc, int32_t page, Edit&& edit) {
    return tool.hostFrame(false, [&] {
        PageHolder holder(doc, page);
        CosObj pageObj = holder.obj();
        CosObj old = dictGet(pageObj, "Contents");
        // The type is handed on to edit, which has to tell a single stream from an array; other
        // types never reach it.
        const CosType type = CosObjGetType(old);
        if (type != CosStream && type != CosArray)
            return true;
        CosObj array = edit(PDDocGetCosDoc(doc), old, type);
        if (CosObjGetType(array) != CosNull)
            pdfDictPut(pageObj, "Contents", array);
        return true;
    });
}

} // namespace

bool PDFTool::appendContentStream(CosDoc doc, PDPage page, const char* text, size_t length,
                                  const char* inkName, PageViews views) {
    CosObj pageObj = PDPageGetCosObj(page);
    CosObj contents = pdfContentsArray(doc, pageObj, 2);
    // Text of 99 bytes is stored plain, text of 100 bytes is compressed.
    CosObj stream = pdfNewTextStream(
        doc, text, length, length >= kFlateThreshold ? StreamPacking::Flate : StreamPacking::Plain);
    // The last stream in the array paints last, so the new marks lie on top of the existing
    // content.
    CosArrayInsert(contents, CosArrayLength(contents), stream);
    if (inkName && *inkName) {
        CosObj tools = pdfToolsRecordMade(doc, pageObj, {.indirect = true, .sizeHint = 4});
        CosObj varnish = pdfDictGetOrNewDict(doc, tools, atom("Varnish"), {.sizeHint = 2});
        CosObj inks = dictGet(varnish, "Inks");
        // An Inks entry that is missing or not an array is replaced by an empty array before the
        // name is looked up.
        if (CosObjGetType(inks) != CosArray) {
            inks = CosNewArray(doc, false, 4);
            pdfDictPut(varnish, "Inks", inks);
        }
        CosObj nameObj = CosNewName(doc, false, ASAtomFromString(inkName));
        bool listed = false;
        // The search stops at the first equal name, so drawing with the same ink again does not
        // list it twice.
        for (int i = 0; i < CosArrayLength(inks) && !listed; ++i)
            listed = CosObjEqual(CosArrayGet(inks, i), nameObj);
        if (!listed)
            CosArrayInsert(inks, CosArrayLength(inks), nameObj);
    }
    PDPageNotifyContentsDidChangeEx(page, views == PageViews::Redrawn);
    return true;
}

// Answers the name of the graphics state to select, or an empty string for a null or unnamed ink
// and when no colour space can be made. As a side effect the ink's colour space gets its resource
// name, which resolveInk reads afterwards.
std::string PDFTool::prepareInkResources(CosDoc doc, PDPage page, SColor* ink) {
    if (!ink || !ink->getName())
        return {};
    CosObj pageObj = PDPageGetCosObj(page);
    CosObj resources = pdfPageResources(doc, pageObj);
    // The page's own Separations are tried before a new one is built, so a colorant the page
    // already has is not entered a second time.
    if (!ink->getColorSpace() || ink->getColorSpace()->name() == ASAtomNull) {
        CosObj pageSpaces = dictGet(resources, "ColorSpace");
        if (!adoptPageSeparation(pageSpaces, *ink)) {
            if (!ensureInkColorSpace(doc, *ink))
                return {};
            CosObj spaces = pdfDictGetOrNewDict(doc, resources, atom("ColorSpace"),
                                                {.indirect = true, .sizeHint = 4});
            std::string key;
            // An order key of 7 gives cx7. If the page already uses that key, pdfUniqueKey looks
            // for a free one, so the existing entry is not overwritten.
            appendFormat(key, "cx%d", ink->getOrderKey());
            ASAtom name = ASAtomFromString(key.c_str());
            if (CosDictKnown(spaces, name)) {
                int counter = 1;
                name = pdfUniqueKey(spaces, key.c_str(), counter);
            }
            CosDictPut(spaces, name, pdfCopyObject(doc, ink->getColorSpace()->object()));
            // Recording the key lets the content name the space, and a later call with this ink
            // skips the search above.
            ink->getColorSpace()->setName(name);
        }
    }
    bool overprint;
    switch (ink->getOverprint()) {
    case 0:
        overprint = true;
        break;
    case 1:
        overprint = false;
        break;
    default:
        // Without an explicit setting the ink's type decides: the two opaque types knock out,
        // every other type overprints.
        overprint = ink->getType() != kColorOpaque && ink->getType() != kColorOpaqueIgnore;
        break;
    }
    CosObj states = dictGet(resources, "ExtGState");
    // A matching state is reused under whatever key it has, so repeated drawing does not fill the
    // resources with equal states.
    for (const PDFEntry& e : pdfEntries(states))
        if (isInkGraphicsState(e.value, overprint))
            return ASAtomGetString(CosNameValue(e.key));
    // These five entries must stay in step with isInkGraphicsState. With a sixth key here, the
    // search above would no longer recognise the state, and each call would add another one.
    CosObj gs = CosNewDict(doc, false, 5);
    pdfDictPut(gs, "Type", CosNewName(doc, false, atom("ExtGState")));
    pdfDictPut(gs, "op", CosNewBoolean(doc, false, overprint));
    pdfDictPut(gs, "OP", CosNewBoolean(doc, false, overprint));
    pdfDictPut(gs, "OPM", CosNewInteger(doc, false, 1));
    pdfDictPut(gs, "SA", CosNewBoolean(doc, false, true));
    states =
        pdfDictGetOrNewDict(doc, resources, atom("ExtGState"), {.indirect = true, .sizeHint = 4});
    // The first choice is eov1 for overprint or eko1 for knockout. When that key is taken by a
    // different state, the search for a free one starts with the counter at 2.
    const char* base = overprint ? "eov" : "eko";
    std::string key = std::string(base) + "1";
    ASAtom name = ASAtomFromString(key.c_str());
    if (CosDictKnown(states, name)) {
        int counter = 2;
        name = pdfUniqueKey(states, base, counter);
    }
    CosDictPut(states, name, gs);
    return ASAtomGetString(name);
}

// The ink's overprint settings, per SColor: 0 Overprint, 1 Knockout, 2 Unchanged.
static bool resolveInk(CosDoc doc, PDPage page, SColor* ink, InkDraw& out) {
    // No ink is a valid case: the defaults stay and writeInkColor writes a grey level.
    if (!ink)
        return true;
    // Marks of an ink that is not output change nothing the views show.
    out.views = ink->getOutput() != kOutputIgnore ? PageViews::Redrawn : PageViews::Kept;
    const char* name = ink->getName();
    // An unnamed ink needs no resources, because writeInkColor writes its CMYK values directly.
    if (!name)
        return true;
    // This call has to come first, since it also sets the colour space name read below.
    out.gsName = PDFTool::prepareInkResources(doc, page, ink);
    if (out.gsName.empty() || !ink->getColorSpace() || ink->getColorSpace()->name() == ASAtomNull)
        return false;
    out.csName = pdfNameString(ink->getColorSpace()->name());
    if (!isProcessOrAllName(name))
        out.appendName = name;
    return true;
}

// Writes the colour of the ink at the tint for fill or stroke.
static void writeInkColor(std::string& text, SColor* ink, const InkDraw& draw, double tint,
                          bool fill) {
    if (ink && ink->getName()) {
        // The graphics state is selected together with the colour, so the overprint setting is in
        // force when the path is painted.
        appendFormat(text, "/%s gs\n", pdfNameString(ASAtomFromString(draw.gsName.c_str())));
        appendFormat(text, fill ? "/%s cs %.2lf scn\n" : "/%s CS %.2lf SCN\n", draw.csName.c_str(),
                     tint);
    } else if (ink) {
        // An unnamed ink has its components scaled by the tint: 0.80 cyan at tint 0.5 is written
        // as 0.40.
        double cmyk[4] = {0, 0, 0, 0};
        ink->getCMYK(cmyk);
        appendFormat(text, fill ? "%.2lf %.2lf %.2lf %.2lf k\n" : "%.2lf %.2lf %.2lf %.2lf K\n",
                     cmyk[0] * tint, cmyk[1] * tint, cmyk[2] * tint, cmyk[3] * tint);
    } else {
        // With no ink the tint is the grey level itself, so 1 is white and 0 is black. drawMarks
        // relies on this for its white lines.
        appendFormat(text, fill ? "%.2lf g\n" : "%.2lf G\n", tint);
    }
}

// Paints one path in a content stream of its own. The matrix may be null, but tint and width are
// read on every drawing call and dash whenever the path is stroked. The path text holds
// construction operators only; the painting operator is added here.
bool PDFTool::addPathToContents(int32_t page, SColor* ink, const char* path, const double* matrix,
                                const double* tint, const double* width, const double* dash) {
    if (!doc_ || !path)
        return false;
    // A width of zero or less means fill, and then the dash is not read.
    const bool fill = *width <= 0;
    return hostFrame(false, [&] {
        CosDoc cos = PDDocGetCosDoc(doc_);
        PageHolder holder(doc_, page);
        InkDraw draw;
        // A failure here leaves the page's Contents untouched, because nothing has been appended
        // yet.
        if (!resolveInk(cos, holder.get(), ink, draw))
            return false;
        // The q and Q pair keeps the colour, line settings and matrix from reaching streams added
        // later.
        std::string text = "q\n";
        if (!fill) {
            // A dash below 0.01 is drawn solid, since with two decimals it could print as 0.00,
            // and PDF does not allow an all-zero dash array. One number serves for dash and gap: 3
            // draws 3 units on, 3 off.
            if (*dash < 0.01)
                appendFormat(text, "0 J 0 j 10 M %.2lf w []0 d\n", *width);
            else
                appendFormat(text, "0 J 0 j 10 M %.2lf w [%.2lf]0 d\n", *width, *dash);
        }
        // Colour and matrix must be written before the path, as PDF allows neither operator
        // between building a path and painting it.
        writeInkColor(text, ink, draw, *tint, fill);
        // The matrix is in force when the path is stroked, so it scales the line width and dash
        // too: width 1 under a scale of 2 paints 2 units wide.
        if (matrix && !isIdentityMatrix(matrix))
            appendFormat(text, "%.4lf %.4lf %.4lf %.4lf %.4lf %.4lf cm\n", matrix[0], matrix[1],
                         matrix[2], matrix[3], matrix[4], matrix[5]);
        text += path;
        // The line feed separates the path's last operator from the painting operator.
        // addRectToContents ends its path in "re" without one, which would otherwise run on into
        // "ref".
        if (text.back() != '\n')
            text += '\n';
        text += fill ? "f\n" : "S\n";
        text += "Q\n";
        appendContentStream(cos, holder.get(), text.data(), text.size(), draw.appendName,
                            draw.views);
        return true;
    });
}

// The rectangle is given by two corners, x0 y0 x1 y1, while the re operator takes a corner with
// width and height.
bool PDFTool::addRectToContents(int32_t page, SColor* ink, const double* rect, const double* matrix,
                                const double* tint, const double* width, const double* dash) {
    std::string path;
    // A stroked rectangle without height or width becomes one line: 10 20 110 20 gives a line from
    // 10 20 to 110 20 instead of an outline that runs back over itself. A filled one stays a
    // rectangle.
    if ((rect[0] == rect[2] || rect[1] == rect[3]) && *width > 0)
        appendFormat(path, "%.2lf %.2lf m %.2lf %.2lf l", rect[0], rect[1], rect[2], rect[3]);
    else
        appendFormat(path, "%.2lf %.2lf %.2lf %.2lf re", rect[0], rect[1], rect[2] - rect[0],
                     rect[3] - rect[1]);
    return addPathToContents(page, ink, path.c_str(), matrix, tint, width, dash);
}

// Four Bezier curves run from the top through the right, bottom and left points back to the top.
// The answer is the text length without the terminating zero.
int makeEllipsePath(char* buffer, double cx, double cy, double rx, double ry) {
    const double k = kEllipseFactor;
    std::string s;
    appendFormat(s, "%.2lf %.2lf m\n", cx, cy + ry);
    // With centre 50 50 and both radii 10, this curve leaves 50 60 with control points 55.49 60
    // and 60 55.49 and ends at 60 50.
    appendFormat(s, "%.2lf %.2lf %.2lf %.2lf %.2lf %.2lf c\n", cx + k * rx, cy + ry, cx + rx,
                 cy + k * ry, cx + rx, cy);
    appendFormat(s, "%.2lf %.2lf %.2lf %.2lf %.2lf %.2lf c\n", cx + rx, cy - k * ry, cx + k * rx,
                 cy - ry, cx, cy - ry);
    appendFormat(s, "%.2lf %.2lf %.2lf %.2lf %.2lf %.2lf c\n", cx - k * rx, cy - ry, cx - rx,
                 cy - k * ry, cx - rx, cy);
    appendFormat(s, "%.2lf %.2lf %.2lf %.2lf %.2lf %.2lf c\n", cx - rx, cy + k * ry, cx - k * rx,
                 cy + ry, cx, cy + ry);
    s += "h\n";
    std::memcpy(buffer, s.c_str(), s.size() + 1);
    return static_cast<int>(s.size());
}

// Worst case of makeEllipsePath: five lines of at most six numbers of 32 characters.
static constexpr size_t kEllipseBuffer = 1024;

static std::string ellipsePath(double cx, double cy, double rx, double ry) {
    char buffer[kEllipseBuffer];
    const int n = makeEllipsePath(buffer, cx, cy, rx, ry);
    return std::string(buffer, n);
}

// The ellipse touches the sides of the rectangle: 0 0 100 40 gives centre 50 20 with radii 50 and
// 20.
bool PDFTool::addEllipseToContents(int32_t page, SColor* ink, const double* rect,
                                   const double* matrix, const double* tint, const double* width,
                                   const double* dash) {
    const std::string path = ellipsePath((rect[0] + rect[2]) / 2, (rect[1] + rect[3]) / 2,
                                         (rect[2] - rect[0]) / 2, (rect[3] - rect[1]) / 2);
    return addPathToContents(page, ink, path.c_str(), matrix, tint, width, dash);
}

// The closing line feed lets segments and ellipses be joined into one path, which is stroked in a
// single operation.
static void addLine(std::string& path, double x0, double y0, double x1, double y1) {
    appendFormat(path, "%.2lf %.2lf m %.2lf %.2lf l\n", x0, y0, x1, y1);
}

// A white line of twice the width beneath, then the ink.
static bool drawMarks(PDFTool& tool, int32_t page, SColor* ink, const std::string& path,
                      double width) {
    const double one = 1;
    const double zero = 0;
    // A line of width 0.5 gets a white one of width 1 beneath it, so 0.25 of white shows on either
    // side and the mark stays visible over dark content.
    const double under = 2 * width;
    // White must go first, because each call appends its stream after the last. With no ink, the
    // tint of 1 gives white.
    if (!tool.addPathToContents(page, nullptr, path.c_str(), nullptr, &one, &under, &zero))
        return false;
    return tool.addPathToContents(page, ink, path.c_str(), nullptr, &one, &width, &zero);
}

bool PDFTool::addCropMarks(CropMarkParams p) {
    double box[4];
    getPageBox(p.page, "TrimBox", box);
    const double x0 = box[0], y0 = box[1], x1 = box[2], y1 = box[3];
    const double d = p.distance, L = p.length;
    std::string path;
    // Two lines per corner follow, each in line with a trim edge but ending short of the box by
    // the distance. With x0 100, distance 10 and length 20 this one runs from 70 to 90.
    addLine(path, x0 - d - L, y1, x0 - d, y1);
    addLine(path, x0, y1 + d + L, x0, y1 + d);
    addLine(path, x1 + d + L, y1, x1 + d, y1);
    addLine(path, x1, y1 + d + L, x1, y1 + d);
    addLine(path, x0 - d - L, y0, x0 - d, y0);
    addLine(path, x0, y0 - d - L, x0, y0 - d);
    addLine(path, x1 + d + L, y0, x1 + d, y0);
    addLine(path, x1, y0 - d - L, x1, y0 - d);
    return drawMarks(*this, p.page, p.ink, path, p.lineWidth);
}

bool PDFTool::addRegisterMarks(RegisterMarkParams p) {
    double box[4];
    getPageBox(p.page, "TrimBox", box);
    const double x0 = box[0], y0 = box[1], x1 = box[2], y1 = box[3];
    const double xm = (x0 + x1) / 2, ym = (y0 + y1) / 2;
    // h is both the half length of the crossbar and the way from the mark's end to its centre; q
    // is the circle's radius. Length 20 gives 10 and 5.
    const double d = p.distance, L = p.length, h = L / 2, q = L / 4;
    std::string path;
    if (p.leftRight) {
        // Each mark is a line pointing at the middle of a trim edge, a crossbar through the line's
        // centre and a circle around that centre. With x0 100, distance 10 and length 20 the line
        // runs from 70 to 90 and the centre is at 80.
        addLine(path, x0 - d - L, ym, x0 - d, ym);
        addLine(path, x0 - d - h, ym - h, x0 - d - h, ym + h);
        path += ellipsePath(x0 - d - h, ym, q, q);
        addLine(path, x1 + d + L, ym, x1 + d, ym);
        addLine(path, x1 + d + h, ym - h, x1 + d + h, ym + h);
        path += ellipsePath(x1 + d + h, ym, q, q);
    }
    if (p.topBottom) {
        addLine(path, xm, y0 - d - L, xm, y0 - d);
        addLine(path, xm - h, y0 - d - h, xm + h, y0 - d - h);
        path += ellipsePath(xm, y0 - d - h, q, q);
        addLine(path, xm, y1 + d + L, xm, y1 + d);
        addLine(path, xm - h, y1 + d + h, xm + h, y1 + d + h);
        path += ellipsePath(xm, y1 + d + h, q, q);
    }
    // With neither pair of sides chosen there is nothing to draw. That counts as success, and no
    // empty streams are appended.
    if (path.empty())
        return true;
    return drawMarks(*this, p.page, p.ink, path, p.lineWidth);
}

bool PDFTool::fillPageBackground(int32_t page, int model, const double* values, PageViews views) {
    const bool redraw = views == PageViews::Redrawn;
    if (!doc_)
        return false;
    double box[4];
    getPageBox(page, "CropBox", box);
    std::string text;
    // The model is the number of components and so how many values are read: four for CMYK, three
    // for RGB, and one for grey with any other model.
    if (model == 4)
        appendFormat(text, "%.2lf %.2lf %.2lf %.2lf k\n", values[0], values[1], values[2],
                     values[3]);
    else if (model == 3)
        appendFormat(text, "%.2lf %.2lf %.2lf rg\n", values[0], values[1], values[2]);
    else
        appendFormat(text, "%.2lf g\n", values[0]);
    appendFormat(text, "%.2lf %.2lf %.2lf %.2lf re f\n", box[0], box[1], box[2] - box[0],
                 box[3] - box[1]);
    return hostFrame([&] {
        // The flag has to be read before the page is changed, as it is compared after the edit.
        const bool neededSave = (PDDocGetFlags(doc_) & PDDocNeedsSave) != 0;
        CosDoc cos = PDDocGetCosDoc(doc_);
        PageHolder holder(doc_, page);
        CosObj pageObj = holder.obj();
        CosObj old = dictGet(pageObj, "Contents");
        CosObj stream = pdfNewTextStream(cos, text, StreamPacking::Plain);
        // The fill goes before the old content, so the page paints over it.
        CosObj array = pdfContentsAfter(cos, stream, old, 9);
        // When no array comes back, the page gets a new one holding only the fill.
        if (CosObjGetType(array) != CosArray) {
            array = CosNewArray(cos, false, 10);
            CosArrayPut(array, 0, stream);
        }
        pdfDictPut(pageObj, "Contents", array);
        PDPageNotifyContentsDidChangeEx(holder.get(), redraw);
        // With the views kept, a document that needed no saving before does not ask for it now.
        // One that already had unsaved changes keeps its flag.
        if (!redraw && !neededSave)
            PDDocClearFlags(doc_, PDDocNeedsSave);
    });
}

bool PDFTool::encloseContents(int32_t page) {
    if (!doc_)
        return false;
    return editPageContents(*this, doc_, page, [](CosDoc cos, CosObj old, CosType type) {
        // Contents that already begin with a lone q stream are left alone, so a second call adds
        // no second pair. The shortest bracketed array has three entries: q, the content and Q.
        if (type == CosArray && CosArrayLength(old) > 2 &&
            pdfStreamDataIs(CosArrayGet(old, 0), "q"))
            return CosNewNull();
        CosObj array =
            pdfContentsAfter(cos, pdfNewTextStream(cos, "q\n", StreamPacking::Plain), old, 2);
        // An array of A and B becomes q, A, B, Q. Streams appended later then start in the
        // graphics state the page began with.
        CosArrayInsert(array, CosArrayLength(array),
                       pdfNewTextStream(cos, "Q\n", StreamPacking::Plain));
        return array;
    });
}

// The clip is written without q and Q, so it stays in force for all the content that follows,
// later additions included. Calling encloseContents afterwards confines it to the content present
// at that time.
bool PDFTool::clipContentsToRect(int32_t page, const double* rect) {
    if (!doc_)
        return false;
    return editPageContents(*this, doc_, page, [&](CosDoc cos, CosObj old, CosType) {
        std::string text;
        // Corners 10 20 110 220 give "10.0 20.0 100.0 200.0 re". W takes the path as the clip and
        // n ends it without painting.
        appendFormat(text, "%.1lf %.1lf %.1lf %.1lf re\nW n\n", rect[0], rect[1], rect[2] - rect[0],
                     rect[3] - rect[1]);
        return pdfContentsAfter(cos, pdfNewTextStream(cos, text, StreamPacking::Plain), old, 0);
    });
}
