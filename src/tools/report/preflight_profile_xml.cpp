// The exchange XML form of a preflight profile: one "PreflightConstraint" per check in five
// constraint pools below "KRVSPreflightProfile"/"PreflightProfile", each with a status, fix-up
// flags and a "ConstraintValue" element whose "KVX:" attributes carry the check's values.
// Writing fills a template and keeps everything of it but the constraints.
#include "tools/report/preflight_profile.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <xercesc/dom/DOM.hpp>

#include "base/file_path.h"
#include "base/text_convert.h"
#include "pdf/doc/xml_dom_file.h"

using xercesc::DOMElement;
using xercesc::DOMNode;
using xercesc::DOMNodeList;

namespace {

// The values index kPxPoolNames and the pools array in toXML, so the order here and in the name
// table must match. kPxPools comes last and is the count that sizes both arrays.
enum PxPool : int { kPxDocPool, kPxPagePool, kPxFontPool, kPxImagePool, kPxColorPool, kPxPools };

// Tag names in PxPool order. They serve both for finding a pool when reading and for creating it
// when a template has none, so a changed string changes both directions at once.
const char* const kPxPoolNames[kPxPools] = {"DocumentConstraintsPool", "PagesConstraintsPool",
                                            "FontsConstraintsPool", "ImagesConstraintsPool",
                                            "ColorsConstraintsPool"};

// toXML clears these from the profile element before writing. Without that, a template's page
// scale or rotation would survive when the profile being written has none, because the writers set
// an attribute only for a value they have. pxReadPageAttributes reads the same seven names.
const char* const kPxPageAttributes[] = {
    "KVX:RemoveRotateKeys", "KVX:ApplyRotateKeys",      "KVX:PageRotate",       "KVX:PageScale",
    "KVX:PageSize",         "KVX:PageSizeProportional", "KVX:RemoveOPIComments"};

// ---- text and attribute helpers (XMLCh is char16_t) ----

std::u16string pxU(const char* ascii) {
    std::u16string out;
    // The step through unsigned char stops a byte above 127 from being sign-extended: 0xE9 becomes
    // U+00E9 and not U+FFE9.
    for (const char* c = ascii; *c; ++c)
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(*c)));
    return out;
}

// The pointer is borrowed from s. A temporary as in pxX(pxU(name)) lives until the end of the full
// expression, which covers the DOM call it is passed to, but the pointer must not be stored beyond
// that.
const XMLCh* pxX(const std::u16string& s) {
    return s.c_str();
}

// The attribute's value ("" when missing).
std::u16string pxGet(const DOMElement* e, const char* name) {
    // Accepting null is what lets the readers pass on a missing ConstraintValue without a test:
    // the text comes back empty and the typed readers below then return their defaults.
    if (!e)
        return std::u16string();
    // The DOM gives an empty string for an absent attribute, so absent and empty look alike here.
    // Use pxHas where the difference matters.
    const XMLCh* v = e->getAttribute(pxX(pxU(name)));
    return v ? std::u16string(v) : std::u16string();
}

// The attribute's value as ASCII text (other units become '?').
std::string pxAscii(const DOMElement* e, const char* name) {
    std::string out;
    // One '?' per UTF-16 unit keeps the length, and a replaced unit cannot match a digit or a
    // letter of a keyword, so foreign text ends a number or fails a word comparison.
    for (char16_t c : pxGet(e, name))
        out.push_back(c < 128 ? static_cast<char>(c) : '?');
    return out;
}

// True for an attribute that is present but empty, unlike a test on pxGet. The readers use it
// where mere presence selects a meaning, as with "KVX:TrimBoxSize" and "KVX:ErrorResolution".
bool pxHas(const DOMElement* e, const char* name) {
    return e && e->hasAttribute(pxX(pxU(name)));
}

// Replaces an existing value. Unlike the getters and pxRemove, it needs a non-null element.
void pxSet(DOMElement* e, const char* name, const std::u16string& value) {
    e->setAttribute(pxX(pxU(name)), pxX(value));
}

// String literals and c_str() results pick this overload, so fixed words and formatted numbers
// need no conversion at the call.
void pxSet(DOMElement* e, const char* name, const char* ascii) {
    pxSet(e, name, pxU(ascii));
}

// Null is allowed because toXML calls this on a pool that the template may not contain.
void pxRemove(DOMElement* e, const char* name) {
    if (e && pxHas(e, name))
        e->removeAttribute(pxX(pxU(name)));
}

// Only the first letter decides, in either case: "True", "true" and "t" are all true. Other text
// such as "1" or "yes" counts as unreadable and gives the default, just like an absent attribute.
bool pxFlag(const DOMElement* e, const char* name, bool defaultValue) {
    const std::u16string v = pxGet(e, name);
    if (v.empty())
        return defaultValue;
    if (v[0] == u'T' || v[0] == u't')
        return true;
    if (v[0] == u'F' || v[0] == u'f')
        return false;
    return defaultValue;
}

// Numbers are read in the C form whatever the process locale.
bool pxParseReal(const std::string& text, double& out) {
    const char* b = text.c_str();
    // std::from_chars accepts neither leading blanks nor a plus sign, so both are stepped over by
    // hand before it is called.
    while (*b == ' ')
        ++b;
    if (*b == '+')
        ++b;
    const auto r = std::from_chars(b, text.c_str() + text.size(), out);
    // Success needs at least one number character but not the end of the text, so "12.5pt" reads
    // as 12.5. On failure std::from_chars leaves out as it was.
    return r.ec == std::errc() && r.ptr != b;
}

bool pxParseInt(const std::string& text, int32_t& out) {
    const char* b = text.c_str();
    while (*b == ' ')
        ++b;
    if (*b == '+')
        ++b;
    // Parsing in 64 bits allows clamping where a 32-bit parse would fail: "3000000000" gives
    // 2147483647. A number too long even for 64 bits is reported as a failure, and pxInt then
    // returns its default. A fraction is cut off, so "12.7" gives 12.
    long long v = 0;
    const auto r = std::from_chars(b, text.c_str() + text.size(), v);
    if (r.ec != std::errc() || r.ptr == b)
        return false;
    out = static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
    return true;
}

// The default covers three cases alike: no element, no attribute, and text that does not start
// with a number.
double pxReal(const DOMElement* e, const char* name, double defaultValue) {
    double v = 0;
    return pxParseReal(pxAscii(e, name), v) ? v : defaultValue;
}

int32_t pxInt(const DOMElement* e, const char* name, int32_t defaultValue) {
    int32_t v = 0;
    return pxParseInt(pxAscii(e, name), v) ? v : defaultValue;
}

// Reads a list separated by spaces. It stops at the first entry that is not a number and returns
// what came before: "612 x 792" gives one value. Callers therefore test size() before they index.
std::vector<double> pxReals(const DOMElement* e, const char* name) {
    std::vector<double> out;
    const std::string text = pxAscii(e, name);
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ')
            ++i;
        size_t j = i;
        while (j < text.size() && text[j] != ' ')
            ++j;
        double v = 0;
        // After trailing spaces both indexes stand at the end of the text. The test keeps that
        // empty piece from being parsed as an entry.
        if (j > i) {
            if (!pxParseReal(text.substr(i, j - i), v))
                return out;
            out.push_back(v);
        }
        i = j;
    }
    return out;
}

// "%.5f" in the C form, trailing zeros dropped but one digit kept after the point.
std::string pxRealText(double x) {
    // Values coming from check items are 32-bit ten-thousandths, at most about 214748 in size, so
    // they need far less than this buffer.
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof(buffer), x, std::chars_format::fixed, 5);
    std::string s(buffer, r.ptr);
    const size_t point = s.find('.');
    if (point == std::string::npos)
        return s + ".0";
    // The limit point + 2 protects the digit after the point: 0.216 is formatted as "0.21600" and
    // cut to "0.216", while 6 goes from "6.00000" to "6.0".
    while (s.size() > point + 2 && s.back() == '0')
        s.pop_back();
    return s;
}

std::u16string pxRealsText(std::initializer_list<double> values) {
    std::string s;
    for (double v : values) {
        if (!s.empty())
            s += ' ';
        s += pxRealText(v);
    }
    return pxU(s.c_str());
}

// The position of a word is the code kept in the check items: 0 "ne", 1 "eq", 2 "lt", 3 "gt".
// Reordering the words would change the meaning of item values, and of the default codes passed to
// pxCompare.
const char* const kPxCompareWords[] = {"ne", "eq", "lt", "gt"};

// The match is exact and in lower case; "EQ" or "equal" gives the caller's default. Trim size and
// page count pass 0, the spot colour number passes 3, which is "gt".
int32_t pxCompare(const DOMElement* e, int32_t defaultValue) {
    const std::string v = pxAscii(e, "KVX:CompareMode");
    if (v.size() != 2)
        return defaultValue;
    for (int32_t i = 0; i < 4; ++i)
        if (v == kPxCompareWords[i])
            return i;
    return defaultValue;
}

// The reverse of pxCompare. A code outside 0 to 3 is written as "ne", so the table is not indexed
// out of range.
const char* pxCompareWord(int32_t code) {
    return code >= 0 && code < 4 ? kPxCompareWords[code] : "ne";
}

// ---- elements ----

DOMElement* pxFirst(const DOMElement* parent, const char* name) {
    if (!parent)
        return nullptr;
    // getElementsByTagName looks through all descendants in document order, not just the children.
    // The hit may thus lie several levels down, and with several elements of the name the first
    // one counts.
    DOMNodeList* list = parent->getElementsByTagName(pxX(pxU(name)));
    if (!list || list->getLength() == 0)
        return nullptr;
    DOMNode* n = list->item(0);
    return n && n->getNodeType() == DOMNode::ELEMENT_NODE ? static_cast<DOMElement*>(n) : nullptr;
}

// The parent must not be null. A new element goes after the existing children, so the order of
// calls sets the order in the file.
DOMElement* pxFirstOrNew(DOMElement* parent, const char* name) {
    DOMElement* e = pxFirst(parent, name);
    if (!e) {
        e = parent->getOwnerDocument()->createElement(pxX(pxU(name)));
        parent->appendChild(e);
    }
    return e;
}

// Copies the hits into a vector because the DOM list is live: removing an element while walking
// that list would shift the rest and skip some. toXML relies on the copy when it deletes
// constraints in a loop.
std::vector<DOMElement*> pxAll(const DOMElement* parent, const char* name) {
    std::vector<DOMElement*> out;
    if (!parent)
        return out;
    DOMNodeList* list = parent->getElementsByTagName(pxX(pxU(name)));
    for (XMLSize_t i = 0; list && i < list->getLength(); ++i)
        if (list->item(i)->getNodeType() == DOMNode::ELEMENT_NODE)
            out.push_back(static_cast<DOMElement*>(list->item(i)));
    return out;
}

void pxRemoveElement(DOMElement* e) {
    // removeChild only detaches the node, which the document would go on holding until it is
    // destroyed; release() frees it and its subtree. The caller's pointer is invalid afterwards.
    // Null and parentless elements are left alone.
    if (e && e->getParentNode())
        e->getParentNode()->removeChild(e)->release();
}

// The profile element of a document node, or null.
DOMElement* pxProfileElement(xercesc::DOMDocument* document) {
    if (!document)
        return nullptr;
    DOMElement* root = document->getDocumentElement();
    if (!root)
        return nullptr;
    // The "KRVSPreflightProfile" element may be the document root or lie anywhere below another
    // root. A document with neither form, or without "PreflightProfile" inside, gives null, and
    // readXML and writeXML then return false.
    DOMElement* outer = root;
    if (std::u16string(root->getTagName()) != u"KRVSPreflightProfile")
        outer = pxFirst(root, "KRVSPreflightProfile");
    return outer ? pxFirst(outer, "PreflightProfile") : nullptr;
}

// ---- statuses and fix-ups ----

int32_t pxSeverityOf(const std::u16string& status) {
    if (status == u"Warning")
        return kSevWarning;
    if (status == u"Error")
        return kSevError;
    if (status == u"IgnoreValue")
        return kSevInfo;
    return kSevIgnore;
}

// The reverse of pxSeverityOf. A severity outside the three named ones is written as "Ignore".
const char* pxStatusWord(int32_t severity) {
    switch (severity) {
    case kSevInfo:
        return "IgnoreValue";
    case kSevWarning:
        return "Warning";
    case kSevError:
        return "Error";
    default:
        return "Ignore";
    }
}

// The flag has to fit the status: "AttemptFixupErrors" on a constraint with status "Warning" does
// not count. A constraint with status "Ignore" or "IgnoreValue" therefore never asks for a fix-up
// through these flags.
bool pxFixupAsked(const DOMElement* c) {
    const std::u16string status = pxGet(c, "Status");
    return (status == u"Warning" && pxFlag(c, "AttemptFixupWarnings", false)) ||
           (status == u"Error" && pxFlag(c, "AttemptFixupErrors", false));
}

// Status must be written before this is called, because it decides which flag is set. All three
// flags are removed first, so a call with on == false clears the request and a changed status
// cannot leave the flag of the old one behind.
void pxWriteFixup(DOMElement* c, bool on, bool unconstrained = false) {
    pxRemove(c, "AttemptFixupWarnings");
    pxRemove(c, "AttemptFixupErrors");
    pxRemove(c, "KVX:AttemptFixupUnconstrained");
    if (!on)
        return;
    const std::u16string status = pxGet(c, "Status");
    // For a status of "Ignore" or "IgnoreValue" neither flag is written, even with on == true, as
    // pxFixupAsked would not accept one there.
    if (status == u"Warning")
        pxSet(c, "AttemptFixupWarnings", "true");
    else if (status == u"Error")
        pxSet(c, "AttemptFixupErrors", "true");
    // This flag does not depend on the status. The trim box cases use it to tell kActForce from
    // kActChange, which share the flags above.
    if (unconstrained)
        pxSet(c, "KVX:AttemptFixupUnconstrained", "true");
}

// ---- the constraint names ----

// Constraints whose values or actions need their own code.
enum class PxKind {
    // No values of its own: the status and, where the table row names an action, the fix-up flag
    // are all that is exchanged.
    Simple,
    PDFLevel,
    TextList,
    // Differs from IntOne on reading, where a very large number is scaled down.
    FileSize,
    // Handled in the same cases as IntOne, both in reading and in writing.
    RecordLimit,
    PDFXLevel,
    Trapping,
    Transfer,
    RealRange,
    RealOne,
    IntOne,
    ActiveContent,
    BleedMissing,
    Multiply,
    // The kinds ending in Read belong to read-only rows. One such constraint sets two or more
    // checks, and pxWriteCheck has nothing to do for them because each of those checks is written
    // under its own constraint.
    TransparencyRead,
    HalftoneRead,
    Rotation,
    TrimMissing,
    TrimSize,
    Orientation,
    MediaCrop,
    PagesNumber,
    FontSeparations,
    Type3Read,
    ResolutionLow,
    ContoneRead,
    ResolutionHigh,
    MarkColor,
    DotArea,
    SpotNumber,
    ContoneFlag,
    CMYKFlags,
    Uniform,
    ColorSpaceRead,
};

// One row ties a constraint name in the XML to one check item and says how its values travel.
// Reading finds the row by pool and name, writing finds it by group and check.
struct PxConstraint {
    // Compared exactly with the "Constraint" attribute, and written into it for a new element.
    // ASCII only, since pxU widens it byte by byte.
    const char* name;
    int pool;
    // Group and check together address the item through PreflightProfile::item. For the rows with
    // a Read kind the reading code names its target checks itself.
    int group;
    int check;
    PxKind kind;
    // Simple: the action of a granted fix-up; RealRange/RealOne/IntOne/TextList: likewise.
    int action;
    // Attribute names and defaults of the value rows (reading default = writing default).
    const char* attr1;
    // Integer kinds cast this to int32_t. The two resolution kinds use it although their attr1 is
    // null, because their attribute names stand in the code.
    double default1;
    // Only RealRange has a second attribute; it goes to value slot 1, and attr1 to slot 0.
    const char* attr2;
    double default2;
    // Such a row is understood on reading but skipped by pxWrittenFor. Its check needs another row
    // that is not read-only, or the check would be lost on writing: "ColorRGB" is read into
    // Check::CDevRGB, which is written as "ColorRGBPresent".
    bool readOnly;
};

// A new check needs one writable row, or toXML passes over it silently. Two kinds of check have no
// row on purpose: Check::PScale, which lives in attributes of the profile element, and the error
// checks of the low-resolution constraints, which travel inside the row of their warning check.
constexpr PxConstraint kPxConstraints[] = {
    // Document pool: Document group.
    {"PDFLevelLow", kPxDocPool, kGroupDocument, Check::PDFMin, PxKind::PDFLevel, 0, nullptr, 0,
     nullptr, 0, false},
    {"PDFLevelHigh", kPxDocPool, kGroupDocument, Check::PDFMax, PxKind::PDFLevel, 0, nullptr, 0,
     nullptr, 0, false},
    {"ProducerApplicationIs", kPxDocPool, kGroupDocument, Check::ProducerIs, PxKind::TextList, 0,
     "KVX:ProducerApplicationList", 0, nullptr, 0, false},
    {"ProducerApplicationNot", kPxDocPool, kGroupDocument, Check::ProducerNot, PxKind::TextList, 0,
     "KVX:ProducerApplicationList", 0, nullptr, 0, false},
    {"ProducerApplicationUnknown", kPxDocPool, kGroupDocument, Check::ProducerUnknown,
     PxKind::Simple, 0, nullptr, 0, nullptr, 0, false},
    {"PermissionModifyDenied", kPxDocPool, kGroupDocument, Check::DocChanges, PxKind::Simple, 0,
     nullptr, 0, nullptr, 0, false},
    {"PermissionSaveDenied", kPxDocPool, kGroupDocument, Check::DocSave, PxKind::Simple, 0, nullptr,
     0, nullptr, 0, false},
    {"PermissionPrintDenied", kPxDocPool, kGroupDocument, Check::DocPrint, PxKind::Simple, 0,
     nullptr, 0, nullptr, 0, false},
    {"FileSizeHigh", kPxDocPool, kGroupDocument, Check::DocSize, PxKind::FileSize, 0,
     "KVX:MaximumFileSize", 1024, nullptr, 0, false},
    {"PDFVTBadInfo", kPxDocPool, kGroupDocument, Check::PDFVTBad, PxKind::Simple, 0, nullptr, 0,
     nullptr, 0, false},
    {"PDFVTRecordsHigh", kPxDocPool, kGroupDocument, Check::PDFVTSize, PxKind::RecordLimit, 0,
     "KVX:PDFVTRecordsLimit", 1000, nullptr, 0, false},
    // Document pool: PDF/X group.
    {"PDFXLevelLow", kPxDocPool, kGroupPDFX, Check::XVersion, PxKind::PDFXLevel, 0, nullptr, 0,
     nullptr, 0, false},
    {"PDFXOutputIntentMissing", kPxDocPool, kGroupPDFX, Check::XNoOI, PxKind::Simple, 0, nullptr, 0,
     nullptr, 0, false},
    {"TrappingStatusUnknown", kPxDocPool, kGroupPDFX, Check::XTrapped, PxKind::Trapping, 3, nullptr,
     0, nullptr, 0, false},
    {"DocumentTitleMissing", kPxDocPool, kGroupPDFX, Check::XTitle, PxKind::Simple, 3, nullptr, 0,
     nullptr, 0, false},
    {"DocumentTimestampMissing", kPxDocPool, kGroupPDFX, Check::XDate, PxKind::Simple, 3, nullptr,
     0, nullptr, 0, false},
    {"FilterNotPDFXCompliant", kPxDocPool, kGroupPDFX, Check::XFilter, PxKind::Simple, 3, nullptr,
     0, nullptr, 0, false},
    {"PDFXOutputIntentNot", kPxDocPool, kGroupPDFX, Check::XOINot, PxKind::TextList, 0,
     "KVX:PDFXOutputIntentList", 0, nullptr, 0, false},
    // Document pool: Content group.
    {"SoftmaskPresent", kPxDocPool, kGroupContent, Check::OTransp, PxKind::Simple, 0, nullptr, 0,
     nullptr, 0, false},
    {"LayersPresent", kPxDocPool, kGroupContent, Check::OLayers, PxKind::Simple, 0, nullptr, 0,
     nullptr, 0, false},
    {"TransferFunctionPresent", kPxDocPool, kGroupContent, Check::OTransfer, PxKind::Transfer, 0,
     nullptr, 0, nullptr, 0, false},
    {"PostScriptPresent", kPxDocPool, kGroupContent, Check::OPS, PxKind::Simple, 1, nullptr, 0,
     nullptr, 0, false},
    {"LineArtFlatnessRange", kPxDocPool, kGroupContent, Check::OFlatness, PxKind::RealRange, 3,
     "KVX:MinimumLineArtFlatness", 0, "KVX:MaximumLineArtFlatness", 1, false},
    {"LineArtFlatnessHigh", kPxDocPool, kGroupContent, Check::OFlatness, PxKind::RealRange, 3,
     "KVX:MinimumLineArtFlatness", 0, "KVX:MaximumLineArtFlatness", 1, true},
    {"ShadeSmoothnessRange", kPxDocPool, kGroupContent, Check::OSmoothness, PxKind::RealRange, 3,
     "KVX:MinimumShadeSmoothness", 0, "KVX:MaximumShadeSmoothness", 0.02, false},
    {"LineWidthLow", kPxDocPool, kGroupContent, Check::OHairline, PxKind::RealOne, 3,
     "KVX:MinimumLineWidth", 0.216, nullptr, 0, false},
    {"ActiveContentPresent", kPxDocPool, kGroupContent, Check::OAnnot, PxKind::ActiveContent, 1,
     nullptr, 0, nullptr, 0, false},
    {"HalftoneNonPDFXPresent", kPxDocPool, kGroupContent, Check::ONonPDFXHT, PxKind::Simple, 1,
     nullptr, 0, nullptr, 0, false},
    {"HalftonePDFXPresent", kPxDocPool, kGroupContent, Check::OPDFXHT, PxKind::Simple, 1, nullptr,
     0, nullptr, 0, false},
    {"HalftoneKorvantisPresent", kPxDocPool, kGroupContent, Check::OKRVSHT, PxKind::Simple, 1,
     nullptr, 0, nullptr, 0, false},
    {"PostScript3Required", kPxDocPool, kGroupContent, Check::OPS3, PxKind::Simple, 0, nullptr, 0,
     nullptr, 0, false},
    {"BleedMissing", kPxDocPool, kGroupContent, Check::OBleed, PxKind::BleedMissing, 3,
     "KVX:BleedTolerance", 5.669291338582677, nullptr, 0, false},
    {"BlendingPresent", kPxDocPool, kGroupContent, Check::OBlend, PxKind::Multiply, 0, nullptr, 0,
     nullptr, 0, false},
    {"WithinBleed", kPxDocPool, kGroupContent, Check::OInBleed, PxKind::RealOne, 0,
     "KVX:BleedTolerance", 8.503937, nullptr, 0, false},
    {"ContentSizeHigh", kPxDocPool, kGroupContent, Check::ONumBytes, PxKind::RealOne, 0,
     "KVX:ContentSizeLimit", 5, nullptr, 0, false},
    {"ContentObjectsHigh", kPxDocPool, kGroupContent, Check::ONumObj, PxKind::IntOne, 0,
     "KVX:ObjectsLimit", 5000, nullptr, 0, false},
    {"GraphicPointsHigh", kPxDocPool, kGroupContent, Check::ONumPts, PxKind::IntOne, 0,
     "KVX:PointsLimit", 5000, nullptr, 0, false},
    {"ContentImagesHigh", kPxDocPool, kGroupContent, Check::ONumIma, PxKind::IntOne, 0,
     "KVX:ImagesLimit", 500, nullptr, 0, false},
    {"ContentShadesHigh", kPxDocPool, kGroupContent, Check::ONumShade, PxKind::IntOne, 0,
     "KVX:ShadesLimit", 500, nullptr, 0, false},
    {"LineWidthBase", kPxDocPool, kGroupContent, Check::OZeroline, PxKind::RealOne, 1,
     "KVX:MinimumLineWidth", 0.028346, nullptr, 0, false},
    {"TransparencyPresent", kPxDocPool, kGroupContent, Check::OTransp, PxKind::TransparencyRead, 0,
     nullptr, 0, nullptr, 0, true},
    {"HalftonePresent", kPxDocPool, kGroupContent, Check::ONonPDFXHT, PxKind::HalftoneRead, 0,
     nullptr, 0, nullptr, 0, true},
    // Pages pool.
    {"PageRotationPresent", kPxPagePool, kGroupPage, Check::PRotate, PxKind::Rotation, 0, nullptr,
     0, nullptr, 0, false},
    {"TrimBoxMissing", kPxPagePool, kGroupPage, Check::PTrimSet, PxKind::TrimMissing, 0, nullptr, 0,
     nullptr, 0, false},
    {"TrimBoxNot", kPxPagePool, kGroupPage, Check::PTrimSize, PxKind::TrimSize, 0, nullptr, 0,
     nullptr, 0, false},
    {"TrimBoxesDiffering", kPxPagePool, kGroupPage, Check::PTrimSame, PxKind::Simple, 0, nullptr, 0,
     nullptr, 0, false},
    {"PageOrientationNot", kPxPagePool, kGroupPage, Check::POrientation, PxKind::Orientation, 3,
     nullptr, 0, nullptr, 0, false},
    {"MediaBoxUnequalCropBox", kPxPagePool, kGroupPage, Check::PMediaCrop, PxKind::MediaCrop, 0,
     nullptr, 0, nullptr, 0, false},
    {"PageBoxesNotPDFXCompliant", kPxPagePool, kGroupPage, Check::PPDFXBox, PxKind::Simple, 3,
     nullptr, 0, nullptr, 0, false},
    {"PageContentEmpty", kPxPagePool, kGroupPage, Check::PEmpty, PxKind::Simple, 0, nullptr, 0,
     nullptr, 0, false},
    {"PageSeparated", kPxPagePool, kGroupPage, Check::PSeparated, PxKind::Simple, 0, nullptr, 0,
     nullptr, 0, false},
    {"PagesNumberNot", kPxPagePool, kGroupPage, Check::PNumber, PxKind::PagesNumber, 0, nullptr, 0,
     nullptr, 0, false},
    // Fonts pool.
    {"FontNotEmbedded", kPxFontPool, kGroupFont, Check::FEmbed, PxKind::Simple, 3, nullptr, 0,
     nullptr, 0, false},
    {"FontCourierPresent", kPxFontPool, kGroupFont, Check::FCourier, PxKind::Simple, 0, nullptr, 0,
     nullptr, 0, false},
    {"FontEncodingNotRecommended", kPxFontPool, kGroupFont, Check::FEncode, PxKind::Simple, 0,
     nullptr, 0, nullptr, 0, false},
    {"FontIDsConflicting", kPxFontPool, kGroupFont, Check::FUniqueID, PxKind::Simple, 3, nullptr, 0,
     nullptr, 0, false},
    {"FontSizeLow", kPxFontPool, kGroupFont, Check::FSmall, PxKind::RealOne, 0,
     "KVX:MinimumFontSize", 6, nullptr, 0, false},
    {"FontSeparationsHigh", kPxFontPool, kGroupFont, Check::FNSeps, PxKind::FontSeparations, 0,
     nullptr, 0, nullptr, 0, false},
    {"NonOverprintingBlackFontSizeLow", kPxFontPool, kGroupFont, Check::FBlackKO, PxKind::RealOne,
     0, "KVX:MinimumFontSize", 12, nullptr, 0, false},
    {"MultipleMasterFontPresent", kPxFontPool, kGroupFont, Check::FMMType1, PxKind::Simple, 0,
     nullptr, 0, nullptr, 0, false},
    {"OpenTypeFontPresent", kPxFontPool, kGroupFont, Check::FOpenType, PxKind::Simple, 0, nullptr,
     0, nullptr, 0, false},
    {"TrueTypeFontPresent", kPxFontPool, kGroupFont, Check::FTrueType, PxKind::Simple, 0, nullptr,
     0, nullptr, 0, false},
    {"TrueTypeCIDFontPresent", kPxFontPool, kGroupFont, Check::FCIDTrueType, PxKind::Simple, 0,
     nullptr, 0, nullptr, 0, false},
    {"Type1FontPresent", kPxFontPool, kGroupFont, Check::FType1, PxKind::Simple, 0, nullptr, 0,
     nullptr, 0, false},
    {"Type1CIDFontPresent", kPxFontPool, kGroupFont, Check::FCIDType1, PxKind::Simple, 0, nullptr,
     0, nullptr, 0, false},
    {"FontCharWidthZero", kPxFontPool, kGroupFont, Check::FWidthZero, PxKind::Simple, 0, nullptr, 0,
     nullptr, 0, false},
    {"FontGlyphMissing", kPxFontPool, kGroupFont, Check::FNotdef, PxKind::Simple, 0, nullptr, 0,
     nullptr, 0, false},
    {"FontMultipleGlyph", kPxFontPool, kGroupFont, Check::FMultiGlyph, PxKind::Simple, 0, nullptr,
     0, nullptr, 0, false},
    {"FontBadGlyph", kPxFontPool, kGroupFont, Check::FBadGlyph, PxKind::Simple, 0, nullptr, 0,
     nullptr, 0, false},
    {"FontNameContains", kPxFontPool, kGroupFont, Check::FNameIs, PxKind::TextList, 3,
     "KVX:FontNameList", 0, nullptr, 0, false},
    {"FontNonSpaceEmpty", kPxFontPool, kGroupFont, Check::FEmpty, PxKind::Simple, 0, nullptr, 0,
     nullptr, 0, false},
    {"Type3GraphicFontPresent", kPxFontPool, kGroupFont, Check::FType3Gra, PxKind::Simple, 0,
     nullptr, 0, nullptr, 0, false},
    {"Type3BitmapFontPresent", kPxFontPool, kGroupFont, Check::FType3Bmp, PxKind::Simple, 0,
     nullptr, 0, nullptr, 0, false},
    {"FontStemWidthLow", kPxFontPool, kGroupFont, Check::FStemW, PxKind::RealOne, 0,
     "KVX:StemWidth", 0.216, nullptr, 0, false},
    {"Type3FontPresent", kPxFontPool, kGroupFont, Check::FType3Gra, PxKind::Type3Read, 0, nullptr,
     0, nullptr, 0, true},
    // Images pool: the low-resolution constraints hold the warning check; its error check follows.
    {"ColorImageResolutionLow", kPxImagePool, kGroupImage, Check::IColW, PxKind::ResolutionLow, 0,
     nullptr, 250, nullptr, 0, false},
    {"ColorImageResolutionHigh", kPxImagePool, kGroupImage, Check::IColH, PxKind::ResolutionHigh, 0,
     nullptr, 500, nullptr, 0, false},
    {"GrayscaleImageResolutionLow", kPxImagePool, kGroupImage, Check::IGrayW, PxKind::ResolutionLow,
     0, nullptr, 250, nullptr, 0, false},
    {"GrayscaleImageResolutionHigh", kPxImagePool, kGroupImage, Check::IGrayH,
     PxKind::ResolutionHigh, 0, nullptr, 500, nullptr, 0, false},
    {"BitmapResolutionLow", kPxImagePool, kGroupImage, Check::IBmpW, PxKind::ResolutionLow, 0,
     nullptr, 1200, nullptr, 0, false},
    {"BitmapResolutionHigh", kPxImagePool, kGroupImage, Check::IBmpH, PxKind::ResolutionHigh, 0,
     nullptr, 2400, nullptr, 0, false},
    {"ImageJPEGCompressed", kPxImagePool, kGroupImage, Check::IJpeg, PxKind::Simple, 0, nullptr, 0,
     nullptr, 0, false},
    {"ImageBitDepthHigh", kPxImagePool, kGroupImage, Check::IBit16, PxKind::Simple, 0, nullptr, 0,
     nullptr, 0, false},
    {"ImageBitDepthLow", kPxImagePool, kGroupImage, Check::IBit124, PxKind::Simple, 0, nullptr, 0,
     nullptr, 0, false},
    {"OPICommentPresent", kPxImagePool, kGroupImage, Check::IOPI, PxKind::Simple, 1, nullptr, 0,
     nullptr, 0, false},
    {"AlternateImagePresent", kPxImagePool, kGroupImage, Check::IAlt, PxKind::Simple, 1, nullptr, 0,
     nullptr, 0, false},
    {"AlternateImageDefault", kPxImagePool, kGroupImage, Check::IPrint, PxKind::Simple, 3, nullptr,
     0, nullptr, 0, false},
    {"ImageDataMissing", kPxImagePool, kGroupImage, Check::IData, PxKind::Simple, 0, nullptr, 0,
     nullptr, 0, false},
    {"ImageIndexed", kPxImagePool, kGroupImage, Check::IIndex, PxKind::Simple, 3, nullptr, 0,
     nullptr, 0, false},
    {"ContoneResolutionLow", kPxImagePool, kGroupImage, Check::IColW, PxKind::ContoneRead, 0,
     nullptr, 250, nullptr, 0, true},
    // Colours pool.
    {"ColorRGBPresent", kPxColorPool, kGroupColor, Check::CDevRGB, PxKind::Simple, 0, nullptr, 0,
     nullptr, 0, false},
    {"ColorRGB", kPxColorPool, kGroupColor, Check::CDevRGB, PxKind::Simple, 0, nullptr, 0, nullptr,
     0, true},
    {"ColorDevIndepPresent", kPxColorPool, kGroupColor, Check::CLabRGB, PxKind::Simple, 0, nullptr,
     0, nullptr, 0, false},
    {"ColorCMYKProfilePresent", kPxColorPool, kGroupColor, Check::CICCCMYK, PxKind::Simple, 0,
     nullptr, 0, nullptr, 0, false},
    {"ColorCalGrayPresent", kPxColorPool, kGroupColor, Check::CICCGray, PxKind::Simple, 0, nullptr,
     0, nullptr, 0, false},
    {"ColorNPresent", kPxColorPool, kGroupColor, Check::CNChannel, PxKind::Simple, 0, nullptr, 0,
     nullptr, 0, false},
    {"MarkColorPresent", kPxColorPool, kGroupColor, Check::CAll, PxKind::MarkColor, 0, nullptr, 0,
     nullptr, 0, false},
    {"ColoredGrayPresent", kPxColorPool, kGroupColor, Check::CGrayCol, PxKind::Simple, 3, nullptr,
     0, nullptr, 0, false},
    {"DotAreaHigh", kPxColorPool, kGroupColor, Check::CDotArea, PxKind::DotArea, 0, nullptr, 0,
     nullptr, 0, false},
    {"SpotColorsConflicting", kPxColorPool, kGroupColor, Check::CSpotConflict, PxKind::Simple, 0,
     nullptr, 0, nullptr, 0, false},
    {"SpotColorMultiplyDefined", kPxColorPool, kGroupColor, Check::CSpotMultiple, PxKind::Simple, 0,
     nullptr, 0, nullptr, 0, false},
    {"SpotColorsNumberHigh", kPxColorPool, kGroupColor, Check::CSpotNumber, PxKind::SpotNumber, 0,
     nullptr, 0, nullptr, 0, false},
    {"PantoneColorOldStyle", kPxColorPool, kGroupColor, Check::CPANOld, PxKind::Simple, 0, nullptr,
     0, nullptr, 0, false},
    {"PantoneColorIllegal", kPxColorPool, kGroupColor, Check::CPANBad, PxKind::Simple, 0, nullptr,
     0, nullptr, 0, false},
    {"HKSColorIllegal", kPxColorPool, kGroupColor, Check::CHKSBad, PxKind::Simple, 0, nullptr, 0,
     nullptr, 0, false},
    {"ColorWhiteOverprinting", kPxColorPool, kGroupColor, Check::COPCMYK, PxKind::ContoneFlag, 0,
     nullptr, 0, nullptr, 0, false},
    {"ColorGrayOverprinting", kPxColorPool, kGroupColor, Check::COPGray, PxKind::Simple, 0, nullptr,
     0, nullptr, 0, false},
    {"SpotColorOverprinting", kPxColorPool, kGroupColor, Check::COPSpot, PxKind::Simple, 0, nullptr,
     0, nullptr, 0, false},
    {"ColorOverprinting", kPxColorPool, kGroupColor, Check::COPAny, PxKind::Simple, 0, nullptr, 0,
     nullptr, 0, false},
    {"ZeroSpotOverprinting", kPxColorPool, kGroupColor, Check::COPZero, PxKind::ContoneFlag, 0,
     nullptr, 0, nullptr, 0, false},
    {"ICCCMYKOverprinting", kPxColorPool, kGroupColor, Check::COPICC, PxKind::Simple, 0, nullptr, 0,
     nullptr, 0, false},
    {"SpotColorNonePresent", kPxColorPool, kGroupColor, Check::CNone, PxKind::Simple, 0, nullptr, 0,
     nullptr, 0, false},
    {"CMYKPresent", kPxColorPool, kGroupColor, Check::CUsesCMYK, PxKind::CMYKFlags, 0, nullptr, 0,
     nullptr, 0, false},
    {"ICCEqualOutputIntent", kPxColorPool, kGroupColor, Check::CICCIsOI, PxKind::Simple, 0, nullptr,
     0, nullptr, 0, false},
    {"PatternPresent", kPxColorPool, kGroupColor, Check::CPattern, PxKind::Simple, 0, nullptr, 0,
     nullptr, 0, false},
    {"SpotColorKnockout", kPxColorPool, kGroupColor, Check::CKOSpot, PxKind::Simple, 0, nullptr, 0,
     nullptr, 0, false},
    {"SpotColorNameNonASCII", kPxColorPool, kGroupColor, Check::CASCII, PxKind::Simple, 3, nullptr,
     0, nullptr, 0, false},
    {"SpotColorNameNot", kPxColorPool, kGroupColor, Check::CNameNot, PxKind::TextList, 0,
     "KVX:SpotColorNameList", 0, nullptr, 0, false},
    {"ColorsNotUniform", kPxColorPool, kGroupColor, Check::CUniform, PxKind::Uniform, 0, nullptr, 0,
     nullptr, 0, false},
    {"SpotColorNotInColorTable", kPxColorPool, kGroupColor, Check::CTable, PxKind::Simple, 0,
     nullptr, 0, nullptr, 0, false},
    {"ColoredCMYKBlackPresent", kPxColorPool, kGroupColor, Check::CCMYKBlk, PxKind::Simple, 3,
     nullptr, 0, nullptr, 0, false},
    {"ColorNotCMYKSpot", kPxColorPool, kGroupColor, Check::CDevRGB, PxKind::ColorSpaceRead, 0,
     nullptr, 0, nullptr, 0, true},
};

const PxConstraint* pxFind(int pool, const std::u16string& name) {
    // The pool must match as well as the name, so a known constraint placed in a different pool is
    // not found. The null result makes pxReadPool pass over it, as it does with unknown names.
    for (const PxConstraint& c : kPxConstraints)
        if (c.pool == pool && name == pxU(c.name))
            return &c;
    return nullptr;
}

// The written constraint of a check: the first row of the check that is not read-only.
const PxConstraint* pxWrittenFor(int group, int check) {
    // Null means that the check has no constraint of its own. The position in the table matters
    // only if two writable rows name the same check: the first would win.
    for (const PxConstraint& c : kPxConstraints)
        if (!c.readOnly && c.group == group && c.check == check)
            return &c;
    return nullptr;
}

// The error check that follows a low-resolution warning check.
int pxErrorCheckOf(int warningCheck) {
    return warningCheck + 1;
}

// Used when a value that the check cannot do without is missing or unreadable. The item then ends
// with severity 0 whatever the status said, which is also a state pxWriteCheck writes no
// constraint for.
void pxEmpty(CheckItem& c) {
    c.severity = 0;
    c.action = 0;
    c.truncate(0);
}

// Item text is kept in the narrow ANSI form, the XML in UTF-16; the conversion passes through the
// wide form. pxListValue takes the same way back.
std::string pxListText(const DOMElement* v, const char* name) {
    return wideToAnsi(utf16ToWide(pxGet(v, name)));
}

std::u16string pxListValue(const CheckItem& c) {
    return wideToUtf16(ansiToWide(c.text()));
}

// ---- reading ----

void pxReadLowResolution(PreflightProfile& p, const PxConstraint& row, int32_t severity,
                         const DOMElement* v, int warningCheck) {
    // One constraint feeds two items: the warning item takes the status and the minimum, the error
    // item holds a lower limit of its own. Reading the same checks again replaces the values of
    // the warning item.
    CheckItem& w = *p.item(kGroupImage, warningCheck);
    CheckItem& e = *p.item(kGroupImage, pxErrorCheckOf(warningCheck));
    w.severity = severity;
    w.action = 0;
    w.truncate(0);
    // Also works without a ConstraintValue, where it gives the row's default, for example 250 for
    // colour images.
    const double minimum = pxReal(v, "KVX:MinimumResolution", row.default1);
    w.setReal(minimum, 0, 1);
    // Without a value element the error item is not touched and stays as fromXML's reset, or an
    // earlier constraint, left it.
    if (!v)
        return;
    e.severity = 0;
    e.action = 0;
    e.truncate(0);
    // The error limit starts at half the minimum, with severity 0 so that it stays inactive: a
    // minimum of 250 prepares 125.
    e.setReal(minimum / 2, 0, 1);
    if (pxHas(v, "KVX:ErrorResolution")) {
        e.setReal(pxReal(v, "KVX:ErrorResolution", minimum / 2), 0, 1);
        // With status "Warning", a minimum of 250 and an error resolution of 100, images are held
        // against 250 for the warning and 100 for the error. If the status is already "Error", the
        // first item reports errors itself and the second stays at severity 0.
        if (severity != kSevError)
            e.severity = kSevError;
    }
}

// Kept whole (about 260 lines): one case per kind of constraint, the reverse of pxWriteCheck.
void pxReadConstraint(PreflightProfile& p, const PxConstraint& row, const DOMElement* c) {
    const int32_t severity = pxSeverityOf(pxGet(c, "Status"));
    const bool fix = pxFixupAsked(c);
    // May be null. The attribute helpers then return defaults, and the cases that cannot work with
    // defaults test v and empty the item.
    const DOMElement* v = pxFirst(c, "ConstraintValue");
    CheckItem& item = *p.item(row.group, row.check);
    // Sets severity and clears the action but keeps the values. That matters where a constraint
    // carries no values for its item, or where the values came from elsewhere, as the rotation
    // angle does.
    auto take = [&](CheckItem& target) {
        target.severity = severity;
        target.action = 0;
    };
    // For the kinds that carry values: old slots are dropped first, so nothing of an earlier
    // constraint for the same check remains. If two constraints address one check, the later one
    // in the document wins.
    auto takeFresh = [&](CheckItem& target) {
        take(target);
        target.truncate(0);
    };
    switch (row.kind) {
    case PxKind::Simple:
        take(item);
        // A row with action 0 has no fix-up, so a request in the XML is ignored for it.
        if (fix && row.action != 0)
            item.action = row.action;
        break;
    case PxKind::PDFLevel: {
        takeFresh(item);
        int32_t major = 0, minor = 0;
        const std::string text = pxAscii(v, "KVX:PDFLevel");
        const size_t point = text.find('.');
        // Needs a point with a readable number on both sides: "1.4" gives 1 and 4, while "14" or
        // "1.x" empties the item.
        if (!v || point == std::string::npos || !pxParseInt(text.substr(0, point), major) ||
            !pxParseInt(text.substr(point + 1), minor)) {
            pxEmpty(item);
            break;
        }
        // Raises a level that is too low: "0.9" becomes 1.9, "1.1" becomes 1.2, and "2.0" stays as
        // it is because the lower bound for the second number applies to major version 1 only.
        if (major < 1)
            major = 1;
        if (major == 1 && minor < 2)
            minor = 2;
        item.setInt(major, 0, 2);
        item.setInt(minor, 1, 2);
        break;
    }
    case PxKind::TextList:
        takeFresh(item);
        // A list constraint has no default list, so without a value element the check is switched
        // off.
        if (!v) {
            pxEmpty(item);
            break;
        }
        item.setText(pxListText(v, row.attr1).c_str());
        if (fix && row.action != 0)
            item.action = row.action;
        break;
    case PxKind::FileSize: {
        takeFresh(item);
        int32_t size = pxInt(v, row.attr1, static_cast<int32_t>(row.default1));
        // A number above 1048576 is taken to be in the smaller unit and divided: 20971520 becomes
        // 20. Anything up to and including 1048576 is kept. The writer puts out the stored number
        // without scaling it back, and reading that leaves it unchanged.
        if (size > 1048576)
            size /= 1048576;
        item.setInt(size, 0, 1);
        break;
    }
    case PxKind::RecordLimit:
    case PxKind::IntOne:
        takeFresh(item);
        item.setInt(pxInt(v, row.attr1, static_cast<int32_t>(row.default1)), 0, 1);
        if (fix && row.action != 0)
            item.action = row.action;
        break;
    case PxKind::PDFXLevel: {
        takeFresh(item);
        const std::string level = pxAscii(v, "KVX:PDFXLevel");
        // The stored codes are 1, 2 and 4. A missing element, a missing attribute and an unknown
        // word all give 1, which the writer puts out as "PDFX3".
        item.setInt(!v ? 1 : level == "PDFX1a" ? 2 : level == "PDFX4" ? 4 : 1, 0, 1);
        break;
    }
    case PxKind::Trapping:
        takeFresh(item);
        // The trapping value is of use only to the fix-up, so without a request the item keeps no
        // value. The writer looks for kActChange, so the action in the table row has to be equal
        // to it for the request to be written again.
        if (fix) {
            item.action = row.action;
            item.setInt(pxFlag(v, "KVX:TrappingStatus", false) ? 1 : 0, 0, 1);
        }
        break;
    case PxKind::Transfer:
        takeFresh(item);
        // The flag chooses between the two ways of fixing, and an absent flag means removal.
        // Without a request the action stays cleared and the flag is not looked at.
        if (fix)
            item.action = pxFlag(v, "KVX:ApplyTransferFunctions", false) ? kActApply : kActRemove;
        break;
    case PxKind::RealRange:
        takeFresh(item);
        // Minimum in slot 0, maximum in slot 1. "LineArtFlatnessHigh" and "LineArtFlatnessRange"
        // both arrive here for the same check, and either limit may be absent and take its row
        // default.
        item.setReal(pxReal(v, row.attr1, row.default1), 0, 2);
        item.setReal(pxReal(v, row.attr2, row.default2), 1, 2);
        if (fix)
            item.action = row.action;
        break;
    case PxKind::RealOne:
        takeFresh(item);
        item.setReal(pxReal(v, row.attr1, row.default1), 0, 1);
        if (fix && row.action != 0)
            item.action = row.action;
        break;
    case PxKind::ActiveContent: {
        takeFresh(item);
        // Bit 1 stands for forms, 2 for stamps and 4 for markups, so forms and markups together
        // give 5.
        const int32_t bits = (pxFlag(v, "KVX:ApplyForms", false) ? 1 : 0) |
                             (pxFlag(v, "KVX:ApplyStamps", false) ? 2 : 0) |
                             (pxFlag(v, "KVX:ApplyMarkups", false) ? 4 : 0);
        item.setInt(bits, 0, 1);
        // A requested fix-up means removal and takes precedence over the bits. Without one, any
        // set bit selects kActChange, so these flags alone are enough to cause an action.
        item.action = fix ? kActRemove : bits != 0 ? kActChange : kActNone;
        break;
    }
    case PxKind::BleedMissing: {
        takeFresh(item);
        // -1 marks an absent tolerance. A negative result leads to "KVX:BleedWidth", and only if
        // that is missing too to the row's default. Writing uses "KVX:BleedTolerance" alone.
        double tolerance = pxReal(v, "KVX:BleedTolerance", -1);
        if (tolerance < 0)
            tolerance = pxReal(v, "KVX:BleedWidth", row.default1);
        item.setReal(tolerance, 0, 2);
        item.setInt(pxFlag(v, "KVX:BleedImageScale", true) ? 1 : 0, 1, 2);
        if (fix)
            item.action = row.action;
        break;
    }
    case PxKind::Multiply:
        takeFresh(item);
        item.setInt(pxFlag(v, "KVX:Multiply", true) ? 1 : 0, 0, 1);
        break;
    case PxKind::TransparencyRead:
        // Uses take and not takeFresh, so a value that the blending item holds is kept. On
        // writing, the two checks appear as "SoftmaskPresent" and "BlendingPresent".
        take(*p.item(kGroupContent, Check::OTransp));
        take(*p.item(kGroupContent, Check::OBlend));
        break;
    case PxKind::HalftoneRead:
        take(*p.item(kGroupContent, Check::ONonPDFXHT));
        take(*p.item(kGroupContent, Check::OPDFXHT));
        take(*p.item(kGroupContent, Check::OKRVSHT));
        break;
    case PxKind::Rotation:
        // The angle stays as the profile element's attribute gave it.
        take(item);
        // A granted fix-up applies the rotation keys unless the flag says otherwise. This replaces
        // the severity and action that pxReadPageAttributes may have set just before.
        if (fix)
            item.action = pxFlag(v, "KVX:ApplyRotateKeys", true) ? kActApply : kActRemove;
        break;
    case PxKind::TrimMissing:
    case PxKind::TrimSize: {
        // A trim box size turns a "TrimBoxMissing" constraint into the size check. In that case
        // the item of the missing check is left untouched, and everything below goes to
        // Check::PTrimSize.
        const bool asSize = row.kind == PxKind::TrimSize || pxHas(v, "KVX:TrimBoxSize");
        CheckItem& target = asSize ? *p.item(kGroupPage, Check::PTrimSize) : item;
        takeFresh(target);
        // The unconstrained flag comes first and works without either of the ordinary fix-up
        // flags, whatever the status; only without it does the usual request count.
        const int32_t action = pxFlag(c, "KVX:AttemptFixupUnconstrained", false) ? kActForce
                               : fix                                             ? kActChange
                                                                                 : kActNone;
        target.action = action;
        if (asSize) {
            const std::vector<double> size = pxReals(v, "KVX:TrimBoxSize");
            // The size check is meaningless without both numbers, so "595" alone empties it,
            // including the action set above.
            if (size.size() < 2) {
                pxEmpty(target);
                break;
            }
            target.setReal(size[0], 0, 6);
            target.setReal(size[1], 1, 6);
            // Six slots: width, height, left margin, bottom margin, centring flag, comparison
            // code. Unlike the missing check below, absent margins count as 5 here.
            target.setReal(pxReal(v, "KVX:TrimBoxLeftMargin", 5), 2, 6);
            target.setReal(pxReal(v, "KVX:TrimBoxBottomMargin", 5), 3, 6);
            target.setInt(pxFlag(v, "KVX:TrimBoxDoCenter", true) ? 1 : 0, 4, 6);
            target.setInt(pxCompare(v, 0), 5, 6);
        } else if (action != kActNone) {
            target.setReal(pxReal(v, "KVX:TrimBoxLeftMargin", 0), 0, 5);
            target.setReal(pxReal(v, "KVX:TrimBoxBottomMargin", 0), 1, 5);
            target.setReal(pxReal(v, "KVX:TrimBoxRightMargin", 0), 2, 5);
            target.setReal(pxReal(v, "KVX:TrimBoxTopMargin", 0), 3, 5);
            target.setInt(pxFlag(v, "KVX:TrimBoxAutomatic", false) ? 1 : 0, 4, 5);
        }
        break;
    }
    case PxKind::Orientation: {
        takeFresh(item);
        const std::string o = pxAscii(v, "KVX:PageOrientation");
        // Mode 3 is provisional: fromXML replaces it by 0, 1 or 2 once the whole pages pool has
        // been read, and pxWriteCheck does not accept it. An unknown word counts as "Uniform",
        // mode 0.
        const int32_t mode = o == "Landscape" ? 1 : o == "Portrait" ? 2 : o == "JobFormat" ? 3 : 0;
        item.setInt(mode, 0, 2);
        // The word and the stored angle run in opposite directions: "Rotate90" is kept as 270, and
        // "Rotate270", like anything else, as 90.
        item.setInt(pxAscii(v, "KVX:PageRotation") == "Rotate90" ? 270 : 90, 1, 2);
        if (fix)
            item.action = row.action;
        break;
    }
    case PxKind::MediaCrop:
        takeFresh(item);
        // The mode is read only when a fix-up is granted. Any word but "CropToMedia" means
        // kActChange.
        if (fix)
            item.action =
                pxAscii(v, "KVX:MediaCropMode") == "CropToMedia" ? kActRemove : kActChange;
        break;
    case PxKind::PagesNumber: {
        takeFresh(item);
        int32_t n = -1;
        // 0 is a valid page count, a negative or unreadable one is not. The start value of -1
        // plays no part once the parse succeeds.
        if (!v || !pxParseInt(pxAscii(v, "KVX:PagesNumber"), n) || n < 0) {
            pxEmpty(item);
            break;
        }
        item.setInt(n, 0, 2);
        item.setInt(pxCompare(v, 0), 1, 2);
        break;
    }
    case PxKind::FontSeparations: {
        takeFresh(item);
        item.setInt(pxInt(v, "KVX:MaximumFontSeparations", 1), 0, 6);
        // 999 stands for an absent attribute. A size up to 998 switches the condition on in slot 1
        // and is stored in slot 2; otherwise the switch is 0 and slot 2 holds 12. So a size of 8
        // gives 1 and 8, no size gives 0 and 12.
        const double size = pxReal(v, "KVX:MinimumFontSize", 999);
        item.setInt(size <= 998 ? 1 : 0, 1, 6);
        item.setReal(size <= 998 ? size : 12, 2, 6);
        // The same pattern with 9.99 as the mark for absent: an area of 2.5 gives slots 3 and 4
        // the values 1 and 2.5, no area gives 0 and 2.
        const double area = pxReal(v, "KVX:MaximumDotArea", 9.99);
        item.setInt(area <= 9.98 ? 1 : 0, 3, 6);
        item.setReal(area <= 9.98 ? area : 2, 4, 6);
        item.setInt(pxFlag(v, "KVX:TextIsBlack", false) ? 1 : 0, 5, 6);
        break;
    }
    case PxKind::Type3Read:
        take(*p.item(kGroupFont, Check::FType3Gra));
        take(*p.item(kGroupFont, Check::FType3Bmp));
        break;
    case PxKind::ResolutionLow:
        pxReadLowResolution(p, row, severity, v, row.check);
        break;
    case PxKind::ContoneRead:
        // One contone constraint fills the colour and the gray pair with the same limits; the
        // bitmap checks are not affected. The warning check is passed separately because the row
        // names only the colour one.
        pxReadLowResolution(p, row, severity, v, Check::IColW);
        pxReadLowResolution(p, row, severity, v, Check::IGrayW);
        break;
    case PxKind::ResolutionHigh:
        takeFresh(item);
        item.setReal(pxReal(v, "KVX:MaximumResolution", row.default1), 0, 1);
        break;
    case PxKind::MarkColor: {
        takeFresh(item);
        const std::string mode = pxAscii(v, "KVX:MarkColorMode");
        // The action follows from the mode alone, without regard to the fix-up flags. The writer
        // sets those flags as well, but they are not needed to read the action back.
        item.action = mode == "Remove"     ? kActRemove
                      : mode == "ToCMYK"   ? kActChange
                      : mode == "FullCMYK" ? kActApply
                                           : kActNone;
        break;
    }
    case PxKind::DotArea: {
        takeFresh(item);
        item.setReal(pxReal(v, "KVX:MaximumDotArea", 3.4), 0, 1);
        const double pixels = pxReal(v, "KVX:MinimumDotAreaImagePixels", 0);
        // Slot 1 is added only for a limit that matters, so the number of values tells whether
        // there is one: the writer puts out the pixel attribute when count() is 2.
        if (pixels > 0.1)
            item.setReal(pixels, 1, 2);
        break;
    }
    case PxKind::SpotNumber:
        takeFresh(item);
        // Slots 0 and 1 hold the number and the comparison code, 2 to 4 the kinds of colour that
        // count. These flags are true when absent, so a bare constraint considers all three.
        item.setInt(pxInt(v, "KVX:SpotColorsNumber", 0), 0, 5);
        item.setInt(pxCompare(v, 3), 1, 5);
        item.setInt(pxFlag(v, "KVX:ConsiderNormalColors", true) ? 1 : 0, 2, 5);
        item.setInt(pxFlag(v, "KVX:ConsiderTransparentColors", true) ? 1 : 0, 3, 5);
        item.setInt(pxFlag(v, "KVX:ConsiderDieLineColors", true) ? 1 : 0, 4, 5);
        break;
    case PxKind::ContoneFlag:
        takeFresh(item);
        // The slot is created only for a true flag. No value and a false flag are the same state,
        // and the writer drops the value element for both.
        if (pxFlag(v, "KVX:Contone", false))
            item.setInt(1, 0, 1);
        break;
    case PxKind::CMYKFlags: {
        takeFresh(item);
        const char* const names[4] = {"KVX:C", "KVX:M", "KVX:Y", "KVX:K"};
        // The slots follow the order of the names, 0 for C up to 3 for K. pxWriteCheck has the
        // same array, and the two must stay in step.
        for (int i = 0; i < 4; ++i)
            item.setInt(pxFlag(v, names[i], false) ? 1 : 0, i, 4);
        break;
    }
    case PxKind::Uniform:
        takeFresh(item);
        // The same three flags as for the spot colour number, but starting at slot 0 because there
        // is no number or comparison in front of them.
        item.setInt(pxFlag(v, "KVX:ConsiderNormalColors", true) ? 1 : 0, 0, 3);
        item.setInt(pxFlag(v, "KVX:ConsiderTransparentColors", true) ? 1 : 0, 1, 3);
        item.setInt(pxFlag(v, "KVX:ConsiderDieLineColors", true) ? 1 : 0, 2, 3);
        break;
    case PxKind::ColorSpaceRead:
        // One constraint gives its status to four checks. On writing, each of them goes out under
        // its own name, so the profile comes back with the same severities in a longer form.
        for (int check : {Check::CDevRGB, Check::CLabRGB, Check::CICCCMYK, Check::CICCGray})
            take(*p.item(kGroupColor, check));
        break;
    }
}

// Reads the checks that are kept as attributes of the profile element. fromXML calls it before
// reading the pools, so a constraint for the same check has the last word on severity and action.
void pxReadPageAttributes(PreflightProfile& p, const DOMElement* profile) {
    const std::string rotate = pxAscii(profile, "KVX:PageRotate");
    CheckItem& r = *p.item(kGroupPage, Check::PRotate);
    // The word and the stored angle are opposite turns of the same circle: "Rotate90" is kept as
    // 270 and "Rotate270" as 90. The combined words in the table further down give 0 here and are
    // handled there.
    const int32_t angle = rotate == "Rotate90"    ? 270
                          : rotate == "Rotate180" ? 180
                          : rotate == "Rotate270" ? 90
                                                  : 0;
    // A real angle goes before "KVX:RemoveRotateKeys". The angle is the only value of the rotation
    // item, and its constraint reader keeps it.
    if (angle != 0) {
        r.severity = kSevWarning;
        r.action = kActApply;
        r.truncate(0);
        r.setInt(angle, 0, 1);
    } else if (pxFlag(profile, "KVX:RemoveRotateKeys", false)) {
        r.severity = kSevWarning;
        r.action = pxFlag(profile, "KVX:ApplyRotateKeys", true) ? kActApply : kActRemove;
        r.truncate(0);
    }
    struct Turn {
        const char* word;
        int32_t orientation;
        int32_t rotation;
    };
    // Words that combine an orientation with a turn. Orientation 1 is landscape and 2 portrait, as
    // in the orientation constraint, and the angles are inverted in the same way, so "Portrait90"
    // gives 2 and 270.
    const Turn turns[] = {{"Portrait90", 2, 270},
                          {"Portrait270", 2, 90},
                          {"Landscape90", 1, 270},
                          {"Landscape270", 1, 90}};
    for (const Turn& t : turns)
        if (rotate == t.word) {
            CheckItem& o = *p.item(kGroupPage, Check::POrientation);
            o.severity = kSevWarning;
            o.action = kActChange;
            o.truncate(0);
            o.setInt(t.orientation, 0, 2);
            o.setInt(t.rotation, 1, 2);
        }
    CheckItem& s = *p.item(kGroupPage, Check::PScale);
    const std::vector<double> scale = pxReals(profile, "KVX:PageScale");
    const std::vector<double> size = pxReals(profile, "KVX:PageSize");
    // A scale of "1 1" changes nothing and is passed over, which lets a page size beside it take
    // effect. Zero or negative factors are rejected too.
    if (scale.size() >= 2 && scale[0] > 0 && scale[1] > 0 && !(scale[0] == 1 && scale[1] == 1)) {
        // Severity 0 with an action: the scaling is carried out as a change without being given a
        // reporting level.
        s.severity = 0;
        s.action = kActChange;
        s.truncate(0);
        s.setReal(scale[0], 0, 2);
        s.setReal(scale[1], 1, 2);
    } else if (size.size() >= 2 && size[0] > 0 && size[1] > 0) {
        s.severity = 0;
        s.action = kActChange;
        s.truncate(0);
        // The two scale slots are filled with 1 so that the page size always starts at slot 2.
        // "595 842" becomes 1, 1, 595, 842 and the proportional flag, and pxWritePageScale
        // recognises the size form by that 1, 1.
        s.setReal(1, 0, 5);
        s.setReal(1, 1, 5);
        s.setReal(size[0], 2, 5);
        s.setReal(size[1], 3, 5);
        s.setInt(pxFlag(profile, "KVX:PageSizeProportional", false) ? 1 : 0, 4, 5);
    }
    // Sets the same item as the "OPICommentPresent" constraint, which overrides this if the images
    // pool contains it.
    if (pxFlag(profile, "KVX:RemoveOPIComments", false)) {
        CheckItem& opi = *p.item(kGroupImage, Check::IOPI);
        opi.severity = kSevWarning;
        opi.action = kActRemove;
    }
}

void pxReadPool(PreflightProfile& p, const DOMElement* pool, int poolIndex) {
    // A null pool gives an empty list, so a profile without this pool leaves its checks in the
    // reset state.
    for (const DOMElement* c : pxAll(pool, "PreflightConstraint"))
        if (const PxConstraint* row = pxFind(poolIndex, pxGet(c, "Constraint")))
            pxReadConstraint(p, *row, c);
}

// ---- writing ----

DOMElement* pxConstraintElement(DOMElement* pool, const char* name) {
    const std::u16string wanted = pxU(name);
    for (DOMElement* c : pxAll(pool, "PreflightConstraint"))
        if (pxGet(c, "Constraint") == wanted)
            return c;
    DOMElement* c = pool->getOwnerDocument()->createElement(pxX(pxU("PreflightConstraint")));
    pxSet(c, "Constraint", name);
    pxSet(c, "Status", "Ignore");
    pool->appendChild(c);
    return c;
}

double pxRealOr(const CheckItem& c, int index, double d) {
    // Real values are held as integers in ten-thousandths: 2160 is 0.216. The index test makes
    // items with fewer slots usable, each missing slot taking the default d.
    return index < c.count() ? c.getInt(index) / 10000.0 : d;
}

// For slots stored as plain integers, flags and codes. Using it on a real slot would give a value
// 10000 times too large.
int32_t pxIntOr(const CheckItem& c, int index, int32_t d) {
    return index < c.count() ? c.getInt(index) : d;
}

void pxSetReal(DOMElement* v, const char* name, double x) {
    pxSet(v, name, pxRealText(x).c_str());
}

void pxSetInt(DOMElement* v, const char* name, int32_t x) {
    pxSet(v, name, std::to_string(x).c_str());
}

// Writes "false" in full and does not leave the attribute out, because several flags count as true
// when they are absent.
void pxSetFlag(DOMElement* v, const char* name, bool on) {
    pxSet(v, name, on ? "true" : "false");
}

// Writes the constraint of one check (a read-only or missing row writes nothing).
// Kept whole (about 290 lines): one case per kind of constraint, each writing its own values;
// pxReadConstraint reads them back case by case in the same order.
void pxWriteCheck(const PreflightProfile& p, DOMElement* profile, DOMElement* pool,
                  const PxConstraint& row) {
    const CheckItem& item = *p.item(row.group, row.check);
    const bool lowResolution = row.kind == PxKind::ResolutionLow;
    // The low-resolution constraint is written even when its own item is empty, since it also
    // carries the error limit, which is kept in another item and would otherwise be lost.
    if (item.severity == 0 && !item.hasValues() && !lowResolution)
        return;
    DOMElement* c = pxConstraintElement(pool, row.name);
    // Comes before the switch because pxWriteFixup reads the status back from the element to
    // choose its flag.
    pxSet(c, "Status", pxStatusWord(item.severity));
    // The state in which the constraint is written as "Ignore" without a value element.
    auto ignore = [&]() {
        pxSet(c, "Status", "Ignore");
        pxWriteFixup(c, false);
        pxRemoveElement(pxFirst(c, "ConstraintValue"));
    };
    if (row.kind == PxKind::Simple) {
        if (item.severity != 0)
            pxWriteFixup(c, item.action != 0);
        return;
    }
    if (item.severity == 0 && !item.hasValues() && !lowResolution)
        return;
    // Creates the element only when called. Cases that have nothing to store simply do not call
    // it, and no empty "ConstraintValue" appears.
    auto value = [&]() { return pxFirstOrNew(c, "ConstraintValue"); };
    const bool byAction = item.action != 0;
    switch (row.kind) {
    case PxKind::Simple:
        break;
    case PxKind::PDFLevel:
        // Both parts of the version are needed. With them, the items 1 and 4 give "1.4".
        if (item.count() < 2) {
            ignore();
            break;
        }
        pxSet(value(), "KVX:PDFLevel",
              (std::to_string(item.getInt(0)) + "." + std::to_string(item.getInt(1))).c_str());
        break;
    case PxKind::TextList:
        if (!item.hasText() || item.text().empty()) {
            ignore();
            break;
        }
        pxSet(value(), row.attr1, pxListValue(item));
        // For lists without an action the reader would ignore a fix-up flag, so none is written.
        if (row.action != 0)
            pxWriteFixup(c, byAction);
        break;
    case PxKind::FileSize:
        pxSetInt(value(), row.attr1, pxIntOr(item, 0, static_cast<int32_t>(row.default1)));
        break;
    case PxKind::RecordLimit:
    case PxKind::IntOne:
        pxSetInt(value(), row.attr1, pxIntOr(item, 0, static_cast<int32_t>(row.default1)));
        pxWriteFixup(c, byAction);
        break;
    case PxKind::PDFXLevel: {
        const int32_t level = pxIntOr(item, 0, 1);
        pxSet(value(), "KVX:PDFXLevel", level == 2 ? "PDFX1a" : level == 4 ? "PDFX4" : "PDFX3");
        break;
    }
    case PxKind::Trapping:
        // Only kActChange is a trapping fix-up; with any other action no value is written, in line
        // with the reader, which takes the value only together with a request.
        if (item.action == kActChange) {
            pxWriteFixup(c, true);
            pxSet(value(), "KVX:TrappingStatus", pxIntOr(item, 0, 0) == 1 ? "True" : "False");
        } else {
            pxWriteFixup(c, false);
        }
        break;
    case PxKind::Transfer:
        // Any action sets the flag, and the value tells kActApply from removal. Without an action
        // the value element goes too, as it would say nothing.
        if (byAction) {
            pxWriteFixup(c, true);
            pxSetFlag(value(), "KVX:ApplyTransferFunctions", item.action == kActApply);
        } else {
            pxWriteFixup(c, false);
            pxRemoveElement(pxFirst(c, "ConstraintValue"));
        }
        break;
    case PxKind::RealRange: {
        DOMElement* v = value();
        pxSetReal(v, row.attr1, pxRealOr(item, 0, row.default1));
        pxSetReal(v, row.attr2, pxRealOr(item, 1, row.default2));
        pxWriteFixup(c, byAction);
        break;
    }
    case PxKind::RealOne:
        pxSetReal(value(), row.attr1, pxRealOr(item, 0, row.default1));
        pxWriteFixup(c, byAction);
        break;
    case PxKind::ActiveContent: {
        DOMElement* v = value();
        const int32_t bits = pxIntOr(item, 0, 0);
        pxSetFlag(v, "KVX:ApplyForms", (bits & 1) != 0);
        pxSetFlag(v, "KVX:ApplyStamps", (bits & 2) != 0);
        pxSetFlag(v, "KVX:ApplyMarkups", (bits & 4) != 0);
        // Only removal is written as a fix-up request. kActChange needs no flag because the reader
        // derives it from the three attributes above; writing the request for it would turn it
        // into removal on the next reading.
        pxWriteFixup(c, item.action == kActRemove);
        break;
    }
    case PxKind::BleedMissing: {
        DOMElement* v = value();
        pxSetReal(v, "KVX:BleedTolerance", pxRealOr(item, 0, row.default1));
        pxSetFlag(v, "KVX:BleedImageScale", pxIntOr(item, 1, 0) != 0);
        pxWriteFixup(c, byAction);
        break;
    }
    case PxKind::Multiply:
        pxSetFlag(value(), "KVX:Multiply", pxIntOr(item, 0, 1) != 0);
        pxWriteFixup(c, byAction);
        break;
    case PxKind::Rotation: {
        if (item.action == kActRemove || item.action == kActApply) {
            pxWriteFixup(c, true);
            pxSetFlag(value(), "KVX:ApplyRotateKeys", item.action == kActApply);
        } else {
            pxWriteFixup(c, false);
        }
        const int32_t angle = pxIntOr(item, 0, 0);
        // The angle goes to the profile element and not into the constraint, which is why this
        // function is given both. 90 is written as "Rotate270" and 270 as "Rotate90", the inverse
        // of pxReadPageAttributes; angle 0 writes nothing.
        if (item.action == kActApply && item.count() >= 1) {
            const char* word = angle == 90    ? "Rotate270"
                               : angle == 180 ? "Rotate180"
                               : angle == 270 ? "Rotate90"
                                              : nullptr;
            if (word)
                pxSet(profile, "KVX:PageRotate", word);
        }
        break;
    }
    case PxKind::TrimMissing:
        // Margins are written only along with a fix-up, as they are read only then. kActForce adds
        // the unconstrained flag, which is what keeps it apart from kActChange when reading.
        if (item.action == kActChange || item.action == kActForce) {
            pxWriteFixup(c, true, item.action == kActForce);
            DOMElement* v = value();
            pxSetReal(v, "KVX:TrimBoxLeftMargin", pxRealOr(item, 0, 0));
            pxSetReal(v, "KVX:TrimBoxBottomMargin", pxRealOr(item, 1, 0));
            pxSetReal(v, "KVX:TrimBoxRightMargin", pxRealOr(item, 2, 0));
            pxSetReal(v, "KVX:TrimBoxTopMargin", pxRealOr(item, 3, 0));
            if (pxIntOr(item, 4, 0) != 0)
                pxSet(v, "KVX:TrimBoxAutomatic", "true");
            else
                pxRemove(v, "KVX:TrimBoxAutomatic");
            // Must not remain: the reader takes a constraint with this attribute as the trim size
            // check and not as the missing check.
            pxRemove(v, "KVX:TrimBoxSize");
        } else {
            pxWriteFixup(c, false);
        }
        break;
    case PxKind::TrimSize: {
        if (item.count() < 2) {
            ignore();
            break;
        }
        DOMElement* v = value();
        pxSet(v, "KVX:TrimBoxSize", pxRealsText({pxRealOr(item, 0, 0), pxRealOr(item, 1, 0)}));
        // The two margins are written together or not at all, so slot 3 has to exist.
        if (item.count() > 3) {
            pxSetReal(v, "KVX:TrimBoxLeftMargin", pxRealOr(item, 2, 5));
            pxSetReal(v, "KVX:TrimBoxBottomMargin", pxRealOr(item, 3, 5));
        } else {
            pxRemove(v, "KVX:TrimBoxLeftMargin");
            pxRemove(v, "KVX:TrimBoxBottomMargin");
        }
        // With a fifth slot, that slot decides. With exactly four values the margins were given
        // and the box is not centred; with two or three there is no full pair of margins and it is
        // centred.
        const bool center = item.count() > 4 ? item.getInt(4) != 0 : item.count() < 4;
        pxSetFlag(v, "KVX:TrimBoxDoCenter", center);
        pxSet(v, "KVX:CompareMode", pxCompareWord(pxIntOr(item, 5, 0)));
        const bool on = item.action == kActChange || item.action == kActForce;
        pxWriteFixup(c, on, item.action == kActForce);
        break;
    }
    case PxKind::Orientation: {
        const int32_t mode = pxIntOr(item, 0, -1);
        // A missing mode gives -1 and is rejected together with anything above 2, which also keeps
        // the index into words within its three entries.
        if (mode < 0 || mode > 2) {
            ignore();
            break;
        }
        DOMElement* v = value();
        const char* const words[3] = {"Uniform", "Landscape", "Portrait"};
        pxSet(v, "KVX:PageOrientation", words[mode]);
        const int32_t rotation = pxIntOr(item, 1, 0);
        // A turn is written only with kActChange and one of the two known angles; 270 is put out
        // as "Rotate90", matching the reader. Otherwise the attribute is removed together with the
        // request.
        if (item.action == kActChange && (rotation == 90 || rotation == 270)) {
            pxWriteFixup(c, true);
            pxSet(v, "KVX:PageRotation", rotation == 270 ? "Rotate90" : "Rotate270");
        } else {
            pxWriteFixup(c, false);
            pxRemove(v, "KVX:PageRotation");
        }
        break;
    }
    case PxKind::MediaCrop:
        if (byAction) {
            pxWriteFixup(c, true);
            pxSet(value(), "KVX:MediaCropMode",
                  item.action == kActRemove ? "CropToMedia" : "MediaToCrop");
        } else {
            pxWriteFixup(c, false);
        }
        break;
    case PxKind::PagesNumber: {
        // Without a stored count there is nothing to compare with. A stored 0 does count as a
        // value and is written.
        if (!item.hasValues()) {
            ignore();
            break;
        }
        DOMElement* v = value();
        pxSetInt(v, "KVX:PagesNumber", item.getInt(0));
        pxSet(v, "KVX:CompareMode", pxCompareWord(pxIntOr(item, 1, 0)));
        break;
    }
    case PxKind::FontSeparations: {
        DOMElement* v = value();
        pxSetInt(v, "KVX:MaximumFontSeparations", pxIntOr(item, 0, 1));
        // Slot 1 switches the size condition and slot 3 the dot area. A switched-off condition is
        // expressed by leaving its attribute out, because the reader knows it only by its absence.
        if (pxIntOr(item, 1, 0) != 0)
            pxSetReal(v, "KVX:MinimumFontSize", pxRealOr(item, 2, 12));
        else
            pxRemove(v, "KVX:MinimumFontSize");
        if (pxIntOr(item, 3, 0) != 0)
            pxSetReal(v, "KVX:MaximumDotArea", pxRealOr(item, 4, 2));
        else
            pxRemove(v, "KVX:MaximumDotArea");
        if (pxIntOr(item, 5, 0) != 0)
            pxSet(v, "KVX:TextIsBlack", "true");
        else
            pxRemove(v, "KVX:TextIsBlack");
        break;
    }
    case PxKind::ResolutionLow: {
        DOMElement* v = value();
        pxSetReal(v, "KVX:MinimumResolution", pxRealOr(item, 0, row.default1));
        // The limit of the error check has no constraint of its own and is added here. It is
        // written only if that check is active; otherwise the reader again prepares half the
        // minimum with severity 0.
        const CheckItem& e = *p.item(kGroupImage, pxErrorCheckOf(row.check));
        if (e.severity == kSevError)
            pxSetReal(v, "KVX:ErrorResolution", pxRealOr(e, 0, row.default1));
        else
            pxRemove(v, "KVX:ErrorResolution");
        break;
    }
    case PxKind::ResolutionHigh:
        pxSetReal(value(), "KVX:MaximumResolution", pxRealOr(item, 0, row.default1));
        break;
    case PxKind::MarkColor:
        // Severity 0 leaves just the status, without a mode, even if the item has an action.
        if (item.severity == 0)
            break;
        if (!byAction) {
            pxWriteFixup(c, false);
            break;
        }
        if (item.action == kActRemove || item.action == kActChange || item.action == kActApply)
            pxSet(value(), "KVX:MarkColorMode",
                  item.action == kActRemove   ? "Remove"
                  : item.action == kActChange ? "ToCMYK"
                                              : "FullCMYK");
        pxWriteFixup(c, true);
        break;
    case PxKind::DotArea: {
        DOMElement* v = value();
        pxSetReal(v, "KVX:MaximumDotArea", pxRealOr(item, 0, 3.4));
        // The pixel limit exists only as a second value. It is rounded to a whole number, so 12.6
        // is written as 13.
        if (item.count() == 2)
            pxSetInt(v, "KVX:MinimumDotAreaImagePixels",
                     static_cast<int32_t>(std::lround(pxRealOr(item, 1, 0))));
        else
            pxRemove(v, "KVX:MinimumDotAreaImagePixels");
        break;
    }
    case PxKind::SpotNumber: {
        DOMElement* v = value();
        pxSetInt(v, "KVX:SpotColorsNumber", pxIntOr(item, 0, 0));
        pxSet(v, "KVX:CompareMode", pxCompareWord(pxIntOr(item, 1, 0)));
        pxSetFlag(v, "KVX:ConsiderNormalColors", pxIntOr(item, 2, 1) != 0);
        pxSetFlag(v, "KVX:ConsiderTransparentColors", pxIntOr(item, 3, 1) != 0);
        pxSetFlag(v, "KVX:ConsiderDieLineColors", pxIntOr(item, 4, 1) != 0);
        break;
    }
    case PxKind::ContoneFlag:
        // The counterpart of the reader's single optional slot: a value element exists only for a
        // true flag.
        if (pxIntOr(item, 0, 0) != 0)
            pxSet(value(), "KVX:Contone", "true");
        else
            pxRemoveElement(pxFirst(c, "ConstraintValue"));
        break;
    case PxKind::CMYKFlags: {
        DOMElement* v = value();
        const char* const names[4] = {"KVX:C", "KVX:M", "KVX:Y", "KVX:K"};
        for (int i = 0; i < 4; ++i)
            pxSetFlag(v, names[i], pxIntOr(item, i, 0) != 0);
        break;
    }
    case PxKind::Uniform: {
        DOMElement* v = value();
        pxSetFlag(v, "KVX:ConsiderNormalColors", pxIntOr(item, 0, 1) != 0);
        pxSetFlag(v, "KVX:ConsiderTransparentColors", pxIntOr(item, 1, 1) != 0);
        pxSetFlag(v, "KVX:ConsiderDieLineColors", pxIntOr(item, 2, 1) != 0);
        break;
    }
    // These kinds stand only in read-only rows, which pxWrittenFor does not return. The cases name
    // them so that the switch covers each PxKind value.
    case PxKind::TransparencyRead:
    case PxKind::HalftoneRead:
    case PxKind::Type3Read:
    case PxKind::ContoneRead:
    case PxKind::ColorSpaceRead:
        break;
    }
}

// Page check 10 (the page scale) lives in the profile element's attributes.
void pxWritePageScale(const PreflightProfile& p, DOMElement* profile) {
    const CheckItem& s = *p.item(kGroupPage, Check::PScale);
    if (s.action != kActChange)
        return;
    const double a = pxRealOr(s, 0, 0), b = pxRealOr(s, 1, 0);
    // The same test as in pxReadPageAttributes: a usable scale other than 1, 1 is written as such,
    // otherwise the size in slots 2 and 3 is tried. Slots 1, 1, 595, 842 thus give "KVX:PageSize"
    // as "595.0 842.0" and no scale.
    if (s.count() >= 2 && a > 0 && b > 0 && !(a == 1 && b == 1)) {
        pxSet(profile, "KVX:PageScale", pxRealsText({a, b}));
    } else if (s.count() > 3 && pxRealOr(s, 2, 0) > 0 && pxRealOr(s, 3, 0) > 0) {
        pxSet(profile, "KVX:PageSize", pxRealsText({pxRealOr(s, 2, 0), pxRealOr(s, 3, 0)}));
        if (pxIntOr(s, 4, 0) == 1)
            pxSet(profile, "KVX:PageSizeProportional", "true");
    }
}

// The document pool takes three groups: document, PDF/X and content. The result must agree with
// the pool column of kPxConstraints, because reading looks for a constraint only in the pool of
// its row.
int pxPoolOfGroup(int group) {
    switch (group) {
    case kGroupPage:
        return kPxPagePool;
    case kGroupFont:
        return kPxFontPool;
    case kGroupImage:
        return kPxImagePool;
    case kGroupColor:
        return kPxColorPool;
    default:
        return kPxDocPool;
    }
}

} // namespace

void PreflightProfile::fromXML(const DOMElement* profile) {
    // Comes before the null test, so a call without an element still leaves a profile with reset
    // checks and no remains of the old one.
    resetChecks();
    if (!profile)
        return;
    // Must run before the pools are read: the rotation constraint keeps the angle set here, and
    // pool constraints are meant to override the severities it sets.
    pxReadPageAttributes(*this, profile);
    pxReadPool(*this, pxFirst(profile, kPxPoolNames[kPxDocPool]), kPxDocPool);
    if (const DOMElement* pages = pxFirst(profile, kPxPoolNames[kPxPagePool])) {
        pxReadPool(*this, pages, kPxPagePool);
        // The precision is an attribute of the pool element. Without a pages pool the setter is
        // not called, while a pool without the attribute gives 0.283.
        setMediaCropPrecision(pxReal(pages, "KVX:PageBoxComparisonPrecision", 0.283));
    }
    // Resolves the provisional mode 3 from the trim size check. It has to wait until the whole
    // pages pool is read, since the two constraints may stand in either order.
    CheckItem& orientation = *item(kGroupPage, Check::POrientation);
    if (orientation.severity != 0 && orientation.count() >= 1 && orientation.getInt(0) == 3) {
        const CheckItem& size = *item(kGroupPage, Check::PTrimSize);
        int32_t mode = 0;
        if (size.severity != 0 && size.count() >= 2)
            mode = size.getInt(0) > size.getInt(1) ? 1 : size.getInt(1) > size.getInt(0) ? 2 : 0;
        orientation.setInt(mode, 0, 1);
    }
    pxReadPool(*this, pxFirst(profile, kPxPoolNames[kPxImagePool]), kPxImagePool);
    pxReadPool(*this, pxFirst(profile, kPxPoolNames[kPxFontPool]), kPxFontPool);
    if (const DOMElement* colors = pxFirst(profile, kPxPoolNames[kPxColorPool])) {
        pxReadPool(*this, colors, kPxColorPool);
        setTrimExtra(pxReal(colors, "KVX:TrimExtra", 10));
    }
    // Name and description are set even when the attributes are absent, so empty text replaces the
    // former values. readXML then fills in an empty name.
    setDescription(pxGet(profile, "DescriptiveName"));
    setName(pxGet(profile, "Name"));
}

void PreflightProfile::toXML(DOMElement* profile) const {
    if (!profile)
        return;
    // Everything the profile might not write again is cleared first, here the page attributes and
    // below the constraints. Other attributes and elements of the template stay.
    for (const char* a : kPxPageAttributes)
        pxRemove(profile, a);
    DOMElement* pools[kPxPools] = {};
    for (int i = 0; i < kPxPools; ++i) {
        pools[i] = pxFirst(profile, kPxPoolNames[i]);
        // For a missing pool pxAll returns an empty list. Existing pool elements themselves are
        // kept, with their position and any other content.
        for (DOMElement* c : pxAll(pools[i], "PreflightConstraint"))
            pxRemoveElement(c);
    }
    // The pointer may still be null, which pxRemove accepts; missing pools are created only in the
    // next loop.
    pxRemove(pools[kPxPagePool], "KVX:PageBoxComparisonPrecision");
    for (int i = 0; i < kPxPools; ++i)
        if (!pools[i])
            pools[i] = pxFirstOrNew(profile, kPxPoolNames[i]);
    // Fixes the order of the constraints in the file, since new elements are appended. In the
    // document pool the document group comes first, then PDF/X, and content last.
    const int order[] = {kGroupDocument, kGroupPDFX,  kGroupPage,   kGroupFont,
                         kGroupImage,    kGroupColor, kGroupContent};
    for (int group : order) {
        DOMElement* pool = pools[pxPoolOfGroup(group)];
        for (int i = 0; i < kGroupSizes[group]; ++i) {
            // The two pool attributes are written when the loop reaches a certain check, but do
            // not depend on its severity or values. They are therefore present even when that
            // check has no constraint.
            if (group == kGroupPage && i == Check::PMediaCrop)
                pxSet(pool, "KVX:PageBoxComparisonPrecision",
                      pxRealText(getMediaCropPrecision(0.283)).c_str());
            if (group == kGroupColor && i == Check::CSpotMultiple)
                pxSet(pool, "KVX:TrimExtra", pxRealText(getTrimExtra(10)).c_str());
            // Handled through the profile element's attributes, so the table lookup is left out
            // for it.
            if (group == kGroupPage && i == Check::PScale) {
                pxWritePageScale(*this, profile);
                continue;
            }
            // Checks without a writable row are passed over; among them are the image error
            // checks, which pxWriteCheck includes with their warning check.
            if (const PxConstraint* row = pxWrittenFor(group, i))
                pxWriteCheck(*this, profile, pool, *row);
        }
    }
    // An empty description or name does not overwrite the template's text.
    if (!description_.empty())
        pxSet(profile, "DescriptiveName", description_);
    if (!name_.empty())
        pxSet(profile, "Name", name_);
}

bool PreflightProfile::readXML(const FilePath& file) {
    XMLDomFile dom;
    // Both early exits come before fromXML, so a file that cannot be loaded or holds no profile
    // leaves this object unchanged.
    if (!dom.load(file))
        return false;
    DOMElement* profile = pxProfileElement(dom.document());
    if (!profile)
        return false;
    fromXML(profile);
    // A profile without a name attribute takes the name of its file, so that it can still be told
    // apart in a list.
    if (name_.empty())
        setName(wideToUtf16(file.getFileName().wide()));
    return true;
}

bool PreflightProfile::writeXML(const FilePath& target, const FilePath& templatePath) const {
    // The template is changed in memory only and saved under the target path. The profile pointer
    // belongs to dom, so dom must outlive the call of toXML.
    XMLDomFile dom;
    if (!dom.load(templatePath))
        return false;
    // A template without the profile element ends the call before anything is saved, so no target
    // file is written in that case.
    DOMElement* profile = pxProfileElement(dom.document());
    if (!profile)
        return false;
    toXML(profile);
    return dom.save(target);
}
