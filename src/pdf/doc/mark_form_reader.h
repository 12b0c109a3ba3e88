// What the document services need to know of a form that carries the settings of a barcode or
// variable-data mark. The marks layer reads the settings and registers its reader here at
// start-up; without a reader no form counts as a mark form.
#pragma once

#include "fpsdk/calls.h"

struct MarkFormInfo {
    bool variable = false; // the mark's content changes per record (placeholders)
    bool freeText = false; // a free text mark
};

// True when the form (dictionary or stream) carries mark settings; info tells which kind.
using MarkFormReader = bool (*)(CosObj form, MarkFormInfo& info);

void setMarkFormReader(MarkFormReader reader);
// False without a registered reader, or when the form is no mark form.
bool readMarkForm(CosObj form, MarkFormInfo& info);
