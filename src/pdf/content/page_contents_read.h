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

private:
    bool readStream(CosObj stream, CosObj resources, int depth);
    bool readTokens(ASStm source, char* text, const char* end, CosObj resources, int depth);
    // The form or tiling pattern that the operator's last name names in the category.
    bool readDrawn(const char* category, const std::string& name, CosObj resources, int depth);
    bool fail(const std::string& why);

    CosDoc doc_ = nullptr;
    CosObj pageResources_ = CosNewNull();
    // Streams read whole already (forms and patterns are shared by many pages).
    std::vector<int32_t> read_;
    std::string reason_;
    bool dataDamaged_ = false;
};
