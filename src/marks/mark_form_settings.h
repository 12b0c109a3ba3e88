// The marks layer's answer to the document services' mark-form question: the settings stored
// with a placed mark form tell whether it is a mark, whether its content varies per record and
// whether it is a free text mark.
#pragma once

// Registers the reader with the document services (mark_form_reader.h); called at start-up.
void installMarkFormReader();
