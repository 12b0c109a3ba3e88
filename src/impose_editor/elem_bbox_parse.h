// ElemBBoxParse: the box of every painted element of a page, one by one (each filled or stroked
// path, shading, text show and image, those inside form XObjects included), for the element
// rectangles a placed mark shows in the sheet view.
#pragma once

#include <cstdint>
#include <vector>

#include "fpsdk/pd_types.h"
#include "pdf/content/bbox_parse.h"

class ElemBBoxParse : public BBoxParse {
public:
    // x, y: the lower left corner; all in PDF points of the page's user space.
    struct Rect {
        double x = 0, y = 0, width = 0, height = 0;
    };

    ElemBBoxParse();
    ~ElemBBoxParse() override;

    bool setPage(PDPage page) override;
    bool endPath(ASInt32 paintFlags) override;
    bool shading(PDFResObj* shade) override;
    bool show(const unsigned char* bytes, int length) override;
    bool inlineImage() override;
    bool XImage(const char* name, CosObj image) override;

    // The elements painted since the last setPage, in content order.
    const std::vector<Rect>& GetElements() const { return elements_; }

    // Walks page pageIndex (0-based) of doc and returns its element boxes; the page is released
    // again. Host errors (no such page, damaged content) are raised as they come.
    static std::vector<Rect> PageElements(PDDoc doc, int32_t pageIndex);

private:
    void DbgBBox(const char* label);
    void addElementBox();

    std::vector<Rect> elements_;
};
