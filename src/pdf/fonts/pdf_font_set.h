// PDFFontSet: the fonts of pages and resource dictionaries (the "Font" category), sorted,
// searched and completed; and the search for the folders of font and CMap resources.
#pragma once

#include <string>

#include "pdf/cos/pdf_obj_set.h"
#include "pdf/fonts/pdf_font.h"

class PDFFontSet : public PDFObjSet {
public:
    explicit PDFFontSet(int capacity);
    ~PDFFontSet() override;

    PDFResObj* newObject(ASAtom name, CosObj obj) override;

    // A copy of the font joins the set, or the set takes the font itself over.
    enum class FontEntry : bool { Adopted, Copied };
    void addFont(PDFFont* font, FontEntry entry);
    PDFFont* font(int i) const { return static_cast<PDFFont*>(at(i)); }
    PDFFont* findByBaseName(const char* name) const;
    // From the last font to the first: the first that can stand for the font of that name.
    PDFFont* findCompatible(const PDFFont& font, const char* name) const;
    void sort();
    bool checkFont(CosDoc doc, bool flag);
    // Embeds the installed program of every font that lacks one and fills its widths; returns
    // the count of fonts completed (copies of them join target when given).
    int completeWidths(CosDoc doc, int mode, PDFFontSet* target);
};

// Folders of font and CMap resources for the plug-in's folder: the first "Resource" folder found
// from base upwards gives its "Font" and "CMap" subfolders; else base's "fonts" and "CMap"
// subfolders; a CMap folder not found there falls back to the default CMap folder. Outputs are
// empty when nothing exists.
void findFontResourceFolders(const char* base, std::string& fonts, std::string& cmaps);

// The CMap folder used when the plug-in carries none (Debian's poppler-data by default).
const std::string& defaultCMapFolder();
void setDefaultCMapFolder(const std::string& folder);
