/*
 * Keeps the one registered reader and resets info before asking it, so no earlier result survives.
 */
#include "pdf/doc/mark_form_reader.h"

namespace {

MarkFormReader g_reader = nullptr;

} // namespace

void setMarkFormReader(MarkFormReader reader) {
    g_reader = reader;
}

bool readMarkForm(CosObj form, MarkFormInfo& info) {
    info = MarkFormInfo();
    return g_reader && g_reader(form, info);
}
