// The imposition a ticket asks for in the public JDF terms, without the editor's folding scheme:
// the values of its LayoutPreparationParams, or of its StrippingParams with the
// BinderySignature, Position and Assembly they name, as the ticket writes them. The engine
// builds its signature from them, or refuses the job with the value it cannot impose.
#pragma once

#include <cstdint>
#include <string>

struct StandardLayoutRec {
    // "LayoutPreparationParams" or "StrippingParams"; empty when the ticket has neither.
    std::wstring element;
    // NumberUp (of the BinderySignature for StrippingParams) as written, and its values.
    std::wstring numberUpText;
    int32_t numberUp[2] = {1, 1};
    // Texts as written, empty when absent. distribution is PageDistributionScheme, or the
    // Assembly's Order mapped to it ("Collecting" "Saddle", "Gathering" "Perfect", "None"
    // "Sequential"); distributionSource names the attribute it came from.
    std::wstring distribution;
    std::wstring distributionSource;
    std::wstring bindingEdge;
    std::wstring finishingOrder;
    std::wstring foldCatalog;
    std::wstring presentationDirection;
    std::wstring stepRepeat;
    std::wstring sides;         // LayoutPreparationParams
    std::wstring cellRotate;    // its PageCell's Rotate
    std::wstring rotatePolicy;  // its PageCell FitPolicy's RotatePolicy
    std::wstring workStyle;     // StrippingParams
    std::wstring signatureType; // BinderySignatureType
    std::wstring relativeBox;   // of the Position, when there is one
    int32_t positions = 0;      // Position elements
    bool stackDepthGiven = false;
    int32_t stackDepth = 1;
    // Gutter: the space between the page cells across and down.
    double gutter[2] = {0, 0};
};
