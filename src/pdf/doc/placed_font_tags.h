// Fresh subset tags for the fonts a placement or a page copy brings into a document.
#pragma once

#include "fpsdk/calls.h"

class PDFFont;

// Which embedded fonts take a fresh subset tag: those already subset-tagged, or every one.
enum class RetaggedFonts : bool { Subsets, AllEmbedded };

// PDFTool::retagSubsetFonts for resources that land on the page: no font takes a tagged name
// another font of the document has. Within one copy run the document is walked once and then
// only the page each call names (page: the destination page dictionary, or null).
int retagPlacedFonts(PDDoc doc, CosObj page, CosObj resources, int position, int cycle,
                     RetaggedFonts fonts);
// The same for copies that keep the names they came with where nothing clashes (whole pages,
// composed pieces, records of a PDF/VT file): only a font one of whose names a different font
// of the document has takes a fresh tag; another copy of the very same font does not count.
int retagClashingFonts(PDDoc doc, CosObj page, CosObj resources, int position, int cycle,
                       RetaggedFonts fonts);

// A font a mark brings into the document by itself before anything draws with it (a text
// mark's font loaded from the installed fonts, or copied from another document), checked as
// placed fonts are: a font of the document equal to it in every entry and byte under one of
// its names is the font to draw with instead, so the document holds one copy; with none, the
// font keeps its names unless a different font of the document has one, and then takes a fresh
// tag (formed from position and cycle; font's dictionary and members changed). A font the document
// already draws with is left as it is. Returns the object to draw with: font's own or the equal
// one. page: the page the mark is drawn on, read again inside a scope as the copy calls read theirs
// (null for a mark drawn straight into a form). checkedBefore: a font the caller loaded and
// checked earlier and draws with again (a run's kept font), read again only inside a scope,
// where what came in meanwhile is known at little cost. Host errors reach the caller.
CosObj placeLoadedFont(PDDoc doc, CosObj page, PDFFont& font, int position, int cycle,
                       bool checkedBefore);

// Keeps the document's font names over the copy runs of one output while it lives (the sheets
// of a marks replacer's run, whose every mark is placed in a run of its own): the document is
// walked once, and each later call reads again the page it lands on and the page the call
// before landed on (what other code put there meanwhile, such as a finished sheet's texts).
// Fonts that other code puts on other pages while the scope lives are not seen. Scopes of one
// document nest; the document must outlive them.
class PlacedFontNamesScope {
public:
    explicit PlacedFontNamesScope(PDDoc doc);
    ~PlacedFontNamesScope();
    PlacedFontNamesScope(const PlacedFontNamesScope&) = delete;
    PlacedFontNamesScope& operator=(const PlacedFontNamesScope&) = delete;
    PDDoc doc() const { return doc_; }
    // A form other code placed on some page while the scope lives (a variable-data run's text
    // barcode, drawn between two image marks on the scratch page that the next mark clears, or
    // straight into its form): the names it draws with count for the calls that follow.
    void readPlacedForm(CosObj form);

private:
    PDDoc doc_;
};
