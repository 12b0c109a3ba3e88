// All host function tables, for code that handles them together (registration, binding).
#pragma once

#include "fpsdk/acrosupport_hft.h"
#include "fpsdk/acroview_hft.h"
#include "fpsdk/asextra_hft.h"
#include "fpsdk/core_hft.h"
#include "fpsdk/cos_hft.h"
#include "fpsdk/pagepdecontent_hft.h"
#include "fpsdk/pdfeditread_hft.h"
#include "fpsdk/pdfeditwrite_hft.h"
#include "fpsdk/pdmodel_hft.h"
#include "fpsdk/pdsread_hft.h"
#include "fpsdk/pdswrite_hft.h"
#include "fpsdk/pdsysfont_hft.h"
#include "fpsdk/win_hft.h"

// T(Procs struct prefix, table name, entry list macro)
#define FP_ALL_TABLES(T)                                                                           \
    T(Core, "Core", FP_CORE_ENTRIES)                                                               \
    T(AcroSupport, "AcroSupport", FP_ACROSUPPORT_ENTRIES)                                          \
    T(Cos, "Cos", FP_COS_ENTRIES)                                                                  \
    T(PDModel, "PDModel", FP_PDMODEL_ENTRIES)                                                      \
    T(PDFEditWrite, "PDFEditWrite", FP_PDFEDITWRITE_ENTRIES)                                       \
    T(PDFEditRead, "PDFEditRead", FP_PDFEDITREAD_ENTRIES)                                          \
    T(PDSysFont, "PDSysFont", FP_PDSYSFONT_ENTRIES)                                                \
    T(PagePDEContent, "PagePDEContent", FP_PAGEPDECONTENT_ENTRIES)                                 \
    T(AcroView, "AcroView", FP_ACROVIEW_ENTRIES)                                                   \
    T(PDSWrite, "PDSWrite", FP_PDSWRITE_ENTRIES)                                                   \
    T(PDSRead, "PDSRead", FP_PDSREAD_ENTRIES)                                                      \
    T(Win, "Win", FP_WIN_ENTRIES)                                                                  \
    T(ASExtra, "ASExtra", FP_ASEXTRA_ENTRIES)
