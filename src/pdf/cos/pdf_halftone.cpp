#include "pdf/cos/pdf_halftone.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/pdf_ext_gs_obj_set.h"
#include "pdf/cos/pdf_obj_set.h"

namespace {

bool isDictOrStream(CosObj obj) {
    const CosType t = CosObjGetType(obj);
    return t == CosDict || t == CosStream;
}

bool isName(CosObj obj, const char* text) {
    return CosObjGetType(obj) == CosName && CosNameValue(obj) == ASAtomFromString(text);
}

bool isNoneTarget(ASAtom atom) {
    return atom == ASAtomFromString("None") || atom == ASAtomFromString("KRVSNoneOP") ||
           atom == ASAtomFromString("KRVSNoneKO");
}

struct EntryContext {
    PDFObjSet* set;
};

// Adds a halftone found under key (no key: ASAtomNull) unless the set holds it already.
void addHalftoneEntry(ASAtom key, CosObj value, PDFObjSet& set) {
    if (!isDictOrStream(value) || !pdfDictKnown(value, "HalftoneType"))
        return;
    if (set.find(key, value))
        return;
    set.append(new PDFHalftone(key, value));
}

ASBool addEntryProc(CosObj key, CosObj value, void* data) {
    const ASAtom atom = CosObjGetType(key) == CosName ? CosNameValue(key) : ASAtomNull;
    addHalftoneEntry(atom, value, *static_cast<EntryContext*>(data)->set);
    return true;
}

} // namespace

int formatScreenInfo(char* buffer, size_t size, const char* type, const char* screenSystem,
                     const char* spotFunction, const char* color, int frequency, int freqLPCM,
                     int spotSize, int minDot) {
    if (!buffer || size == 0)
        return 0;
    std::string out = "KRVS:";
    if (out.size() + 1 > size) {
        buffer[0] = 0;
        return 0;
    }
    struct Field {
        const char* key;
        bool present;
        std::string value;
    };
    const Field fields[] = {
        {"ScreenSystem", true, screenSystem ? screenSystem : ""},
        {"SpotFunction", true, spotFunction ? spotFunction : ""},
        {"ScreenColor", color && *color, color ? color : ""},
        {"Type", type && *type, type ? type : ""},
        {"Frequency", frequency != 0, std::to_string(frequency)},
        {"FreqLPCM", freqLPCM != 0, std::to_string(freqLPCM)},
        {"SpotSize", spotSize != 0, std::to_string(spotSize)},
        {"MinDot", minDot != 0, std::to_string(minDot)},
    };
    for (const Field& f : fields) {
        if (!f.present)
            continue;
        std::string field = std::string(" ") + f.key + "=\"" + f.value + "\"";
        if (out.size() + field.size() + 1 > size)
            break;
        out += field;
    }
    std::memcpy(buffer, out.c_str(), out.size() + 1);
    return static_cast<int>(out.size());
}

int getScreenText(const char* description, const char* key, char* buffer, size_t size) {
    if (!buffer || size == 0)
        return 0;
    buffer[0] = 0;
    if (!description || !key)
        return 0;
    const std::string pattern = std::string(key) + "=\"";
    const char* at = std::strstr(description, pattern.c_str());
    if (!at)
        return 0;
    const char* value = at + pattern.size();
    const char* end = std::strchr(value, '"');
    size_t length = end ? static_cast<size_t>(end - value) : std::strlen(value);
    if (length > size - 1)
        length = size - 1;
    std::memcpy(buffer, value, length);
    buffer[length] = 0;
    return static_cast<int>(length);
}

int getScreenInt(const char* description, const char* key) {
    char value[64];
    if (getScreenText(description, key, value, sizeof value) == 0)
        return 0;
    int v = 0;
    return std::sscanf(value, "%d", &v) == 1 ? v : 0;
}

int getScreenSystem(const char* d, char* b, size_t s) {
    return getScreenText(d, "ScreenSystem", b, s);
}
int getScreenSpotFunction(const char* d, char* b, size_t s) {
    return getScreenText(d, "SpotFunction", b, s);
}
int getScreenColor(const char* d, char* b, size_t s) {
    return getScreenText(d, "ScreenColor", b, s);
}
int getScreenType(const char* d, char* b, size_t s) {
    return getScreenText(d, "Type", b, s);
}
int getScreenFrequency(const char* d) {
    return getScreenInt(d, "Frequency");
}
int getScreenFreqLPCM(const char* d) {
    return getScreenInt(d, "FreqLPCM");
}
int getScreenSpotSize(const char* d) {
    return getScreenInt(d, "SpotSize");
}
int getScreenMinDot(const char* d) {
    return getScreenInt(d, "MinDot");
}

bool extGStateHasHalftone(CosObj dict) {
    return isDictOrStream(dict) && isDictOrStream(pdfDictGet(dict, "HT"));
}

int collectHalftones(PDFExtGSObjSet& extGStates, PDFObjSet& halftones,
                     HalftoneComponents components) {
    const bool withComponents = components == HalftoneComponents::Collected;
    const int before = halftones.count();
    for (int i = 0; i < extGStates.count(); ++i) {
        CosObj gs = extGStates.at(i)->object();
        if (isDictOrStream(gs))
            addHalftoneEntry(ASAtomNull, pdfDictGet(gs, "HT"), halftones);
    }
    const int added = halftones.count();
    if (withComponents)
        for (int i = before; i < added; ++i) {
            auto* ht = dynamic_cast<PDFHalftone*>(halftones.at(i));
            if (ht && ht->getHalftoneType() == 5)
                ht->collectComponents(halftones);
        }
    return halftones.count() - before;
}

const char* spotFunctionFor(const char* dotShape) {
    const char* shape = dotShape ? dotShape : "";
    if (std::strstr(shape, "Elliptical"))
        return "Ellipse";
    if (std::strcmp(shape, "Round-Square") == 0)
        return "CosineDot";
    // A dot shape named as one of the spot functions every PDF reader knows is that function
    // (the installed catalogue's "Ellipse", "Square" and "Line"); "Round" stays the simple
    // round dot, which keeps its round shape in the shadows as the other does not.
    static const char* const kNamed[] = {
        "SimpleDot", "InvertedSimpleDot", "DoubleDot",        "InvertedDoubleDot", "CosineDot",
        "Double",    "InvertedDouble",    "Line",             "LineX",             "LineY",
        "Ellipse",   "EllipseA",          "InvertedEllipseA", "EllipseB",          "EllipseC",
        "InvertedEllipseC", "Square",     "Cross",            "Rhomboid",          "Diamond"};
    for (const char* named : kNamed)
        if (std::strcmp(shape, named) == 0)
            return named;
    return "SimpleDot";
}

PDFHalftone::PDFHalftone(ASAtom name, CosObj obj) : PDFResObj(name, obj) {}

PDFHalftone::PDFHalftone(CosDoc doc, const char* screenSystem, const char* spotFunction,
                         const char* color, double angle, int frequency, int spotSize, int minDot) {
    const char* spot = spotFunction ? spotFunction : "";
    CosObj d = CosNewDict(doc, true, 6);
    CosDictPutKeyString(d, "Type", CosNewName(doc, false, ASAtomFromString("Halftone")));
    CosDictPutKeyString(d, "HalftoneType", CosNewInteger(doc, false, 1));
    ASFixed a = 0;
    if (angle > 0)
        a = angle >= 32767 ? 0x7FFF0000 : static_cast<ASFixed>(angle * 65536 + 0.5);
    CosDictPutKeyString(d, "Angle", CosNewFixed(doc, false, a));
    CosDictPutKeyString(d, "Frequency", CosNewInteger(doc, false, frequency == 0 ? 60 : frequency));
    CosDictPutKeyString(d, "SpotFunction",
                        CosNewName(doc, false, ASAtomFromString(spotFunctionFor(spot))));
    object_ = d;
    char description[kDescriptionSize];
    const int length = formatScreenInfo(description, sizeof description, nullptr, screenSystem,
                                        spot, color, frequency, 0, spotSize, minDot);
    setHalftoneName(description, length);
}

PDFHalftone::PDFHalftone(CosDoc doc, PDFHalftone* defaultHalftone) {
    CosObj d = CosNewDict(doc, true, 8);
    CosDictPutKeyString(d, "Type", CosNewName(doc, false, ASAtomFromString("Halftone")));
    CosDictPutKeyString(d, "HalftoneType", CosNewInteger(doc, false, 5));
    if (defaultHalftone)
        CosDictPutKeyString(d, "Default", pdfCopyObject(doc, defaultHalftone->object()));
    object_ = d;
}

PDFHalftone::~PDFHalftone() = default;

bool PDFHalftone::isHalftoneDict() const {
    return isDictOrStream(object_);
}

void PDFHalftone::setHalftoneName(const char* text, int length) {
    CosDoc doc = CosObjGetDoc(object_);
    CosDictPutKeyString(object_, "HalftoneName",
                        CosNewString(doc, false, text ? text : "",
                                     static_cast<ASTArraySize>(text && length > 0 ? length : 0)));
}

void PDFHalftone::setComponent(ASAtom colorant, PDFHalftone* other) {
    if (!other) {
        CosDictRemove(object_, colorant);
        return;
    }
    CosDoc doc = CosObjGetDoc(object_);
    CosDictPut(object_, colorant, pdfCopyObject(doc, other->object()));
}

CosObj PDFHalftone::newExtGState(CosStorage storage) {
    CosDoc doc = CosObjGetDoc(object_);
    CosObj gs = CosNewDict(doc, storage == CosStorage::Indirect, 2);
    CosDictPutKeyString(gs, "Type", CosNewName(doc, false, ASAtomFromString("ExtGState")));
    CosDictPutKeyString(gs, "HT", object_);
    return gs;
}

int PDFHalftone::getHalftoneType() {
    return isHalftoneDict() ? pdfGetInt(pdfDictGet(object_, "HalftoneType")) : 0;
}

double PDFHalftone::getAngle() {
    return isHalftoneDict() ? pdfGetNumber(pdfDictGet(object_, "Angle")) : 0.0;
}

double PDFHalftone::getFrequency() {
    return isHalftoneDict() ? pdfGetNumber(pdfDictGet(object_, "Frequency")) : 0.0;
}

CosObj PDFHalftone::getSpotFunction() {
    return isHalftoneDict() ? pdfDictGet(object_, "SpotFunction") : CosNewNull();
}

ASAtom PDFHalftone::getSpotFunctionName() {
    CosObj spot = getSpotFunction();
    return CosObjGetType(spot) == CosName ? CosNameValue(spot) : ASAtomNull;
}

int PDFHalftone::getHalftoneName(char* buffer, size_t size) {
    if (!buffer || size == 0)
        return 0;
    buffer[0] = 0;
    if (!isHalftoneDict())
        return 0;
    CosObj name = pdfDictGet(object_, "HalftoneName");
    if (CosObjGetType(name) != CosString)
        return 0;
    return pdfGetText(name, buffer, size);
}

bool PDFHalftone::hasScreenInfo() {
    char head[8];
    return getHalftoneName(head, sizeof head) >= 5 && std::memcmp(head, "KRVS:", 5) == 0;
}

PDFHalftone* PDFHalftone::getComponent(ASAtom colorant) {
    if (!isHalftoneDict())
        return nullptr;
    CosObj entry = CosDictGet(object_, colorant);
    if (CosObjGetType(entry) == CosNull)
        return nullptr;
    return new PDFHalftone(colorant, entry);
}

int PDFHalftone::collectComponents(PDFObjSet& set) {
    if (getHalftoneType() != 5)
        return 0;
    const int before = set.count();
    EntryContext context{&set};
    CosObjEnum(object_, addEntryProc, &context);
    return set.count() - before;
}

int PDFHalftone::remapColorants(int count, const ASAtom* sources, const ASAtom* targets) {
    if (getHalftoneType() != 5)
        return 0;
    const ASAtom defaultKey = ASAtomFromString("Default");
    static const char* const process[] = {"Cyan", "Magenta", "Yellow", "Black"};
    CosDoc doc = CosObjGetDoc(object_);
    int found = 0;
    for (int i = 0; i < count; ++i) {
        const ASAtom source = sources[i];
        const ASAtom target = targets[i];
        if (source == defaultKey || !CosDictKnown(object_, source))
            continue;
        ++found;
        CosObj entry = CosDictGet(object_, source);
        bool isProcess = false;
        for (const char* p : process)
            isProcess = isProcess || source == ASAtomFromString(p);
        if (isProcess) {
            // Process screens stay; the target gets a screen of its own.
            if (!isNoneTarget(target))
                CosDictPut(object_, target, pdfCopyObject(doc, entry));
            continue;
        }
        CosDictRemove(object_, source);
        if (!isNoneTarget(target))
            CosDictPut(object_, target, entry);
    }
    return found;
}

bool PDFHalftone::hasTransferFunction() {
    std::unordered_set<ASUns64> seen;
    return hasTransferFunction(seen);
}

bool PDFHalftone::hasTransferFunction(std::unordered_set<ASUns64>& seen) {
    if (!isHalftoneDict() || !seen.insert(object_.id).second)
        return false;
    CosObj tf = pdfDictGet(object_, "TransferFunction");
    if (CosObjGetType(tf) != CosNull && !isName(tf, "Default") && !isName(tf, "Identity"))
        return true;
    if (getHalftoneType() != 5)
        return false;
    PDFObjSet components(ASAtomFromString("Halftone"), 8);
    collectComponents(components);
    for (int i = 0; i < components.count(); ++i)
        if (static_cast<PDFHalftone*>(components.at(i))->hasTransferFunction(seen))
            return true;
    return false;
}

bool PDFHalftone::removeTransferFunctions() {
    std::unordered_set<ASUns64> seen;
    bool cycle = false;
    removeTransferFunctions(seen, object_.id, cycle);
    if (cycle || getHalftoneType() != 5)
        return false;
    PDFObjSet components(ASAtomFromString("Halftone"), 8);
    char name[16];
    return collectComponents(components) == 1 && getHalftoneName(name, sizeof name) == 12 &&
           std::strcmp(name, "KRVSTransfer") == 0;
}

void PDFHalftone::removeTransferFunctions(std::unordered_set<ASUns64>& seen, ASUns64 root,
                                          bool& cycle) {
    if (!isHalftoneDict())
        return;
    if (!seen.insert(object_.id).second) {
        // Met again: a component that leads back to the halftone being cleaned.
        if (object_.id == root)
            cycle = true;
        return;
    }
    pdfDictRemove(object_, "TransferFunction");
    if (getHalftoneType() != 5)
        return;
    PDFObjSet components(ASAtomFromString("Halftone"), 8);
    collectComponents(components);
    for (int i = 0; i < components.count(); ++i)
        static_cast<PDFHalftone*>(components.at(i))->removeTransferFunctions(seen, root, cycle);
}
