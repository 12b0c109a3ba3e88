// The host's one MuPDF context and the adapter that runs engine calls inside its error frame.
//
// MuPDF reports errors by longjmp. fzCall runs a lambda inside fz_try: the lambda must hold only
// C calls and trivially destructible locals (a longjmp skips destructors). The engine's error is
// mapped to a host error code and raised after the frame, as a C++ exception.
#pragma once

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include "fpsdk/as_types.h"

namespace fphost {

// The context of all documents (objects are grafted between documents, so they share one).
fz_context* fzContext();

// The host error for the engine error just caught.
ASErrorCode fzErrorCode(fz_context* ctx, ASErrorCode generic);

// Runs f() inside the engine's error frame; an engine error raises `generic` (or out of memory).
template <typename F>
void fzCall(ASErrorCode generic, F&& f) {
    fz_context* ctx = fzContext();
    ASErrorCode code = 0;
    fz_try(ctx) {
        f();
    }
    fz_catch(ctx) {
        code = fzErrorCode(ctx, generic);
    }
    if (code)
        throw ASHostError(code);
}

// The message of the last engine error (for reports), empty when none.
const char* fzLastMessage();

// Data the engine dropped with no more than a warning, counted since the process started:
// stream data cut short or failing its check, objects that could not be read (damaged, or
// nested past the parser's limit) and were taken as null, and cross-reference sections it
// passed over without rebuilding the table (one whose /Prev loops back, say). Callers compare
// the counts before and after an engine call to learn what it lost.
struct EngineLosses {
    long streamData = 0;
    long objects = 0;
    long xrefSections = 0;
};
EngineLosses engineLosses();

// Owning holders of engine handles.
struct FzStreamDrop {
    void operator()(fz_stream* s) const { fz_drop_stream(fzContext(), s); }
};
struct FzBufferDrop {
    void operator()(fz_buffer* buffer) const { fz_drop_buffer(fzContext(), buffer); }
};
struct PdfObjDrop {
    void operator()(pdf_obj* o) const { pdf_drop_obj(fzContext(), o); }
};
struct FzPixmapDrop {
    void operator()(fz_pixmap* p) const { fz_drop_pixmap(fzContext(), p); }
};

} // namespace fphost
