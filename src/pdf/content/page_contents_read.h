// PageContentsRead: whether the content of a page reads whole, the check the runs that rewrite
// or add to pages (colour conversion, spot colours, coating) make before they change one. A page
// is damaged when the data of one of its content streams (or of a form or tiling pattern it
// draws) cannot be decoded to its end, a string is still open where the data end, a number lies
// beyond what any reader takes, or a token stands where no operator or operand can (an unknown
// operator outside BX/EX, a delimiter closing nothing). Such a page would be written back with
// whatever part each reader happens to take, so it is refused with message 200 instead.
// Content a reader may merely frown at (q inside a text object, a missing resource) passes: the
// runs deal with it themselves. Nothing in the document changes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fpsdk/calls.h"
#include "pdf/cos/pdf_token_list.h"

class AnyInfo;

class PageContentsRead {
public:
    // Beyond this magnitude no reader holds a number (the largest real of the PDF's limits).
    static constexpr double kMaxNumber = 3.403e38;
    // What stops a reader at a string the data end inside.
    static constexpr const char* kOpenString = "a string is not closed before the content ends";

    // True when the page's content reads whole; else false and reason() says what stopped it.
    bool readPage(CosObj page);
    const std::string& reason() const { return reason_; }
    // The last failure was data that cannot be decoded (not what the data say).
    bool dataDamaged() const { return dataDamaged_; }
    // Adds error 200 with "page N: reason" (page 0-based).
    void report(int32_t page, AnyInfo* info) const;

    // Reads pages first to last (0-based) of the document; each that does not read whole adds
    // error 200 with "page N: reason". False when one did not (also when a page cannot be had).
    static bool checkPages(PDDoc doc, int32_t first, int32_t last, AnyInfo* info);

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
    bool readStream(CosObj stream, CosObj resources, int depth);
    bool readTokens(ASStm source, char* text, const char* end, CosObj resources, int depth,
                    KeptStream* keep);
    // The form or tiling pattern that the operator's last name names in the category.
    bool readDrawn(const char* category, const std::string& name, CosObj resources, int depth);
    bool fail(const std::string& why);

    CosDoc doc_ = nullptr;
    CosObj pageResources_ = CosNewNull();
    // Streams read whole already (forms and patterns are shared by many pages).
    std::vector<int32_t> read_;
    std::string reason_;
    bool dataDamaged_ = false;
    bool keep_ = false;
    bool keptWhole_ = true; // no inline image in the stream being kept
    std::vector<KeptStream> kept_;
};
