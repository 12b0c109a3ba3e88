// Imposition parameters of the LayoutPreparationParams: the imposition method, alternative
// parameter sets, the external imposition template, page distribution, page position, creep,
// the signature grid, gutters, margins and bleed, and the trim size. Each getter fills only
// the outputs whose source the ticket gives; a value of the wrong form throws the JDF layer's
// conversion error to the caller.
#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "infra/dbg_client.h"
#include "jdf/exception.h"
#include "jdf/jdf_number_list.h"
#include "jdf/jdf_values.h"
#include "jobticket/kvjdf_utils.h"
#include "jobticket/kvpdf_reader.h"
#include "jobticket/page_distribution.h"

using JDF::KElement;
using JDF::WString;

namespace {

// White space splits the text and each piece is converted in turn, so "2 3 1" gives {2, 3, 1}. A
// piece that is no integer ends the call with the conversion error, so callers never see a partial
// list.
std::vector<int> impoIntegers(const WString& text) {
    std::vector<int> out;
    for (const WString& t : text.tokenize(" \t\r\n"))
        out.push_back(JDF::JDFToInteger(t));
    return out;
}

// A number truncated toward zero into the 32-bit range.
int impoTruncated(double v) {
    // Both bounds are tested before the cast, because converting a double outside the int range is
    // undefined in C++. 3000000000 gives INT_MAX, and -2.7 gives -2.
    if (v >= 2147483647.0)
        return INT_MAX;
    if (v <= -2147483648.0)
        return INT_MIN;
    return static_cast<int>(v);
}

// Returns whether the attribute was there, which lets callers chain sources with ||. The pair is
// parsed into a local first, so a missing or malformed attribute leaves x and y as the caller set
// them.
bool impoXY(const KvJDF_Leaf& e, const char* name, double& x, double& y) {
    // The null test has to stay: getJT_TrimSize passes its PageCell here without testing it.
    if (e.isNull() || !e.HasAttribute(name))
        return false;
    const JDF::JDFXYPair xy(e.GetAttribute(name));
    x = xy.GetX();
    y = xy.GetY();
    return true;
}

// An absent attribute leaves the caller's default in place. Unlike impoXY there is no null test,
// so callers check the element beforehand.
void impoFlag(const KvJDF_Leaf& e, const char* name, bool& out) {
    if (e.HasAttribute(name))
        out = e.GetBoolAttribute(name);
}

bool impoListHasZero(const KvJDF_Leaf& e, const char* name) {
    if (!e.HasAttribute(name))
        return false;
    // The whole list is converted before the first comparison, so a malformed entry behind a 0
    // still throws instead of the answer being true.
    for (int v : impoIntegers(e.GetAttribute(name)))
        if (v == 0)
            return true;
    return false;
}

} // namespace

bool KvPDF_Reader::getJT_ImpositionMethod(int& method, bool& creationMode, int& creationPages) {
    DBG_TRACE_SCOPE("KvPDF_Reader::getJT_ImpositionMethod");
    if (layoutPreparationParams.isNull())
        return true;
    // The leaf wrapper also finds what an enclosing partition states, so a value set once for all
    // partitions is seen here.
    const KvJDF_Leaf params(layoutPreparationParams);
    const KElement cell = params.GetElement("PageCell");
    // The template is tested first, so a ticket with both KVX:ImpoTemplate and a PageCell gives 2.
    // With no template, and a PageCell that is missing or has its own ImageShift, method keeps the
    // caller's value.
    if (!params.GetElement("KVX:ImpoTemplate").isNull())
        method = 2;
    else if (!cell.isNull() && cell.GetElement("ImageShift").isNull())
        method = 1;
    impoFlag(params, "KVX:TemplateCreationMode", creationMode);
    // Converted last: a malformed page count throws when method and creationMode may already have
    // been changed.
    if (params.HasAttribute("KVX:TemplateCreationPages"))
        creationPages = JDF::JDFToInteger(params.GetAttribute("KVX:TemplateCreationPages"));
    return true;
}

int KvPDF_Reader::getJT_NumAlternativeImpoParams() {
    DBG_TRACE_SCOPE("KvPDF_Reader::getJT_NumAlternativeImpoParams");
    if (layoutPreparationParams.isNull())
        return 0;
    // Counts the same child list that getJT_AlternativeImpoParams indexes, so a result of 3 means
    // that the indexes 0 to 2 find a set there.
    return static_cast<int>(
        KvJDF_Leaf(layoutPreparationParams).GetChildElements("KVX:ImpoParams").size());
}

// An index outside the list is no error: the result is true and no output changes. The return
// value therefore can't tell a found set from a missing one, and callers bound the index with
// getJT_NumAlternativeImpoParams.
bool KvPDF_Reader::getJT_AlternativeImpoParams(int index, WString& id, WString& name,
                                               WString& file,
                                               std::vector<std::pair<int, int>>& ranges) {
    DBG_TRACE_SCOPE("KvPDF_Reader::getJT_AlternativeImpoParams");
    if (layoutPreparationParams.isNull() || index < 0)
        return true;
    const std::vector<KElement> sets =
        KvJDF_Leaf(layoutPreparationParams).GetChildElements("KVX:ImpoParams");
    if (static_cast<std::size_t>(index) >= sets.size())
        return true;
    const KElement& set = sets[static_cast<std::size_t>(index)];
    // Converted first, so a malformed list leaves every output as it was.
    JDF::JDFIntegerRangeList pages;
    const bool hasPages = set.HasAttribute("KVX:Pages");
    if (hasPages)
        pages = JDF::JDFIntegerRangeList(set.GetAttribute("KVX:Pages"));
    if (set.HasAttribute("KVX:ID"))
        id = set.GetAttribute("KVX:ID");
    // Unlike the other outputs, the name is written for every set found: without a
    // DescriptiveName, the set at index 2 is named "2".
    name = set.HasAttribute("DescriptiveName") ? set.GetAttribute("DescriptiveName")
                                               : WString::valueOf(index);
    if (set.HasAttribute("KVX:FileSpec"))
        file = set.GetAttribute("KVX:FileSpec");
    // The caller's ranges are replaced only when the set states pages. "0 ~ 3 8 ~ 9" gives the
    // pairs (0, 3) and (8, 9), both ends included.
    if (hasPages) {
        ranges.clear();
        for (const JDF::JDFIntegerRange& r : pages.ranges())
            ranges.emplace_back(r.GetLeft(), r.GetRight());
    }
    return true;
}

// Tries the inline template's Content, then the external FileSpec's URL, then its UserFileName.
// The returned string is thus either the template itself or a reference to it, with nothing to
// tell the caller which; it is empty when no source is found.
WString KvPDF_Reader::getJT_ExternalImpositionTemplate() {
    constexpr const char* kName = "KvPDF_Reader::getJT_ExternalImpositionTemplate";
    DBG_TRACE_SCOPE(kName);
    WString result;
    if (layoutPreparationParams.isNull())
        return result;
    const KvJDF_Leaf params(layoutPreparationParams);
    const KElement inline_ = params.GetElement("KVX:TOXTemplate");
    if (!inline_.isNull() && inline_.HasAttribute("Content"))
        result = inline_.GetAttribute("Content");
    // An inline template with empty Content counts as none, and the search goes on to the external
    // one.
    if (!result.empty())
        return result;
    const KElement external = params.GetElement("KVX:ExternalImpositionTemplate");
    if (external.isNull())
        return result;
    // Reached only when an external template element exists, so a ticket with neither kind returns
    // empty without this warning.
    DBG_TRACE(DBG::LEVEL_WARNING, kName, "No valid TOX Template Blob found!");
    const KElement fileSpec = external.GetElement("FileSpec");
    if (fileSpec.isNull())
        return result;
    // The presence of URL decides, not its value: UserFileName is not consulted when a URL is
    // stated but can't be resolved.
    if (fileSpec.HasAttribute("URL")) {
        result = fileSpec.GetAttribute("URL");
        // Only a check: the engine resolves the URL itself.
        WString path;
        // A failure is only logged. The unresolved URL is still returned, and path is dropped.
        if (!resolveURI(result, WString(), path))
            DBG_TRACE(DBG::LEVEL_ERROR, kName, "Failed to resolve URI: " << result);
    } else if (fileSpec.HasAttribute("UserFileName")) {
        result = fileSpec.GetAttribute("UserFileName");
    }
    return result;
}

bool KvPDF_Reader::getJT_PageDistributionType(int& type) {
    DBG_TRACE_SCOPE("KvPDF_Reader::getJT_PageDistributionType");
    if (layoutPreparationParams.isNull())
        return true;
    const KvJDF_Leaf params(layoutPreparationParams);
    // The KVX attribute wins over the standard one. If both are absent the scheme stays empty,
    // matches no branch below and leaves type unchanged.
    WString scheme;
    if (params.HasAttribute("KVX:PageDistributionScheme"))
        scheme = params.GetAttribute("KVX:PageDistributionScheme");
    else if (params.HasAttribute("PageDistributionScheme"))
        scheme = params.GetAttribute("PageDistributionScheme");
    // The default matches none of the directions tested below, so an unstated direction gives the
    // first variant of a binding, or kConsecutive for "Sequential". The comparison is
    // case-sensitive because JDF gives upper and lower case letters different meanings here.
    const WString direction = params.GetAttribute("PresentationDirection", WString(),
                                                  "SystemSpecified");
    // Converted before the scheme is looked at, so a malformed StackDepth throws even for
    // "Saddle", which doesn't use it. For "Sequential" with "zXY", depth 5 gives
    // kCutAndStackPiled, while an absent depth counts as 1 and gives kCutAndStackPerSheet.
    const int stackDepth = params.HasAttribute("StackDepth")
                               ? JDF::JDFToInteger(params.GetAttribute("StackDepth"))
                               : 1;
    using namespace PageDistribution;
    // The short names "SadStJ", "SadSt", "PerfBJ", "PerfB", "CutInst", "CutPile", "Cons" and
    // "Manual" stand for these codes.
    if (scheme == "Saddle")
        type = direction == "zyX" ? kSaddleStitchedSecond : kSaddleStitched;
    else if (scheme == "Perfect")
        type = direction == "zYX" || direction == "zXY" ? kPerfectBoundSecond : kPerfectBound;
    else if (scheme == "Sequential")
        type = direction == "zXY" || direction == "zXy"
                   ? (stackDepth == 1 ? kCutAndStackPerSheet : kCutAndStackPiled)
                   : kConsecutive;
    else if (scheme == "Manual")
        type = kManual;
    return true;
}

bool KvPDF_Reader::getJT_PageDistributionMode(int& mode) {
    DBG_TRACE_SCOPE("KvPDF_Reader::getJT_PageDistributionMode");
    if (layoutPreparationParams.isNull())
        return true;
    const KvJDF_Leaf params(layoutPreparationParams);
    // Only the standard scheme attribute is read here, not the KVX one that
    // getJT_PageDistributionType prefers. The direction is compared in lower case, so "zYX" and
    // "zyX" both give 1; any other direction, or none, gives 2. A scheme other than "Perfect"
    // leaves mode unchanged.
    if (params.GetAttribute("PageDistributionScheme", WString(), "Sequential") == "Perfect")
        mode = params.GetAttribute("PresentationDirection", WString(), "SystemSpecified")
                           .toLowerCase() == "zyx"
                   ? 1
                   : 2;
    return true;
}

bool KvPDF_Reader::getJT_StackDepth(int& depth) {
    DBG_TRACE_SCOPE("KvPDF_Reader::getJT_StackDepth");
    // An unstated depth leaves the caller's value, whereas getJT_PageDistributionType takes 1 in
    // that case.
    if (!layoutPreparationParams.isNull() &&
        layoutPreparationParams.HasInheritedAttribute("StackDepth"))
        depth = JDF::JDFToInteger(layoutPreparationParams.GetInheritedAttribute("StackDepth"));
    return true;
}

bool KvPDF_Reader::getJT_PageDistributionRepeat(bool& repeatY, bool& repeatX, bool& sequential,
                                                bool& backOnFront) {
    DBG_TRACE_SCOPE("KvPDF_Reader::getJT_PageDistributionRepeat");
    if (layoutPreparationParams.isNull())
        return true;
    const KvJDF_Leaf params(layoutPreparationParams);
    if (params.HasAttribute("StepRepeat")) {
        const std::vector<int> steps = impoIntegers(params.GetAttribute("StepRepeat"));
        // A list of fewer than three entries is ignored, and both repeat flags keep their values.
        if (steps.size() >= 3) {
            // The list has the horizontal count first, the reverse of the order of the outputs. "2
            // 1 1" gives repeatX true and repeatY false.
            repeatY = steps[1] > 1;
            repeatX = steps[0] > 1;
        }
    }
    // The name is matched letter for letter, so its spelling has to stay as the tickets write it.
    impoFlag(params, "KVX:SequencialStepRepeat", sequential);
    impoFlag(params, "KVX:BackOnFront", backOnFront);
    return true;
}

bool KvPDF_Reader::getJT_PagePositionMode(int& code) {
    DBG_TRACE_SCOPE("KvPDF_Reader::getJT_PagePositionMode");
    if (layoutPreparationParams.isNull())
        return true;
    const KElement cell = layoutPreparationParams.GetInheritedElement("PageCell");
    const KElement fit = cell.isNull() ? KElement() : cell.GetElement("FitPolicy");
    // Without a stated policy the code keeps the caller's value; a policy that is stated but
    // unknown sets it to 0 below.
    if (fit.isNull() || !fit.HasAttribute("SizePolicy"))
        return true;
    // The order of the tests below matters: the "Center" case is a special form of
    // "ClipToMaxPage", so it must come before the plain one, or 5 could never be chosen.
    const WString policy = fit.GetAttribute("SizePolicy");
    // The editor's centred pages are clipped to their cells as JDF has it, marked "Center".
    code = policy == "ClipToMaxPage" && fit.GetAttribute("KVX:SizePolicy") == "Center" ? 5
           : policy == "ClipToMaxPage" ? 1
           : policy == "ReduceToFit" ? 2
           : policy == "FitToPage"   ? 3
           : policy == "Abort"       ? 4
                                     : 0;
    return true;
}

namespace {

// The creep facts of the parameters: which of the two creep lists counts for the Sides given
// (0 none, 1 vertical, 2 horizontal), whether it holds an entry 0, and CreepValue.
struct ImpoCreep {
    // True when Sides is stated, whatever its value. getJT_CreepValue overwrites its creep outputs
    // only then.
    bool sides = false;
    int counting = 0;
    // Refers to the counting list alone; it stays false while counting is 0.
    bool holds = false;
    bool hasValue = false;
    // Meaningful only with hasValue; otherwise both stay 0.
    double x = 0, y = 0;
};

ImpoCreep impoCreepFacts(const KvJDF_Leaf& params) {
    ImpoCreep c;
    // Read before the Sides test, so hasValue can be true although no list counts. Callers need to
    // look at holds as well.
    c.hasValue = impoXY(params, "CreepValue", c.x, c.y);
    // Both lists are converted although at most one counts, so a malformed entry in either throws,
    // even when Sides is absent.
    const bool vertical = impoListHasZero(params, "VerticalCreep");
    const bool horizontal = impoListHasZero(params, "HorizontalCreep");
    if (!params.HasAttribute("Sides"))
        return c;
    c.sides = true;
    const WString sides = params.GetAttribute("Sides");
    // "TwoSidedFlipX" with VerticalCreep "0 2" gives counting 1 and holds true. A Sides value in
    // neither branch leaves counting 0 and holds false, which the callers treat as no creep.
    if (sides == "OneSidedFront" || sides == "OneSided" || sides == "TwoSidedFlipX") {
        c.counting = 1;
        c.holds = vertical;
    } else if (sides == "TwoSidedFlipY") {
        c.counting = 2;
        c.holds = horizontal;
    }
    return c;
}

} // namespace

WString KvPDF_Reader::getJT_CreepMode_Param() {
    DBG_TRACE_SCOPE("KvPDF_Reader::getJT_CreepMode_Param");
    if (layoutPreparationParams.isNull())
        return WString();
    const ImpoCreep c = impoCreepFacts(layoutPreparationParams);
    // Creep is on only if the list that counts has an entry 0; CreepValue alone doesn't switch it
    // on. The result is then "value" with a CreepValue and "auto" without one.
    if (!c.holds)
        return WString();
    return c.hasValue ? WString("value") : WString("auto");
}

bool KvPDF_Reader::getJT_CreepValue(double& paramCreep, double& templateCreep,
                                    bool& fixCutMarks) {
    DBG_TRACE_SCOPE("KvPDF_Reader::getJT_CreepValue");
    if (layoutPreparationParams.isNull())
        return true;
    const ImpoCreep c = impoCreepFacts(layoutPreparationParams);
    // Once Sides is stated, both outputs are overwritten, with 0 if no creep applies. Without
    // Sides they keep the caller's values.
    if (c.sides) {
        double v = 0;
        // Vertical creep takes the second number and horizontal the first: CreepValue "1.5 3" with
        // "TwoSidedFlipX" and VerticalCreep "0" gives 3.
        if (c.holds && c.hasValue)
            v = c.counting == 1 ? c.y : c.x;
        paramCreep = templateCreep = v;
    }
    impoFlag(layoutPreparationParams, "KVX:FixCutMarks", fixCutMarks);
    return true;
}

bool KvPDF_Reader::getJT_SignatureGrid(int& across, int& down, int& docsAcross, int& docsDown,
                                       bool& maxStepDocs) {
    constexpr const char* kName = "KvPDF_Reader::getJT_SignatureGrid";
    DBG_TRACE_SCOPE(kName);
    if (layoutPreparationParams.isNull())
        return true;
    const KvJDF_Leaf params(layoutPreparationParams);
    double x = 0, y = 0;
    // The editor states its own grid apart, NumberUp then being the sheet's pages as JDF has
    // them; its earlier tickets have the grid in NumberUp.
    if (impoXY(params, "KVX:SignatureGrid", x, y) || impoXY(params, "NumberUp", x, y)) {
        // The pair holds real numbers while the grid counts whole cells, so "2.9 4" gives 2 across
        // and 4 down.
        across = impoTruncated(x);
        down = impoTruncated(y);
    } else {
        DBG_TRACE(DBG::LEVEL_VERBOSE, kName, "No Signature Grid found");
    }
    // x and y may still hold the page grid here, so they are copied only if StepDocs was read.
    if (impoXY(params, "StepDocs", x, y)) {
        docsAcross = impoTruncated(x);
        docsDown = impoTruncated(y);
    }
    impoFlag(params, "KVX:MaxStepDocs", maxStepDocs);
    return true;
}

bool KvPDF_Reader::getJT_SignatureGutter(double& gutterX, double& gutterY, double& docsGutterX,
                                         double& docsGutterY) {
    DBG_TRACE_SCOPE("KvPDF_Reader::getJT_SignatureGutter");
    if (layoutPreparationParams.isNull())
        return true;
    const KvJDF_Leaf params(layoutPreparationParams);
    // Must come before the fallback below, which copies these two values. If Gutter is absent too,
    // the document gutter takes whatever the caller had put into gutterX and gutterY.
    impoXY(params, "Gutter", gutterX, gutterY);
    if (!params.HasAttribute("KVX:StepDocsGutter")) {
        docsGutterX = gutterX;
        docsGutterY = gutterY;
        return true;
    }
    const WString text = params.GetAttribute("KVX:StepDocsGutter");
    const std::vector<WString> tokens = text.tokenize(" \n\t");
    // Only a shortage is an error; numbers after the second are ignored. The page gutter may
    // already have been written when this throws.
    if (tokens.size() < 2)
        throw JDF::IllegalArgumentException("attribute KVX:StepDocsGutter needs two numbers: \"" +
                                            text + "\"");
    // Both numbers are converted before either is stored, so a malformed second one leaves the
    // document gutter unchanged.
    const double x = tokens[0].toDouble();
    const double y = tokens[1].toDouble();
    docsGutterX = x;
    docsGutterY = y;
    return true;
}

bool KvPDF_Reader::getJT_SignatureMargin(double& margin1, double& margin2, double& margin3,
                                         double& margin4, double& /*unused1*/,
                                         double& /*unused2*/, double& /*unused3*/,
                                         double& /*unused4*/) {
    DBG_TRACE_SCOPE("KvPDF_Reader::getJT_SignatureMargin");
    if (layoutPreparationParams.isNull())
        return true;
    const KElement shift = KvJDF_Leaf(layoutPreparationParams).GetElement("ImageShift");
    // A missing ImageShift is reported as false, while missing parameters give true. Neither case
    // changes a margin.
    if (shift.isNull())
        return false;
    // The zeros are the result for an ImageShift without ShiftFront: the margins are then set to 0
    // instead of keeping the caller's values.
    double x = 0, y = 0;
    impoXY(shift, "ShiftFront", x, y);
    margin1 = x;
    margin2 = y;
    margin3 = margin4 = 0;
    return true;
}

WString KvPDF_Reader::getJT_SignatureMarginMode() {
    DBG_TRACE_SCOPE("KvPDF_Reader::getJT_SignatureMarginMode");
    if (layoutPreparationParams.isNull())
        return WString();
    const KElement shift = KvJDF_Leaf(layoutPreparationParams).GetElement("ImageShift");
    // A PositionX other than "None" rules out each custom mode, whatever PositionY says. An absent
    // position counts as "None", so an ImageShift with neither attribute gives "custom".
    if (shift.isNull() || shift.GetAttribute("PositionX", WString(), "None") != "None")
        return WString();
    const WString vertical = shift.GetAttribute("PositionY", WString(), "None");
    if (vertical == "None")
        return "custom";
    if (vertical == "Bottom")
        return "customBottom";
    if (vertical == "Top")
        return "customTop";
    return WString();
}

bool KvPDF_Reader::getJT_SignatureBleed(double& bleed) {
    DBG_TRACE_SCOPE("KvPDF_Reader::getJT_SignatureBleed");
    if (layoutPreparationParams.isNull())
        return true;
    const KElement cell = layoutPreparationParams.GetInheritedElement("PageCell");
    // getJT_SignatureBleedMode tests the same condition, so its "custom" tells the caller that
    // this value comes from the ticket. Keep the two tests alike.
    if (!cell.isNull() && cell.HasAttribute("KVX:Bleed"))
        bleed = cell.GetRealAttribute("KVX:Bleed");
    return true;
}

WString KvPDF_Reader::getJT_SignatureBleedMode() {
    DBG_TRACE_SCOPE("KvPDF_Reader::getJT_SignatureBleedMode");
    if (layoutPreparationParams.isNull())
        return WString();
    const KElement cell = layoutPreparationParams.GetInheritedElement("PageCell");
    return !cell.isNull() && cell.HasAttribute("KVX:Bleed") ? WString("custom") : WString();
}

bool KvPDF_Reader::getJT_TrimSize(double& width, double& height) {
    DBG_TRACE_SCOPE("KvPDF_Reader::getJT_TrimSize");
    if (layoutPreparationParams.isNull())
        return true;
    // The result of impoXY is dropped, so a missing cell or TrimSize still returns true. Callers
    // must preset width and height to notice it.
    impoXY(layoutPreparationParams.GetInheritedElement("PageCell"), "TrimSize", width, height);
    return true;
}

WString KvPDF_Reader::getJT_TrimSizeName() {
    DBG_TRACE_SCOPE("KvPDF_Reader::getJT_TrimSizeName");
    if (layoutPreparationParams.isNull())
        return WString();
    // The same PageCell that getJT_TrimSize reads, so that name and size describe one cell.
    const KElement cell = layoutPreparationParams.GetInheritedElement("PageCell");
    return cell.isNull() ? WString() : cell.GetAttribute("DescriptiveName");
}
