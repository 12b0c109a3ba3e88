// Handles of the PDF layer: Cos objects and documents, PD documents and pages, views.
#pragma once

#include "fpsdk/as_types.h"

// A Cos object is a 64-bit value handle; the host keeps what it hands out valid for the life of
// its document. The null object is the host's null object, never a zero handle.
struct CosObj {
    ASUns64 id;
};

using CosType = ASInt32;
enum : CosType {
    CosNull = 0,
    CosInteger = 1,
    CosReal = 2,
    CosBoolean = 3,
    CosName = 4,
    CosString = 5,
    CosDict = 6,
    CosArray = 7,
    CosStream = 8,
};

using CosDoc = struct _t_CosDoc*;
using CosStream_t = struct _t_CosStream*;
using PDDoc = struct _t_PDDoc*;
using PDPage = struct _t_PDPage*;
using PDAnnot = struct _t_PDAnnot*;
using PDOCContext = struct _t_PDOCContext*;
using PDOCG = struct _t_PDOCG*;
using PDEContent = struct _t_PDEContent*;
using PDEElement = struct _t_PDEElement*;
using PDEImage = struct _t_PDEImage*;
using PDEColorSpace = struct _t_PDEColorSpace*;
using PDEFont = struct _t_PDEFont*;
using PDSysFont = struct _t_PDSysFont*;
using AVDoc = struct _t_AVDoc*;
using AVPageView = struct _t_AVPageView*;
using AVWindow = struct _t_AVWindow*;
using AVMenubar = struct _t_AVMenubar*;
using AVMenu = struct _t_AVMenu*;
using AVMenuItem = struct _t_AVMenuItem*;
using AVToolBar = struct _t_AVToolBar*;
using AVToolButton = struct _t_AVToolButton*;
using AVTool = struct _t_AVTool*;
using AVCommand = struct _t_AVCommand*;
using AVIdleProc = void (*)(void* clientData);
