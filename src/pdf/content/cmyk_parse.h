// CMYKParse: which plates a page touches - the process plates, a list of watched colorants,
// and on request whether it paints with overprint on, off and with white. The walk stops as
// soon as every question is answered.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "pdf/content/pdf_parse.h"
#include "pdf/content/process_plates.h"
#include "pdf/cos/paint_side.h"

class CMYKParse : public PDFParse {
public:
    // knockoutMode: count the plates a paint knocks out, not only those it inks.
    CMYKParse(const ASAtom* watched, int count, bool knockoutMode);
    ~CMYKParse() override;

    bool setPage(PDPage page) override;
    bool parseContents(CosObj contents) override;
    bool endPath(ASInt32 paintFlags) override;
    bool shading(PDFResObj* shade) override;
    bool show(const unsigned char* bytes, int length) override;
    bool inlineImage() override;
    bool XImage(const char* name, CosObj image) override;
    bool XForm(const char* name, CosObj form) override;

    // Records one paint; true when every question is answered.
    bool classifyColor(const PDFCSpace& space, Overprint overprint, OverprintMode mode,
                       CosObj pattern, const ASFixed* values);
    bool recordImage();

    bool usesCyan = false, usesMagenta = false, usesYellow = false, usesBlack = false;
    std::vector<ASAtom> watchedColorants;
    std::vector<bool> watchedFound;
    bool watchOverprint = false;
    bool overprintOn = false, overprintOff = false, whitePaint = false;
    bool knockoutMode;
    // The press RGB and Lab colours are converted for (borrowed; null: they count for every
    // plate, a DeviceRGB grey for Black).
    PressConversion* press = nullptr;

private:
    bool answered() const;
    // The pattern object of a colour's pattern name (level resources, then the page's).
    CosObj patternOf(ASAtom name);
    // Classifies the fill or stroke colour; a coloured tiling pattern is remembered instead.
    bool classifySide(PaintSide side, OverprintMode mode, CosObj* tiling);
    // The process plates (processPlatesOf) are used.
    void usePlates(const InkedPlates& plates);

    std::unique_ptr<PDFCSpace> defaultCMYK_, defaultRGB_, defaultGray_;
    // Forms walked on this page, by object and the colours and overprint they inherit.
    std::set<std::string> visitedForms_;
    bool stoppedEarly_ = false;
};
