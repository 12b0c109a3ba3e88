// Optional content of placed and generated forms: named groups (OCG), membership
// dictionaries (OCMD) and their registration in a document's OCProperties.
#pragma once

#include <set>

#include "fpsdk/calls.h"

// Finds the group of that Name in the catalog's OCGs, or makes one (listed in OCGs, D/ON and
// D/Order, with processing-step metadata for a step type other than "Unknown..." or
// "Color..."), and puts it into the resources' Properties under key (own frame).
bool pdfFindOrMakeOCG(CosDoc doc, CosObj resources, ASAtom groupName, ASAtom stepType, ASAtom key);
bool pdfIsMatchingOCMD(CosObj dict, bool wantOn, bool wantOff);
bool pdfHasMatchingOCMD(CosObj resources, bool wantOn, bool wantOff);
// Lists a group, or the groups of a membership dictionary, once each in OCGs, D/Order, D/ON.
void pdfRegisterOptionalContent(CosDoc doc, CosObj catalog, CosObj groupOrMembership);
void pdfRegisterResourceOptionalContent(CosDoc doc, CosObj catalog, CosObj resources);

// Walk guards of the nested-form walks: object ids seen so far.
bool pdfHasMatchingOCMDIn(CosObj resources, bool wantOn, bool wantOff, std::set<ASUns64>& seen);
void pdfRegisterResourceOptionalContentIn(CosDoc doc, CosObj catalog, CosObj resources,
                                          std::set<ASUns64>& seen);
