// PageContentsRead: the one walk of everything a page draws, made by every engine that reads
// content before it reads or changes a page: the page's content streams, and from them the forms
// (Do), tiling pattern cells (scn, SCN), Type 3 glyphs (Tf), soft masks (gs) and the appearances
// of its annotations, each under the resources it is drawn with. It keeps one bound
// (`ContentNesting`): a stream drawn while it is being drawn is a cycle, and at most 39 forms nest
// inside the page; past either the page is refused with the same text wherever it is read, and
// so it is past the 10,000 saves (q) the interpreter holds open at once, and past a stream that
// decodes to far more than it stores (decodedLimit).
// Each stream is read once per resources it is drawn with, however often it is drawn, so the
// walk's work follows the size of the file, not the number of times its forms are painted.
// A page is damaged when the data of one of its content streams cannot be decoded to its end, a
// string is still open where the data end, a number lies beyond what any reader takes, or a token
// stands where no operator or operand can (an unknown operator outside BX/EX, a delimiter closing
// nothing). Such a page would be written back with whatever part each reader happens to take, so
// it is refused with message 200 instead; so is content that names a resource (a colour space,
// form, font, graphics state or shading) that neither its resources nor the page's hold, and an
// array inside an array, which no operator takes. The resources drawn are judged alike
// (pdf/cos/resource_faults.h): an image (XObject, its Mask and SMask, or inline) or a colour
// space that readers take apart or not at all, an unfiltered inline image whose data end before
// its size (where it ends, and so the content after it, is read differently by each reader),
// and page boxes beyond the host's measure. Text placed or shown outside a text object, and a
// text object begun inside one, are refused as the interpreter refuses them ("0 -40 Td (not
// allowed here)"): readers draw such text apart. Content a reader may merely frown at (q
// inside a text object, an ET that ends none) passes: the runs deal with it themselves. So does an
// operator with more or fewer operands than it takes, read as every walker reads it
// (PDFTokenList::OperandFit) and noted for the run's warning (reportMisfits). Nothing in the
// document changes.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "fpsdk/calls.h"
#include "pdf/content/content_nesting.h"
#include "pdf/cos/pdf_token_list.h"

class AnyInfo;

class PageContentsRead {
public:
    // Beyond this magnitude no reader holds a number (the largest real of the PDF's limits).
    static constexpr double kMaxNumber = 3.403e38;
    // What stops a reader at a string the data end inside.
    static constexpr const char* kOpenString = "a string is not closed before the content ends";
    // The saves (q, and one for each stream drawn) a page may hold open at once, as the
    // interpreter holds them (PDFParseLimits), and the text past them, the interpreter's own.
    static constexpr int kMaxSaves = 10000;
    static constexpr const char* kSavesText = "q (limit reached)";
    // A content stream may decode to kDecodedFloor bytes, and past them to kDecodedRatio times
    // the bytes it stores: real content stays far below that ratio, a compression bomb
    // (Flate's own limit is about 1,000) does not. Past the limit the page is refused with
    // decodedLimitText() before the data are held, in every mode of the walk.
    static constexpr size_t kDecodedFloor = size_t{64} << 20;
    static constexpr size_t kDecodedRatio = 50;
    static size_t decodedLimit(int64_t stored);
    static std::string decodedLimitText();

    // True when the page's content reads whole; else false and reason() says what stopped it.
    bool readPage(CosObj page);
    // Told of each page before its content is read, while set (one listener at a time): every
    // run walks a page's content before it changes the content, so a run that may have to put
    // the page back copies it then, and never the content of a page the run does not come to.
    using PageListener = void (*)(CosObj page);
    static void setPageListener(PageListener listener);
    // Judges the nesting (and the resources) alone: damaged content ends the reading of its
    // stream without a verdict (the walkers that read the page stop there with their own),
    // except in what a cell, soft mask or glyph draws, which no walker reads as the walk does.
    void judgeNestingOnly() { nestingOnly_ = true; }
    const std::string& reason() const { return reason_; }
    // The last reading judged the nesting alone and passed over damage: what the page draws
    // after it went unjudged.
    bool damagePassedOver() const { return damagePassed_; }
    // The last failure was data that cannot be decoded (not what the data say).
    bool dataDamaged() const { return dataDamaged_; }
    // The last failure was the nesting bound, a cycle, the saves open at once or the decoded
    // size of a stream (the content itself reads whole, or was not decoded past the bound).
    bool nestingExceeded() const { return nestingExceeded_; }
    // The last failure was a resource the page draws that no reader takes alike (an image, a
    // colour space, a box): judged in every mode, since the walkers take resources as given.
    bool resourceRefused() const { return resourceRefused_; }
    // The last failure was in what a pattern's cell, a soft mask or a Type 3 glyph draws (or
    // a form they draw): judged in every mode, since no walker reads those with the state they
    // are drawn in, and most not at all.
    bool paintedRefused() const { return paintedRefused_; }
    // Whether the last reading refused the page where the nesting alone is judged (the
    // nesting, a resource, or what a cell, soft mask or glyph draws): what every walker asks
    // before it reads the page.
    bool refusedWhereNestingJudged() const {
        return nestingExceeded_ || resourceRefused_ || paintedRefused_;
    }
    // What the walk refuses of an image XObject drawn under the resources, with its SMask and
    // Mask ("" when it reads): the interpreter judges the images it meets past damage alike.
    static std::string imageFault(CosObj image, CosObj resources, CosObj pageResources);
    // The sides (bit 0 fill, bit 1 stroke) whose colour the soft mask of gs, set under the
    // resources in render mode mode, paints with from where it is drawn: poppler and
    // Ghostscript give its group the colours of the gs, so whatever moves a colour set before
    // it on to a later painting writes those sides before the gs.
    static int softMaskInheritedColours(CosObj gs, CosObj resources, CosObj pageResources,
                                        int mode);
    // Adds error 200 with "page N: reason" (page 0-based).
    void report(int32_t page, AnyInfo* info) const;
    // Operators of the page read whole that stand with more or fewer operands than they take:
    // read as every walker reads them (PDFTokenList::OperandFit). Adds warning 230 with
    // "page N: " and the first of them ("0 0 1 0 rg (4 operands, it takes 3)", " and 2 more");
    // a text object begun while a path was still open adds warning 231 "page N: m ... BT".
    void reportMisfits(int32_t page, AnyInfo* info) const;
    int misfits() const { return misfits_; }
    // The first text operator of the page read whole that readers draw apart, as the page
    // stands ("24 Tf", "9 Tr (no render mode)"; empty: none): one of too many or too few
    // operands, or a render mode out of range. Writers that state text anew from what they
    // read cannot give each reader what it drew.
    const std::string& textReadApart() const { return firstTextReadApart_; }

    // Whether a check warns of operators whose operands do not fit (reportMisfits), or leaves
    // that to the check its run made of the pages before it started.
    enum class Misfits : bool { Warn, Quiet };
    // Reads pages first to last (0-based) of the document; each that does not read whole adds
    // error 200 with "page N: reason", each that does with misfitting operators warning 230
    // (Misfits::Warn). False when one did not (also when a page cannot be had).
    static bool checkPages(PDDoc doc, int32_t first, int32_t last, AnyInfo* info, Misfits misfits);
    // The same over the pages listed (0-based; pages the document lacks are passed over).
    static bool checkPageList(PDDoc doc, const std::vector<int32_t>& pages, AnyInfo* info,
                              Misfits misfits);
    // The nesting alone of one page (0-based), for the runs that hand the page to a renderer
    // or read it by roads of their own: false, with error 200 "page N: reason", when what it
    // draws cycles or nests too deep, draws a resource no reader takes alike, or draws in a
    // cell, soft mask or glyph what the walk refuses (refusedWhereNestingJudged).
    static bool checkNesting(CosObj page, int32_t index, AnyInfo* info);
    // After a walker failed on the page: when the page's walk finds the page damaged (or
    // nesting too deep), adds its error 200 "page N: reason" and answers true, so every walker
    // names a damaged page as every run does; false (nothing added) when the page reads whole
    // and the walker's own reason stands.
    static bool reportDamage(PDPage page, AnyInfo* info);

    // A content stream of the page itself as the check read it whole: its decoded data (with
    // the NUL the reader puts after them) and each token with the characters it took. The
    // tokens follow from the bytes alone, so a rewrite of the same bytes can take them instead
    // of reading the data a second time. A stream with an inline image is not kept: its
    // samples are read from the data in between.
    struct KeptStream {
        std::vector<char> data;
        std::vector<PDFToken> tokens;
        std::vector<int32_t> lengths;
    };
    // Keeps the page's own streams that read whole (forms and patterns are not kept).
    void keepPageStreams(bool keep) { keep_ = keep; }
    std::vector<KeptStream> takeKeptStreams() { return std::move(kept_); }

private:
    // What a stream drawn inside the page takes: nesting levels (itself included) and saves
    // open at once (its own included), counted from where it is drawn.
    // And the paths left unpainted in a text object where it ends (DrawingState::strayBits).
    struct Extent {
        int levels = 0;
        int saves = 0;
        int strays = 0;
        // Of a Type 3 glyph's procedure: it begins with d0 (its own colours, for poppler and
        // Ghostscript), and it sets a colour or paints an image, form or shading (MuPDF then
        // takes it for a coloured glyph); it sets a colour; it paints an image mask before it
        // sets one (MuPDF paints such a mask black, the others in the fill colour).
        bool d0 = false, ownColour = false, coloured = false, maskUncoloured = false;
    };
    // The path and text object state the interpreter judges operators by.
    struct DrawingState;
    // What a form begins with of the state it is drawn in (the text render mode and leading,
    // the paths left unpainted in a text object), as the interpreter carries them into it; and
    // whether the mode came into a pattern's cell or a glyph, which readers take apart; the
    // fill and stroke colours (DrawingState::Level::colour) as far as what it draws is judged
    // by them: whole under a soft mask, else only whether they stand apart and whether the
    // fill is black, so that a form drawn in many colours is read once.
    using Colours = std::array<std::string, 2>;
    using Inherited = std::tuple<int, double, int, bool, Colours>;
    // The fill and stroke patterns, the font and the graphics state of a soft mask in force, by
    // save level, each with the resources that name it: a form begins with those it is drawn
    // with.
    struct Painted {
        struct Named {
            std::string name;
            CosObj resources = CosNewNull();
            int mode = 0; // of a soft mask: the render mode where its gs stands
        };
        std::array<Named, 2> patterns;
        Named font, mask;
        // The fill and stroke colours where the soft mask's gs stands (the walk's one record
        // of colours, DrawingState::Level::colour, holds those in force). MuPDF draws a soft
        // mask's group with the colours of where it masks, poppler and Ghostscript with those
        // of its gs.
        Colours maskColours;
        // In a soft mask's group: the side's colour comes from where the mask is drawn
        // (inherits), and there the readers give it apart (apart), until the group sets one.
        std::array<bool, 2> inherits{}, apart{};
        // What tells two apart, for the streams read whole already.
        std::string key() const;
    };
    // Reads a stream of the page (label empty) or one drawn from it, entered under the label
    // where saves are open; a form drawn from the state caller (null: from none) with what it
    // paints with (painted; null: nothing), where readers take its mode apart (handingDown).
    bool readStream(CosObj stream, CosObj resources, const std::string& label, int saves,
                    Extent* extent, DrawingState* caller = nullptr,
                    const Painted* painted = nullptr, bool handingDown = false);
    bool readTokens(ASStm source, char* text, const char* end, CosObj resources, KeptStream* keep,
                    int saves, bool drawn, Extent* extent, const Inherited& in,
                    const Painted& from);
    // The resource of the category and name in the resources, else in the page's.
    CosObj drawnResource(const char* category, const std::string& name, CosObj resources) const;
    // What the operator's name operand draws in the category (a form, a tiling pattern's cell,
    // the glyphs of a Type 3 font, the soft mask of a graphics state), where saves are open in
    // all and open of them in the stream that draws it; a form with painted.
    // handingDown: readers take the render mode of caller apart for what is drawn (a cell or
    // glyph drawn in a mode other than 0, a soft mask where it masks in another mode than at its
    // gs).
    bool readDrawn(const char* category, const std::string& name, CosObj resources, int saves,
                   Extent* extent, int open, DrawingState* caller,
                   const Painted* painted = nullptr, bool handingDown = false);
    // Keeps painted as q, Q and the colour and font operators under the resources change it;
    // false for the other operators.
    static bool trackPainted(const char* op, const PDFTokenList& list, CosObj resources,
                             std::vector<Painted>& painted);
    // What op (or the inline image) paints with of painted, a tiling pattern's cell, a Type 3
    // font's glyphs or a soft mask, read with the state it paints in.
    bool readPainted(const char* op, const PDFTokenList& list, CosObj resources,
                     const Painted& painted, int saves, Extent* extent, int open,
                     DrawingState* drawing, CosObj inlineImage = CosNewNull());
    // Text shown by op in a Type 3 font in the render mode (the colours apart or not, the
    // fill black or not), where readers draw its glyphs apart: false, the reason set.
    bool judgeType3Text(const PDFTokenList& list, CosObj font, int mode, bool coloursApart,
                        bool blackFill);
    // A fill colour of the Black separation at its full tint (named under the resources),
    // which every reader paints on the black plate alone, as MuPDF does a d0 glyph's mask.
    bool blackSeparation(const std::string& colour, CosObj resources) const;
    bool readAppearances(CosObj page);
    // False (the reason set) when the resource the operator names is in neither the resources
    // it is drawn with nor the page's.
    bool namedResourceFound(ASAtom op, const PDFTokenList& list, CosObj resources);
    // An image XObject drawn under the label (its Mask and SMask streams with it), and an
    // inline image by its dictionary and the bytes its data decoded to; each XObject once.
    bool judgeImage(CosObj image, CosObj resources, const std::string& label);
    bool judgeInlineImage(CosObj dict, CosObj resources, ASInt32 dataLength);
    bool fail(const std::string& why);
    // Of a drawn stream's operator: what a glyph's procedure paints with (Extent's d0 and
    // ownColour); begun, a d0 or d1 met already.
    static void noteGlyphPainting(const char* op, Extent* extent, bool* begun);
    void noteMisfit(const PDFTokenList& list, int taken);
    void noteTextReadApart(const PDFTokenList& list, const char* note);
    // The operands the operator on top of list takes and their kind (pdfContentOperandCount),
    // those of sc, scn, SC and SCN by the space in force where the walk knows it; keeps colours
    // (the fill and stroke spaces' components by save level) as q, Q and the colour operators
    // change them.
    int colourOperandCount(ASAtom op, const PDFTokenList& list, CosObj resources,
                           std::vector<std::array<int, 2>>& colours, PDFTokenList::Operands* kind);
    // A resource refused (resourceRefused), in every mode.
    bool refuse(const std::string& why);
    // After damage was met: true (the reason cleared) when only the nesting is judged.
    bool damagePasses();

    CosDoc doc_ = nullptr;
    CosObj pageResources_ = CosNewNull();
    ContentNesting nesting_;
    // Streams drawn and read whole already, by the stream and the resources it was drawn with
    // (forms and patterns are shared by many pages and drawn many times) and what it inherits,
    // with what each takes.
    std::map<std::tuple<ASUns64, ASUns64, Inherited, std::string>, Extent> read_;
    std::set<ASUns64> judgedImages_;
    // What each Type 3 glyph's procedure read paints with (Extent's d0 and ownColour).
    std::map<ASUns64, Extent> glyphs_;
    std::set<ASUns64> judgedResources_; // colour spaces, shadings and patterns that passed
    int pageSaves_ = 0;
    bool pageText_ = false; // a text object of the page's streams still open
    std::shared_ptr<DrawingState> pageDrawing_;
    // The components of the fill and stroke spaces and what paints with a pattern, font or
    // soft mask, by save level, as the page's streams leave them to the next.
    std::vector<std::array<int, 2>> pageColours_{{1, 1}};
    std::vector<Painted> pagePainted_{Painted()};
    std::string reason_;
    bool damagePassed_ = false;
    int misfits_ = 0;
    std::string firstMisfit_;
    std::string firstTextReadApart_;
    // Text objects begun while a path was still open (m ... BT): read as renderers draw them.
    int openPathsAtText_ = 0;
    bool dataDamaged_ = false;
    bool nestingExceeded_ = false;
    bool resourceRefused_ = false;
    bool paintedRefused_ = false;
    // The sides a soft mask's group read paints with the colours it is drawn with.
    int colourInherited_ = 0;
    // Cells, soft masks and glyphs being read (and what they draw).
    int paintedDepth_ = 0;
    bool nestingOnly_ = false;
    bool keep_ = false;
    bool keptWhole_ = true; // no inline image in the stream being kept
    std::vector<KeptStream> kept_;
};
