// Notification selectors of the host. Handlers get the notification's arguments followed by
// their client data.
#pragma once

#include "fpsdk/as_types.h"

using NSelector = ASInt32;

enum : NSelector {
    AVAppDidInitializeNSEL = 0,   // ()
    AVAppWillQuitNSEL = 1,        // ()
    AVDocDidActivateNSEL = 2,     // (AVDoc)
    AVDocDidOpenNSEL = 4,         // (AVDoc, ASInt32 error)
    AVDocWillCloseNSEL = 7,       // (AVDoc)
    AVDocWillCloseFinalNSEL = 6,  // (AVDoc) the document view is closing
    AVDocDidCloseNSEL = 8,        // (AVDoc) the document view was released
    AVPageViewDidChangeNSEL = 14, // (AVPageView, ASInt16 how)
    // (PDDoc, ASInt32 first, ASInt32 last, PDOperation kind) after every change of pages, with
    // PDDocDidChangePagesNSEL
    PDDocPagesDidChangeNSEL = 20,
    // (PDDoc, ASInt32 moveAfter, ASInt32 first, ASInt32 last, ASInt32 error) after pages
    // first..last (as numbered before the move) were moved to stand after page moveAfter
    PDDocDidMovePagesNSEL = 21,
    PDDocWillChangePagesNSEL = 23, // (PDDoc, PDOperation op, ASInt32 from, ASInt32 to)
    PDDocDidChangePagesNSEL =
        24,                // (PDDoc, PDOperation op, ASInt32 from, ASInt32 to, ASInt32 error)
    PDDocDidSaveNSEL = 32, // (PDDoc, ASInt32 error) after every save, failed ones too
    PDPageContentsDidChangeNSEL = 34,       // (PDPage)
    PDPageContentsDidChangeExNSEL = 35,     // (PDPage, ASBool invalidateViews)
    PDPageDidChangeNSEL = 36,               // (PDPage)
    PDDocWillSaveNSEL = 57,                 // (PDDoc) before every save
    PDDocWillCloseNSEL = 59,                // (PDDoc)
    AVAppAllInternalDocsWillCloseNSEL = 74, // ()
    PDDocDidCloseNSEL = 77,                 // (PDDoc)
    AVAppActiveToolDidChangeNSEL = 117,     // (AVTool newTool, AVTool oldTool)
};

// Operations reported by PDDocDidChangePagesNSEL.
using PDOperation = ASInt32;
enum : PDOperation {
    pdOpInsertPages = 0,
    pdOpDeletePages = 1,
    pdOpMovePages = 2,
    pdOpReplacePages = 3,
    pdOpRotatePages = 4,
    pdOpCropPages = 5,
};
