// A content stream's tokens with the bytes each spans, for edits that take single operators out
// and leave every other byte as it was, and the names a content uses.
#pragma once

#include <cstddef>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "fpsdk/calls.h"

class PDFToken;

// Calls visit for each token of the decoded content in order with the span [begin, end) it took
// (leading blanks, the token, one blank after); an inline image is one operator "BI" over its
// whole span, so its samples are never read as tokens (one that cannot be read is visited over
// its operator alone, and the scan ends there). visit returns false to stop. False when the
// content ends in the middle of a token or an inline image, or the host lexer raised.
bool pdfScanContent(CosDoc doc, const std::vector<char>& data,
                    const std::function<bool(const PDFToken&, size_t begin, size_t end)>& visit);

// Every name the content writes (without the "/"), resource names and dictionary keys alike;
// false as pdfScanContent.
bool pdfContentNames(CosDoc doc, const std::vector<char>& data, std::set<std::string>& names);

// Takes out each "/name gs" whose name is listed; answers how many went, or -1 (the data left
// as it was) when the content cannot be read to its end. A removal that would join the tokens
// on its two sides leaves a line break between them.
int pdfRemoveGStateOps(CosDoc doc, std::vector<char>& data, const std::set<std::string>& names);
