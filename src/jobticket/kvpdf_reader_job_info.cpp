// Job information in the job ticket: the job name, the number of copies, the job comment with
// the settings of the job-information line, and the cover assignment of the trays.
#include <cmath>
#include <cstdint>

#include "infra/dbg_client.h"
#include "jobticket/kvjdf_utils.h"
#include "jobticket/kvpdf_reader.h"

using JDF::JDFResource;
using JDF::KElement;
using JDF::WString;

namespace {

// A count read as a JDF number: negative, infinite (also "INF") or beyond 32 bits is absent.
// A text that is no number throws the layer's conversion error; a fraction is truncated when
// fractions are allowed, else it throws as a strict integer does.
bool jobInfoCount(const KElement& e, const char* name, bool fractions, uint32_t& out) {
    if (!e.HasAttribute(name))
        return false;
    const WString text = e.GetAttribute(name);
    const WString bare = text.trim();
    if (bare == "INF" || bare == "-INF")
        return false;
    const double v = bare.toDouble();
    // 4294967296 is 2^32, the first value a uint32_t can't hold. The range is checked before the
    // cast, which would be undefined outside it, and before the fraction test, so "-2.5" is absent
    // and not an error.
    if (!std::isfinite(v) || v < 0 || v >= 4294967296.0)
        return false;
    // The call is made for its exception and its value is dropped. "2.5" gives 2 where fractions
    // are allowed and throws here where they are not.
    if (!fractions && v != std::floor(v))
        e.GetIntAttribute(name); // the layer's error for a number that is no integer
    out = static_cast<uint32_t>(v);
    return true;
}

// The file name of a URL or path: its last component, extension included.
WString jobInfoFileName(const WString& url) {
    const std::u16string& s = url.str();
    // Either separator counts, whichever comes last: "a/b\c.icc" gives "c.icc". A text without one
    // is returned whole, one that ends in a separator gives an empty name, and percent escapes
    // stay as written.
    const size_t slash = s.find_last_of(u"/\\");
    return WString(slash == std::u16string::npos ? s : s.substr(slash + 1));
}

} // namespace

std::vector<std::pair<std::wstring, std::wstring>> KvPDF_Reader::getJT_RootAttributes() {
    DBG_TRACE_SCOPE("KvPDF_Reader::getJT_RootAttributes");
    std::vector<std::pair<std::wstring, std::wstring>> out;
    if (!jdfDoc)
        return out;
    const KElement root = jdfDoc->GetRoot();
    if (root.isNull())
        return out;
    // Attributes the engine itself uses are left out; the rest keep the order in which the root
    // lists them. A missing document or root gives the same empty list as a root with nothing left
    // over.
    for (const WString& name : root.GetAttributeNames())
        if (!KvJDF_IsEngineRootAttribute(name))
            out.emplace_back(name.getWide(), root.GetAttribute(name).getWide());
    return out;
}

WString KvPDF_Reader::getJT_JobName() {
    DBG_TRACE_SCOPE("KvPDF_Reader::getJT_JobName");
    if (!jdfDoc)
        return WString();
    const JDF::JDFNode root = jdfDoc->GetJDFRoot();
    // A missing root or pool is passed on as a null element, so the one test below covers each
    // broken link of the chain.
    const KElement pool = root.isNull() ? KElement() : root.GetResourcePool();
    const KElement info = pool.isNull() ? KElement() : pool.GetElement("CustomerInfo");
    if (info.isNull() || !info.HasAttribute("CustomerJobName"))
        return WString();
    return info.GetAttribute("CustomerJobName");
}

// The sources are read from weakest to strongest and each one found overwrites the last: Amount 5,
// InterpretingParams 3 and ProofingParams 2 give 2 copies. With no source copies is unchanged, and
// the result is 1 either way.
int KvPDF_Reader::getJT_NumCopies(uint32_t& copies) {
    constexpr const char* kName = "KvPDF_Reader::getJT_NumCopies";
    DBG_TRACE_SCOPE(kName);
    uint32_t n = 0;
    // Amount may be a fraction and is truncated; the two KVX:Copies below must be whole numbers.
    if (!component.isNull() && jobInfoCount(component, "Amount", true, n)) {
        copies = n;
        DBG_TRACE(DBG::LEVEL_INFO, kName, "iNumCopy from Component/@Amount: " << n);
    }
    // The component's amount needs no document, so it is read before this exit.
    if (!jdfDoc)
        return 1;
    const JDFResource interpreting = KvJDF_GetResource(*jdfDoc, "InterpretingParams", WString(),
                                                       "Input");
    if (!interpreting.isNull() && jobInfoCount(interpreting, "KVX:Copies", false, n)) {
        copies = n;
        DBG_TRACE(DBG::LEVEL_INFO, kName, "iNumCopy from InterpretingParams/@KVX:Copies: " << n);
    }
    const JDFResource proofing = KvJDF_GetResource(*jdfDoc, "ProofingParams", WString(), "Input");
    if (!proofing.isNull() && jobInfoCount(proofing, "KVX:Copies", false, n)) {
        copies = n;
        DBG_TRACE(DBG::LEVEL_INFO, kName, "iNumCopy from ProofingParams/@KVX:Copies: " << n);
    }
    return 1;
}

WString KvPDF_Reader::getJT_JobComment(ImpoInfoLineRec& line) {
    DBG_TRACE_SCOPE("KvPDF_Reader::getJT_JobComment");
    WString comment;
    if (layoutPreparationParams.isNull())
        return comment;
    // If any KVX:MarkParams exists, this branch alone decides, and the standard JobField below is
    // not read even when none of them has the type "JobField".
    const std::vector<KElement> markParams =
        KvJDF_Leaf(layoutPreparationParams).GetChildElements("KVX:MarkParams");
    if (!markParams.empty()) {
        line.showProoferProfile = false;
        for (const KElement& m : markParams) {
            if (m.GetAttribute("KVX:Type") != "JobField")
                continue;
            if (m.HasAttribute("KVX:UserText")) {
                comment = m.GetAttribute("KVX:UserText");
                line.commentText = comment.getWide();
                line.showUserText = true;
            }
            if (m.HasAttribute("KVX:CMMInfo"))
                line.showCMMInfo = m.GetBoolAttribute("KVX:CMMInfo");
            // Only the first entry of type "JobField" counts.
            break;
        }
        return comment;
    }
    const KElement field = KvJDF_Leaf(layoutPreparationParams).GetElement("JobField");
    if (field.isNull() || !field.HasAttribute("ShowList"))
        return comment;
    // flags and tokens are parallel: entry i of one belongs to entry i of the other, and the loop
    // below is bounded by tokens. An item must be added, removed or moved in both.
    bool* const flags[] = {&line.showJobNumber,  &line.showUserText,       &line.showFriendlyName,
                           &line.showSheetName,  &line.showStartTime,      &line.showMediaBrand,
                           &line.showGrayScale,  &line.showJobName,        &line.showScreeningFamily,
                           &line.showResolution, &line.showCMMInfo};
    const char* const tokens[] = {"KVX:JobNumber", "UserText",       "FriendlyName",
                                  "KVX:SheetName", "StartTime",      "MediaBrand",
                                  "KVX:GrayScale", "JobName",        "ScreeningFamily",
                                  "Resolution",    "KVX:CMMInfo"};
    // Cleared first, so ShowList alone decides what is shown and no default of the caller
    // survives.
    for (bool* f : flags)
        *f = false;
    // Has no token in the list: this branch switches it on, the KVX:MarkParams branch off.
    line.showProoferProfile = true;
    line.itemSeparator = L" * ";
    // Unknown tokens are ignored, and neither order nor repeats matter. "JobName KVX:CMMInfo" sets
    // showJobName and showCMMInfo and leaves the other listed flags false.
    for (const WString& token : field.GetAttribute("ShowList").tokenize(" "))
        for (size_t i = 0; i < std::size(tokens); ++i)
            if (token == tokens[i])
                *flags[i] = true;
    // The text is stored and returned even if ShowList doesn't name it; showUserText says whether
    // it is to be shown.
    if (field.HasAttribute("UserText")) {
        comment = field.GetAttribute("UserText");
        line.commentText = comment.getWide();
    }
    const JDF::JDFNode root = jdfDoc ? jdfDoc->GetJDFRoot() : JDF::JDFNode();
    if (line.showJobNumber && !root.isNull() && root.HasAttribute("JobID"))
        line.jobNumberText = root.GetJobID().getWide();
    if (line.showSheetName && !root.isNull())
        line.sheetNameText = KvJDF_GetRunListLabel(root).getWide();
    // Builds one text from up to three parts, such as "Press Profile = A.icc * Proofer Profile =
    // B.icc * Proof Rendering Intent = Perceptual". Without a press profile FileSpec nothing is
    // built, so the proofer parts are dropped as well.
    if (line.showCMMInfo && !colorSpaceConversionParams.isNull()) {
        const KElement press = colorSpaceConversionParams.GetElement("FileSpec");
        if (!press.isNull()) {
            WString text = "Press Profile = " + jobInfoFileName(press.GetAttribute("URL"));
            const JDFResource proofing =
                line.showProoferProfile && jdfDoc
                    ? KvJDF_GetResource(*jdfDoc, "ProofingParams", WString(), "Input")
                    : JDFResource();
            if (!proofing.isNull()) {
                // The search ends at the first FileSpec marked "ProoferProfile", even if that one
                // has no URL.
                for (const KElement& fileSpec : proofing.GetChildElements("FileSpec"))
                    if (fileSpec.GetAttribute("ResourceUsage") == "ProoferProfile") {
                        if (fileSpec.HasAttribute("URL"))
                            text += " * Proofer Profile = " +
                                    jobInfoFileName(fileSpec.GetAttribute("URL"));
                        break;
                    }
                if (proofing.HasAttribute("ProofRenderingIntent"))
                    text += " * Proof Rendering Intent = " +
                            proofing.GetAttribute("ProofRenderingIntent");
            }
            line.profileText = text.getWide();
        }
    }
    if (line.showScreeningFamily && !screeningParams.isNull())
        for (const KElement& selector : screeningParams.GetChildElements("ScreenSelector")) {
            // Stops as soon as there is a text, so the first family that isn't empty wins, and one
            // the caller had already filled in is kept.
            if (!line.screeningFamilyText.empty())
                break;
            if (selector.HasAttribute("ScreeningFamily"))
                line.screeningFamilyText = selector.GetAttribute("ScreeningFamily").getWide();
        }
    // Not tied to any flag of ShowList: the device name is filled in whenever the ticket gives
    // one.
    const JDFResource device =
        jdfDoc ? KvJDF_GetResource(*jdfDoc, "Device", WString(), "Input") : JDFResource();
    if (!device.isNull() && device.HasAttribute("FriendlyName"))
        line.deviceName = device.GetAttribute("FriendlyName").getWide();
    return comment;
}

int KvPDF_Reader::getJT_MAssignCover(int32_t& mode) {
    DBG_TRACE_SCOPE("KvPDF_Reader::getJT_MAssignCover");
    if (digitalPrintingParams.isNull() || !digitalPrintingLeaves)
        return 1;
    // Collected over all leaves: who claims the first sheet (index 0) and the last (index -1),
    // kept apart for "Media1" and any other location.
    bool firstMedia1 = false, lastMedia1 = false, firstOther = false, lastOther = false;
    for (const KElement& element : *digitalPrintingLeaves) {
        // What the leaf does not state, its enclosing partitions do.
        const KvJDF_Leaf leaf(element);
        const KElement mediaElement = leaf.GetElement("Media");
        const KElement location =
            mediaElement.isNull() ? KElement() : mediaElement.GetElement("Location");
        if (!location.isNull() && location.HasAttribute("LocationName")) {
            // A leaf with RunTags is passed over entirely, including the update of mode at the end
            // of the loop.
            if (leaf.HasAttribute("RunTags"))
                continue;
            const bool media1 = location.GetAttribute("LocationName") == "Media1";
            if (leaf.HasAttribute("SheetIndex")) {
                const JDF::JDFIntegerRangeList ranges(leaf.GetAttribute("SheetIndex"));
                // Only the two ends of a range are compared: "0 ~ -1" claims both the first and
                // the last sheet, "1 ~ 5" neither.
                for (const JDF::JDFIntegerRange& r : ranges.ranges())
                    for (int end : {r.GetLeft(), r.GetRight()}) {
                        if (end == 0)
                            (media1 ? firstMedia1 : firstOther) = true;
                        else if (end == -1)
                            (media1 ? lastMedia1 : lastOther) = true;
                    }
            }
        }
        // 1 stands for the first sheet, 2 for the last and 3 for both, each only while no other
        // location claims the same sheet. If "Media1" claims both, mode is 3; a later leaf with
        // another location and index 0 brings it down to 2. With no leaves mode keeps the caller's
        // value.
        mode = (firstMedia1 && !firstOther ? 1 : 0) + (lastMedia1 && !lastOther ? 2 : 0);
    }
    return 1;
}

// From here to the end of the file the getters read nothing: their outputs are unnamed and stay as
// the caller set them, and the result is a fixed 1.
int KvPDF_Reader::getJT_MAssignCoverMedium(int32_t&) {
    DBG_TRACE_SCOPE("KvPDF_Reader::getJT_MAssignCover");
    return 1;
}

int KvPDF_Reader::getJT_MAssignInsert(int32_t&) {
    DBG_TRACE_SCOPE("KvPDF_Reader::getJT_MAssignInsert");
    return 1;
}

int KvPDF_Reader::getJT_PDFTrimSize(double&, double&) {
    DBG_TRACE_SCOPE("KvPDF_Reader::getJT_PDFTrimSize");
    return 1;
}

int KvPDF_Reader::getJT_PDFTrimSizeMode(int32_t&) {
    DBG_TRACE_SCOPE("KvPDF_Reader::getJT_PDFTrimSizeMode");
    return 1;
}
