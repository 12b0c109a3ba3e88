// How a barcode describes itself for the external verification system: the VDPObject element
// (position, alignment, frame, colours, content runs, symbol or text attributes) and a flat
// key-value description.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/config_file.h"
#include "base/text_convert.h"
#include "marks/barcode_data.h"
#include "marks/vdp_mark.h"
#include "marks/vdp_mark_set.h"
#include "pdf/cos/pdf_content_buf.h"

namespace {

bool put(PDFContentBuf& buf, const std::string& text) {
    return buf.Write(text.data(), ASInt32(text.size()));
}

std::string formatted(const char* fmt, double v) {
    char t[64];
    std::snprintf(t, sizeof t, fmt, v);
    return t;
}

// Numbers through the buffer's real writer, the last blank replaced by the closing text.
bool putNumbers(PDFContentBuf& buf, const double* values, int count, int decimals,
                const char* close) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        char number[48];
        formatReal(number, values[i], decimals, TrailingBlank::Written);
        text += number;
    }
    if (!text.empty())
        text.pop_back();
    return put(buf, text + close);
}

bool isProcessName(const char* name) {
    for (const char* p : {"Cyan", "Magenta", "Yellow", "Black"})
        if (std::strcmp(name, p) == 0)
            return true;
    return false;
}

const char* hAlignName(int a) {
    return a == 0 ? "Left" : a == 1 ? "Center" : a == 2 ? "Right" : "???";
}

const char* vAlignName(int a) {
    return a == 0 ? "Bottom" : a == 1 ? "Middle" : a == 2 ? "Top" : "???";
}

} // namespace

bool BarcodeData::WriteColorAttributes(PDFContentBuf& buf, const MarkColor& color,
                                       const MarkColor* second, const char* nameAttr,
                                       const char* cmykAttr) const {
    const double* c = color.cmyk();
    if (color.transparent())
        return put(buf, std::string(" ") + nameAttr + "=\"Transparent\"");
    if (!*color.GetName() && c[0] <= 0.01 && c[1] <= 0.01 && c[2] <= 0.01 && c[3] <= 0.01)
        return put(buf, std::string(" ") + nameAttr + "=\"Substrate\"");
    const char* name = color.GetName();
    if (*name) {
        std::string text = std::string(" ") + nameAttr + "=\"";
        appendXmlEscaped(text, name, XmlEscape::Strict);
        if (second && !second->transparent() && *second->GetName()) {
            text += ",";
            appendXmlEscaped(text, second->GetName(), XmlEscape::Strict);
        }
        text += "\"";
        if (!put(buf, text))
            return false;
        if (isProcessName(name))
            return true;
    }
    return put(buf, std::string(" ") + cmykAttr + "=\"") && putNumbers(buf, c, 4, 2, "\"");
}

bool BarcodeData::WriteColorXML(PDFContentBuf& buf, Background background) const {
    const bool withBackground = background == Background::Described;
    if (!put(buf, "<Color") ||
        !WriteColorAttributes(buf, barColor_, &bodyColor_, "FGName", "FGCMYK"))
        return false;
    const bool bg = withBackground
                        ? WriteColorAttributes(buf, backgroundColor_, nullptr, "BGName", "BGCMYK")
                        : put(buf, " BGName=\"Transparent\"");
    return bg && put(buf, "/>\n");
}

bool BarcodeData::WriteSymbolXML(PDFContentBuf& buf) const {
    std::string text = " Type=\"";
    appendXmlEscaped(text, GetTypeName().c_str(), XmlEscape::Strict);
    text += "\"" + formatted(" ModuleWidth=\"%.3lf\"", moduleWidth_);
    if (!Is2D())
        text += formatted(" ModuleHeight=\"%.3lf\"", GetSymbolHeight());
    text += formatted(" QuietZone=\"%.3lf", GetLeftSpace(TextSpace::Excluded)) +
            formatted(" %.3lf", GetRightSpace(TextSpace::Excluded)) +
            formatted(" %.3lf", GetBottomSpace(TextSpace::Excluded)) +
            formatted(" %.3lf\"", GetTopSpace(TextSpace::Excluded));
    text += formatted(" Margins=\"%.3lf", leftMargin_) + formatted(" %.3lf", rightMargin_) +
            formatted(" %.3lf", bottomMargin_) + formatted(" %.3lf\"", topMargin_);
    if (reduction_ > 0)
        text += formatted(" Shaving=\"%.3lf\"", reduction_);
    text += showText_ ? " HumanReadableText=\"true\"" : " HumanReadableText=\"false\"";
    if (showText_) {
        text += formatted(" DistanceText=\"%.2lf\"", textDistance_);
        static const char* const positions[] = {" HAlignText=\"Center\" VAlignText=\"Bottom\"",
                                                " HAlignText=\"Center\" VAlignText=\"Top\"",
                                                " HAlignText=\"Left\" VAlignText=\"Middle\"",
                                                " HAlignText=\"Right\" VAlignText=\"Middle\""};
        if (textPosition_ >= 0 && textPosition_ <= 3)
            text += positions[textPosition_];
    }
    return put(buf, text);
}

bool BarcodeData::WriteTextElementsXML(PDFContentBuf& buf, const VDPMarkSet* markSet) const {
    std::string src = markText_.empty() ? content_ : markText_;
    if (const char* addOn = GetAddOnText(); addOn && *addOn)
        src += addOn;
    std::string out;
    bool open = false;
    const auto character = [&](unsigned char c) {
        if (!open) {
            out += "<TextElement>";
            open = true;
        }
        if (c < 32) {
            char t[8];
            std::snprintf(t, sizeof t, "&#%02d;", c);
            out += t;
        } else {
            const char s[2] = {char(c), 0};
            appendXmlEscaped(out, s, XmlEscape::Strict);
        }
    };
    for (size_t i = 0; i < src.size();) {
        if (src.compare(i, 2, "$[") == 0 && i + 3 < src.size() + 1 && i + 2 < src.size()) {
            const size_t close = src.find(']', i + 2);
            if (close == std::string::npos) {
                for (; i < src.size(); ++i)
                    character(static_cast<unsigned char>(src[i]));
                break;
            }
            const std::string name = src.substr(i + 2, close - i - 2);
            const VDPMark* mark =
                markSet && !name.empty() ? markSet->findMark(name.c_str(), 0) : nullptr;
            if (mark) {
                if (open)
                    out += "</TextElement>\n";
                open = false;
                mark->writeXml(out, *markSet);
                out += "\n";
            } else {
                for (size_t k = i; k <= close; ++k)
                    character(static_cast<unsigned char>(src[k]));
            }
            i = close + 1;
            continue;
        }
        character(static_cast<unsigned char>(src[i++]));
    }
    if (open)
        out += "</TextElement>\n";
    return put(buf, out);
}

bool BarcodeData::WriteVDPObject(PDFContentBuf& buf, int id, const double box[4], const double m[6],
                                 const VDPMarkSet* markSet, Background background) const {
    const bool withBackground = background == Background::Described;
    if (buf.freeRoom() < 8192)
        return false;
    std::string text = "<VDPObject ID=\"" + std::to_string(id) + "\"";
    if (recordId_ > 0)
        text += " RecID=\"" + std::to_string(recordId_) + "\"";
    if (autoReduce_ <= 0.99)
        text += formatted(" AutoReduceAllowed=\"true\" AutoReduceFactor=\"%.2lf\"", autoReduce_);
    else
        text += " AutoReduceAllowed=\"false\"";
    text += clipping_ ? " ClippingAllowed=\"true\">\n" : " ClippingAllowed=\"false\">\n";
    const double w = GetTotalWidth(true), h = GetTotalHeight(true);
    text += formatted("<Position Width=\"%.2lf\"", w) + formatted(" Height=\"%.2lf\" CTM=\"", h);
    if (!put(buf, text))
        return false;
    const double ctm[6] = {m[0],
                           -m[1],
                           -m[2],
                           m[3],
                           m[2] * h + m[4] - box[0],
                           (box[3] - box[1]) - m[3] * h - (m[5] - box[1])};
    if (!putNumbers(buf, ctm, 6, 3, "\"/>\n"))
        return false;
    text = std::string("<Alignment HAlign=\"") + hAlignName(hAlign_) + "\" VAlign=\"" +
           vAlignName(vAlign_) + "\"/>\n";
    if (IsText())
        text += formatted("<Padding LeftPadding=\"%.2lf\"", GetLeftSpace(TextSpace::Excluded)) +
                formatted(" RightPadding=\"%.2lf\"", GetRightSpace(TextSpace::Excluded)) +
                formatted(" TopPadding=\"%.2lf\"", GetTopSpace(TextSpace::Excluded)) +
                formatted(" BottomPadding=\"%.2lf\"/>\n", GetBottomSpace(TextSpace::Excluded));
    if (!put(buf, text))
        return false;
    if (withBackground && rectFrame_ && frameSize_ > 0) {
        if (!put(buf, "<FrameParams") ||
            !WriteColorAttributes(buf, barColor_, &bodyColor_, "StrokeColorName",
                                  "StrokeColorCMYK") ||
            !put(buf, formatted(" StrokeWidth=\"%.2lf\"/>\n", frameSize_)))
            return false;
    }
    if (!put(buf, "<Image>\n") || !WriteColorXML(buf, background) ||
        !put(buf, "<String>\n<Content>\n") || !WriteTextElementsXML(buf, markSet) ||
        !put(buf, "</Content>\n"))
        return false;
    if (IsText()) {
        if (!put(buf, wordWrap_ ? "<Text AutoMultiLine=\"true\">\n"
                                : "<Text AutoMultiLine=\"false\">\n"))
            return false;
    } else if (!put(buf, "<BarCode") || !WriteSymbolXML(buf) || !put(buf, ">\n")) {
        return false;
    }
    text = "<Font Name=\"";
    appendXmlEscaped(text, font_.GetDisplayName().c_str(), XmlEscape::Strict);
    static const char* const styles[] = {"", "\" Style=\"Bold", "\" Style=\"Italic",
                                         "\" Style=\"Bold,Italic"};
    const int style = font_.GetStyle();
    if (style >= 1 && style <= 3)
        text += styles[style];
    const double size = GetScaledFontSize();
    text += formatted("\" Size=\"%.1lf\"", size) +
            formatted(" CapHeight=\"%.1lf\"", font_.GetCapHeight(size)) +
            formatted(" LineSpacing=\"%.1lf\"/>\n", lineSpacing_ * 100);
    text += IsText() ? "</Text>\n" : "</BarCode>\n";
    text += "</String>\n</Image>\n</VDPObject>\n";
    return put(buf, text);
}

void BarcodeData::WriteDescription(ConfigFile& s) const {
    const auto flag = [](bool on) { return on ? "true" : "false"; };
    const auto color = [&](const char* prefix, const MarkColor& c, bool overprint) {
        const std::string p = prefix;
        s.SetString((p + "Name").c_str(), *c.GetName() ? c.GetName() : "CMYK");
        if (*c.GetName())
            s.SetDouble((p + "Value").c_str(), c.tint());
        char cmyk[80];
        std::snprintf(cmyk, sizeof cmyk, "%.2lf %.2lf %.2lf %.2lf", c.cyan(), c.magenta(),
                      c.yellow(), c.black());
        s.SetString((p + "CMYK").c_str(), cmyk);
        s.SetString((p + "Overprint").c_str(), flag(overprint));
    };
    s.SetString("Type", GetBarcodeTypeName(type_));
    const std::string& text = markText_.empty() ? content_ : markText_;
    if (!text.empty())
        s.SetString("Text", text.c_str());
    if (!IsText()) {
        s.SetDouble("ModuleWidth", moduleWidth_);
        if (barHeight_ > 0)
            s.SetDouble("Height", barHeight_);
        if (reduction_ > 0)
            s.SetDouble("Reduction", reduction_);
    }
    s.SetDouble("LeftMargin", leftMargin_);
    s.SetDouble("RightMargin", rightMargin_);
    s.SetDouble("BottomMargin", bottomMargin_);
    s.SetDouble("TopMargin", topMargin_);
    s.SetDouble("MarginSize", frameSize_);
    s.SetString("UseCornerMarks", flag(cornerMarks_));
    s.SetString("UseRectFrame", flag(rectFrame_));
    s.SetString("UseMarginIndicator", flag(marginIndicator_));
    if (showText_) {
        s.SetString("FontName", font_.GetName());
        s.SetDouble("FontSize", GetScaledFontSize());
    }
    s.SetDouble("LineSpacing", lineSpacing_);
    if (!IsText() && showText_) {
        static const char* const positions[] = {"Below", "Above", "Left", "Right"};
        s.SetString("TextPosition",
                    textPosition_ >= 0 && textPosition_ <= 3 ? positions[textPosition_] : "???");
        s.SetDouble("TextDistance", textDistance_);
    }
    s.SetString("XOrientation", hAlign_ == 0   ? "Left"
                                : hAlign_ == 1 ? "Center"
                                : hAlign_ == 2 ? "Right"
                                               : "???");
    s.SetString("YOrientation", vAlignName(vAlign_));
    color("FrontColor", barColor_, barOverprint_);
    if (!IsText() && showText_ && !textColor_.IsEqual(barColor_))
        color("TextColor", textColor_, barOverprint_);
    if (!backgroundColor_.transparent())
        color("BackColor", backgroundColor_, backgroundOverprint_);
}
