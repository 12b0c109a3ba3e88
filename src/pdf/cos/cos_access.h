// The thin free-function layer over the host's Cos objects that the whole program uses:
// dictionary access by key text, typed numbers, name and string helpers, array and dictionary
// utilities, the content-token reader and host path conversions.
//
// None of these opens a host exception frame unless said so: a host error (a lookup on an
// object that is not a dictionary, a value read from the wrong type) reaches the caller's
// DURING/HANDLER frame. A missing key is no error: the null object comes back.
#pragma once

#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "fpsdk/calls.h"

// Dictionary access by key text; a stream stands for its attribute dictionary.
CosObj pdfDictGet(CosObj dict, const char* key);
bool pdfDictKnown(CosObj dict, const char* key);
void pdfDictPut(CosObj dict, const char* key, CosObj value);
void pdfDictRemove(CosObj dict, const char* key);
// Puts a direct value made for the entry and lets go of its handle: the container keeps it, and
// the document no longer holds a handle for it until it closes (a long run making thousands of
// entries it never reads again). An indirect value is put as it is.
void pdfDictPutLettingGo(CosObj dict, const char* key, CosObj value);
void pdfArrayPutLettingGo(CosObj array, ASTArraySize index, CosObj value);
// Lets go of the handle of a direct value its containers hold (an indirect one is left alone).
void pdfLetGo(CosObj value);

// Type tests: a dictionary or a stream (whose attribute dictionary stands for it); a name
// with exactly that text.
bool pdfIsDictOrStream(CosObj obj);
bool pdfNameIs(CosObj obj, const char* text);

// Numbers.
double pdfRealValue(CosObj obj);
double pdfGetNumber(CosObj obj);
// Integers as they are, reals rounded with halves going up; 0 for other types.
ASInt32 pdfGetInt(CosObj obj);
// Own frame: a value beyond the fixed range gives its integer value clamped to +-32767.0.
ASFixed pdfFixedValue(CosObj obj);
// 0 -> integer; beyond +-32767.5 -> integer; |v| <= 0.001 -> single-precision real;
// otherwise a fixed number.
CosObj pdfNewNumber(CosDoc doc, double value);
// How a number is written: at the fixed precision above, or as given, for values a user or a
// set gave (an ink's values): an integral value as an integer, any other as a real, which the
// file then holds in the shortest text that reads back to it (0.2 stays 0.2, not .19999695).
// Read is for a value the file gave but the engine read through its 16.16 arithmetic (a
// calculator's result): as given where pdfDecimalOfFixed finds the decimal it came from, else
// at the fixed precision.
enum class NumberForm : unsigned char { Fixed, AsGiven, Read };
CosObj pdfNewNumber(CosDoc doc, double value, NumberForm form);
// The decimal of at most four places within half a 16.16 step of value (0.8999939 -> 0.9): what
// a file said before 16.16 arithmetic read it. Four places are the most one step tells apart;
// false, *decimal = value, where no such decimal is near.
bool pdfDecimalOfFixed(double value, double* decimal);
// value, or the decimal pdfDecimalOfFixed finds for it.
double pdfFixedAsGiven(double value);
// A new object is direct (held inside its parent) or indirect (an object of its own, with a
// number).
enum class CosStorage : bool { Direct, Indirect };
CosObj pdfNewNumberArray(CosDoc doc, int count, const double* values, CosStorage storage,
                         NumberForm form = NumberForm::Fixed);
CosObj pdfNewIntArray(CosDoc doc, int count, const ASInt16* values, CosStorage storage);
// Every element read as pdfRealValue; the buffer must hold the whole array. Returns the length.
int pdfGetNumberArray(CosObj array, double* out);
// Elements first..last inclusive; returns last - first + 1.
int pdfGetNumberRange(CosObj array, int first, int last, double* out);

// Dictionaries and arrays by atom.
// How the array or dictionary that pdfDictGetOrNew... makes when the key holds none of the wanted
// type is made, as the host's CosNewArray and CosNewDict take it: an indirect object or a direct
// one, and the host's size hint (room for entries, not a length).
struct PDFNewObj {
    bool indirect = false;
    int sizeHint = 0;
};
// The value under the key when it has the wanted type; otherwise a new one, stored under the key
// (replacing what was there).
CosObj pdfDictGetOrNewArray(CosDoc doc, CosObj dict, ASAtom key, PDFNewObj made);
CosObj pdfDictGetOrNewDict(CosDoc doc, CosObj dict, ASAtom key, PDFNewObj made);
int pdfDictSize(CosObj dict);
// A key and its value as the host enumerates them; for an array, the element and the null object.
struct PDFEntry {
    CosObj key;
    CosObj value;
};
// The entries of a dictionary (a stream: of its attribute dictionary) or the elements of an
// array, in enumeration order, taken before the caller goes through them, so it may change the
// container meanwhile; none for other objects.
std::vector<PDFEntry> pdfEntries(CosObj obj);
// The key atoms in enumeration order; the caller sizes the buffer with pdfDictSize.
int pdfDictKeys(CosObj dict, ASAtom* keys);
// Removes every key the predicate accepts; returns the number of keys left.
int pdfDictRemoveKeysIf(CosObj dict, const std::function<bool(ASAtom)>& predicate);
bool pdfDictKeysSubset(CosObj first, CosObj second);
bool pdfArrayContains(CosObj array, CosObj obj);
int pdfArrayRemoveAll(CosObj array, CosObj obj);
int pdfArrayReplaceNames(CosDoc doc, CosObj array, int count, const ASAtom* from, const ASAtom* to);

// PDF name syntax of a name's text (no leading slash): every byte outside 33..126, the
// delimiters and "#" as #xx, so a reader gets the same name back whatever the text holds
// (spaces of spot names, UTF-8). Every name the content writers emit goes through here.
void pdfAppendNameSyntax(std::string& out, const char* text, size_t length);
std::string pdfNameSyntax(const char* text);
// The atom's text in name syntax (no leading slash), in a buffer that the next call overwrites;
// null when the host has no text.
const char* pdfNameString(ASAtom atom);
// A string's bytes or a name's text, zero-terminated, cut to size - 1 bytes; returns the length
// copied. Other types give "" and 0.
int pdfGetText(CosObj obj, char* buffer, size_t size);
// The atom of the first key "<prefix><n>" the dictionary lacks, n from the counter on; the
// counter is left past every number tried.
ASAtom pdfUniqueKey(CosObj dict, const char* prefix, int& counter);

// Reads the next content token (own frame). text, when given, is the caller's copy of the
// remaining source text at the token start: up to textEnd, where NUL counts as a blank, or
// without textEnd up to its first NUL. A number beyond the host's range, and a number written
// with an exponent, is read again from it over the span the host took (kind integer, the double
// in the text bytes, length 8). Returns the characters consumed, or -1 with kind 0 when
// nothing could be read. Without text a number beyond the host's range reads as 32767, and a
// failing source (a damaged stream) raises its host error again for the caller's frame.
int pdfReadToken(ASStm source, ASInt32 mode, CosLexDataProc proc, void* clientData,
                 PDFLexToken* token, char* text, const char* textEnd = nullptr);

// Host paths.
ASPathName pdfPathFromCString(ASFileSys fileSys, const char* path);
ASPathName pdfPathFromWString(ASFileSys fileSys, const char16_t* path);
bool pdfPathToString(ASFileSys fileSys, ASPathName path, char* buffer, size_t size);
bool pdfPathToText(ASFileSys fileSys, ASPathName path, char16_t* buffer, size_t size);
// Rewrites a Windows or POSIX path into the host's slash form; returns the output length.
int pdfHostPathForm(const char16_t* path, int length, char16_t* out);

// The stored (still encoded) bytes of a stream. Where the host cannot give them for an
// unfiltered stream, its decoded data are the same bytes.
ASStm pdfOpenRawStream(CosObj stream);

// Exception-frame helper: runs body inside a host frame; returns false (and the code through
// error when given) when the host raised.
template <typename Body>
bool pdfTry(Body&& body, ASErrorCode* error = nullptr) {
    DURING
    body();
    HANDLER
    if (error)
        *error = ERRORCODE;
    return false;
    END_HANDLER
    return true;
}

// Short forms of the atom, name, string and type calls that object code makes everywhere. A
// source file takes them with `using namespace cosnames;` (one copy for every file of a folder,
// also when the folder builds as one unity unit).
namespace cosnames {
inline ASAtom atom(const char* text) {
    return ASAtomFromString(text);
}
// True when the atom is the name of the text; the null atom never is. Makes no new atom.
inline bool atomIs(ASAtom atom, const char* text) {
    if (atom == ASAtomNull)
        return false;
    const char* s = ASAtomGetString(atom);
    return s && std::strcmp(s, text) == 0;
}
// A direct name object.
inline CosObj newName(CosDoc doc, const char* text) {
    return CosNewName(doc, false, ASAtomFromString(text));
}
// A string object of the bytes.
inline CosObj newString(CosDoc doc, const std::string& bytes,
                        CosStorage storage = CosStorage::Direct) {
    return CosNewString(doc, storage == CosStorage::Indirect, bytes.data(),
                        static_cast<ASTArraySize>(bytes.size()));
}
inline bool isTrue(CosObj obj) {
    return CosObjGetType(obj) == CosBoolean && CosBooleanValue(obj);
}
inline bool isStream(CosObj obj) {
    return CosObjGetType(obj) == CosStream;
}
} // namespace cosnames
