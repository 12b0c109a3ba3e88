// The facade's parts for the variable marks: host documents opened from a file, CJK text, page
// copies, spot-coloured patches and the recolouring of a PDF mark page for a surface.
#include <algorithm>
#include <cstring>
#include <set>
#include <string>

#include "base/any_info.h"
#include "base/file_path.h"
#include "base/text_convert.h"
#include "color/cmm_para.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "fpsdk/calls.h"
#include "infra/dbg_client.h"
#include "infra/os_path.h"
#include "jdf/wstring.h"
#include "jobticket/impo_sheet_rec.h"
#include "jobticket/kv_pdf_tool.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/page_boxes.h"
#include "pdf/cos/stream_data.h"
#include "pdf/doc/pdf_cjk_text.h"
#include "pdf/doc/pdf_col_match.h"
#include "pdf/doc/pdf_tool.h"

using JDF::WString;

namespace {

FilePath kvMarksTempFolder() {
    return FilePath(OSPath::getTempPath().getPath().c_str());
}

// The position in this list is the index of the occurs flags in handleUsedColors, so the order
// here and there must agree. Names are compared exactly, including case.
const char* const kKvProcessNames[4] = {"Cyan", "Magenta", "Yellow", "Black"};

// A colorant record as a colour of the tables: name, type 1 to 5 (else 0), components,
// neutral density, alias, overprint and output mode.
std::unique_ptr<SColor> kvColourOf(const ImpoColorant& c) {
    // A type outside 1 to 5 becomes 0, the type handleUsedColors also gives the process colours it
    // adds itself.
    const int type = c.colorType >= 1 && c.colorType <= 5 ? c.colorType : 0;
    // The count is held to 0..8 and a result of 0 is then read as four components: a record with
    // 12 gives 8, one with 0 or -3 gives 4.
    const int count = std::clamp(c.componentCount, 0, 8);
    auto ink = std::make_unique<SColor>(WString(c.name).getUTF8().c_str(), type,
                                        count > 0 ? count : 4, c.colorValues, -1.0);
    ink->setNeutralDensity(c.density);
    const std::string alias = WString(c.alias).getUTF8();
    if (!alias.empty())
        ink->setAlias(alias.c_str());
    // Only 0 and 1 pass through; any other value in the record becomes 2. The output mode below
    // falls back to 2 in the same way, so 5 or a negative number ends as 2.
    ink->setOverprint(c.overprint == 0 || c.overprint == 1 ? c.overprint : 2);
    const int m = c.outputMode;
    ink->setOutput(m == 0 || m == 1 || m == 3 || m == 4 || m == 6 ? m : 2);
    return ink;
}

// A null colour or a null name gives an empty string, so callers compare text and never pointers.
std::string kvName(const SColor* c) {
    return c && c->getName() ? c->getName() : "";
}

std::string kvAlias(const SColor* c) {
    return c && c->getAlias() ? c->getAlias() : "";
}

// The decoded data of a stream as far as the host can read it; false when the read ended in
// an error (the host then marks the document repaired).
bool kvReadStream(CosObj stream, std::string& out) {
    // Whatever was appended before an error stays in out; readContents stores exactly that part
    // when it rewrites a damaged stream.
    out.clear();
    ASStm stm = nullptr;
    bool whole = true;
    DURING
    stm = CosStreamOpenStm(stream, cosOpenFiltered);
    char block[16384];
    // The break leaves only this loop. A return from here would jump out of the DURING block
    // without restoring the host's exception frame.
    for (;;) {
        const ASTArraySize n = ASStmRead(block, 1, sizeof block, stm);
        if (n > 0)
            out.append(block, static_cast<size_t>(n));
        // A short read marks the end: 40000 bytes arrive as 16384, 16384 and 7232. A stream of
        // exactly 16384 bytes needs a second read that returns 0.
        if (n < static_cast<ASTArraySize>(sizeof block))
            break;
    }
    HANDLER
    whole = false;
    END_HANDLER
    if (stm) {
        // The close has its own handler, so an error raised by it neither reaches the caller nor
        // changes the result of the read.
        DURING
        ASStmClose(stm);
        HANDLER
        END_HANDLER
    }
    return whole;
}

// Reads every form the resources draw, and the forms those draw; false when one is damaged.
bool kvFormsReadable(CosObj resources, std::set<ASInt32>& seen, int depth) {
    // Forms nested beyond depth 32 are not read and count as readable, as does a form without a
    // resource dictionary.
    if (depth > 32 || !pdfIsDictOrStream(resources))
        return true;
    bool whole = true;
    for (const PDFEntry& e : pdfEntries(pdfDictGet(resources, "XObject"))) {
        if (CosObjGetType(e.value) != CosStream ||
            !pdfNameIs(pdfDictGet(e.value, "Subtype"), "Form"))
            continue;
        // An indirect form is read once per page walk, because seen is shared by the whole
        // recursion. This also ends the walk when forms refer to each other in a circle.
        if (CosObjIsIndirect(e.value) && !seen.insert(CosObjGetID(e.value)).second)
            continue;
        std::string data;
        // The read stands left of && so that it runs even after an earlier form failed. The data
        // itself is dropped; only whether it decodes matters.
        whole = kvReadStream(e.value, data) && whole;
        whole = kvFormsReadable(pdfDictGet(e.value, "Resources"), seen, depth + 1) && whole;
    }
    return whole;
}

} // namespace

// The result is never null. A failure shows in the message list, and the facade then has no tool_,
// which the other methods here test before they touch a document.
std::unique_ptr<KvPDFTool> KvPDFTool::openHostDocument(const char* source) {
    DBG_TRACE_SCOPE("KvPDFTool::openHostDocument");
    std::unique_ptr<KvPDFTool> tool(new KvPDFTool());
    PDDoc doc = nullptr;
    if (source && *source && OSPath(DBG::toWide(source)).isFile()) {
        DURING
        ASFileSys fs = ASGetDefaultFileSys();
        ASPathName path = ASFileSysCreatePathName(fs, ASAtomFromString("Cstring"), source, nullptr);
        if (path) {
            // The final true lets the host repair a damaged file while opening it; without an
            // authorization callback no password is asked for.
            doc = PDDocOpen(path, fs, nullptr, true);
            // The path object belongs to this function, not to the document, so it is released
            // once the open has returned.
            ASFileSysReleasePath(fs, path);
        }
        HANDLER
        doc = nullptr;
        END_HANDLER
    }
    if (!doc) {
        tool->info_->addMessageUTF8(kInfoError, 53, source ? source : "", kInfoAddNew);
        return tool;
    }
    tool->tool_ = std::make_unique<PDFColMatch>(doc, kvMarksTempFolder(), tool->info_.get(),
                                                nullptr, nullptr, FilePath());
    return tool;
}

// The handle is fetched first because the facade is gone after reset, and the document is closed
// last so that it is still open while the facade is destroyed. An empty tool gives a null handle.
void KvPDFTool::closeWithHostDocument(std::unique_ptr<KvPDFTool>& tool) {
    _t_PDDoc* doc = tool ? tool->getPDDoc() : nullptr;
    tool.reset();
    closeHostDocument(doc);
}

// The result is the script number addCJKTextToContents takes. The match is exact, so "chinese"
// gives 0, as does a null name.
int KvPDFTool::cjkScript(const char* fontName) {
    if (!fontName)
        return 0;
    if (std::strcmp(fontName, "Chinese") == 0)
        return 1;
    if (std::strcmp(fontName, "Japanese") == 0)
        return 2;
    if (std::strcmp(fontName, "Korean") == 0)
        return 3;
    return 0;
}

bool KvPDFTool::addCJKTextToContents(int page, const char* colorName, int model,
                                     const double* values, int script, const double* fontSize,
                                     const char* text, const double* x, const double* y,
                                     const double* tint) {
    DBG_TRACE_SCOPE("KvPDFTool::addCJKTextToContents");
    if (!tool_ || !tool_->getPDDoc() || !text)
        return true;
    // Script numbers are turned into the language numbers of addCJKTextLine: 1 to 6, 2 to 5, 3 to
    // 7, anything else to 0.
    const int language = script == 1 ? 6 : script == 2 ? 5 : script == 3 ? 7 : 0;
    // model is passed as the number of components, so model 4 makes the ink take four numbers from
    // values.
    SColor ink(colorName, 1, model, values, -1);
    const FilePath fontFile(WString(cjkFontFile_).getUTF8().c_str());
    addCJKTextLine(*tool_, page, &ink, language, fontFile, fontSize,
                   ::utf8ToUtf16(std::string_view(text)), x, y, tint);
    return true;
}

bool KvPDFTool::keepReadableContents(int page) {
    DBG_TRACE_SCOPE("KvPDFTool::keepReadableContents");
    return readContents(page, DamagedStreams::Rewritten);
}

bool KvPDFTool::contentsReadable(int page) {
    DBG_TRACE_SCOPE("KvPDFTool::contentsReadable");
    return readContents(page, DamagedStreams::Left);
}

// Shared by keepReadableContents and contentsReadable, which differ only in damaged. Without a
// document there is nothing damaged and the answer is true; a page that cannot be acquired gives
// false.
bool KvPDFTool::readContents(int page, DamagedStreams damaged) {
    if (!tool_ || !tool_->getPDDoc())
        return true;
    PDDoc doc = tool_->getPDDoc();
    bool whole = true;
    PDPage p = nullptr;
    DURING
    p = PDDocAcquirePage(doc, page);
    CosDoc cos = PDDocGetCosDoc(doc);
    CosObj pageObj = PDPageGetCosObj(p);
    // A damaged stream gives way to what could be read of it, stored anew: the copies of the
    // page then hold no data that fails to decode.
    auto readable = [&](CosObj stream) {
        std::string data;
        // An intact stream is returned as the same object, which is how the callers below tell by
        // CosObjEqual that nothing has to be put back.
        if (kvReadStream(stream, data))
            return stream;
        whole = false;
        if (damaged == DamagedStreams::Left)
            return stream;
        // The new stream takes its attributes from the old dictionary, but its Filter is set to
        // FlateDecode, since the bytes are handed over decoded and no longer match the old
        // encoding.
        CosObj dict = pdfStreamAttrsForRewrite(cos, CosStreamDict(stream), 2);
        pdfDictPut(dict, "Filter", CosNewName(cos, false, ASAtomFromString("FlateDecode")));
        return pdfNewStreamFromBytes(cos, data.data(), data.size(), StreamBytes::Decoded, dict);
    };
    CosObj contents = pdfDictGet(pageObj, "Contents");
    if (CosObjGetType(contents) == CosStream) {
        CosObj kept = readable(contents);
        if (!CosObjEqual(kept, contents))
            pdfDictPut(pageObj, "Contents", kept);
    } else if (CosObjGetType(contents) == CosArray) {
        // Each damaged part is replaced at its own index, so the parts keep their order; the
        // page's content is their concatenation. Entries that are no streams are passed over.
        for (ASInt32 i = 0; i < CosArrayLength(contents); ++i) {
            CosObj part = CosArrayGet(contents, i);
            if (CosObjGetType(part) != CosStream)
                continue;
            CosObj kept = readable(part);
            if (!CosObjEqual(kept, part))
                CosArrayPut(contents, i, kept);
        }
    }
    // This must come before the forms are read: up to here whole speaks only of the content
    // streams, so the host is told of a change only when one was really replaced.
    if (!whole && damaged == DamagedStreams::Rewritten)
        PDPageNotifyContentsDidChangeEx(p, true);
    std::set<ASInt32> seen;
    // Resources may be inherited from a parent node of the page tree, hence the inherited lookup.
    // Forms are only read, never rewritten, even in Rewritten mode, so a damaged form makes the
    // result false and stays as it is.
    whole = kvFormsReadable(pdfGetInheritedKey(pageObj, ASAtomFromString("Resources")), seen, 0) &&
            whole;
    HANDLER
    whole = false;
    END_HANDLER
    if (p) {
        // The page is released on both the normal and the failed path, and an error from the
        // release is swallowed.
        DURING
        PDPageRelease(p);
        HANDLER
        END_HANDLER
    }
    return whole;
}

bool KvPDFTool::addPage(KvPDFTool* source, int first, int last) {
    DBG_TRACE_SCOPE("KvPDFTool::addPage");
    if (!tool_ || !tool_->getPDDoc() || !source || !source->tool_ ||
        !source->tool_->getPDDoc())
        return false;
    return tool_->addPage(source->tool_.get(), first, last, nullptr, nullptr,
                          PDFTool::kOwnCopyCache);
}

bool KvPDFTool::addRectToContents(int page, const char* colorName, int count,
                                  const double* values, const double rect[4],
                                  const double* matrix, double tint) {
    DBG_TRACE_SCOPE("KvPDFTool::addRectToContents");
    if (!tool_ || !tool_->getPDDoc())
        return false;
    // An opaque knockout ink; a spot keeps its own components.
    SColor ink(colorName, 2, count, values, -1);
    ink.setOverprint(1);
    // A width of 0 asks for a filled rectangle. Both values are passed by address and so need to
    // be named variables.
    const double width = 0, dash = 0;
    return tool_->addRectToContents(page, &ink, rect, matrix, &tint, &width, &dash);
}

// Works on two tables: D holds the colours the pages use, J those of the surface. The loops only
// write aliases and values into the entries of D; the pages change in the final steps, which apply
// D. Only mappings not already in marks are returned, so an empty result can also mean that no new
// one was needed.
std::vector<ImpoColorant> KvPDFTool::handleUsedColors(int first, int last,
                                                      const std::vector<ImpoColorant>& surface,
                                                      const std::vector<ImpoColorant>& marks,
                                                      Recolouring recolouring) {
    DBG_TRACE_SCOPE("KvPDFTool::handleUsedColors");
    const bool dropProcess = recolouring.dropProcess, mapSpots = recolouring.mapSpots,
               sort = recolouring.sort;
    std::vector<ImpoColorant> result;
    if (!tool_ || !tool_->getPDDoc())
        return result;

    // The colours the pages use, the process colours always among them.
    SColTable D(20);
    D.addProcessColors();
    tool_->fillColorTable(&D, first, last, InkOutput::Own);

    // The surface's colours, completed by the process colours it lacks.
    SColTable J(20);
    bool occurs[4] = {false, false, false, false};
    for (const ImpoColorant& c : surface) {
        J.add(kvColourOf(c));
        const std::string name = WString(c.name).getUTF8();
        for (int k = 0; k < 4; ++k)
            occurs[k] = occurs[k] || name == kKvProcessNames[k];
    }
    for (int k = 0; k < 4; ++k)
        if (!occurs[k]) {
            // A missing process colour enters the table with zero values, so every process name
            // has a partner in J. Only occurs still tells which ones the surface really has.
            const double zero[4] = {0, 0, 0, 0};
            J.add(std::make_unique<SColor>(kKvProcessNames[k], 0, 4, zero, -1.0));
        }
    // Spot colours are paired greedily in table order, so sorting can change which surface colour
    // a page colour receives.
    if (sort) {
        D.sort();
        J.sort();
    }

    // Process plates the surface does not print leave the page.
    if (dropProcess)
        for (int i = 0; i < D.getCount(); ++i) {
            SColor* P = D.at(i);
            if (!P->IsProcessColor())
                continue;
            const std::string name = kvName(P);
            for (int j = 0; j < J.getCount(); ++j) {
                const SColor* Q = J.at(j);
                if (!Q->IsProcessColor() || kvName(Q) != name)
                    continue;
                int k = 0;
                while (k < 4 && name != kKvProcessNames[k])
                    ++k;
                // With a surface of Cyan and Black, Magenta and Yellow get the alias "None", the
                // PDF colorant name that leaves no marks, while Cyan and Black keep their own
                // names.
                if (k < 4 && !occurs[k])
                    P->setAlias("None");
                else
                    P->setAlias(name.c_str());
            }
        }

    // Spot colours of the page that the surface has under the same name stay as they are.
    std::set<std::string> sameNamed;
    for (int i = 0; i < D.getCount(); ++i)
        for (int j = 0; j < J.getCount(); ++j)
            if (!J.at(j)->IsProcessColor() && kvName(D.at(i)) == kvName(J.at(j)))
                sameNamed.insert(kvName(D.at(i)));
    // Holds names from both sides, page colours already mapped and surface colours already given
    // away, so one surface colour serves at most one page colour per call.
    std::set<std::string> used;
    for (int i = 0; i < D.getCount(); ++i) {
        SColor* P = D.at(i);
        const std::string pName = kvName(P);
        if (P->IsProcessColor() || sameNamed.count(pName) || used.count(pName))
            continue;
        bool settled = false;
        for (int j = 0; j < J.getCount() && !settled; ++j) {
            const SColor* Q = J.at(j);
            const std::string qName = kvName(Q);
            // With mapSpots off every candidate is skipped here, so a page spot the surface does
            // not have by name ends with the alias "None" below.
            if (Q->IsProcessColor() || used.count(qName) || P->hasSameValues(*Q) || !mapSpots)
                continue;
            double cmyk[4] = {0, 0, 0, 0};
            Q->getCMYK(cmyk);
            // The page colour takes the candidate's values and alias before the candidate is
            // accepted. If it is refused further down, the next candidate overwrites them.
            P->setCMYK(cmyk);
            P->setAlias(qName.c_str());
            const auto byName = std::find_if(marks.begin(), marks.end(), [&](const ImpoColorant& m) {
                return WString(m.name).getUTF8() == pName;
            });
            if (byName != marks.end()) {
                // An earlier mark already mapped this colour: the same mapping again.
                P->setAlias(WString(byName->alias).getUTF8().c_str());
                // The recorded values and alias replace the candidate's, so one spot looks the
                // same in all marks. Nothing is added to result, because the caller already holds
                // this mapping.
                P->setCMYK(byName->colorValues);
                used.insert(qName);
                used.insert(pName);
                settled = true;
                continue;
            }
            const std::string alias = kvAlias(P);
            if (std::any_of(marks.begin(), marks.end(), [&](const ImpoColorant& m) {
                    return WString(m.alias).getUTF8() == alias;
                }))
                continue; // taken by an earlier mark colour
            // For page spots Logo and Gold and surface spots Red and Blue, in that order and with
            // differing values, Logo is mapped to Red, both names become used, and Gold goes on to
            // Blue. Were Red the only one, Gold would get "None".
            ImpoColorant mapped;
            mapped.name = WString(pName).getWide();
            mapped.alias = WString(alias).getWide();
            // These are the surface colour's CMYK values set above, not the page's original ones,
            // hence the fixed count of four.
            P->getCMYK(mapped.colorValues);
            mapped.componentCount = 4;
            result.push_back(mapped);
            used.insert(qName);
            used.insert(pName);
            settled = true;
        }
        if (!settled)
            P->setAlias("None");
    }

    // Recolour: spot names mapped, aliases applied, the pages matched to the table.
    CmmPara para;
    para.setColorTable(D);
    int n = 0;
    // D goes through the mapping first, then has its aliases applied, and only then becomes the
    // tool's table for run; the order matters because each step works on the state the last one
    // left.
    tool_->mapSpotColors(D, &n, first, last);
    D.applyAliases();
    tool_->setColorTable(D);
    // The count from mapSpotColors is handed to run by address through a copy of the width it
    // expects.
    int32_t usedInfo = n;
    tool_->run(&para, &usedInfo, first, last, kColourMatchSwitches, nullptr, 0);
    return result;
}
