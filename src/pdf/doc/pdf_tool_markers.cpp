// Private page markers and document tests: separation composites, imposed sheets, page tags,
// marks-replacer data, CFF2 layers, the report ("Informer") and document identifiers, PDF/VT
// and the PDF/X version, and the colorant-name matching of PDF/X colorant lists.
#include "pdf/doc/pdf_tool.h"

#include <cctype>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_xobject.h"
#include "pdf/cos/tools_record.h"
#include "pdf/doc/pdf_tool_util.h"

using namespace cosnames;

namespace {

// Reads and writes small private records on pages and in the document root, and answers yes-or-no
// questions about them. The document methods do their work inside hostFrame and return early
// without a document; the records hang mainly under KRVS_Tools and PieceInfo, whose type is tested
// before a key is changed. The colorant functions compare ink names after trimming the endings of
// colour-book names. CFF2Search carries the result of an enumeration from its callback back to
// hasCFF2Layers.
struct CFF2Search {
    bool found = false;
};

} // namespace

// Gives the length of a name without the short suffix that follows the number of a colour-book
// ink. Book names ending in 185 C, 185 CV or 185 CVC all give the length up to 185; other names,
// and book names ending in a digit, keep their full length.
int pdfColorantNameLength(const char* name) {
    const int l = name ? static_cast<int>(std::strlen(name)) : 0;
    // The least lengths, 10 and 6, also keep the indexes down to l - 4 inside the name.
    const bool book = (l > 9 && std::strncmp(name, "PANTONE", 7) == 0) ||
                      (l > 5 && std::strncmp(name, "HKS", 3) == 0);
    if (!book)
        return l;
    auto digit = [&](int i) { return std::isdigit(static_cast<unsigned char>(name[i])) != 0; };
    if (digit(l - 1))
        return l;
    if (name[l - 1] == ' ')
        return l - 1;
    if (name[l - 2] == ' ')
        return l - 2;
    if (name[l - 3] == ' ' && !digit(l - 2))
        return l - 3;
    // The digit test protects a number written together with its letter: in a book name ending in
    // 12C the space stands at l - 4, but a digit follows it, so the name keeps its full length.
    if (name[l - 4] == ' ' && !digit(l - 3))
        return l - 4;
    return l;
}

// Names match without regard to case once both are trimmed by pdfColorantNameLength, so book names
// ending in 185 C and 185 U count as the same ink. Comparing the trimmed lengths first keeps 185
// from matching the start of 1855.
bool pdfInDottedNameList(CosObj array, const char* name) {
    if (CosObjGetType(array) != CosArray || !name)
        return false;
    const int n = pdfColorantNameLength(name);
    for (int i = 0; i < CosArrayLength(array); ++i) {
        CosObj e = CosArrayGet(array, i);
        if (CosObjGetType(e) != CosName)
            continue;
        const char* text = ASAtomGetString(CosNameValue(e));
        if (!text || pdfColorantNameLength(text) != n)
            continue;
        if (strncasecmp(text, name, static_cast<size_t>(n)) == 0)
            return true;
    }
    return false;
}

// A key whose text cannot be had counts as foreign too.
bool pdfIsForeignKey(ASAtom key) {
    const char* text = ASAtomGetString(key);
    return !text || std::strncmp(text, "KRVS", 4) != 0;
}

// Callback for CosObjEnum: true goes on to the next entry, false stops at the first match. flag
// must point at a CFF2Search. The name is tested on its first 12 bytes, so text after them does
// not matter.
ASBool pdfIsCFF2LayerEnumProc(CosObj, CosObj value, void* flag) {
    if (CosObjGetType(value) != CosDict)
        return true;
    const std::string name = pdfStringBytes(dictGet(value, "Name"));
    if (name.size() >= 12 && name.compare(0, 12, "Tovanex CFF2") == 0) {
        static_cast<CFF2Search*>(flag)->found = true;
        return false;
    }
    return true;
}

bool PDFTool::hasSeparations(int32_t n) {
    if (!doc_)
        return false;
    return hostFrame(false, [&] {
        bool has = false;
        PageHolder page(doc_, n);
        CosObj tools = dictGet(page.obj(), "KRVS_Tools");
        has = CosObjGetType(tools) == CosDict && dictKnown(tools, "Separations");
        return has;
    });
}

// The two records sit in separate dictionaries, so each is removed whether or not the other
// exists.
void PDFTool::removeSheetMarks(int32_t n) {
    if (!doc_)
        return;
    hostFrame([&] {
        PageHolder page(doc_, n);
        CosObj tools = dictGet(page.obj(), "KRVS_Tools");
        if (CosObjGetType(tools) == CosDict)
            pdfDictRemove(tools, "Sheet");
        CosObj pieceInfo = dictGet(page.obj(), "PieceInfo");
        if (CosObjGetType(pieceInfo) == CosDict)
            pdfDictRemove(pieceInfo, "KRVS_Vendra");
    });
}

void PDFTool::setPageTag(int32_t n, const char* tag) {
    if (!doc_)
        return;
    hostFrame([&] {
        PageHolder page(doc_, n);
        pdfSetTagName(page.obj(), tag);
    });
}

bool PDFTool::setPageOPCData(int32_t n, const char* bytes, int length) {
    if (!doc_ || n < 0 || n >= numPages())
        return false;
    return hostFrame([&] {
        CosDoc cos = PDDocGetCosDoc(doc_);
        PageHolder page(doc_, n);
        CosObj pieceInfo = dictGet(page.obj(), "PieceInfo");
        if (CosObjGetType(pieceInfo) != CosDict) {
            pieceInfo = CosNewDict(cos, true, 2);
            pdfDictPut(page.obj(), "PieceInfo", pieceInfo);
        }
        CosObj opc = CosNewDict(cos, false, 2);
        const std::string date = pdfLocalDate();
        if (!date.empty())
            pdfDictPut(opc, "LastModified", newString(cos, date));
        CosObj priv = CosNewDict(cos, false, 1);
        pdfDictPut(priv, "KRVS_OPC",
                   pdfNewTextStream(cos, bytes ? bytes : "", static_cast<size_t>(length),
                                    StreamPacking::Plain));
        pdfDictPut(opc, "Private", priv);
        // Linked in last, once complete: an error while the record is being built leaves a former
        // KRVS_OPC entry untouched, and success replaces it whole.
        pdfDictPut(pieceInfo, "KRVS_OPC", opc);
    });
}

bool PDFTool::hasCFF2Layers(int32_t n) {
    if (!doc_)
        return false;
    const int groups = findVDPMarksOCG();
    if (groups != 1 && groups != 3)
        return false;
    CFF2Search search;
    return hostFrame(false, [&] {
        PageHolder page(doc_, n);
        CosObj properties = dictGet(PDPageGetCosResources(page.get()), "Properties");
        if (CosObjGetType(properties) == CosDict)
            CosObjEnum(properties, pdfIsCFF2LayerEnumProc, &search);
        return search.found;
    });
}

bool PDFTool::hasInformer(bool* hasParameters) {
    if (hasParameters)
        *hasParameters = false;
    if (!doc_ || numPages() < 1)
        return false;
    return hostFrame(false, [&] {
        bool has = false;
        PageHolder page(doc_, 0);
        CosObj informer = dictGet(dictGet(page.obj(), "KRVS_Tools"), "Informer");
        has = CosObjGetType(informer) == CosDict;
        if (has && hasParameters)
            *hasParameters = dictKnown(informer, "Para");
        return has;
    });
}

// Stores the report's path relative to the document's folder where that can be formed. For the
// document /jobs/a/x.pdf, the report /jobs/a/r.html becomes ./r.html and /jobs/r.html becomes
// ../r.html; where no relative form exists, the full path stays. The result is true only if the
// first page already has an Informer dictionary, as none is made here.
bool PDFTool::setInformerFile(const FilePath& report, ReportLinks links) {
    if (!doc_ || numPages() < 1)
        return false;
    std::string text = report.getUtf8();
    std::string docPath;
    if (getPathText(docPath) && !docPath.empty()) {
        const std::filesystem::path folder = std::filesystem::path(docPath).parent_path();
        const std::filesystem::path relative =
            std::filesystem::path(report.getUtf8()).lexically_relative(folder);
        // Relative paths begin with "." so that readers know to resolve them.
        if (!relative.empty()) {
            text = relative.generic_string();
            if (text[0] != '.')
                text = "./" + text;
        }
    }
    return hostFrame(false, [&] {
        bool set = false;
        CosDoc cos = PDDocGetCosDoc(doc_);
        std::string previous;
        {
            PageHolder page(doc_, 0);
            CosObj informer = dictGet(dictGet(page.obj(), "KRVS_Tools"), "Informer");
            if (CosObjGetType(informer) == CosDict) {
                // The old path has to be read before the next line replaces it, as the links are
                // recognised by it further down.
                previous = pdfStringBytes(dictGet(informer, "File"));
                pdfDictPut(informer, "File", newString(cos, text, CosStorage::Indirect));
                set = true;
            }
        }
        // Only links to the former report follow it; links to other files keep their targets.
        if (set && links == ReportLinks::Followed && !previous.empty()) {
            // One indirect string serves all the links changed in this run.
            CosObj value = newString(cos, text, CosStorage::Indirect);
            for (int32_t p = 0; p < numPages(); ++p) {
                PageHolder page(doc_, p);
                CosObj annots = dictGet(page.obj(), "Annots");
                if (CosObjGetType(annots) != CosArray)
                    continue;
                for (int i = 0; i < CosArrayLength(annots); ++i) {
                    CosObj action = dictGet(CosArrayGet(annots, i), "A");
                    if (CosObjGetType(action) == CosDict &&
                        pdfStringBytes(dictGet(action, "F")) == previous)
                        pdfDictPut(action, "F", value);
                }
            }
        }
        return set;
    });
}

bool PDFTool::setDocID(uint32_t id, const char* key) {
    if (!doc_)
        return false;
    const char* k = key && *key ? key : "DocID";
    return hostFrame([&] {
        CosDoc cos = PDDocGetCosDoc(doc_);
        CosObj root = CosDocGetRoot(cos);
        CosObj pieceInfo = dictGet(root, "PieceInfo");
        if (CosObjGetType(pieceInfo) != CosDict) {
            pieceInfo = CosNewDict(cos, false, 1);
            pdfDictPut(root, "PieceInfo", pieceInfo);
        }
        CosObj tools = pdfToolsRecordMade(cos, pieceInfo, {.sizeHint = 2});
        const std::string date = pdfLocalDate();
        if (!date.empty())
            pdfDictPut(tools, "LastModified", newString(cos, date));
        // An existing Private dictionary is reused, so identifiers stored there under other keys
        // stay.
        CosObj priv = dictGet(tools, "Private");
        if (CosObjGetType(priv) != CosDict) {
            priv = CosNewDict(cos, false, 1);
            pdfDictPut(tools, "Private", priv);
        }
        // The number is signed in the file: 4294967295 is stored as -1, and a reader has to
        // convert it back to unsigned.
        pdfDictPut(priv, k, CosNewInteger(cos, false, static_cast<ASInt32>(id)));
    });
}

bool PDFTool::isPDFVT() {
    if (!doc_)
        return false;
    return hostFrame(false, [&] {
        bool vt = false;
        CosObj root = CosDocGetRoot(PDDocGetCosDoc(doc_));
        CosObj dpartRoot = dictGet(root, "DPartRoot");
        vt = CosObjGetType(dpartRoot) == CosDict && dictKnown(dpartRoot, "RecordLevel");
        return vt;
    });
}

bool PDFTool::getPDFXVersion(char text[32]) {
    text[0] = 0;
    if (!doc_)
        return false;
    if (!hostFrame([&] {
            // Read through the host, which makes no information dictionary where there is none.
            PDDocGetInfo(doc_, "GTS_PDFXVersion", text, 32);
        })) {
        // Emptied again so that text left in the buffer by a failed read does not reach the
        // caller.
        text[0] = 0;
        return false;
    }
    return text[0] != 0;
}
