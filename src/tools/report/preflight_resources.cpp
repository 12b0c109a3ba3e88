// The fix-ups of a preflight run that work on resources the pages share, once after all page
// contents: halftones, smoothness, flatness and transfer functions in ExtGState dictionaries,
// PostScript XObjects, and LZW or Crypt filters of XObjects. Also the flatness, smoothness and
// halftone judgement of one object.
#include "tools/report/preflight_maker.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/c_locale.h"
#include "base/fixed_point.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/gs_ext_params.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/cos/pdf_halftone.h"
#include "pdf/cos/pdf_ximage.h"
#include "pdf/cos/stream_data.h"
#include "pdf/content/pdf_gstate.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/pdf_tool_util.h"
#include "pdf/layers/pdf_layer.h"

namespace {

// The keys and values of a dictionary, taken before the caller replaces values in it.
std::vector<std::pair<CosObj, CosObj>> dictEntries(CosObj dict) {
    std::vector<std::pair<CosObj, CosObj>> entries;
    // The callback captures nothing so that it can pass as a plain C function pointer, and the
    // vector therefore travels through the data argument. Returning true keeps the enumeration
    // going to the last entry.
    CosObjEnum(
        dict,
        [](CosObj key, CosObj value, void* data) -> ASBool {
            static_cast<std::vector<std::pair<CosObj, CosObj>>*>(data)->emplace_back(key, value);
            return true;
        },
        &entries);
    return entries;
}

// The type test comes first, so that the name value is asked only of a name. A missing entry
// arrives as a null object and simply gives false.
bool nameIs(CosObj obj, const char* name) {
    return CosObjGetType(obj) == CosName && std::strcmp(ASAtomGetString(CosNameValue(obj)), name) == 0;
}

// A Filter entry may be one name or an array of names for a chain, and both forms are searched.
// With [ASCII85Decode LZWDecode] the question for LZWDecode gives true; an absent Filter gives
// false.
bool filterListHas(CosObj filter, const char* name) {
    if (nameIs(filter, name))
        return true;
    if (CosObjGetType(filter) == CosArray)
        for (ASTArraySize i = 0; i < CosArrayLength(filter); ++i)
            if (nameIs(CosArrayGet(filter, i), name))
                return true;
    return false;
}

// HT may also be a name such as Default, which gives false here. Dictionary and stream both count,
// because halftones with threshold data are streams.
bool isHalftoneObject(CosObj ht) {
    return CosObjGetType(ht) == CosDict || CosObjGetType(ht) == CosStream;
}

// The keys of a stream halftone lie in its attached dictionary. Anything that is not a stream
// comes back unchanged, so callers test with isHalftoneObject first.
CosObj halftoneDict(CosObj ht) {
    return CosObjGetType(ht) == CosStream ? CosStreamDict(ht) : ht;
}

} // namespace

// Chooses the check item that a halftone falls under. The program's own halftones are recognised
// first, whatever their type. Of the others, type 5 without an HTP entry in extGState gives
// OPDFXHT, while type 5 with HTP, or type 1, gives ONonPDFXHT. A null extGState counts as having
// no HTP, and own may be null when the caller does not need it.
int PreflightMaker::halftoneCheckOf(CosObj ht, CosObj extGState, bool* own) {
    PDFHalftone halftone(ASAtomNull, ht);
    int type = 0;
    const bool ours = describeHalftone(halftone, &type);
    if (own)
        *own = ours;
    if (ours)
        return Check::OKRVSHT;
    CosObj typeEntry = pdfDictGet(halftoneDict(ht), "HalftoneType");
    const bool type5 = CosObjGetType(typeEntry) == CosInteger && CosIntegerValue(typeEntry) == 5;
    const bool phase = CosObjGetType(extGState) == CosDict &&
                       CosObjGetType(pdfDictGet(extGState, "HTP")) != CosNull;
    return type5 && !phase ? Check::OPDFXHT : Check::ONonPDFXHT;
}

// Judges one layer and returns true only when its flatness was changed. Smoothness and halftones
// are merely reported here, with severity "fixed" when applyResourceFixes is going to alter them
// in the shared dictionaries. With report false no message is added and flatness stays as it is,
// but the halftone part can still clear the page's PDF/X flag. The page number must be a valid
// index into pdfxFlags.
bool PreflightMaker::checkHalftoneAndFlatness(PDFLayer& layer, int page, bool fix,
                                              const double box[4], ReportMessage& scratch,
                                              bool report) {
    const size_t slot = static_cast<size_t>(page);
    bool changed = false;
    // Flatness of the object's line state, judged against the profile's range.
    const CheckItem& flatness = item(kGroupContent, Check::OFlatness);
    const PDFLineState* line = layer.findLineState();
    // Two parameters are needed because they are the low and high ends of the range. A line state
    // that marks flatness as unset has no value to judge.
    if (report && flatness.severity != kSevIgnore && flatness.count() >= 2 && line &&
        !(line->unsetMask & PDFLineState::kUnsetFlatness)) {
        const double f = ASFixedToFloat(line->flatness);
        const double low = flatness.getReal(0), high = flatness.getReal(1);
        // The margin is half of the last digit printed, so a value that would read the same as the
        // limit is not reported: with a high end of 1.0, 1.04 passes and 1.2 does not.
        if (f < low - 0.05 || f > high + 0.05) {
            char found[32], range[48];
            formatC(found, sizeof found, "%.1lf", f);
            formatC(range, sizeof range, "%.1lf-%.1lf", low, high);
            int severity = flatness.severity;
            if (fix && flatness.action != kActNone && flatness.severity != kSevInfo) {
                // The next layer keeps the state it had.
                for (PDFLayer* next = layer.next; next; next = next->next) {
                    if (next->isMarker())
                        continue;
                    // Only the nearest following layer that is not a marker needs the old state,
                    // and only if it would otherwise take over the corrected one. This happens
                    // while line still describes the old values.
                    if (!next->hasOwnLineState())
                        next->setLineState(line, PDFLayer::OwnPart::IfGiven);
                    break;
                }
                // Working on a copy keeps the other line settings and leaves the state found
                // through findLineState untouched.
                PDFLineState fixed(*line);
                // The value is already known to be out of range, so this test only tells the side.
                // For the range 1 to 2, a flatness of 3 is not below 0.99 and becomes 2.
                fixed.flatness = ASFloatToFixed(f < low - 0.01 ? low : high);
                layer.setLineState(&fixed, PDFLayer::OwnPart::IfGiven);
                severity = kSevFixed;
                changed = true;
            }
            addObjectMessage(scratch, page, kGroupContent, Check::OFlatness, severity,
                             format("IDS_PDFR_CONTENT_FLATNESS",
                                    {static_cast<const char*>(found),
                                     static_cast<const char*>(range)}),
                             box);
        }
    }
    const PDFGSExtParams* ext = layer.findGSExtParams();
    // Smoothness of shadings, set right by the document pass.
    const CheckItem& smooth = item(kGroupContent, Check::OSmoothness);
    // Without extended parameters both SM and, further down, HT are null objects, so the type
    // tests skip those parts.
    CosObj sm = ext ? ext->object(PDFGSExtParams::kSM) : CosNewNull();
    if (report && smooth.severity != kSevIgnore && smooth.count() >= 2 &&
        layer.getKind() == PDFLayer::kShade &&
        (CosObjGetType(sm) == CosInteger || CosObjGetType(sm) == CosReal)) {
        const double value = ASFixedToFloat(CosFixedValue(sm));
        const double low = smooth.getReal(0), high = smooth.getReal(1);
        // Values are fractions but are shown as percentages: 0.05 against 0 to 0.02 reads 5.0%
        // against 0.0-2.0%. The margin equals the one used for SM in applyResourceFixes; keep the
        // two alike, or a message could say "fixed" for a value that pass leaves alone.
        if (value < low - 0.005 || value > high + 0.005) {
            char found[32], range[48];
            formatC(found, sizeof found, "%.1lf%%", value * 100);
            formatC(range, sizeof range, "%.1lf-%.1lf%%", low * 100, high * 100);
            const int severity = fix && smooth.action != kActNone && smooth.severity != kSevInfo
                                     ? kSevFixed
                                     : smooth.severity;
            addObjectMessage(scratch, page, kGroupContent, Check::OSmoothness, severity,
                             format("IDS_PDFR_CONTENT_SMOOTHNESS",
                                    {static_cast<const char*>(found),
                                     static_cast<const char*>(range)}),
                             box);
        }
    }
    // Halftones.
    CosObj ht = ext ? ext->object(PDFGSExtParams::kHT) : CosNewNull();
    if (isHalftoneObject(ht)) {
        // ht can be a halftone only if ext supplied it, so ext is not null here. The ExtGState
        // applied last is the one searched for HTP.
        CosObj owner = ext->appliedCount() > 0 ? ext->applied(ext->appliedCount() - 1) : CosNewNull();
        const int check = halftoneCheckOf(ht, owner, nullptr);
        // The text is copied into a string at once, so later use of the shared buffer cannot alter
        // it. It has to be read after halftoneCheckOf, which describes the halftone.
        const std::string description = textBuffer();
        const CheckItem& screen = item(kGroupContent, check);
        int severity = screen.severity;
        if (fix && screen.action == kActRemove && screen.severity != kSevInfo &&
            screen.severity != kSevIgnore)
            severity = kSevFixed;
        if (report && screen.severity != kSevIgnore)
            addObjectMessage(scratch, page, kGroupContent, check, severity, description.c_str(),
                             box);
        // A halftone that will be removed does not cost the page its PDF/X flag; one that stays
        // does, even if its item is ignored. The flag is only ever cleared here, so an earlier
        // failure on the page persists.
        if (check == Check::ONonPDFXHT && severity != kSevFixed)
            pdfxFlags[slot] = 0;
    }
    return changed;
}

// Works page by page through the resource dictionaries, then removes PostScript XObjects in a
// second loop. A null selection means all pages; otherwise it needs an entry for each page of the
// document. The changes go into shared objects, so the steps must tolerate meeting an object again
// on a later page.
bool PreflightMaker::applyResourceFixes(PDFTool& doc, const uint8_t* selection) {
    const CheckItem& transfer = item(kGroupContent, Check::OTransfer);
    const CheckItem& smooth = item(kGroupContent, Check::OSmoothness);
    const CheckItem& flat = item(kGroupContent, Check::OFlatness);
    const CheckItem& ps = item(kGroupContent, Check::OPS);
    const CheckItem& filter = item(kGroupPDFX, Check::XFilter);
    const CheckItem& index = item(kGroupImage, Check::IIndex);
    const bool rebuildIndexed = index.action == kActChange && index.severity != kSevInfo &&
                                index.severity != kSevIgnore;
    // Rebuilt images by their old stream: an image shared by pages is rebuilt once.
    std::vector<std::pair<CosObj, CosObj>> rebuilt;
    // Fixes are made only for items that count as warnings or errors; informative and ignored ones
    // leave the document as it is.
    auto strong = [](const CheckItem& c) {
        return c.severity == kSevWarning || c.severity == kSevError;
    };
    const int pages = doc.numPages();
    for (int p = 0; p < pages && p < pageCount_; ++p) {
        if (selection && !selection[p])
            continue;
        // Library errors raised from here on end in the handler below. The block must not be left
        // by return or by a continue of the page loop, since that would skip the handler's
        // clean-up; the continues inside belong to inner loops.
        DURING
        CosDoc cos = doc.getCosDoc();
        PageHolder holder(doc.getPDDoc(), p);
        CosObj resources = pdfDictGet(holder.obj(), "Resources");
        CosObj states = CosObjGetType(resources) == CosDict ? pdfDictGet(resources, "ExtGState")
                                                             : CosNewNull();
        std::vector<CosObj> dicts;
        if (CosObjGetType(states) == CosDict)
            CosObjEnum(
                states,
                [](CosObj, CosObj value, void* data) -> ASBool {
                    if (CosObjGetType(value) == CosDict)
                        static_cast<std::vector<CosObj>*>(data)->push_back(value);
                    return true;
                },
                &dicts);
        // A dictionary shared by several pages comes by repeatedly without harm: after the first
        // visit HT is a name, the values lie within range and the removed keys are absent.
        for (CosObj gs : dicts) {
            // a. Halftones.
            CosObj ht = pdfDictGet(gs, "HT");
            if (isHalftoneObject(ht)) {
                const CheckItem& screen = item(kGroupContent, halftoneCheckOf(ht, gs, nullptr));
                if (screen.action == kActRemove && strong(screen)) {
                    // HTP goes together with the halftone, since it gave the phase for the screen
                    // that is being dropped.
                    pdfDictPut(gs, "HT", CosNewName(cos, false, ASAtomFromString("Default")));
                    pdfDictRemove(gs, "HTP");
                }
            }
            // b., c. Smoothness and flatness into their ranges.
            auto intoRange = [&](const CheckItem& c, const char* key, double margin) {
                // A missing key reads as null and is left missing, so no SM or FL is added to a
                // state that had none. For a range of 0 to 0.02 and a margin of 0.005, 0.05
                // becomes 0.02 while 0.024 stays.
                CosObj v = pdfDictGet(gs, key);
                if (c.action == kActNone || !strong(c) || c.count() < 2 ||
                    (CosObjGetType(v) != CosInteger && CosObjGetType(v) != CosReal))
                    return;
                const double x = ASFixedToFloat(CosFixedValue(v));
                const double low = c.getReal(0), high = c.getReal(1);
                if (x < low - margin)
                    pdfDictPut(gs, key, CosNewFixed(cos, false, ASFloatToFixed(low)));
                else if (x > high + margin)
                    pdfDictPut(gs, key, CosNewFixed(cos, false, ASFloatToFixed(high)));
            };
            intoRange(smooth, "SM", 0.005);
            intoRange(flat, "FL", 0.005);
            // d. Transfer functions, also those of the halftones; a halftone that only
            // carried this program's transfer marker goes with them.
            if (transfer.action != kActNone && strong(transfer)) {
                // Both keys have to go, because TR2 takes precedence over TR where both are
                // present.
                pdfDictRemove(gs, "TR");
                pdfDictRemove(gs, "TR2");
                // ht is still the object read before the halftone step, even if that step has just
                // put Default in its place.
                if (isHalftoneObject(ht)) {
                    CosObj hd = halftoneDict(ht);
                    if (CosObjGetType(pdfDictGet(hd, "KRVSTransfer")) != CosNull) {
                        pdfDictPut(gs, "HT", CosNewName(cos, false, ASAtomFromString("Default")));
                    } else {
                        // The halftone keeps its screen and loses only the function. It is edited
                        // in place, so other states that use the same object are affected too.
                        pdfDictRemove(hd, "TransferFunction");
                    }
                }
            }
        }
        // 3., 4. XObjects whose filters PDF/X does not allow get plain Flate data.
        CosObj xobjects = CosObjGetType(resources) == CosDict ? pdfDictGet(resources, "XObject")
                                                               : CosNewNull();
        if (filter.action != kActNone && CosObjGetType(xobjects) == CosDict) {
            const std::vector<std::pair<CosObj, CosObj>> entries = dictEntries(xobjects);
            for (const auto& entry : entries) {
                CosObj stream = entry.second;
                if (CosObjGetType(stream) != CosStream)
                    continue;
                CosObj sd = CosStreamDict(stream);
                CosObj f = pdfDictGet(sd, "Filter");
                // A chain that also contains an image codec, such as [LZWDecode DCTDecode], is
                // left alone. Streams already replaced through a shared XObject dictionary now
                // name FlateDecode and are passed over as well.
                if (!(filterListHas(f, "LZWDecode") || filterListHas(f, "Crypt")) ||
                    filterListHas(f, "DCTDecode") || filterListHas(f, "JPXDecode") ||
                    filterListHas(f, "JBIG2Decode") || filterListHas(f, "CCITTFaxDecode"))
                    continue;
                std::vector<char> data;
                // A stream that cannot be decoded keeps its old data and its place in the
                // dictionary.
                if (!pdfReadStreamData(stream, data))
                    continue;
                CosObj attrs = pdfStreamAttrsForRewrite(cos, sd, 8);
                pdfDictPut(attrs, "Filter", CosNewName(cos, false, ASAtomFromString("FlateDecode")));
                // The bytes are handed over as decoded data, and the Filter entry put into the
                // attributes just before names the encoding for the new stream.
                CosObj fresh = pdfNewStreamFromBytes(cos, data.data(), data.size(),
                                                     StreamBytes::Decoded, attrs);
                if (CosObjGetType(fresh) == CosStream)
                    CosDictPut(xobjects, CosNameValue(entry.first), fresh);
            }
        }
        // 4. Indexed images with a colour-key mask become images of their base space with a
        // stencil mask.
        if (rebuildIndexed && CosObjGetType(xobjects) == CosDict) {
            // The entries are taken anew, because the filter step may have replaced streams; the
            // old list would bring back the LZW versions.
            const std::vector<std::pair<CosObj, CosObj>> entries = dictEntries(xobjects);
            for (const auto& entry : entries) {
                CosObj stream = entry.second;
                // An array under Mask is a colour-key range, such as [5 5] for index 5. An
                // explicit stencil mask would be a stream and needs no conversion.
                if (CosObjGetType(stream) != CosStream ||
                    CosObjGetType(pdfDictGet(CosStreamDict(stream), "Mask")) != CosArray)
                    continue;
                CosObj fresh = CosNewNull();
                for (const auto& done : rebuilt)
                    if (CosObjEqual(done.first, stream))
                        fresh = done.second;
                // Null means that no earlier page has rebuilt this stream. Images that could not
                // be converted are not remembered, so they are tried again wherever they recur.
                if (CosObjGetType(fresh) == CosNull) {
                    PDFXImage image(CosNameValue(entry.first), stream, nullptr);
                    // The mask has to be made before the expansion, because the colour key refers
                    // to palette indexes, which no longer exist once the samples are in the base
                    // space. If either step fails, the entry keeps its old image.
                    if (!image.colorSpace() || image.colorSpace()->kind() != PDFCSpace::kIndexed ||
                        !image.colorKeyToMask() || !image.expandIndexed())
                        continue;
                    fresh = image.object();
                    rebuilt.emplace_back(stream, fresh);
                }
                CosDictPut(xobjects, CosNameValue(entry.first), fresh);
            }
        }
        // An error ends the work on this page only: what was already changed stays, the remaining
        // steps are skipped, and the loop goes on with the next page.
        HANDLER
        doc.reportPDFLibError(ERRORCODE);
        END_HANDLER
    }
    // 2. PostScript XObjects give way to one empty form.
    if (ps.action == kActRemove && strong(ps))
        for (int p = 0; p < pages; ++p)
            if (!selection || selection[p])
                doc.removePostScriptXObjects(p, p);
    // The result is true even when a page raised an error; such errors are passed on only through
    // reportPDFLibError.
    return true;
}
