// The one report of a content parser's failure, shared by every walker that turns a page into a
// model (the trapping page, the colour-usage scan): a page the page's walk finds damaged as the
// walk names it (message 200 "page N: reason", as every run names it), else code 11 (a host
// error) as message 204, every other code as message 200, each with the parser's text; nothing
// without an error code.
// This is the routine the colour-usage scan knows as CMMColInfo::reportParseError.
#pragma once

class AnyInfo;
class PDFParse;

void reportParseError(const PDFParse& parser, AnyInfo* info);
// The same for a walker that stopped on its page, also without an error code (message 200 with
// whatever text it has).
void reportWalkerFailure(const PDFParse& parser, AnyInfo* info);
