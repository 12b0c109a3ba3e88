// Writing the mark parameters: pull-lay and register marks, the control strip, the colour
// picker and the information line ("KVX:MarkParams" with the FrontMarkList switches), and
// the PDF marks ("KVX:PDFMark").
#include "jobticket/kvpdf_writer.h"

#include <xercesc/dom/DOM.hpp>

#include "infra/dbg_client.h"
#include "jobticket/kvjdf_utils.h"
#include "jobticket/kvx_attributes.h"

using namespace JDF;

namespace {

// Codes count quarter turns, so 2 gives "Rotate180". A code outside 0 to 3 falls back to "Rotate0"
// and never reaches past the table.
WString markRotation(int code) {
    static const char* const names[] = {"Rotate0", "Rotate90", "Rotate180", "Rotate270"};
    return code >= 0 && code <= 3 ? WString(names[code]) : WString("Rotate0");
}

// Matches the code exactly, including case. An unknown code gives an empty text, which the callers
// write as an empty KVX:Mode.
WString markPlacement(const WString& code) {
    static const char* const pairs[][2] = {
        {"LL", "Bottom"}, {"LR", "Right"}, {"UL", "Left"}, {"UR", "Top"}, {"custom", "Explicit"}};
    for (const auto& p : pairs)
        if (code == p[0])
            return p[1];
    return WString();
}

WString number(double v) {
    return WString::valueOf(v);
}

WString pair(double x, double y) {
    return JDFXYPair(x, y).GetString();
}

// Only a width and a height are known here, so the box is placed at the origin: 20 by 30 is
// written as the rectangle 0, 0, 20, 30.
WString originBox(double w, double h) {
    return JDFRectangle(0, 0, w, h).GetString();
}

WString flag(bool b) {
    return b ? "true" : "false";
}

} // namespace

// Finds the element of the given type, or appends one with only its type set. This lets the
// separate setters of one mark, such as those for mode, position and rotation, run in any order
// and still fill the same element. The callers check layoutPreparationParams first.
KElement KvPDF_Writer::markParams(const WString& type) {
    for (const KElement& e : preparation().GetChildElements("KVX:MarkParams"))
        if (e.HasAttribute("KVX:Type") && e.GetAttribute("KVX:Type") == type)
            return e;
    KElement e = kvxAppendElement(preparation(), "KVX:MarkParams");
    kvxSetAttribute(e, "KVX:Type", type);
    return e;
}

// Adds a token to the blank-separated FrontMarkList or takes it out. Switching on a token that is
// already there keeps its place; a new one goes to the end.
void KvPDF_Writer::switchFrontMark(const WString& token, bool on, TokensSwitched switched) {
    const bool firstOnly = switched == TokensSwitched::FirstOnly;
    // Without a list the attribute is still created, empty when the token is switched off.
    if (!preparation().HasAttribute("FrontMarkList")) {
        preparation().SetAttribute("FrontMarkList", on ? token : WString());
        return;
    }
    // A token switched off leaves the list; the others keep their order.
    std::vector<WString> kept;
    bool found = false;
    for (const WString& t : preparation().GetAttribute("FrontMarkList").tokenize(" \t\r\n")) {
        // With FirstOnly a repeated token is matched once and its later copies count as other
        // tokens. Switching JobField off in "JobField PullLay JobField" leaves "PullLay JobField";
        // with Every it leaves "PullLay".
        if (t == token && (!firstOnly || !found)) {
            found = true;
            if (on)
                kept.push_back(t);
            continue;
        }
        kept.push_back(t);
    }
    if (!found && on)
        kept.push_back(token);
    // The list is joined again with single blanks, so tabs and line breaks between the old tokens
    // disappear.
    WString text;
    for (const WString& t : kept)
        text += text.empty() ? t : WString(" ") + t;
    preparation().SetAttribute("FrontMarkList", text);
}

// Writes the pull lay values as given. An empty mode takes the token out of FrontMarkList, yet the
// MarkParams element is still filled. As with the other setters here, 1 is also returned when
// there are no layout preparation parameters and nothing is written.
int KvPDF_Writer::setJT_PullLayMarkParams(const WString& mode, int frontX, int backX, int surfaces,
                                          double y, double width, double height, double lineWidth,
                                          double scale) {
    DBG_TRACE_SCOPE("KvPDF_Writer::setJT_PullLayMarkParams");
    if (layoutPreparationParams.isNull())
        return 1;
    switchFrontMark("PullLay", !mode.empty(), TokensSwitched::Every);
    KElement e = markParams("PullLay");
    kvxSetAttribute(e, "KVX:Mode", mode);
    // A surfaces value of 1 writes the front position only, 2 the back position only, and any
    // other value writes both.
    if (surfaces != 2)
        kvxSetAttribute(e, "KVX:PositionFront", pair(frontX, y));
    if (surfaces != 1)
        kvxSetAttribute(e, "KVX:PositionBack", pair(backX, y));
    kvxSetAttribute(e, "KVX:MediaBox", originBox(width, height));
    kvxSetAttribute(e, "KVX:LineWidth", number(lineWidth));
    kvxSetAttribute(e, "KVX:Scale", number(scale));
    return 1;
}

// The values go out unchanged, zeros included; no defaults are worked out here.
// CreateRegisterMark, which draws the mark, is the place where sizes not above 0 are replaced.
int KvPDF_Writer::setJT_RegisterMarkParams(const WString& mode, double x, double y,
                                           double mediaWidth, double mediaHeight,
                                           double trimWidth, double trimHeight, double offset,
                                           double lineWidth, double scale) {
    DBG_TRACE_SCOPE("KvPDF_Writer::setJT_RegisterMarkParams");
    if (layoutPreparationParams.isNull())
        return 1;
    switchFrontMark("RegisterMark", !mode.empty(), TokensSwitched::Every);
    KElement e = markParams("RegisterMark");
    kvxSetAttribute(e, "KVX:Mode", mode);
    kvxSetAttribute(e, "KVX:Position", pair(x, y));
    kvxSetAttribute(e, "KVX:MediaBox", originBox(mediaWidth, mediaHeight));
    kvxSetAttribute(e, "KVX:TrimBox", originBox(trimWidth, trimHeight));
    kvxSetAttribute(e, "KVX:Offset", number(offset));
    kvxSetAttribute(e, "KVX:LineWidth", number(lineWidth));
    kvxSetAttribute(e, "KVX:Scale", number(scale));
    return 1;
}

// Only "dstrip" switches the strip on; any other type takes its first token off the list. The
// strip's MarkParams element is not touched.
int KvPDF_Writer::setJT_ControlStripType(const WString& type) {
    DBG_TRACE_SCOPE("KvPDF_Writer::setJT_ControlStripType");
    if (!layoutPreparationParams.isNull())
        switchFrontMark("ColorControlStrip", type == "dstrip", TokensSwitched::FirstOnly);
    return 1;
}

int KvPDF_Writer::setJT_ControlStripMode(const WString& placement) {
    DBG_TRACE_SCOPE("KvPDF_Writer::setJT_ControlStripMode");
    if (!layoutPreparationParams.isNull())
        kvxSetAttribute(markParams("ColorControlStrip"), "KVX:Mode", markPlacement(placement));
    return 1;
}

int KvPDF_Writer::setJT_ControlStripPosition(double x, double y, const WString& name,
                                             StripRepeat repeat, const std::vector<ImpoRect>& boxes,
                                             double scale, PatchPosition patchPosition) {
    DBG_TRACE_SCOPE("KvPDF_Writer::setJT_ControlStripPosition");
    if (layoutPreparationParams.isNull())
        return 1;
    KElement e = markParams("ColorControlStrip");
    kvxSetAttribute(e, "KVX:Position", pair(x, y));
    kvxSetAttribute(e, "KVX:DescriptiveName", name);
    const char* const boxNames[] = {"KVX:MediaBox", "KVX:TrimBox"};
    // The first rectangle is the media box and the second the trim box. Further rectangles are
    // ignored, and with fewer than two the attribute without a rectangle is not written.
    for (std::size_t i = 0; i < boxes.size() && i < 2; ++i)
        kvxSetAttribute(e, boxNames[i],
                        JDFRectangle(boxes[i][0], boxes[i][1], boxes[i][2], boxes[i][3])
                            .GetString());
    kvxSetAttribute(e, "KVX:Scale", number(scale));
    kvxSetAttribute(e, "KVX:Repeat", flag(repeat == StripRepeat::Repeated));
    kvxSetAttribute(e, "KVX:FixColorPatchPosition", flag(patchPosition == PatchPosition::Fixed));
    return 1;
}

int KvPDF_Writer::setJT_ControlStripRotation(int rotation) {
    DBG_TRACE_SCOPE("KvPDF_Writer::setJT_ControlStripRotation");
    if (!layoutPreparationParams.isNull())
        kvxSetAttribute(markParams("ColorControlStrip"), "KVX:Rotate", markRotation(rotation));
    return 1;
}

// The code serves only as a switch: empty is off, anything else is on, and its text is not stored.
// The offset becomes the y of the position, with x at 0.
int KvPDF_Writer::setJT_ColorPickerParams(const WString& code, double offset, const WString& name1,
                                          const WString& name2, const WString& name3,
                                          const WString& name4) {
    DBG_TRACE_SCOPE("KvPDF_Writer::setJT_ColorPickerParams");
    if (layoutPreparationParams.isNull())
        return 1;
    switchFrontMark("ColorPickerStrip", !code.empty(), TokensSwitched::FirstOnly);
    KElement e = markParams("ColorPickerStrip");
    kvxSetAttribute(e, "KVX:Position", pair(0, offset));
    // The four names are joined with a blank each even where one is empty, so "A", "", "B", ""
    // gives two blanks between A and B and one at the end.
    kvxSetAttribute(e, "KVX:DescriptiveName",
                    name1 + WString(" ") + name2 + WString(" ") + name3 + WString(" ") + name4);
    return 1;
}

// Only "InfoLine" puts the JobField token on the list; the element with the line's parameters is
// written by the other InfoText setters.
int KvPDF_Writer::setJT_InfoTextMethod(const WString& method) {
    DBG_TRACE_SCOPE("KvPDF_Writer::setJT_InfoTextMethod");
    if (!layoutPreparationParams.isNull())
        switchFrontMark("JobField", method == "InfoLine", TokensSwitched::FirstOnly);
    return 1;
}

int KvPDF_Writer::setJT_InfoTextMarkMode(const WString& placement, ColourNames colourNames) {
    DBG_TRACE_SCOPE("KvPDF_Writer::setJT_InfoTextMarkMode");
    if (layoutPreparationParams.isNull())
        return 1;
    KElement e = markParams("JobField");
    kvxSetAttribute(e, "KVX:Mode", markPlacement(placement));
    kvxSetAttribute(e, "KVX:SideBySide", flag(colourNames == ColourNames::SideBySide));
    return 1;
}

int KvPDF_Writer::setJT_InfoTextMarkParams(double frontX, double frontY, double backX,
                                           double backY) {
    DBG_TRACE_SCOPE("KvPDF_Writer::setJT_InfoTextMarkParams");
    if (layoutPreparationParams.isNull())
        return 1;
    KElement e = markParams("JobField");
    kvxSetAttribute(e, "KVX:PositionFront", pair(frontX, frontY));
    kvxSetAttribute(e, "KVX:PositionBack", pair(backX, backY));
    return 1;
}

int KvPDF_Writer::setJT_InfoTextMarkRotation(int rotation) {
    DBG_TRACE_SCOPE("KvPDF_Writer::setJT_InfoTextMarkRotation");
    if (!layoutPreparationParams.isNull())
        kvxSetAttribute(markParams("JobField"), "KVX:Rotate", markRotation(rotation));
    return 1;
}

// Writes one mark of the list. Index 0 starts the list anew, and a later index appends behind the
// mark written last, so the calls have to come in the order of the list.
int KvPDF_Writer::setJT_PDFMark(int index, WString, ImpoMarkRec mark) {
    DBG_TRACE_SCOPE("KvPDF_Writer::setJT_PDFMark");
    if (layoutPreparationParams.isNull())
        return 1;
    // The engine writes its whole list from index 0: the list takes the place of the one
    // before, the first element rewritten in place and the others following it.
    KElement e;
    if (index == 0) {
        // The elements are collected before any is deleted, and the loop starts at 1 because the
        // first one is kept for reuse at its place.
        std::vector<KElement> old = preparation().GetChildElements("KVX:PDFMark");
        for (std::size_t i = 1; i < old.size(); ++i)
            old[i].DeleteNode();
        if (!old.empty()) {
            e = old[0];
            // Children and attributes are both cleared. Otherwise text lines would add up, and
            // optional values such as the piece info or the font would survive from the mark that
            // stood here before.
            for (KElement c : e.GetChildElements())
                c.DeleteNode();
            for (const WString& a : e.GetAttributeNames())
                e.RemoveAttribute(a);
        }
    }
    if (e.isNull()) {
        e = kvxAppendElement(preparation(), "KVX:PDFMark");
        KElement parent = e.GetParentNode();
        // A new element is appended at the end and then moved directly behind the last mark, which
        // keeps the marks together when other elements follow them. The parent is compared because
        // the remembered mark may belong to another place.
        if (!lastPDFMark_.isNull() && lastPDFMark_.GetParentNode() == parent) {
            xercesc::DOMNode* after = lastPDFMark_.GetDOMElement()->getNextSibling();
            // When the new element is already the next sibling it stands right and is not moved.
            // For a node already in the tree, insertBefore moves it and makes no copy.
            if (after && after != e.GetDOMElement())
                parent.GetDOMElement()->insertBefore(e.GetDOMElement(), after);
        }
    }
    lastPDFMark_ = e;
    // A mark the job could not find keeps the URL its ticket gave, absolute or relative: escaped
    // again, its "%20" became "%2520" and named no file once the mark was back in its folder.
    WString url(mark.file);
    // Only a reference without a file scheme is converted; one that has it is written as it
    // stands.
    if (!KvJDF_HasFileScheme(url))
        url = KvJDF_ReferenceURL(mark.file);
    kvxSetAttribute(e, "KVX:FileSpec", url);
    kvxSetAttribute(e, "KVX:PositionFront", pair(mark.positionFront[0], mark.positionFront[1]));
    kvxSetAttribute(e, "KVX:PositionBack", pair(mark.positionBack[0], mark.positionBack[1]));
    kvxSetAttribute(e, "KVX:Rotate", markRotation(mark.rotation));
    // The piece info is written only when exactly five values are present; any other count leaves
    // the attribute out.
    if (mark.PieceInfo.values.size() == 5)
        kvxSetAttribute(e, "KVX:RUVUDPieceInfo",
                        JDFNumberList(std::vector<double>(mark.PieceInfo.values.begin(),
                                                          mark.PieceInfo.values.end()))
                            .GetString());
    kvxSetAttribute(e, "KVX:Scale", number(mark.scale));
    kvxSetAttribute(e, "KVX:OnFront", flag(mark.onFront != 0));
    kvxSetAttribute(e, "KVX:OnBack", flag(mark.onBack != 0));
    kvxSetAttribute(e, "KVX:ClipAtSujet", flag(mark.clipAtSujet != 0));
    // A mark with text gets one KVX:Line for each entry, in order. The font, size, colour and
    // density are written only with text, and without the KVX prefix.
    if (!mark.Text.vLines.empty()) {
        for (const std::wstring& line : mark.Text.vLines) {
            KElement l = kvxAppendElement(e, "KVX:Line");
            kvxSetAttribute(l, "KVX:Text", WString(line));
            // The user's text is attached only to the line with exactly this wording, and only
            // when it is not empty.
            if (line == L"Job Information Line from System" && !mark.Text.Content.userText.empty())
                kvxSetAttribute(l, "KVX:UserText", WString(mark.Text.Content.userText));
        }
        e.SetAttribute("Font", WString(mark.Text.font));
        e.SetAttribute("FontSize", WString::valueOf(mark.Text.fontSize));
        e.SetAttribute("Color", WString(mark.Text.color.name));
        e.SetAttribute("Density", number(mark.Text.color.density));
    }
    return 1;
}
