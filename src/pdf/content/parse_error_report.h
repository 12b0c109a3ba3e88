// The one report of a content parser's failure, shared by every walker that turns a page into a
// model (the trapping page, the colour-usage scan): code 11 (a host error) as message 204,
// every other code as message 200, each with the parser's text; nothing without an error code.
// This is the routine the colour-usage scan knows as CMMColInfo::reportParseError.
#pragma once

class AnyInfo;
class PDFParse;

void reportParseError(const PDFParse& parser, AnyInfo* info);
