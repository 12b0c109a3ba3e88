// The documents tree's node base: layout of expanded and collapsed rows, hit tests on the row
// edges, the knob's hit square in device pixels at two zooms, range selection and deselection
// across documents, counting and finding nodes, and removal.
#include "toolui/go_node.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "view/gev_screen_dc.h"

namespace {

// A node of a given kind with a row of 1 x 0.2 units.
class PlainNode : public GONode {
public:
    explicit PlainNode(const std::wstring& kind, double width = 1.0, double height = 0.2) {
        kind_ = kind;
        row_ = {0, 0, width, height};
    }
    void DrawContent(GONodeContext&, const GEVRect&) override { ++draws; }
    int draws = 0;
};

// Doc A (pages 1, 2), doc B (pages 1, 2), both expanded.
struct TwoDocs {
    TwoDocs() : ctx(dc) {
        docA = new PlainNode(L"DocNode");
        docB = new PlainNode(L"DocNode");
        docA->Properties()[L"Doc"] = 0;
        docB->Properties()[L"Doc"] = 1;
        for (int i = 0; i < 2; ++i) {
            pagesA.push_back(new PlainNode(L"PageNode"));
            pagesA.back()->Properties() = {{L"Doc", 0}, {L"Ord", i + 1}};
            docA->AddChild(ctx, pagesA.back());
            pagesB.push_back(new PlainNode(L"PageNode"));
            pagesB.back()->Properties() = {{L"Doc", 1}, {L"Ord", i + 1}};
            docB->AddChild(ctx, pagesB.back());
        }
        docA->AppendSibling(docB);
        docA->ToggleExpanded(ctx);
        docB->ToggleExpanded(ctx);
        GEVPoint start{0.3, 0.1};
        docA->Layout(start);
    }
    ~TwoDocs() {
        delete docB->Remove();
        delete docA->Remove();
    }
    GEVScreenDC dc;
    GONodeContext ctx;
    PlainNode* docA;
    PlainNode* docB;
    std::vector<PlainNode*> pagesA, pagesB;
};

TEST(GONodeTest, LayoutPlacesRowsBelowEachOtherAndIndentsExpandedChildren) {
    TwoDocs t;
    // Each row 0.2 high plus 0.1; children 0.3 further right.
    EXPECT_DOUBLE_EQ(t.docA->Position().x, 0.3);
    EXPECT_DOUBLE_EQ(t.docA->Position().y, 0.1);
    EXPECT_DOUBLE_EQ(t.pagesA[0]->Position().x, 0.6);
    EXPECT_NEAR(t.pagesA[0]->Position().y, 0.4, 1e-12);
    EXPECT_NEAR(t.pagesA[1]->Position().y, 0.7, 1e-12);
    EXPECT_NEAR(t.docB->Position().y, 1.0, 1e-12);
    EXPECT_DOUBLE_EQ(t.docB->Position().x, 0.3);
    // Collapsed: only the document's own row; its pages keep their old places and are neither
    // drawn nor hit.
    t.docA->ToggleExpanded(t.ctx);
    GEVPoint start{0.3, 0.1};
    t.docA->Layout(start);
    EXPECT_NEAR(t.docB->Position().y, 0.4, 1e-12);
    EXPECT_NEAR(t.pagesA[0]->Position().y, 0.4, 1e-12);
    EXPECT_EQ(t.docA->HitTest(t.ctx, {0.7, 0.45}), t.docB);
    t.docA->Draw(t.ctx, GEVRect());
    EXPECT_EQ(t.pagesA[0]->draws, 0);
    EXPECT_EQ(t.pagesB[0]->draws, 1);
    GEVRect total;
    t.docA->UniteVisibleBounds(total, GONode::Siblings::Included);
    EXPECT_NEAR(total.y + total.height, 0.4 + 0.3 + 0.3 + 0.2, 1e-12);
}

TEST(GONodeTest, RowEdgesOnTheRightAndBottomMiss) {
    TwoDocs t;
    struct Case {
        double x, y;
        bool hits;
    };
    // docA's row: x 0.3 .. 1.3, y 0.1 .. 0.3.
    const Case cases[] = {
        {0.3, 0.1, true},      {1.2999, 0.2999, true}, {0.3 + 1.0, 0.2, false},
        {0.5, 0.1 + 0.2, false}, {0.2999, 0.2, false},
    };
    for (const Case& c : cases) {
        t.docA->DeselectAll(t.ctx);
        GONode* hit = t.docA->SelectAt(t.ctx, {c.x, c.y});
        EXPECT_EQ(hit == t.docA, c.hits) << c.x << "," << c.y;
        EXPECT_EQ(t.docA->selected, c.hits);
    }
}

TEST(GONodeTest, TheKnobHitsTenDevicePixelsAroundItsPositionAtEveryZoom) {
    for (double zoom : {1.0, 2.0}) {
        TwoDocs t;
        t.dc.SetZoom(zoom);
        t.dc.set_DevMatrix();
        // The knob of docA stands at (-0.15, 0.1) from the node: (0.15, 0.2) in the tree.
        const double px = t.dc.DeviceToPageLenX(1.0);
        struct Case {
            double dx;
            bool hits;
        };
        for (Case c : {Case{-4, true}, Case{4, true}, Case{-6, false}, Case{6, false}}) {
            const bool wasExpanded = t.docA->expanded;
            GONode* hit = t.docA->HitTestPlusMinus(t.ctx, {0.15 + c.dx * px, 0.2});
            EXPECT_EQ(hit == t.docA, c.hits) << "zoom " << zoom << " dx " << c.dx;
            if (c.hits) {
                EXPECT_NE(t.docA->expanded, wasExpanded);
                EXPECT_EQ(t.docA->Knob()->IsExpanded(), t.docA->expanded);
            }
            t.docA->expanded = true;
            t.docA->Knob()->SetExpanded(true);
        }
    }
}

TEST(GONodeTest, TheKnobFollowsTheExpandedFlag) {
    TwoDocs t;
    EXPECT_FALSE(t.docA->ToggleExpanded(t.ctx));
    EXPECT_FALSE(t.docA->Knob()->IsExpanded());
    EXPECT_TRUE(t.docA->ToggleExpanded(t.ctx));
    EXPECT_TRUE(t.docA->Knob()->IsExpanded());
    t.ctx.layoutDirty = false;
    t.docA->OnOpen(t.ctx, 0);
    EXPECT_FALSE(t.docA->Knob()->IsExpanded());
    EXPECT_TRUE(t.ctx.layoutDirty);
}

TEST(GONodeTest, RangeSelectionStopsAtANodeOfAnotherKind) {
    TwoDocs t;
    bool started = false;
    // Page 1 of doc A to page 2 of doc B: doc B's node lies between.
    EXPECT_EQ(t.docA->SelectRange(t.ctx, t.pagesA[0], t.pagesB[1], L"PageNode", started, 0),
              nullptr);
    EXPECT_TRUE(started);
    EXPECT_TRUE(t.pagesA[0]->selected);
    EXPECT_TRUE(t.pagesA[1]->selected);
    EXPECT_FALSE(t.docB->selected);
    EXPECT_FALSE(t.pagesB[0]->selected);
    EXPECT_FALSE(t.pagesB[1]->selected);
    // Within one document, from the later end to the earlier one.
    t.docA->DeselectAll(t.ctx);
    started = false;
    EXPECT_EQ(t.docA->SelectRange(t.ctx, t.pagesB[1], t.pagesB[0], L"PageNode", started, 0),
              t.pagesB[1]);
    EXPECT_TRUE(t.pagesB[0]->selected && t.pagesB[1]->selected);
    EXPECT_FALSE(t.pagesA[1]->selected);
}

TEST(GONodeTest, DeselectingARunStopsBeforeTheNextDocument) {
    TwoDocs t;
    for (PlainNode* n : {t.pagesA[0], t.pagesA[1], t.pagesB[0]})
        n->selected = true;
    t.docB->selected = true;
    t.pagesA[0]->DeselectRun();
    EXPECT_FALSE(t.pagesA[0]->selected);
    EXPECT_FALSE(t.pagesA[1]->selected);
    EXPECT_TRUE(t.docB->selected);
    EXPECT_TRUE(t.pagesB[0]->selected);
    // DeselectAll reaches collapsed subtrees and the following siblings.
    t.docB->ToggleExpanded(t.ctx);
    t.ctx.layoutDirty = false;
    t.docA->DeselectAll(t.ctx);
    EXPECT_FALSE(t.pagesB[0]->selected);
    EXPECT_TRUE(t.ctx.layoutDirty);
    std::vector<GONode*> selected;
    t.docA->CollectSelected(selected);
    EXPECT_TRUE(selected.empty());
}

TEST(GONodeTest, CountingAndFindingNodes) {
    TwoDocs t;
    int count = 0;
    t.docA->CountPageNodes(count);
    EXPECT_EQ(count, 2) << "a document's page nodes only";
    EXPECT_EQ(t.docA->FindByKindAndProps(L"PageNode", L"Doc", 1, L"Ord", 2), t.pagesB[1]);
    EXPECT_EQ(t.docA->FindByKindAndProps(L"PageNode", L"Doc", 1, L"Ord", 3), nullptr);
    EXPECT_EQ(t.docA->FindByKindAndProp(L"DocNode", L"Doc", 1), t.docB);
    EXPECT_EQ(t.docA->FindByKindAndProp(L"PageNode", L"", 0), t.pagesA[0]);
    EXPECT_EQ(t.docA->FindByKindAndProp(L"DocNode", L"Doc", -1), t.docA);
    EXPECT_EQ(t.docA->FindByKindAndProp(L"DocNode", L"Rec", 0), nullptr);
    std::vector<GONode*> pages;
    t.docA->CollectByKind(pages, L"PageNode");
    EXPECT_EQ(pages.size(), 4u);
    EXPECT_EQ(t.pagesB[1]->Parent(), t.docB);
    EXPECT_EQ(t.docB->Parent(), nullptr);
}

TEST(GONodeTest, RemovingTheLastChildDropsTheKnobAndCollapses) {
    TwoDocs t;
    delete t.pagesA[0]->Remove();
    EXPECT_EQ(t.docA->FirstChild(), t.pagesA[1]);
    EXPECT_NE(t.docA->Knob(), nullptr);
    delete t.pagesA[1]->Remove();
    EXPECT_EQ(t.docA->FirstChild(), nullptr);
    EXPECT_EQ(t.docA->Knob(), nullptr);
    EXPECT_FALSE(t.docA->expanded);
    // A sibling in the middle of a chain: the chain closes over it.
    PlainNode* c = new PlainNode(L"DocNode");
    t.docA->AppendSibling(c);
    delete t.docB->Remove();
    EXPECT_EQ(t.docA->NextSibling(), c);
    EXPECT_EQ(c->Previous(), t.docA);
    t.docB = c; // deleted by the fixture
}

} // namespace
