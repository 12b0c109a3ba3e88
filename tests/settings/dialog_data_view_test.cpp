// A model's page-rectangle invalidation in the host's page view under Xvfb: what the model
// invalidates is the page rectangle's device rectangle grown by the margin, seen in the view's
// own drawn image after a paint over a slightly smaller and a slightly larger area.
#include "toolui/dialog_data.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/fixed_point.h"
#include "toolui/tool_run_context.h"
#include "view/page_view_host.h"

namespace {

class ModelInAPageView : public viewtest::PageViewHost {
protected:
    AVDevRect deviceOf(const double page[4]) {
        const ASFixedRect r{DoubleToFixed(page[0]), DoubleToFixed(page[3]), DoubleToFixed(page[2]),
                            DoubleToFixed(page[1])};
        AVDevRect d{};
        AVPageViewRectToDevice(pv_, &r, &d);
        return d;
    }
    void restore() {
        AVPageViewInvalidateRect(pv_, nullptr);
        AVPageViewDrawNow(pv_);
    }
};

} // namespace

TEST_F(ModelInAPageView, InvalidatingAPageRectangleRepaintsItGrownByTheMargin) {
    ToolRunContext run(nullptr);
    DialogData model;
    model.AttachDocument(&run, doc_);
    ASSERT_EQ(model.pageView(), pv_);
    // Given in either corner order, as the tools keep boxes both ways.
    const double boxes[][4] = {{60, 40, 180, 130}, {180, 130, 60, 40}};
    struct Case {
        int margin;
        int grow; // the painted area around the device rectangle
        bool restored;
    };
    const Case cases[] = {{0, 0, true},  {0, 2, false}, {6, 6, true},
                          {6, 8, false}, {15, 15, true}, {15, 17, false}};
    for (const double* box : boxes) {
        const AVDevRect d = deviceOf(box);
        ASSERT_GT(d.right - d.left, 20);
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << "box " << box[0] << "," << box[1] << " margin "
                                              << c.margin << " grow " << c.grow);
            const AVDevRect painted{d.left - c.grow, d.top - c.grow, d.right + c.grow,
                                    d.bottom + c.grow};
            AVPageViewDrawRect(pv_, &painted);
            ASSERT_NE(difference(shown(), pageImage()), "");
            model.InvalidatePageRect(box, c.margin);
            AVPageViewDrawNow(pv_);
            EXPECT_EQ(difference(shown(), pageImage()).empty(), c.restored);
            restore();
        }
    }
    model.DetachDocument();
    // Without a view nothing is asked of the host.
    model.InvalidatePageRect(boxes[0], 4);
}
