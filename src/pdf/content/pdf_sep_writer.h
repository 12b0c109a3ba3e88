// PDFSepWriter: rewrites a page or form XObject so that it paints on one plate. In separation
// mode (a target Separation space) every device colour becomes a tint of the target colorant
// and overprint is on; in gray mode (no target) content that paints one colorant becomes
// DeviceGray (tint t as gray 1 - t) and overprint is off. Converted streams carry "KRVS_Sep"
// (the target array, or /DeviceGray), so nothing is converted twice.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "pdf/content/pdf_gstate.h"
#include "pdf/cos/pdf_content_buf.h"
#include "pdf/cos/pdf_token_list.h"
#include "pdf/cos/pdf_xobject.h"

class PDFSepWriter {
public:
    // folder: where the content buffer spills; target: the Separation space (its name is its
    // ColorSpace resource key), or null for gray mode.
    PDFSepWriter(const char* folder, PDFCSpace* target);
    PDFSepWriter(const PDFSepWriter&) = delete;
    PDFSepWriter& operator=(const PDFSepWriter&) = delete;

    // A new form XObject holding the page converted (null when it failed).
    CosObj makePageForm(PDPage page);
    // Converts a form in place (its object becomes the new stream, entered where the old one
    // was); PostScript forms are left as they are.
    bool convertToSeparation(PDFXObject& form);
    // A PostScript XObject (or a form's PS stream) painting its gray and black as the target.
    bool wrapPostScriptForSeparation(CosDoc doc, PDFXObject& xobject);

    // The colorant and the CMYK equivalent of full tint of a separation form.
    static bool getSeparationInfo(CosObj form, char* name, size_t size, double cmyk[4]);
    // Whether a form's content holds a painting operator.
    static bool hasPaintingOperator(CosObj form);
    static void removeFormKeys(CosObj form);
    // Spot plates: moves the transfer functions of a form's ExtGStates into type 5 halftones
    // ("KRVSTransfer"), entered where the ExtGStates were. target null: the form's own
    // KRVS_Sep. True when an ExtGState was replaced.
    static bool moveTransferToHalftone(CosObj form, PDFCSpace* target);

    // Steps, public for the tools that convert single streams. The resources are left, or set
    // up for the target plate first (its one-colorant spaces and overprint states).
    enum class PlateResources : bool { Left, SetUp };
    CosObj writeSeparationContent(CosObj templ, CosObj resources, CosObj contents,
                                  PlateResources plate);
    bool convertResourcesToSeparation(CosDoc doc, CosObj resources);

    const char* errorText() const { return error_.c_str(); }

private:
    // A form's or a pattern cell's content for the plate: with its own resources, set up for
    // the plate, where it has them, else in the enclosing ones.
    CosObj writeOwnContent(CosObj stream, CosObj resources);
    bool rewriteContentStream(CosObj stream, CosObj resources);
    bool rewriteColorOperator(CosObj resources);
    // The operand list and its operator (the last token) as text into text_; false when it
    // does not fit.
    bool formatOperation(int* length);
    bool rewriteInlineImageForSeparation(ASStm stm, ASInt32* offset, CosObj resources);
    void internColorOperators();
    bool separationMode() const { return target_ != nullptr; }
    // Overprint on in separation mode, off in gray mode.
    Overprint separationOverprint() const {
        return separationMode() ? Overprint::On : Overprint::Off;
    }
    // Whether an object's KRVS_Sep already matches the mode.
    bool isConverted(CosObj obj) const;
    // The steps of convertResourcesToSeparation: the XObjects (forms rewritten, images on the
    // target's plate, PostScript wrapped), the shadings and patterns, the Indexed and
    // uncoloured-pattern spaces.
    bool convertXObjects(CosDoc doc, CosObj resources);
    bool convertImage(CosDoc doc, CosObj resources, PDFXObject& image);
    bool convertShadingsAndPatterns(CosDoc doc, CosObj resources);
    bool convertSpaces(CosDoc doc, CosObj resources);
    // A copy of the shading with gray and one colorant swapped, its tints inverted; null where
    // it keeps its colours.
    CosObj swappedShading(CosDoc doc, CosObj shading);
    CosObj marker(CosDoc doc) const;
    static void appendInline(const char* data, ASInt32 length, void* client);

    std::string folder_;
    PDFCSpace* target_;
    CosDoc doc_ = nullptr;
    PDFGStateStack stack_;
    PDFTokenList operands_;
    std::unique_ptr<PDFContentBuf> buffer_;
    std::string collector_;
    std::vector<unsigned char> inline_;
    // Operators written as they were go through here (kept between operators).
    std::vector<char> text_;
    std::unordered_map<ASAtom, std::string> operatorText_;
    std::string error_;
};
