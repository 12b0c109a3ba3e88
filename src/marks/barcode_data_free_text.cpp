/*
 * Treats a plain text as a mark, measures it with the font and makes it fit a fixed box.
 * FitToFixedSize compares the extent along the writing direction with the room left in the box,
 * first lets WrapText break lines at blanks, then shrinks the font if that was not enough. Both
 * steps change the object itself, the content or the font size, so later measurements use the new
 * values.
 */
#include "marks/barcode_data_free_text.h"

#include <algorithm>

BarcodeDataFreeText::BarcodeDataFreeText() : BarcodeData(70, "Text") {
    font_.SetCharRange(32, 255);
}

double BarcodeDataFreeText::GetSymbolWidth() const {
    return font_.GetTextWidth(fontSize_, content_.c_str(), 0, GetLineSpacing());
}

double BarcodeDataFreeText::GetBottomSpace(TextSpace text) const {
    const bool withText = text == TextSpace::Included;
    double v = bottomMargin_ + GetQuietZone();
    if (withText) {
        const std::string t = GetPrintableText();
        // The height of the text block is added on top of margin and quiet zone, so each further
        // line enlarges the space below.
        v += font_.GetTextHeight(fontSize_, t.c_str(), 0, lineSpacing_);
    }
    return std::max(v, 0.0);
}

// The measure along the writing direction: the widest line, or the height of the block.
double BarcodeDataFreeText::Extent(double spacing) const {
    if (font_.IsHorizontal())
        return font_.GetTextWidth(fontSize_, content_.c_str(), 0, spacing);
    return font_.GetTextHeight(fontSize_, content_.c_str(), 0, spacing);
}

// Returns true if the text or the font size was changed, which does not promise that the text now
// fits.
bool BarcodeDataFreeText::FitToFixedSize() {
    const bool horizontal = font_.IsHorizontal();
    const double box = horizontal ? fixedWidth_ : fixedHeight_;
    if (box <= 0 || (horizontal ? FitsFixedWidth() : FitsFixedHeight()))
        return false;
    if (!wordWrap_ && !(autoReduce_ < 1))
        return false;
    double g = box - (horizontal ? leftMargin_ + rightMargin_ : bottomMargin_ + topMargin_);
    if (cornerMarks_ || rectFrame_)
        g -= 2 * frameSize_;
    // The allowance of 0.3 font sizes is part of the needed length, which is why it is taken off
    // again from the room given to WrapText.
    double f = Extent(GetLineSpacing()) + 0.3 * fontSize_;
    bool result = false;
    if (wordWrap_ && f > g + 0.1 && WrapText(g - 0.3 * fontSize_)) {
        // The line breaks have changed the extent, so it is measured again before deciding whether
        // to shrink as well.
        f = Extent(1.2) + 0.3 * fontSize_;
        result = true;
    }
    if (autoReduce_ < 1 && f > g + 0.1) {
        // autoReduce_ is the lower limit of the factor. With g = 80 and f = 100 the size is
        // multiplied by 0.8, but by 0.9 if autoReduce_ is 0.9.
        fontSize_ *= std::max(autoReduce_, g / f);
        return true;
    }
    return result;
}

// Breaks greedily by overwriting blanks with newlines. The length of content_ does not change, so
// end and the positions stay valid throughout.
bool BarcodeDataFreeText::WrapText(double x) {
    if (x <= 0.1)
        x = 0.1;
    // Trailing blanks are left out so that none of them becomes a break with an empty line after
    // it.
    size_t end = content_.size();
    while (end > 0 && content_[end - 1] == ' ')
        --end;
    bool any = false;
    size_t lineStart = 0;
    while (lineStart < end) {
        size_t accepted = std::string::npos;
        size_t pos = lineStart;
        while (pos < end) {
            size_t blank = content_.find(' ', pos);
            if (blank == std::string::npos || blank >= end)
                blank = end;
            const std::string line = content_.substr(lineStart, blank - lineStart);
            const double m = font_.IsHorizontal()
                                 ? font_.GetTextWidth(fontSize_, line.c_str(), 0, 1.2)
                                 : font_.GetTextHeight(fontSize_, line.c_str(), 0, 1.2);
            // The first word is accepted even if it is too wide, so the loop always moves on. With
            // x = 50 and "aa bb cc" measuring 20, 45 and 70 up to each blank or the end, the break
            // falls after "bb".
            if (m <= x + 0.1 || accepted == std::string::npos)
                accepted = blank;
            if (m >= x || blank >= end)
                break;
            pos = blank + 1;
        }
        // If the accepted position is the end of the text, the rest fits on this line or has no
        // further blank, and wrapping is finished.
        if (accepted != std::string::npos && accepted < end && content_[accepted] == ' ') {
            content_[accepted] = '\n';
            any = true;
            lineStart = accepted + 1;
        } else {
            break;
        }
    }
    return any;
}
