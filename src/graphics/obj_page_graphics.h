// The graphic object model's answer to the document services' PageGraphics: text outlines
// through object font sets and text objects, areas as normalised graphics, their booleans,
// offsets and 1-bit rasterisation.
#pragma once

#include "pdf/doc/page_graphics.h"

class ObjGraphic;

class ObjPageGraphics : public PageGraphics {
public:
    std::unique_ptr<TextOutliner> newTextOutliner(AnyInfo* info, const char* fontFolder,
                                                  const char* cmapFolder) override;
    std::unique_ptr<PageArea> areaOfPath(const PagePath& path, const double* m,
                                         FillRule rule) override;
    std::unique_ptr<PageArea> areaOfRect(const double rect[4], const double* m) override;
    int combine(const PageArea& area, const PageArea& other, Combine op,
                std::unique_ptr<PageArea>& out) override;
    int offset(const PageArea& area, double distance, OffsetWay way, Corners corners,
               std::unique_ptr<PageArea>& out) override;
    int rasterize(const PageArea& area, double resolution, PageMaskBits& out) override;
};

// The area over a graphic (retained), for callers of the object model that hold one.
std::unique_ptr<PageArea> pageAreaOf(ObjGraphic* graphic);
// The graphic of an area made by ObjPageGraphics (not a new reference).
ObjGraphic* graphicOfArea(const PageArea& area);

// Lowers the most of the scratch buffer PageArea::toPath may take (at most 640 MiB, the
// default), so that tests reach its refusal without that much memory; answers the previous one.
int64_t limitPathBufferForTest(int64_t bytes);

// Registers the model's page graphics with the document services (once per process).
void installPageGraphics();
