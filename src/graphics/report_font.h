// The report writer's preparation of the system font made for a report language (Russian,
// Thai, Romanian, Hungarian): the glyph outlines of its program are loaded, and the widths of
// the codes 128 to 255, where the language's code page puts its own letters, are taken from
// those glyphs.
#pragma once

class PDFFont;

// False when the font carries a program that cannot be read (the writer then takes the
// language font of its font file instead). A font without a program keeps the host's widths.
bool prepareReportFont(PDFFont& font);

// Registers prepareReportFont with the report writer (the plug-in does it at start-up).
void installReportFontPreparer();
