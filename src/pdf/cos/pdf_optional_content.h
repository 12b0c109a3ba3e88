// Optional content of placed and generated forms: named groups (OCG), membership
// dictionaries (OCMD) and their registration in a document's OCProperties.
#pragma once

#include <set>

#include "fpsdk/calls.h"

// Finds the group of that Name in the catalog's OCGs, or makes one (listed in OCGs, D/ON and
// D/Order, with processing-step metadata for a step type other than "Unknown..." or
// "Color..."), and puts it into the resources' Properties under key (own frame).
bool pdfFindOrMakeOCG(CosDoc doc, CosObj resources, ASAtom groupName, ASAtom stepType, ASAtom key);
// The membership dictionaries asked for: those of the on policies (AnyOn, AllOn, or none
// named), those of the off policies (AnyOff, AllOff); one with a visibility expression is
// either.
struct OCMDPolicies {
    bool on = false;
    bool off = false;
};
bool pdfIsMatchingOCMD(CosObj dict, OCMDPolicies wanted);
bool pdfHasMatchingOCMD(CosObj resources, OCMDPolicies wanted);
// Lists a group, or the groups of a membership dictionary, once each in OCGs, D/Order, D/ON.
void pdfRegisterOptionalContent(CosDoc doc, CosObj catalog, CosObj groupOrMembership);
void pdfRegisterResourceOptionalContent(CosDoc doc, CosObj catalog, CosObj resources);

// Walk guards of the nested-form walks: object ids seen so far.
bool pdfHasMatchingOCMDIn(CosObj resources, OCMDPolicies wanted, std::set<ASUns64>& seen);
void pdfRegisterResourceOptionalContentIn(CosDoc doc, CosObj catalog, CosObj resources,
                                          std::set<ASUns64>& seen);
