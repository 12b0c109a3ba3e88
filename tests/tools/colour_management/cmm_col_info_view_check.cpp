// The object page's selection drawn into a page view of the in-process host with windows (run
// under Xvfb): its box, or its clip outline, shows in green in the view's own image, and
// invalidating it redraws that rectangle. A program of its own: it starts the host's windows.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/any_info.h"
#include "base/fixed_point.h"
#include "pdf/cos/support/cos_host.h"
#include "pdf/doc/pdf_tool.h"
#include "support/test_support.h"
#include "tools/colour_management/cmm_col_info.h"
#include "view/page_view_host.h"

namespace {

class SelectionInAView : public viewtest::PageViewHost {
protected:
    AVDevPoint deviceOf(double x, double y) {
        ASFixedPoint p{DoubleToFixed(x), DoubleToFixed(y)};
        AVDevPoint d{};
        AVPageViewPointToDevice(pv_, &p, &d.h, &d.v);
        return d;
    }
    // Whether a pixel within one of the device point is green (outlines fall on pixel edges).
    bool greenNear(const AVDevPoint& p) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (pixel(p.h + dx, p.v + dy) == 0x00FF00u)
                    return true;
        return false;
    }
    void restore() {
        AVPageViewInvalidateRect(pv_, nullptr);
        AVPageViewDrawNow(pv_);
    }
};

} // namespace

TEST_F(SelectionInAView, TheSelectionShowsInGreenAndInvalidatingRedrawsIt) {
    // A rectangle 20 20 80 60 under a clip 40 30 40 20, over a light page.
    PDPage page = PDDocAcquirePage(pd_, 0);
    CosDoc cos = PDDocGetCosDoc(pd_);
    CosDictPut(PDPageGetCosObj(page), ASAtomFromString("Contents"),
               costest::stream(cos,
                               "0.9 0.9 0.8 rg 0 0 300 200 re f\n"
                               "q 40 30 40 20 re W n 0.2 0.4 0.8 rg 20 20 80 60 re f Q\n",
                               costest::dict(cos)));
    PDPageNotifyContentsDidChange(page);
    PDPageRelease(page);
    restore();
    AnyInfo info;
    PDFTool tool(pd_, FilePath(dir_.c_str()), &info, nullptr, nullptr, FilePath());
    CMMColInfo colInfo(&tool, dir_.c_str(), &info);
    colInfo.selectObjectAt(0, 60, 40, CMMColInfo::PickFrom::First);
    ASSERT_NE(colInfo.selected(), nullptr);
    const AVDevPoint inside = deviceOf(60, 40);

    struct Case {
        SelectionShape shape;
        double x, y; // a point of the drawn outline (page points)
    };
    // The box is the layer's own within its clips; the clip outline is the clip's rectangle.
    for (const Case& c :
         {Case{SelectionShape::BoundingBox, 40, 40}, Case{SelectionShape::Outline, 40, 40},
          Case{SelectionShape::Outline, 60, 30}}) {
        const AVDevPoint edge = deviceOf(c.x, c.y);
        const bool boxOnly = c.shape == SelectionShape::BoundingBox;
        colInfo.drawSelection(pv_, 0, c.shape);
        EXPECT_TRUE(greenNear(edge)) << boxOnly << " " << c.x << "," << c.y;
        EXPECT_EQ(pixel(inside.h, inside.v), pagePixel(inside.h, inside.v)) << "an outline";
        colInfo.invalidateSelection(pv_, ViewRedraw::Now);
        EXPECT_EQ(difference(shown(), pageImage()), "") << boxOnly;
        restore();
    }
    // Nothing selected: nothing is drawn.
    colInfo.selectObjectAt(0, 150, 190, CMMColInfo::PickFrom::First);
    colInfo.selectObjectAt(0, 150, 190, CMMColInfo::PickFrom::AfterSelected);
    EXPECT_EQ(colInfo.selected(), nullptr);
    colInfo.drawSelection(pv_, 0, SelectionShape::BoundingBox);
    EXPECT_EQ(difference(shown(), pageImage()), "");
}
