// Sheet mark parameters: which printer's marks the sheets carry and the geometry of each kind,
// and the dynamic marks file the ticket names.
#include <array>

#include "infra/dbg_client.h"
#include "infra/os_path.h"
#include "jdf/jdf_doc.h"
#include "jobticket/kvjdf_utils.h"
#include "jobticket/kvpdf_reader.h"

using JDF::KElement;
using JDF::WString;

namespace {

// Three numbers of a geometry attribute into out, when it holds exactly three.
void sheetMarksGeometry(const KvJDF_Leaf& params, const char* name, double* out) {
    // A missing attribute, like one with the wrong number of parts, leaves the caller's three
    // numbers alone, so the caller has to set its defaults beforehand.
    if (!params.HasAttribute(name))
        return;
    const std::vector<WString> parts = params.GetAttribute(name).tokenize(" \n\t");
    if (parts.size() != 3) {
        DBG_TRACE(DBG::LEVEL_WARNING, "KvPDF_Reader::getJT_SignatureMarkMode",
                  name << ": bad size (expected 3) : " << parts.size());
        return;
    }
    // Converted first, so a number that is no number leaves the outputs as they were.
    const std::array<double, 3> v = {parts[0].toDouble(), parts[1].toDouble(),
                                     parts[2].toDouble()};
    for (int i = 0; i < 3; ++i)
        out[i] = v[i];
}

// Values separated by single blanks.
std::vector<std::wstring> sheetMarksValues(const WString& text) {
    // Unlike the tokenizing used elsewhere here, this keeps empty values, so positions in the list
    // are preserved: two blanks between a and b give a, an empty value and b. An empty text gives
    // one empty value, so the result is never an empty list.
    std::vector<std::wstring> out;
    const std::wstring s = text.getWide();
    size_t start = 0;
    for (;;) {
        const size_t blank = s.find(L' ', start);
        out.push_back(s.substr(start, blank == std::wstring::npos ? std::wstring::npos
                                                                  : blank - start));
        if (blank == std::wstring::npos)
            break;
        start = blank + 1;
    }
    return out;
}

} // namespace

// Both returns give true, also when the dynamic marks file could not be read. Outputs without a
// matching attribute keep what the caller put in. The steps build on each other: the page cell's
// marks come after the sheet's and replace part of their results.
bool KvPDF_Reader::getJT_SignatureMarkMode(int& flags, double cut[3], double fold[3],
                                           double cutBlock[3], double collating[3],
                                           int& collatingMode, double sheetLay[3],
                                           DynamicMarksContents& dynamicMarks) {
    DBG_TRACE_SCOPE("KvPDF_Reader::getJT_SignatureMarkMode");
    if (layoutPreparationParams.isNull())
        return true;
    const KvJDF_Leaf params(layoutPreparationParams);
    sheetMarksGeometry(params, "KVX:CutMarkOWL", cut);
    sheetMarksGeometry(params, "KVX:FoldMarkOWL", fold);
    sheetMarksGeometry(params, "KVX:CutblockCutMarkOWL", cutBlock);
    sheetMarksGeometry(params, "KVX:CollatingMarkOWL", collating);
    sheetMarksGeometry(params, "KVX:SheetLayOWL", sheetLay);
    if (params.HasAttribute("KVX:CollatingMarkMode"))
        collatingMode = params.GetIntAttribute("KVX:CollatingMarkMode");
    if (params.HasAttribute("FrontMarkList")) {
        static const struct {
            const char* token;
            int bit;
        } kMarks[] = {{"CutMark", 1},
                      {"FoldMark", 2},
                      {"CutblockCutMark", 4},
                      {"CollatingMark", 8},
                      {"SheetLay", 16}};
        // Reset only when the attribute is there; otherwise the caller's flags stand. Bits add up
        // over the tokens, so "CutMark SheetLay" gives 1 + 16 = 17, and an unknown token adds
        // nothing.
        flags = 0;
        for (const WString& token : params.GetAttribute("FrontMarkList").tokenize(" \n\t"))
            for (const auto& m : kMarks)
                if (token == m.token)
                    flags |= m.bit;
    }
    const KElement cell = params.GetElement("PageCell");
    const std::vector<WString> cellMarks =
        cell.isNull() ? std::vector<WString>() : cell.GetAttribute("MarkList").tokenize(" \n\t");
    // Marks on the page cell override the front mark list altogether: a "FoldMark" there gave 2,
    // but a MarkList with "KVX:FormatMark" makes it 1, and one without that token makes it 0.
    if (!cellMarks.empty()) {
        flags = 0;
        for (const WString& token : cellMarks)
            if (token == "KVX:FormatMark")
                flags |= 1;
        const KElement format = params.GetElement("KVX:FormatMarks");
        if (!format.isNull() && format.HasAttribute("KVX:Position")) {
            const std::vector<WString> position =
                format.GetAttribute("KVX:Position").tokenize(" \n\t");
            // Only the first number is used, and only cut[0] changes. The other two keep the
            // values from KVX:CutMarkOWL or the caller, so this must run after the geometry was
            // read.
            if (!position.empty())
                cut[0] = position[0].toDouble();
        }
    }
    if (params.HasAttribute("KVX:DynamicMarksURL")) {
        // The URI has to be stored first, because the call takes it from the same structure. Its
        // result is not used: a failure shows in the log and in marks that were not renewed.
        dynamicMarks.uri = params.GetAttribute("KVX:DynamicMarksURL").getWide();
        getJT_DynamicMarksContents(dynamicMarks);
    }
    return true;
}

// Resolves contents.uri to a file, parses it and turns the children of its root into entries. Each
// failure is logged and returns false before the list is cleared, so the marks already held
// survive.
bool KvPDF_Reader::getJT_DynamicMarksContents(DynamicMarksContents& contents) {
    constexpr const char* kName = "KvPDF_Reader::getJT_DynamicMarksContents";
    DBG_TRACE_SCOPE(kName);
    WString path;
    if (!resolveURI(WString(contents.uri), WString(), path)) {
        DBG_TRACE(DBG::LEVEL_ERROR, kName, "Failed to resolve URI: " << WString(contents.uri));
        return false;
    }
    if (!OSPath(path.getWide()).isFile()) {
        DBG_TRACE(DBG::LEVEL_ERROR, kName, "File does not exist: " << path);
        return false;
    }
    JDF::JDFDoc doc;
    bool parsed = false;
    try {
        // The parser can report failure by its result or by an exception; both end in the same
        // flag and so in the same message below.
        parsed = doc.Parse(path);
    } catch (const std::exception&) {
        parsed = false;
    }
    if (!parsed || doc.GetRoot().isNull()) {
        DBG_TRACE(DBG::LEVEL_ERROR, kName, "Failed to parse: " << path);
        return false;
    }
    const KElement root = doc.GetRoot();
    if (root.GetNodeName() != "DynamicMarks") {
        DBG_TRACE(DBG::LEVEL_ERROR, kName,
                  "File: " << path << " does not contain a 'DynamicMarks' element!");
        return false;
    }
    // Cleared only once the root element has been accepted, so a repeated call replaces the marks
    // instead of adding to them.
    contents.marks.clear();
    for (const KElement& child : root.GetChildElements()) {
        // A child without a Default attribute gives no entry, even if it has a Variable.
        if (!child.HasAttribute("Default"))
            continue;
        DynamicMarkEntry entry;
        entry.name = child.GetNodeName().getWide();
        entry.defaultValues = sheetMarksValues(child.GetAttribute("Default"));
        // Variable is optional; without it the entry is kept with its default values and an empty
        // variable list.
        if (!entry.defaultValues.empty() && child.HasAttribute("Variable"))
            entry.variableValues = sheetMarksValues(child.GetAttribute("Variable"));
        contents.marks.push_back(std::move(entry));
    }
    return true;
}
