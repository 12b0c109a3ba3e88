// How far showing a string moves the text position, for content rewrites that drop a string's
// glyphs but must leave the text after it where renderers draw it.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "pdf/content_lexer.h"
#include "pdf/fz_engine.h"

namespace fphost {

// Follows the text parameters that a string's advance depends on (font and size, character and
// word spacing, horizontal scaling) through a content stream's saves and restores, and measures
// strings with the engine's metrics of the font, as the renderer lays them out. Fonts are looked
// up in the resources given; they are loaded once and dropped with the object.
class TextAdvance {
public:
    TextAdvance(pdf_document* doc, pdf_obj* resources);
    ~TextAdvance();
    TextAdvance(const TextAdvance&) = delete;
    TextAdvance& operator=(const TextAdvance&) = delete;

    // Takes in what an operator of the content does to the text parameters and text objects.
    void apply(const std::string& op, const std::vector<LexToken>& operands);

    // Content that moves the text position as the string-showing operator op (Tj, TJ, ' or ")
    // with these operands does, leaving out the glyphs and, for ' and ", the move to the next
    // line: a TJ of numbers only. Empty when the string moves nothing, or when renderers draw
    // nothing for it (outside a text object, no font set) or its font cannot be read.
    std::string moveFor(const std::string& op, const std::vector<LexToken>& operands);

private:
    struct Params {
        std::string font; // resource name, decoded
        double size = 0;
        bool fontSet = false;
        double charSpace = 0;
        double wordSpace = 0;
        double scale = 1; // Tz / 100
    };
    pdf_font_desc* font(const std::string& name);

    pdf_document* doc_;
    pdf_obj* resources_;
    Params params_;
    std::vector<Params> saved_;
    bool inText_ = false;
    std::map<std::string, pdf_font_desc*> fonts_; // null where the font could not be read
};

} // namespace fphost
