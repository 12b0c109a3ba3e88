// PDFHalftone: a halftone dictionary or stream (Type Halftone) as a resource object. Reads a
// halftone's properties, creates type-1 screens and type-5 sets, keeps the program's own screen
// description in HalftoneName, gathers the halftones that ExtGStates refer to, renames or drops
// per-colorant screens when inks are mapped, and finds and removes transfer functions.
//
// The object's name is the colorant key of a component of a type-5 halftone (none for a
// halftone taken from an ExtGState). Like every resource object it never owns its Cos object.
// Host errors reach the caller's exception frame.
#pragma once

#include <cstddef>
#include <unordered_set>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_res_obj.h"

class PDFObjSet;
class PDFExtGSObjSet;

// Writes the screen description "KRVS: ScreenSystem="..." SpotFunction="..." ..." into buffer
// (size bytes, at least 1) and returns its length. Null texts count as empty; a field that would
// not fit whole is left out with every field after it. ScreenColor and Type are written when
// non-empty, the numbers when not 0.
int formatScreenInfo(char* buffer, size_t size, const char* type, const char* screenSystem,
                     const char* spotFunction, const char* color, int frequency, int freqLPCM,
                     int spotSize, int minDot);
// The value of key="..." in a description, copied into buffer (cut to size - 1 bytes, zero
// terminated); its length, 0 when the key is missing.
int getScreenText(const char* description, const char* key, char* buffer, size_t size);
// The value read as a decimal integer; 0 when missing or not a number.
int getScreenInt(const char* description, const char* key);
int getScreenSystem(const char* description, char* buffer, size_t size);
int getScreenSpotFunction(const char* description, char* buffer, size_t size);
int getScreenColor(const char* description, char* buffer, size_t size);
int getScreenType(const char* description, char* buffer, size_t size);
int getScreenFrequency(const char* description);
int getScreenFreqLPCM(const char* description);
int getScreenSpotSize(const char* description);
int getScreenMinDot(const char* description);

// The spot function a type-1 screen of the dot shape is written with: "Ellipse" for a text
// holding "Elliptical", "CosineDot" for "Round-Square", a shape named as one of PDF's
// predefined spot functions (other than "Round") as itself, "SimpleDot" otherwise.
const char* spotFunctionFor(const char* dotShape);

// Whether the ExtGState dictionary's HT entry is a halftone dictionary or stream.
bool extGStateHasHalftone(CosObj dict);
// Whether collectHalftones also takes the components of each new type-5 halftone.
enum class HalftoneComponents : bool { Skipped, Collected };
// Adds the halftone of every ExtGState in the first set (in order) to the halftone set, and as
// asked the components of each new type-5 halftone; returns the number added.
int collectHalftones(PDFExtGSObjSet& extGStates, PDFObjSet& halftones,
                     HalftoneComponents components);

class PDFHalftone : public PDFResObj {
public:
    PDFHalftone(ASAtom name, CosObj obj);
    // A new type-1 halftone in the document (color null or empty: for no particular colorant).
    PDFHalftone(CosDoc doc, const char* screenSystem, const char* spotFunction, const char* color,
                double angle, int frequency, int spotSize, int minDot);
    // A new type-5 halftone whose Default is a copy of the given halftone.
    PDFHalftone(CosDoc doc, PDFHalftone* defaultHalftone);
    ~PDFHalftone() override;

    // Descriptions written by the type-1 constructor hold at most this many characters.
    static constexpr size_t kDescriptionSize = 480;

    void setHalftoneName(const char* text, int length);
    // A copy of the other halftone under the colorant key; null removes the key.
    void setComponent(ASAtom colorant, PDFHalftone* other);
    // A new ExtGState dictionary whose HT is this halftone.
    CosObj newExtGState(CosStorage storage);

    int getHalftoneType();
    double getAngle();
    double getFrequency();
    CosObj getSpotFunction();
    // The spot function's atom when it is a name, else ASAtomNull.
    ASAtom getSpotFunctionName();
    // HalftoneName cut to size - 1 bytes; 0 and "" when it is no string.
    int getHalftoneName(char* buffer, size_t size);
    bool hasScreenInfo();
    // The component under the colorant key (new, the caller's), or null when absent.
    PDFHalftone* getComponent(ASAtom colorant);

    // Adds Default and every colorant halftone of a type-5 halftone; returns the number added.
    int collectComponents(PDFObjSet& set);
    // Renames the entries of a type-5 halftone; returns how many sources were found.
    int remapColorants(int count, const ASAtom* sources, const ASAtom* targets);
    // Whether this halftone or (type 5) one of its components has a transfer function. Each
    // halftone is examined once, so components that lead back to a halftone end the search.
    bool hasTransferFunction();
    // Removes every transfer function; true when this halftone exists only to carry one (a
    // type-5 "KRVSTransfer" halftone with one component) and the caller should drop it. Never
    // true for a halftone whose components lead back to it.
    bool removeTransferFunctions();

private:
    bool isHalftoneDict() const;
    bool hasTransferFunction(std::unordered_set<ASUns64>& seen);
    void removeTransferFunctions(std::unordered_set<ASUns64>& seen, ASUns64 root, bool& cycle);
};
