// Document metadata, PDF/X identification and output intents: the information dictionary,
// foreign metadata and piece info removed, output intents copied, counted and parked, the
// PDF/X label decided, and small questions about the program's private data.
#include "pdf/doc/pdf_tool.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>

#include "base/any_info.h"
#include "base/code_page.h"
#include "base/text_convert.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "pdf/content/info_parse.h"
#include "pdf/content/parse_error_report.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/pdf_xobject.h"
#include "pdf/doc/pdf_tool_util.h"
#include "pdf/fonts/pdf_text_string.h"

using namespace cosnames;

namespace {

// Removes the owner's "PieceInfo" (all) or its foreign entries, and the dictionary when empty.
void removePieceInfo(CosObj owner, bool all) {
    CosObj pieceInfo = dictGet(owner, "PieceInfo");
    if (CosObjGetType(pieceInfo) != CosDict)
        return;
    // With all set, the short circuit drops the whole entry without filtering it first. Otherwise
    // the foreign keys go, and a result of 0 from the filter is taken as an empty dictionary,
    // which goes too.
    if (all || pdfDictRemoveKeysIf(pieceInfo, pdfIsForeignKey) == 0)
        pdfDictRemove(owner, "PieceInfo");
}

// A narrow text as a PDF text string: plain ASCII as it is, anything else as UTF-16BE with its
// mark. Callers hand UTF-8 (file names) or the ANSI code page (texts of the wide tools' API):
// bytes that are valid UTF-8 are read so, others through the code page.
std::string infoTextString(const char* text) {
    const size_t length = std::strlen(text);
    const std::wstring wide = isValidUTF8(text, length) ? utf8ToWide(text) : ansiToWide(text);
    // The buffer allows for the worst case: a wide character can need a surrogate pair, four
    // bytes, and the byte-order mark two more. Ten characters thus need at most 42 of the 44 bytes
    // reserved; the string is then cut to the length written.
    std::string bytes(4 * wide.size() + 4, '\0');
    const int n = wideToPDFString(wide.data(), int(wide.size()),
                                  reinterpret_cast<unsigned char*>(bytes.data()), bytes.size());
    bytes.resize(size_t(n));
    return bytes;
}

// Renames a key by storing the value under the new name before removing the old one. An absent key
// changes nothing, so a value already standing under the target name survives; a present key
// replaces it.
void moveKey(CosObj dict, const char* from, const char* to) {
    CosObj v = dictGet(dict, from);
    if (CosObjGetType(v) == CosNull)
        return;
    pdfDictPut(dict, to, v);
    pdfDictRemove(dict, from);
}

} // namespace

// Drops the first and last items of an array. Five items give a new direct array of items 1 to 3
// in the same document, the source array staying unchanged. Three items give the middle one
// itself, not an array around it, so callers must accept either form. Shorter arrays and other
// objects come back as they are.
CosObj pdfStripOuterArrayItems(CosObj obj) {
    if (CosObjGetType(obj) != CosArray)
        return obj;
    const int n = CosArrayLength(obj);
    if (n == 3)
        return CosArrayGet(obj, 1);
    if (n < 3)
        return obj;
    CosObj inner = CosNewArray(CosObjGetDoc(obj), false, n - 2);
    for (int i = 1; i < n - 1; ++i)
        CosArrayPut(inner, i - 1, CosArrayGet(obj, i));
    return inner;
}

// Writes only the texts that are neither null nor empty, so passing null for the title keeps the
// title already there. Without an information dictionary it returns false and creates none.
bool PDFTool::setDocInfo(const char* creator, const char* producer, const char* title) {
    if (!doc_)
        return false;
    return hostFrame(false, [&] {
        CosDoc cos = PDDocGetCosDoc(doc_);
        CosObj info = CosDocGetInfoDict(cos);
        if (CosObjGetType(info) != CosDict)
            return false;
        const char* keys[3] = {"Creator", "Producer", "Title"};
        const char* values[3] = {creator, producer, title};
        for (int i = 0; i < 3; ++i)
            if (values[i] && *values[i])
                pdfDictPut(info, keys[i], newString(cos, infoTextString(values[i])));
        // One date string serves both entries, so a document that had no CreationDate ends with
        // two equal dates. An existing CreationDate is kept, while ModDate is overwritten on each
        // call.
        const std::string date = pdfLocalDate();
        if (!dictKnown(info, "CreationDate"))
            pdfDictPut(info, "CreationDate", newString(cos, date));
        pdfDictPut(info, "ModDate", newString(cos, date));
        return true;
    });
}

// Works on the catalogue alone; the same entries on the pages are left to removePageMetadata. A
// value other than PieceInfo::All keeps the piece info entries that pdfIsForeignKey does not pick
// out.
bool PDFTool::removeDocMetadata(PieceInfo pieceInfo) {
    const bool allPieceInfo = pieceInfo == PieceInfo::All;
    if (!doc_)
        return false;
    return hostFrame([&] {
        CosObj root = CosDocGetRoot(PDDocGetCosDoc(doc_));
        pdfDictRemove(root, "Metadata");
        removePieceInfo(root, allPieceInfo);
    });
}

bool PDFTool::removePageMetadata(int32_t first, int32_t last, PieceInfo pieceInfo) {
    const bool allPieceInfo = pieceInfo == PieceInfo::All;
    return eachPage(first, last, [&](const PageHolder& page) {
        pdfDictRemove(page.obj(), "Metadata");
        removePieceInfo(page.obj(), allPieceInfo);
    });
}

// An empty array counts as no output intents, the same test that copyOutputIntents applies to its
// source.
bool PDFTool::hasOutputIntents() {
    if (!doc_)
        return false;
    return hostFrame(false, [&] {
        bool has = false;
        CosObj intents = dictGet(CosDocGetRoot(PDDocGetCosDoc(doc_)), "OutputIntents");
        has = CosObjGetType(intents) == CosArray && CosArrayLength(intents) > 0;
        return has;
    });
}

// Replaces the whole array of this document; the two sets are not merged. When the source has no
// intents the result is false and this document keeps the ones it had.
bool PDFTool::copyOutputIntents(PDFTool& source) {
    if (!doc_ || !source.doc_)
        return false;
    return hostFrame(false, [&] {
        bool copied = false;
        CosDoc cos = PDDocGetCosDoc(doc_);
        CosObj root = CosDocGetRoot(cos);
        CosObj sourceRoot = CosDocGetRoot(PDDocGetCosDoc(source.doc_));
        CosObj intents = dictGet(sourceRoot, "OutputIntents");
        if (CosObjGetType(root) == CosDict && CosObjGetType(sourceRoot) == CosDict &&
            CosObjGetType(intents) == CosArray && CosArrayLength(intents) > 0) {
            // The intents belong to the source document, so they are copied into this one before
            // the catalogue refers to them.
            pdfDictPut(root, "OutputIntents", pdfCopyObject(cos, intents));
            copied = true;
        }
        return copied;
    });
}

// Returns -1 when the document has no output intents, and 0 when it has some but the chosen one
// gives no usable profile or component count. Callers have to tell these two apart from a real
// count.
int PDFTool::getOutputIntentComponents() {
    if (!hasOutputIntents())
        return -1;
    return hostFrame(0, [&] {
        int n = 0;
        CosObj profile = dictGet(getGTSOutputIntent(PDDocGetCosDoc(doc_)), "DestOutputProfile");
        if (CosObjGetType(profile) == CosStream) {
            CosObj count = dictGet(profile, "N");
            // The profile's own N wins. Only when it is missing, not an integer or zero does the
            // alternate colour space decide: a profile without N whose Alternate is DeviceGray
            // gives 1.
            if (CosObjGetType(count) == CosInteger && CosIntegerValue(count) != 0)
                n = CosIntegerValue(count);
            else if (pdfNameIs(dictGet(profile, "Alternate"), "DeviceCMYK"))
                n = 4;
            else if (pdfNameIs(dictGet(profile, "Alternate"), "DeviceGray"))
                n = 1;
            else if (pdfNameIs(dictGet(profile, "Alternate"), "DeviceRGB"))
                n = 3;
        }
        return n;
    });
}

// A non-null description must have room for 256 bytes. It is emptied before any check, so it holds
// a valid empty text even when the result is false.
bool PDFTool::getPrivateOutputIntent(char* description) {
    if (description)
        description[0] = 0;
    if (!doc_)
        return false;
    return hostFrame(false, [&] {
        bool has = false;
        CosObj root = CosDocGetRoot(PDDocGetCosDoc(doc_));
        // The steps of this lookup are not checked one by one; only the type of the final object
        // decides whether a private intent exists.
        CosObj stream = dictGet(dictGet(dictGet(root, "PieceInfo"), "KRVS_Tools"), "OutputIntents");
        has = CosObjGetType(stream) == CosStream;
        if (has && description)
            pdfGetText(dictGet(stream, "DescrTag"), description, 256);
        return has;
    });
}

// The PDF/X keys under their own names and under the names that hide them from readers.
constexpr const char* kPDFXShown[3] = {"OutputIntents", "Metadata", "GTS_PDFXVersion"};
// Both lists are matched by position: index 0 and 1 are catalogue keys, index 2 belongs to the
// information dictionary. Reordering one list without the other would move values to the wrong
// names.
constexpr const char* kPDFXHidden[3] = {"KRVSOutputIntents", "KRVSMetadata", "KRVSGTS_PDFXVersion"};

// Moves the catalogue's output intents and metadata and the Info's PDF/X version from one set
// of names to the other when the first stands, so that hiding and restoring stay one pair;
// neither marks the document as needing a save.
static bool movePDFXKeys(PDFTool& tool, PDDoc doc, const char* const (&from)[3],
                         const char* const (&to)[3]) {
    // The flag is read before anything changes, since the moves can set it. It is cleared
    // afterwards only if it was clear here, so a document with real unsaved changes still asks to
    // be saved.
    const bool neededSave = (PDDocGetFlags(doc) & PDDocNeedsSave) != 0;
    bool moved = false;
    if (!tool.hostFrame([&] {
            CosDoc cos = PDDocGetCosDoc(doc);
            CosObj root = CosDocGetRoot(cos);
            // The output intents act as the switch for all three keys. Without them under the
            // first set of names nothing moves, so a second hide in a row returns false and leaves
            // the hidden values alone.
            if (CosObjGetType(dictGet(root, from[0])) != CosNull) {
                moveKey(root, from[0], to[0]);
                moveKey(root, from[1], to[1]);
                moveKey(CosDocGetInfoDict(cos), from[2], to[2]);
                moved = true;
            }
        }))
        moved = false;
    if (!neededSave)
        PDDocClearFlags(doc, PDDocNeedsSave);
    return moved;
}

// True means that something was hidden, and restorePDFXInfo then has something to bring back.
bool PDFTool::hidePDFXInfo() {
    return doc_ && movePDFXKeys(*this, doc_, kPDFXShown, kPDFXHidden);
}

void PDFTool::restorePDFXInfo() {
    if (doc_)
        movePDFXKeys(*this, doc_, kPDFXHidden, kPDFXShown);
}

// Parses and checks each page until one fails, and returns the lowest level found. The caller must
// pass conforms as true, otherwise no page is read. Page levels of 2, 1 and 2 give 1. After a
// failure conforms is false and the returned level has no use.
int PDFTool::pdfxContentLevel(bool* conforms) {
    int level = 2;
    const int32_t count = numPages();
    for (int32_t p = 0; p < count && *conforms; ++p) {
        PageHolder page(doc_, p);
        InfoParse parser(false);
        if (!parser.setPage(page.get()) || !parser.parseContents(dictGet(page.obj(), "Contents")) ||
            parser.errorCode() != 0) {
            // A page that cannot be parsed makes the document fail and is reported through info_;
            // later pages are not looked at.
            reportWalkerFailure(parser, info_);
            *conforms = false;
            break;
        }
        // CheckOnly asks for the verdict without repairs. Level 0 means the page fits no supported
        // level, and it ends the loop through conforms.
        const int pageLevel = parser.checkPDFX(page.get(), PDFXRepair::CheckOnly);
        if (pageLevel == 0)
            *conforms = false;
        level = std::min(level, pageLevel);
    }
    return level;
}

// Runs the cheap document checks first and the page checks only while everything still holds, then
// writes or removes the GTS_PDFXVersion label. In levels, bit 2 allows PDF/X-1a and bit 1 PDF/X-3,
// bit 4 brings in PDF/X-4, and 0 asks for the level to be found from the page contents.
bool PDFTool::makePDFX(int levels) {
    if (!doc_)
        return false;
    int16_t major = 0, minor = 0;
    if (!getPDFVersion(&major, &minor))
        return false;
    return hostFrame(false, [&] {
        bool conforms = false;
        CosDoc cos = PDDocGetCosDoc(doc_);
        CosObj root = CosDocGetRoot(cos);
        CosObj info = CosDocGetInfoDict(cos);
        // Levels below 4, including 0, accept PDF 1.3 and 1.4; from 4 upwards the limit is PDF
        // 1.6.
        const int top = levels < 4 ? 4 : 6;
        conforms = major == 1 && minor >= 3 && minor <= top && CosObjGetType(root) == CosDict;
        if (conforms) {
            // An outline is tolerated only when its Count is zero or not an integer; an OpenAction
            // is refused whatever it does, including the one setOpenActionFit writes.
            CosObj outlines = dictGet(root, "Outlines");
            CosObj count = dictGet(outlines, "Count");
            if (CosObjGetType(outlines) == CosDict && CosObjGetType(count) == CosInteger &&
                CosIntegerValue(count) != 0)
                conforms = false;
            else if (dictKnown(root, "OpenAction"))
                conforms = false;
        }
        if (conforms) {
            CosObj intents = dictGet(root, "OutputIntents");
            // Exactly one GTS_PDFX intent is required. Intents of other kinds may stand beside it,
            // while two of this kind fail just as none does.
            int gts = 0;
            if (CosObjGetType(intents) == CosArray)
                for (int i = 0; i < CosArrayLength(intents); ++i) {
                    CosObj e = CosArrayGet(intents, i);
                    if (CosObjGetType(e) == CosDict && pdfNameIs(dictGet(e, "S"), "GTS_PDFX"))
                        ++gts;
                }
            conforms = gts == 1;
        }
        conforms = conforms && CosObjGetType(info) == CosDict && dictKnown(info, "Title") &&
                   dictKnown(info, "CreationDate") && dictKnown(info, "ModDate");
        if (conforms) {
            CosObj trapped = dictGet(info, "Trapped");
            if (!pdfNameIs(trapped, "True") && !pdfNameIs(trapped, "False")) {
                // Reached only when Trapped is neither True nor False, so a stated value is
                // trusted and no page is examined. Untrapped pages with at most one ink count for
                // neither side, as there is nothing to trap between colours.
                bool sawTrapped = false, sawNeedingTraps = false;
                const int32_t count = numPages();
                for (int32_t p = 0; p < count && !(sawTrapped && sawNeedingTraps); ++p) {
                    if (isPageTrapped(p))
                        sawTrapped = true;
                    else if (countPageInks(p, InkCount::ColorTable) > 1)
                        sawNeedingTraps = true;
                }
                // One Trapped value covers the whole document, so trapped pages mixed with pages
                // still needing traps fail. A trapped page beside a one-ink page gives "True". The
                // value is written before the content check below and stays even if that check
                // fails.
                if (sawTrapped && sawNeedingTraps)
                    conforms = false;
                else
                    pdfSetTrapped(doc_, sawNeedingTraps ? "False" : "True");
            }
        }
        if (conforms && levels == 0)
            levels = pdfxContentLevel(&conforms);
        char current[32];
        getPDFXVersion(current);
        const std::string now = current;
        if (conforms) {
            const char* label;
            // Examples for PDF 1.4 with no label yet: levels 2 gives PDF/X-1a:2003, levels 1 gives
            // PDF/X-3:2003 and levels 4 gives PDF/X-4. Levels 6 gives PDF/X-4 only when the
            // document already carries that label, otherwise PDF/X-1a:2003. PDF 1.5 and 1.6 lead
            // to PDF/X-4.
            if (minor > 4 || !(levels & 3) || ((levels & 4) && now.rfind("PDF/X-4", 0) == 0))
                label = "PDF/X-4";
            else if (!(levels & 2) || now.rfind("PDF/X-3", 0) == 0)
                label = "PDF/X-3:2003";
            else
                label = "PDF/X-1a:2003";
            // An equal label is not written again. An older label of the same family is replaced,
            // as the whole text is compared here and not only its beginning.
            if (now != label)
                pdfDictPut(info, "GTS_PDFXVersion", newString(cos, label));
        } else if (CosObjGetType(info) == CosDict && dictKnown(info, "GTS_PDFXVersion")) {
            // A document that fails must not keep claiming conformity, so the old label goes.
            pdfDictRemove(info, "GTS_PDFXVersion");
        }
        return conforms;
    });
}

// A null or empty key reads "DocID". The default comes back for a missing entry as well as for one
// that is not an integer, so callers cannot tell the two apart.
int PDFTool::getPrivateDocInt(int defaultValue, const char* key) {
    if (!doc_)
        return defaultValue;
    return hostFrame(defaultValue, [&] {
        int value = defaultValue;
        CosObj root = CosDocGetRoot(PDDocGetCosDoc(doc_));
        CosObj v = dictGet(dictGet(dictGet(dictGet(root, "PieceInfo"), "KRVS_Tools"), "Private"),
                           key && *key ? key : "DocID");
        if (CosObjGetType(v) == CosInteger)
            value = CosIntegerValue(v);
        return value;
    });
}

// A tag that is present but empty counts as none, so true comes only with a non-empty text. The
// text is read through a buffer of 128 bytes.
bool PDFTool::getPageTag(int32_t n, std::string& tag) {
    tag.clear();
    if (!doc_)
        return false;
    return hostFrame(false, [&] {
        PageHolder page(doc_, n);
        char text[128];
        if (pdfGetTagName(page.obj(), text, sizeof text))
            tag = text;
        return !tag.empty();
    });
}

// Reads the entry from the first page. The result tells whether a file string is stored there, not
// whether that file exists.
bool PDFTool::getInformerFile(std::string& file) {
    file.clear();
    if (!doc_ || numPages() < 1)
        return false;
    bool found = false;
    if (!hostFrame([&] {
            PageHolder page(doc_, 0);
            CosObj f = dictGet(dictGet(dictGet(page.obj(), "KRVS_Tools"), "Informer"), "File");
            found = CosObjGetType(f) == CosString;
            file = pdfStringBytes(f);
        }))
        return false;
    std::string docPath;
    // A path starting with a dot is taken relative to the document's folder: "../jobs/a.txt"
    // stored in /work/out/x.pdf becomes /work/jobs/a.txt. If the document has no path, the stored
    // text is returned unchanged.
    if (found && file.size() > 3 && file[0] == '.' && getPathText(docPath) && !docPath.empty())
        file = (std::filesystem::path(docPath).parent_path() / file)
                   .lexically_normal()
                   .generic_string();
    return found;
}

// Both private arrays must exist before the table is touched, so on false the caller's table is as
// it was. The output value ends as 0 for an ink in both lists, 2 for one only in the names, and 1
// for one not in the names.
bool PDFTool::applyColorantInfo(int32_t n, SColTable& table) {
    if (!doc_)
        return false;
    CosObj names, order;
    if (!hostFrame([&] {
            PageHolder page(doc_, n);
            CosObj priv =
                dictGet(dictGet(dictGet(page.obj(), "PieceInfo"), "KRVS_COLORANT"), "Private");
            names = dictGet(priv, "KRVS_ColorantNames");
            order = dictGet(priv, "KRVS_ColorantOrder");
        }))
        return false;
    if (CosObjGetType(names) != CosArray || CosObjGetType(order) != CosArray)
        return false;
    table.addProcessColors();
    fillColorTable(&table, n, n, InkOutput::Own);
    // Running backwards keeps the remaining indices valid while entries are removed. Process
    // colours missing from the names are dropped, since addProcessColors put them in whether used
    // or not; spot colours missing there stay with output 1.
    for (int i = table.getCount() - 1; i >= 0; --i) {
        SColor* ink = table.at(i);
        ink->setOutput(pdfInDottedNameList(names, ink->getName()) ? 0 : 1);
        if (ink->IsProcessColor() && ink->getOutput() == 1)
            table.removeAt(i);
    }
    // This needs the first pass to be complete, as it refines only the inks set to 0 there.
    for (int i = 0; i < table.getCount(); ++i) {
        SColor* ink = table.at(i);
        if (ink->getOutput() == 0 && !pdfInDottedNameList(order, ink->getName()))
            ink->setOutput(2);
    }
    return true;
}

// Looks at the first page alone, and at a KRVS_Tools entry directly on the page, not at the one
// under the catalogue's PieceInfo that getPrivateDocInt reads.
bool PDFTool::hasReport() {
    if (!doc_ || numPages() < 1)
        return false;
    return hostFrame(false, [&] {
        bool has = false;
        PageHolder page(doc_, 0);
        has = CosObjGetType(dictGet(dictGet(page.obj(), "KRVS_Tools"), "Report")) == CosDict;
        return has;
    });
}

bool PDFTool::hasColorMatch(int32_t n) {
    if (!doc_)
        return false;
    return hostFrame(false, [&] {
        bool has = false;
        PageHolder page(doc_, n);
        has = CosObjGetType(dictGet(dictGet(page.obj(), "KRVS_Tools"), "ColorMatch")) == CosDict;
        return has;
    });
}
