// Mark parameters of the LayoutPreparationParams: the colour control strip, the colour picker,
// the information line, the pull-lay and register marks ("KVX:MarkParams" by "KVX:Type", with
// the older "KVX:ProofColorBar", "JobField" and PageCell MarkList forms), and the PDF marks
// ("KVX:PDFMark"). Values the ticket does not give leave the caller's outputs as they are; a
// value of the wrong form throws the JDF layer's conversion error to the caller.
#include <cstdint>
#include <string>
#include <vector>

#include "infra/dbg_client.h"
#include "jdf/jdf_number_list.h"
#include "jobticket/kvjdf_utils.h"
#include "jobticket/kvpdf_reader.h"

using JDF::KElement;
using JDF::WString;

namespace {

// The first "KVX:MarkParams" child of that type; null when none.
KElement markParamsOfType(const KvJDF_Leaf& params, const char* type) {
    // Matches are taken in child order, so when a ticket repeats a type the first entry wins and
    // later ones are not looked at. An entry without "KVX:Type" is passed over.
    for (const KElement& m : params.GetChildElements("KVX:MarkParams"))
        if (m.HasAttribute("KVX:Type") && m.GetAttribute("KVX:Type") == type)
            return m;
    return KElement();
}

// One "KVX:MarkParams" child of whatever type selects the current form. A ticket that holds only a
// "PullLay" entry therefore also stops the control strip and information line getters that ask
// here from reading their older elements.
bool markParamsCurrentForm(const KvJDF_Leaf& params) {
    return !params.GetElement("KVX:MarkParams").isNull();
}

// The placement code of a "KVX:Mode" ticket value; empty for any other value.
WString markPlacementCode(const WString& mode) {
    // Each row pairs a ticket value with the code returned. The control strip and the information
    // line share this table; the pull-lay and register marks hand their "KVX:Mode" on
    // untranslated.
    static const char* const kModes[][2] = {{"Bottom", "LL"}, {"Right", "LR"}, {"Left", "UL"},
                                            {"Top", "UR"},    {"Explicit", "custom"}};
    for (const auto& m : kModes)
        if (mode == m[0])
            return m[1];
    return WString();
}

// "Rotate0" to "Rotate270" give 0 to 3, "Automatic" gives automatic, any other value 0.
int markRotationCode(const WString& rotate, int automatic) {
    // The index in this table is the result, the number of quarter turns, so the order of the
    // entries matters and the loop bound must match their count.
    static const char* const kRotations[] = {"Rotate0", "Rotate90", "Rotate180", "Rotate270"};
    for (int i = 0; i < 4; ++i)
        if (rotate == kRotations[i])
            return i;
    // The caller picks the code for "Automatic": the control strip passes -1 to keep it apart from
    // a real turn, while the information line and PDF marks pass 0, which makes it the same as no
    // rotation.
    return rotate == "Automatic" ? automatic : 0;
}

// Returns whether the attribute is present, and leaves x and y alone when it is not. Callers use
// this to lay a specific position over a general one, or to keep their own defaults by ignoring
// the result.
bool markXY(const KvJDF_Leaf& e, const char* name, double& x, double& y) {
    if (!e.HasAttribute(name))
        return false;
    const JDF::JDFXYPair xy(e.GetAttribute(name));
    x = xy.GetX();
    y = xy.GetY();
    return true;
}

// The numbers of an attribute split at blanks, tabs and line feeds, when it holds exactly
// count of them; empty otherwise.
std::vector<double> markNumbers(const KvJDF_Leaf& e, const char* name, std::size_t count) {
    std::vector<double> out;
    if (!e.HasAttribute(name))
        return out;
    const std::vector<WString> tokens = e.GetAttribute(name).tokenize(" \t\n");
    // A wrong count is treated like a missing attribute: "0 0 10" read with a count of 4 gives an
    // empty vector, never a partial one, so callers need only test the size.
    if (tokens.size() != count)
        return out;
    for (const WString& t : tokens)
        out.push_back(t.toDouble());
    return out;
}

// The output doubles as the default: a caller that wants a fixed fallback sets it before the call,
// as is done with the scale.
void markReal(const KvJDF_Leaf& e, const char* name, double& out) {
    if (e.HasAttribute(name))
        out = e.GetRealAttribute(name);
}

void markFlag(const KvJDF_Leaf& e, const char* name, bool& out) {
    if (e.HasAttribute(name))
        out = e.GetBoolAttribute(name);
}

// The counterpart of markFlag for the byte-sized flags of ImpoMarkRec; it stores exactly 0 or 1.
void markByte(const KvJDF_Leaf& e, const char* name, uint8_t& out) {
    if (e.HasAttribute(name))
        out = e.GetBoolAttribute(name) ? 1 : 0;
}

// The width and height of a box attribute of four numbers.
void markBoxSize(const KvJDF_Leaf& e, const char* name, double& width, double& height) {
    const std::vector<double> box = markNumbers(e, name, 4);
    // Only the extent is kept and the box's origin is dropped: "10 20 110 70" gives a width of 100
    // and a height of 50. Without exactly four numbers both outputs stay as they were.
    if (box.size() == 4) {
        width = box[2] - box[0];
        height = box[3] - box[1];
    }
}

// Truncated toward zero; beyond the 32-bit range the nearest end of it, so a huge position
// cannot overflow.
int markTruncated(double v) {
    // The range must be tested before the cast, because converting a double outside the int range
    // is undefined in C++. Inside the range the cast drops the fraction, so -3.7 becomes -3.
    if (v >= 2147483647.0)
        return 2147483647;
    // The lowest int is written as a subtraction because 2147483648 does not fit an int, so
    // negating it would not be an int expression.
    if (v <= -2147483648.0)
        return -2147483647 - 1;
    return static_cast<int>(v);
}

// Whole tokens are compared, so a name that is merely part of a longer token does not count. A
// missing list holds nothing.
bool markListHas(const KvJDF_Leaf& params, const char* token) {
    if (!params.HasAttribute("FrontMarkList"))
        return false;
    for (const WString& t : params.GetAttribute("FrontMarkList").tokenize(" \t\r\n"))
        if (t == token)
            return true;
    return false;
}

} // namespace

WString KvPDF_Reader::getJT_ControlStripType(bool& allProcessColors, bool& matchProofColorBar) {
    DBG_TRACE_SCOPE("KvPDF_Reader::getJT_ControlStripType");
    if (layoutPreparationParams.isNull())
        return WString();
    const KvJDF_Leaf params(layoutPreparationParams);
    bool on = markListHas(params, "ColorControlStrip") || markListHas(params, "KVX:ProofColorBar");
    const KElement bar = params.GetElement("KVX:ProofColorBar");
    // The bar element by itself does not switch the strip on; that takes one of the two list
    // tokens. It can only switch it off, and its two flags are read whatever the outcome.
    if (!bar.isNull()) {
        // A bar given as a ready-made file is no drawn strip.
        if (!bar.GetElement("FileSpec").isNull())
            on = false;
        markFlag(bar, "KVX:ColorProofBarWithAllProcessColors", allProcessColors);
        markFlag(bar, "KVX:MatchProofColorBar", matchProofColorBar);
    }
    return on ? WString("dstrip") : WString();
}

WString KvPDF_Reader::getJT_ControlStripMode() {
    DBG_TRACE_SCOPE("KvPDF_Reader::getJT_ControlStripMode");
    if (layoutPreparationParams.isNull())
        return WString();
    const KElement strip = markParamsOfType(layoutPreparationParams, "ColorControlStrip");
    // An empty result covers a missing strip entry, a missing mode and a mode without a code
    // alike; the caller cannot tell them apart.
    if (strip.isNull() || !strip.HasAttribute("KVX:Mode"))
        return WString();
    return markPlacementCode(strip.GetAttribute("KVX:Mode"));
}

WString KvPDF_Reader::getJT_ControlStripPosition(double& x, double& y, double& width,
                                                 double& height, bool& repeat,
                                                 std::vector<ImpoRect>& boxes, double& scale,
                                                 bool& fixColorPatchPosition) {
    DBG_TRACE_SCOPE("KvPDF_Reader::getJT_ControlStripPosition");
    WString name;
    if (layoutPreparationParams.isNull())
        return name;
    const KvJDF_Leaf params(layoutPreparationParams);
    // The older form yields just a fixed strip name. Position, size, boxes and scale keep the
    // caller's values on this path, even the scale, which is reset only once a strip entry is
    // found.
    if (!markParamsCurrentForm(params)) {
        if (!params.GetElement("KVX:ProofColorBar").isNull())
            name = "ZUD_DensityStrip";
        return name;
    }
    const KElement strip = markParamsOfType(params, "ColorControlStrip");
    if (strip.isNull())
        return name;
    markXY(strip, "KVX:Position", x, y);
    if (strip.HasAttribute("KVX:DescriptiveName"))
        name = strip.GetAttribute("KVX:DescriptiveName");
    markXY(strip, "KVX:Size", width, height);
    // Boxes are appended to what the caller passed in, media before trim. A box that is missing or
    // lacks four numbers adds no entry, so the position in the vector does not by itself identify
    // the box.
    for (const char* box : {"KVX:MediaBox", "KVX:TrimBox"}) {
        const std::vector<double> v = markNumbers(strip, box, 4);
        if (v.size() == 4)
            boxes.push_back(ImpoRect{v[0], v[1], v[2], v[3]});
    }
    // Once a strip entry exists the incoming scale is discarded: without "KVX:Scale" the result is
    // 1.
    scale = 1;
    markReal(strip, "KVX:Scale", scale);
    markFlag(strip, "KVX:Repeat", repeat);
    markFlag(strip, "KVX:FixColorPatchPosition", fixColorPatchPosition);
    return name;
}

// The return value is 1 on every path, so the outcome shows only in the outputs. The two forms
// report automatic rotation differently: the current one as rotation -1 with the flag untouched,
// the older one as rotation 0 with the flag set to true.
int KvPDF_Reader::getJT_ControlStripRotation(int& rotation, bool& automatic) {
    DBG_TRACE_SCOPE("KvPDF_Reader::getJT_ControlStripRotation");
    if (layoutPreparationParams.isNull())
        return 1;
    const KvJDF_Leaf params(layoutPreparationParams);
    if (markParamsCurrentForm(params)) {
        const KElement strip = markParamsOfType(params, "ColorControlStrip");
        if (!strip.isNull() && strip.HasAttribute("KVX:Rotate"))
            rotation = markRotationCode(strip.GetAttribute("KVX:Rotate"), -1);
        return 1;
    }
    const KElement bar = params.GetElement("KVX:ProofColorBar");
    if (!bar.isNull() && bar.HasAttribute("KVX:ProofColorBarOrientation")) {
        const WString orientation = bar.GetAttribute("KVX:ProofColorBarOrientation");
        // "Vertical" is one quarter turn and every other value none, which includes "Automatic".
        // The flag is only ever raised here, so the caller has to clear it beforehand.
        rotation = orientation == "Vertical" ? 1 : 0;
        if (orientation == "Automatic")
            automatic = true;
    }
    return 1;
}

WString KvPDF_Reader::getJT_ColorPickerParams(double& offset, WString& name1, WString& name2,
                                              WString& name3, WString& name4) {
    DBG_TRACE_SCOPE("KvPDF_Reader::getJT_ColorPickerParams");
    if (layoutPreparationParams.isNull())
        return WString();
    const KvJDF_Leaf params(layoutPreparationParams);
    // The result depends on the mark list alone, while the offset and names come from the
    // "KVX:MarkParams" entry. Either can be present without the other, so names may be filled
    // although the result is empty.
    const WString result = markListHas(params, "ColorPickerStrip") ? WString("cpstrip") : WString();
    const KElement picker = markParamsOfType(params, "ColorPickerStrip");
    if (picker.isNull())
        return result;
    // Only the second number of the position is wanted, as the offset; x just takes up the first.
    // A position of "12 30" gives an offset of 30.
    double x = 0;
    markXY(picker, "KVX:Position", x, offset);
    if (picker.HasAttribute("KVX:DescriptiveName")) {
        WString* const names[] = {&name1, &name2, &name3, &name4};
        const WString words = picker.GetAttribute("KVX:DescriptiveName");
        const std::u16string& text = words.str();
        std::size_t start = 0;
        for (WString* name : names) {
            // Each name runs to the next single blank: "A B" sets name1 and name2 and leaves the
            // other two alone, two blanks in a row give an empty name between them, and a fifth
            // word is dropped.
            const std::size_t blank = text.find(u' ', start);
            *name = WString(text.substr(start, blank == std::u16string::npos ? std::u16string::npos
                                                                             : blank - start));
            if (blank == std::u16string::npos)
                break;
            // After a trailing blank start equals the text's length. That is still a valid
            // argument for substr, which then returns an empty string for the next name.
            start = blank + 1;
        }
    }
    return result;
}

WString KvPDF_Reader::getJT_InfoTextMethod() {
    DBG_TRACE_SCOPE("KvPDF_Reader::getJT_InfoTextMethod");
    if (layoutPreparationParams.isNull())
        return WString();
    const KvJDF_Leaf params(layoutPreparationParams);
    // Either sign is enough, the element or the list token. A "KVX:MarkParams" entry of type
    // "JobField" is not consulted here.
    if (!params.GetElement("JobField").isNull() || markListHas(params, "JobField"))
        return "InfoLine";
    return WString();
}

WString KvPDF_Reader::getJT_InfoTextMarkMode(bool& sideBySide) {
    DBG_TRACE_SCOPE("KvPDF_Reader::getJT_InfoTextMarkMode");
    if (layoutPreparationParams.isNull())
        return WString();
    const KElement field = markParamsOfType(layoutPreparationParams, "JobField");
    if (field.isNull())
        return WString();
    // Read before the mode, so the flag is set even when the mode is absent or unknown and the
    // result is empty.
    markFlag(field, "KVX:SideBySide", sideBySide);
    return field.HasAttribute("KVX:Mode") ? markPlacementCode(field.GetAttribute("KVX:Mode"))
                                          : WString();
}

int KvPDF_Reader::getJT_InfoTextMarkParams(double& frontX, double& frontY, double& backX,
                                           double& backY, WString& font, int& fontSize) {
    DBG_TRACE_SCOPE("KvPDF_Reader::getJT_InfoTextMarkParams");
    if (layoutPreparationParams.isNull())
        return 1;
    const KvJDF_Leaf params(layoutPreparationParams);
    // The DeviceMark is looked up for both forms: the older one takes everything from it, the
    // current one only falls back on its distance.
    const KElement mark = params.GetElement("JobField").isNull()
                              ? KElement()
                              : params.GetElement("JobField").GetElement("DeviceMark");
    // The DeviceMark's KVX:Distance is the line's distance from the sheet's edge along which it
    // runs: from the foot for a horizontal line (the edge its placement mode names moves it
    // there with that distance kept), from the left edge for a line turned to read up it. Along
    // the edge the line keeps its place.
    auto distance = [&](bool horizontal) {
        if (mark.isNull() || !mark.HasAttribute("KVX:Distance"))
            return;
        // One value serves both sides of the sheet. A distance of 12.5 for a horizontal line sets
        // frontY and backY to 12.5 and leaves frontX and backX unchanged.
        const double d = mark.GetRealAttribute("KVX:Distance");
        (horizontal ? frontY : frontX) = d;
        (horizontal ? backY : backX) = d;
    };
    if (markParamsCurrentForm(params)) {
        const KElement field = markParamsOfType(params, "JobField");
        if (field.isNull())
            return 1;
        double x = 0, y = 0;
        bool placed = false;
        // The common position goes first so that the side-specific ones can override it:
        // "KVX:Position" of "10 20" with "KVX:PositionBack" of "30 40" puts the front at 10, 20
        // and the back at 30, 40.
        if (markXY(field, "KVX:Position", x, y)) {
            frontX = backX = x;
            frontY = backY = y;
            placed = true;
        }
        // markXY must stay on the left of the ||. With placed first, short-circuiting would skip
        // the call once a common position was found, and the side's own position would not be
        // read.
        placed = markXY(field, "KVX:PositionFront", frontX, frontY) || placed;
        placed = markXY(field, "KVX:PositionBack", backX, backY) || placed;
        // The distance counts only when no position at all was given, and is then applied as for a
        // horizontal line without looking at "MarkOrientation".
        if (!placed)
            distance(true);
        return 1;
    }
    if (mark.isNull())
        return 1;
    if (mark.HasAttribute("Font"))
        font = mark.GetAttribute("Font");
    if (mark.HasAttribute("FontSize"))
        fontSize = mark.GetIntAttribute("FontSize");
    // Without an orientation the axis is unknown, so the distance is not applied in the older
    // form.
    if (mark.HasAttribute("MarkOrientation"))
        distance(mark.GetAttribute("MarkOrientation") == "Horizontal");
    return 1;
}

int KvPDF_Reader::getJT_InfoTextMarkRotation(int& rotation) {
    DBG_TRACE_SCOPE("KvPDF_Reader::getJT_InfoTextMarkRotation");
    if (layoutPreparationParams.isNull())
        return 1;
    const KvJDF_Leaf params(layoutPreparationParams);
    if (markParamsCurrentForm(params)) {
        const KElement field = markParamsOfType(params, "JobField");
        if (!field.isNull() && field.HasAttribute("KVX:Rotate"))
            rotation = markRotationCode(field.GetAttribute("KVX:Rotate"), 0);
        return 1;
    }
    const KElement field = params.GetElement("JobField");
    const KElement mark = field.isNull() ? KElement() : field.GetElement("DeviceMark");
    // In the older form any orientation other than "Horizontal" means one quarter turn; a missing
    // one leaves the caller's rotation.
    if (!mark.isNull() && mark.HasAttribute("MarkOrientation"))
        rotation = mark.GetAttribute("MarkOrientation") == "Horizontal" ? 0 : 1;
    return 1;
}

// Valid indexes for getJT_PDFMark run from 0 to this count minus 1, since both use the same list
// of children.
int KvPDF_Reader::getJT_NumPDFMarks() {
    DBG_TRACE_SCOPE("KvPDF_Reader::getJT_NumPDFMarks");
    if (layoutPreparationParams.isNull())
        return 0;
    return static_cast<int>(
        KvJDF_Leaf(layoutPreparationParams).GetChildElements("KVX:PDFMark").size());
}

int KvPDF_Reader::getJT_PDFMark(OSPath /*folder*/, int index, WString& fileSpec,
                                ImpoMarkRec& mark) {
    DBG_TRACE_SCOPE("KvPDF_Reader::getJT_PDFMark");
    if (layoutPreparationParams.isNull() || index < 0)
        return 1;
    const std::vector<KElement> marks =
        KvJDF_Leaf(layoutPreparationParams).GetChildElements("KVX:PDFMark");
    // An index past the end also returns 1 with the outputs untouched, so callers must bound their
    // loop with getJT_NumPDFMarks. Negative indexes were turned away earlier, because this cast
    // would make them huge.
    if (static_cast<std::size_t>(index) >= marks.size())
        return 1;
    const KElement& e = marks[static_cast<std::size_t>(index)];
    if (e.HasAttribute("KVX:FileSpec"))
        fileSpec = e.GetAttribute("KVX:FileSpec");
    double x = 0, y = 0;
    // Same layering as for the information line: the common position fills both sides, then each
    // side's own position replaces its pair.
    if (markXY(e, "KVX:Position", x, y)) {
        mark.positionFront[0] = mark.positionBack[0] = x;
        mark.positionFront[1] = mark.positionBack[1] = y;
    }
    markXY(e, "KVX:PositionFront", mark.positionFront[0], mark.positionFront[1]);
    markXY(e, "KVX:PositionBack", mark.positionBack[0], mark.positionBack[1]);
    if (e.HasAttribute("KVX:Rotate"))
        mark.rotation = markRotationCode(e.GetAttribute("KVX:Rotate"), 0);
    if (e.HasAttribute("KVX:RUVUDPieceInfo")) {
        // The presence of the attribute is enough to drop the old values. Exactly five numbers
        // replace them; any other count leaves the list empty.
        mark.PieceInfo.values.clear();
        const std::vector<double> v = markNumbers(e, "KVX:RUVUDPieceInfo", 5);
        mark.PieceInfo.values.assign(v.begin(), v.end());
    }
    // Unlike the other fields, the scale does not keep the caller's value when the ticket gives
    // none; it becomes 1.
    mark.scale = 1;
    markReal(e, "KVX:Scale", mark.scale);
    markByte(e, "KVX:OnFront", mark.onFront);
    markByte(e, "KVX:OnBack", mark.onBack);
    markByte(e, "KVX:ClipAtSujet", mark.clipAtSujet);
    const std::vector<KElement> lines = e.GetChildElements("KVX:Line");
    // Font, size, colour and density are read only when the mark has at least one line element;
    // otherwise the record's text settings stay as passed in.
    if (!lines.empty()) {
        mark.Text.vLines.clear();
        for (const KElement& line : lines) {
            // A line without text adds no entry, so the stored lines can be fewer than the
            // elements, or none at all.
            if (!line.HasAttribute("KVX:Text"))
                continue;
            const WString text = line.GetAttribute("KVX:Text");
            mark.Text.vLines.push_back(text.getWide());
            // This exact text identifies the system's information line, the only kind whose own
            // user text is taken. If several such lines carry one, the last wins.
            if (text == "Job Information Line from System" && line.HasAttribute("KVX:UserText")) {
                mark.Text.Content.userText = line.GetAttribute("KVX:UserText").getWide();
                mark.Text.Content.spareFlag2 = 1;
            }
        }
        if (e.HasAttribute("Font"))
            mark.Text.font = e.GetAttribute("Font").getWide();
        if (e.HasAttribute("FontSize"))
            mark.Text.fontSize = e.GetIntAttribute("FontSize");
        if (e.HasAttribute("Color"))
            mark.Text.color.name = e.GetAttribute("Color").getWide();
        markReal(e, "Density", mark.Text.color.density);
    }
    // Handled outside the line block, so it applies to marks without lines too. As it comes later,
    // its user text replaces one taken from a line.
    const KElement info = e.GetElement("KVX:InfoTextData");
    if (!info.isNull()) {
        markByte(info, "KVX:SideBySide", mark.Text.Content.sideBySide);
        if (info.HasAttribute("KVX:UserText")) {
            mark.Text.Content.userText = info.GetAttribute("KVX:UserText").getWide();
            mark.Text.Content.spareFlag2 = 1;
        }
    }
    return 1;
}

int KvPDF_Reader::getJT_PullLayMarkParams(WString& mode, int& frontX, int& backX, int& surfaces,
                                          double& y, double& width, double& height,
                                          double& lineWidth, double& scale) {
    DBG_TRACE_SCOPE("KvPDF_Reader::getJT_PullLayMarkParams");
    if (layoutPreparationParams.isNull())
        return 1;
    const KElement e = markParamsOfType(layoutPreparationParams, "PullLay");
    if (e.isNull())
        return 1;
    // Reached only when a "PullLay" entry exists: mode and surfaces are then overwritten in any
    // case, whereas without an entry all outputs keep the caller's values.
    mode = e.HasAttribute("KVX:Mode") ? e.GetAttribute("KVX:Mode") : WString("3");
    surfaces = 0;
    double x = 0;
    // surfaces is a bit sum: 1 for the front, 2 for the back, 3 for both and 0 when neither
    // position is given.
    if (markXY(e, "KVX:PositionFront", x, y)) {
        surfaces = 1;
        frontX = markTruncated(x);
    }
    // Both sides share y, so the back's value wins. Front "10.9 5" and back "-3.2 7" give frontX
    // 10, backX -3, y 7 and surfaces 3.
    if (markXY(e, "KVX:PositionBack", x, y)) {
        surfaces += 2;
        backX = markTruncated(x);
    }
    markBoxSize(e, "KVX:MediaBox", width, height);
    markReal(e, "KVX:LineWidth", lineWidth);
    markReal(e, "KVX:Scale", scale);
    return 1;
}

int KvPDF_Reader::getJT_RegisterMarkParams(WString& mode, double& x, double& y,
                                           double& mediaWidth, double& mediaHeight,
                                           double& trimWidth, double& trimHeight, double& offset,
                                           double& lineWidth, double& scale) {
    DBG_TRACE_SCOPE("KvPDF_Reader::getJT_RegisterMarkParams");
    if (layoutPreparationParams.isNull())
        return 1;
    const KvJDF_Leaf params(layoutPreparationParams);
    const KElement cell = params.GetElement("PageCell");
    if (!cell.isNull() && cell.HasAttribute("MarkList")) {
        // Each token stands for a fixed pair of scale and line width: three scales, each with a
        // thin and a thick line.
        static const struct {
            const char* token;
            double scale, lineWidth;
        } kAlignmentMarks[] = {
            {"KVX:AlignmentMark1", 0.5, 0.3}, {"KVX:AlignmentMark2", 0.5, 0.6},
            {"KVX:AlignmentMark3", 1, 0.3},   {"KVX:AlignmentMark4", 1, 0.6},
            {"KVX:AlignmentMark5", 2, 0.3},   {"KVX:AlignmentMark6", 2, 0.6},
        };
        // The search does not stop at a match, so the last known token in the list decides:
        // "KVX:AlignmentMark1 KVX:AlignmentMark6" ends with scale 2 and line width 0.6. Unknown
        // tokens change nothing.
        for (const WString& token : cell.GetAttribute("MarkList").tokenize(" \t\r\n"))
            for (const auto& m : kAlignmentMarks)
                if (token == m.token) {
                    mode = "LRTB";
                    scale = m.scale;
                    lineWidth = m.lineWidth;
                }
    }
    // The entry is read after the page cell's marks so that its values take precedence over
    // theirs.
    const KElement e = markParamsOfType(params, "RegisterMark");
    if (e.isNull())
        return 1;
    // The mode is replaced even when the entry gives none, so "LRTB" from an alignment mark
    // becomes "LR". Scale and line width from that mark, by contrast, survive unless the entry has
    // its own.
    mode = e.HasAttribute("KVX:Mode") ? e.GetAttribute("KVX:Mode") : WString("LR");
    markXY(e, "KVX:Position", x, y);
    markBoxSize(e, "KVX:MediaBox", mediaWidth, mediaHeight);
    markBoxSize(e, "KVX:TrimBox", trimWidth, trimHeight);
    markReal(e, "KVX:Offset", offset);
    markReal(e, "KVX:LineWidth", lineWidth);
    markReal(e, "KVX:Scale", scale);
    return 1;
}
