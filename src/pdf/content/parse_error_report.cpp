/*
 * Hands a parser's failure to an AnyInfo, where damage the page walk can name goes first and the
 * parser's own text is the fallback.
 */
#include "pdf/content/parse_error_report.h"

#include "base/any_info.h"
#include "pdf/content/page_contents_read.h"
#include "pdf/content/pdf_parse.h"

void reportParseError(const PDFParse& parser, AnyInfo* info) {
    if (parser.errorCode() != 0)
        reportWalkerFailure(parser, info);
}

void reportWalkerFailure(const PDFParse& parser, AnyInfo* info) {
    if (!info || PageContentsRead::reportDamage(parser.page(), info))
        return;
    // An empty text counts as none.
    const char* text = parser.errorText();
    info->addMessage(kInfoError, parser.errorCode() == 11 ? 204 : 200,
                     text && *text ? text : nullptr, kInfoMergeEqual);
}
