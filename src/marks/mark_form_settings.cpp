/*
 * Tells whether a form object carries barcode settings and what kind, and registers that test as a
 * callback.
 */
#include "marks/mark_form_settings.h"

#include "base/object.h"
#include "marks/barcode_data.h"
#include "marks/barcode_generator.h"
#include "pdf/doc/mark_form_reader.h"

namespace {

bool readMarkFormSettings(CosObj form, MarkFormInfo& info) {
    ObjRef<BarcodeData> data = ObjRef<BarcodeData>::adopt(BarcodeGenerator::ReadSettings(form));
    // Without settings the form is no mark, and info stays untouched.
    if (!data)
        return false;
    info.variable = data->HasPlaceholders();
    info.freeText = data->IsText();
    return true;
}

} // namespace

void installMarkFormReader() {
    setMarkFormReader(readMarkFormSettings);
}
