// The documents tree's node base and its expand knob.
#include "toolui/go_node.h"

#include "view/gev_device_context.h"

namespace {

// How far the knob's hit square reaches from its position, in device pixels.
constexpr double kKnobReachPx = 5.0;

// State of one range walk, shared by all its recursion levels. A null end counts as met from the
// start, so the range then begins at the first node visited.
struct GONodeRangeWalk {
    GONode* a;
    GONode* b;
    const std::wstring& kind;
    bool metA;
    bool metB;
};

// 0 go on, 1 finished at `result`, 2 stopped at a node of another kind.
int goNodeRangeStep(GONode* n, GONodeContext& ctx, GONodeRangeWalk& w, bool& started,
                    GONode*& result) {
    for (; n; n = n->NextSibling()) {
        if (n == w.a)
            w.metA = true;
        if (n == w.b)
            w.metB = true;
        if (w.metA || w.metB)
            started = true;
        // The ends may be met in either order: the first one met opens the range, the second
        // closes it and becomes the result.
        if (started) {
            // Nodes selected before such a stop stay selected, though SelectRange then returns
            // null.
            if (n->Kind() != w.kind)
                return 2;
            if (n->selectable && !n->selected) {
                n->selected = true;
                ctx.layoutDirty = true;
            }
            if (w.metA && w.metB) {
                result = n;
                return 1;
            }
        }
        // Collapsed subtrees are not entered, so an end hidden in one is never met.
        if (n->expanded && n->FirstChild()) {
            const int r = goNodeRangeStep(n->FirstChild(), ctx, w, started, result);
            if (r != 0)
                return r;
        }
    }
    return 0;
}

} // namespace

GOPlusMinus::GOPlusMinus(GONodeContext&, const GEVPoint& position, bool expanded, int nodeId)
    : plus_(L"Plus9x9.png", position, 2), minus_(L"Minus9x9.png", position, 2),
      expanded_(expanded) {
    name_ = L"PlusMinus";
    properties_[L"NodeID"] = nodeId;
    // The plus picture's bounds serve both states, so the hit area does not change with the
    // toggle.
    bounds_ = plus_.GetBounds();
}

void GOPlusMinus::Draw(GEVDeviceContext& dc, const GEVRect& r) {
    if (expanded_)
        minus_.Draw(dc, r);
    else
        plus_.Draw(dc, r);
}

GONode::GONode() {
    style_.size = 48.0;
}

GONode::~GONode() = default;

// A missing key and a stored value equal to the fallback look the same to the caller.
int GONode::Prop(const std::wstring& key, int fallback) const {
    auto it = properties_.find(key);
    return it == properties_.end() ? fallback : it->second;
}

// previous_ has two meanings: the parent for a first child, the preceding sibling for the others.
// The walk goes back to the first child of the chain, whose previous_ is the parent; in the top
// chain it ends in null.
GONode* GONode::Parent() const {
    const GONode* n = this;
    while (n->previous_ && n->previous_->firstChild_ != n)
        n = n->previous_;
    return n->previous_;
}

// Places rows in tree order through one shared position, which ends below the last row. From 0.3,
// 0.1 with rows 0.2 high, the first child goes to x 0.3 + kIndent, y 0.4. Nodes under a collapsed
// one keep their old places, so code that uses positions must skip them.
void GONode::Layout(GEVPoint& position) {
    node_ = GEVMatrix();
    node_.e = position.x;
    node_.f = position.y;
    position.y += row_.height + 0.1;
    if (expanded && firstChild_) {
        position.x += kIndent;
        firstChild_->Layout(position);
        // Undoes the indent so that the following siblings line up with this node.
        position.x -= kIndent;
    }
    if (next_)
        next_->Layout(position);
}

// Does not mark the layout dirty; the caller has to, as HitTestPlusMinus does.
bool GONode::ToggleExpanded(GONodeContext&) {
    expanded = !expanded;
    if (knob_)
        knob_->SetExpanded(expanded);
    return expanded;
}

void GONode::OnOpen(GONodeContext& ctx, int) {
    if (!firstChild_)
        return;
    expanded = !expanded;
    if (knob_)
        knob_->SetExpanded(expanded);
    ctx.layoutDirty = true;
}

bool GONode::rowContains(GONodeContext&, const GEVPoint& p) {
    const double x = p.x - node_.e;
    const double y = p.y - node_.f;
    return x >= row_.x && x < row_.x + row_.width && y >= row_.y && y < row_.y + row_.height;
}

// Adds the node under the point to the selection; nodes already selected stay so.
GONode* GONode::SelectAt(GONodeContext& ctx, const GEVPoint& p) {
    for (GONode* n = this; n; n = n->next_) {
        if (n->rowContains(ctx, p)) {
            n->selected = true;
            ctx.layoutDirty = true;
            return n;
        }
        if (n->expanded && n->firstChild_)
            if (GONode* hit = n->firstChild_->SelectAt(ctx, p))
                return hit;
    }
    return nullptr;
}

GONode* GONode::HitTest(GONodeContext& ctx, const GEVPoint& p) {
    for (GONode* n = this; n; n = n->next_) {
        if (n->rowContains(ctx, p))
            return n;
        if (n->expanded && n->firstChild_)
            if (GONode* hit = n->firstChild_->HitTest(ctx, p))
                return hit;
    }
    return nullptr;
}

void GONode::deselectTree(GONodeContext& ctx, bool& any) {
    for (GONode* n = this; n; n = n->next_) {
        if (n->selected) {
            n->selected = false;
            any = true;
        }
        // Goes into collapsed nodes too, so no hidden node stays selected.
        if (n->firstChild_)
            n->firstChild_->deselectTree(ctx, any);
    }
}

void GONode::DeselectAll(GONodeContext& ctx) {
    bool any = false;
    deselectTree(ctx, any);
    if (any)
        ctx.layoutDirty = true;
}

// Clears this node, its subtree and the siblings up to the next document node. The layout is not
// marked dirty here.
void GONode::DeselectRun() {
    selected = false;
    if (firstChild_)
        firstChild_->DeselectRun();
    if (next_ && next_->kind_ != L"DocNode")
        next_->DeselectRun();
}

GONode* GONode::SelectRange(GONodeContext& ctx, GONode* endA, GONode* endB,
                            const std::wstring& kind, bool& started, int) {
    GONodeRangeWalk walk{endA, endB, kind, endA == nullptr, endB == nullptr};
    GONode* result = nullptr;
    return goNodeRangeStep(this, ctx, walk, started, result) == 1 ? result : nullptr;
}

// The base node starts no drag itself: it asks its shown children, then its next sibling, and
// stops at the first that accepts.
bool GONode::StartDrag(GONodeContext& ctx, const GEVPoint& p, int flags, int argument) {
    if (expanded && firstChild_ && firstChild_->StartDrag(ctx, p, flags, argument))
        return true;
    return next_ && next_->StartDrag(ctx, p, flags, argument);
}

void GONode::AddChild(GONodeContext& ctx, GONode* node) {
    if (firstChild_) {
        firstChild_->AppendSibling(node);
        return;
    }
    firstChild_ = node;
    node->previous_ = this;
    // Only the first child creates the knob, which takes over the current expanded state and sits
    // left of the row at half its height.
    knob_ = std::make_unique<GOPlusMinus>(ctx, GEVPoint{-0.15, row_.height * 0.5}, expanded, 0);
}

void GONode::AppendSibling(GONode* node) {
    GONode* last = this;
    while (last->next_)
        last = last->next_;
    // The node keeps its own next_, so a chain headed by it is appended whole. It must not be
    // linked elsewhere, since its old neighbours are not updated.
    last->next_ = node;
    node->previous_ = last;
}

// Called on the removed node's previous_, which may be its parent or its preceding sibling; hence
// the two cases. A parent that loses its last child also loses its knob and collapses.
void GONode::Unlink(GONode* node, GONode* replacement) {
    if (firstChild_ == node) {
        firstChild_ = replacement;
        if (!replacement) {
            knob_.reset();
            expanded = false;
        }
    } else if (next_ == node) {
        next_ = replacement;
    }
}

// Deletes the whole subtree but returns the node itself, detached and alive, for the caller to
// delete or reuse.
GONode* GONode::Remove() {
    // Each Remove makes the next sibling the first child, which ends the loop.
    while (firstChild_)
        delete firstChild_->Remove();
    if (previous_)
        previous_->Unlink(this, next_);
    // Taking B out of A, B, C links A and C. If B was a first child, C inherits the parent as its
    // previous_, which Parent relies on.
    if (next_)
        next_->previous_ = previous_;
    previous_ = nullptr;
    next_ = nullptr;
    label_.reset();
    attachment_.reset();
    return this;
}

void GONode::RemoveKnob() {
    knob_.reset();
}

void GONode::SetLabel(GONodeContext& ctx, const std::wstring& text, const GEVPoint& position,
                      const GEVFont& style, int flags) {
    style_ = style;
    // MeasureText needs the label's font set first.
    ctx.dc.set_Font(style_);
    double w = 0, h = 0, d = 0;
    ctx.dc.MeasureText(text, w, h, d);
    // Draw widens the selection rectangle by this margin.
    margin_ = (0.3 - d) * h;
    GEVPoint p = position;
    // Flag 2 centres the text vertically on the position, flag 1 horizontally: a text 1.0 wide at
    // x 2 then starts at 1.5.
    if (flags & 2)
        p.y -= h * 0.5;
    if (flags & 1)
        p.x -= w * 0.5;
    label_ = std::make_unique<GOText>(ctx.dc, style_, p, text);
}

void GONode::ApplyNodeTransform(GEVDeviceContext& dc) {
    // There is one saved matrix per node, so each call needs its ApplyObjectMatrix before the next
    // one on the same node.
    saved_ = dc.ConcatMatrix(node_);
}

void GONode::ApplyObjectMatrix(GEVDeviceContext& dc) {
    dc.set_Matrix(saved_);
}

void GONode::Draw(GONodeContext& ctx, const GEVRect& clip) {
    GEVDeviceContext& dc = ctx.dc;
    for (GONode* n = this; n; n = n->next_) {
        // Node positions are absolute translations: the clip in node coordinates is the clip
        // moved back by the position.
        GEVRect local = clip;
        local.x -= n->node_.e;
        local.y -= n->node_.f;
        n->ApplyNodeTransform(dc);
        if (n->knob_)
            n->knob_->Draw(dc, local);
        GEVRect overlap;
        // An empty clip draws every shown row.
        if (clip.IsEmpty() || IntersectRect(overlap, local, n->row_)) {
            n->DrawContent(ctx, local);
            if (n->label_) {
                if (n->selected) {
                    dc.set_FillStyle({1, GEVColor{79, 141, 203, 255}});
                    dc.set_LineStyle({0, 1, GEVColor{0, 0, 0, 255}});
                    GEVRect r = n->label_->GetBounds();
                    r.Inflate(n->margin_);
                    dc.DrawRect(r);
                }
                n->style_.color = n->selected ? GEVColor{255, 255, 255, 255}
                                              : GEVColor{0, 0, 0, 255};
                n->label_->SetFont(dc, n->style_);
                n->label_->Draw(dc, local);
            }
        }
        // Restored before the children are drawn: their positions are absolute, and this node's
        // offset would otherwise be added to theirs.
        n->ApplyObjectMatrix(dc);
        if (n->expanded && n->firstChild_)
            n->firstChild_->Draw(ctx, clip);
    }
}

// More than a test: a hit toggles the node and marks the layout dirty, so call it once per press.
GONode* GONode::HitTestPlusMinus(GONodeContext& ctx, const GEVPoint& p) {
    for (GONode* n = this; n; n = n->next_) {
        if (n->knob_) {
            GEVRect r = n->knob_->GetBounds();
            r.width -= 1;
            r.height -= 1;
            // The reach is converted from pixels, so the margin around the knob stays 5 pixels
            // wide on screen at any zoom.
            const double reachX = ctx.dc.DeviceToPageLenX(kKnobReachPx);
            const double reachY = ctx.dc.DeviceToPageLenY(kKnobReachPx);
            r.x -= reachX;
            r.y -= reachY;
            r.width += 2 * reachX;
            r.height += 2 * reachY;
            const double x = p.x - n->node_.e;
            const double y = p.y - n->node_.f;
            if (x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height) {
                n->ToggleExpanded(ctx);
                ctx.layoutDirty = true;
                return n;
            }
        }
        if (n->expanded && n->firstChild_)
            if (GONode* hit = n->firstChild_->HitTestPlusMinus(ctx, p))
                return hit;
    }
    return nullptr;
}

// Adds to the caller's counter, collapsed pages included. Stopping before the next document node
// limits a call on one document to its own pages.
void GONode::CountPageNodes(int& counter) {
    for (GONode* n = this; n; n = n->next_) {
        if (n->kind_ == L"PageNode" || n->kind_ == L"PageNodePart")
            ++counter;
        if (n->firstChild_)
            n->firstChild_->CountPageNodes(counter);
        if (n->next_ && n->next_->kind_ == L"DocNode")
            break;
    }
}

GONode* GONode::FindByKindAndProps(const std::wstring& kind, const std::wstring& keyA, int valueA,
                                   const std::wstring& keyB, int valueB) {
    for (GONode* n = this; n; n = n->next_) {
        if (n->kind_ == kind) {
            auto a = n->properties_.find(keyA);
            auto b = n->properties_.find(keyB);
            // A node lacking either property never matches, whatever values are asked for.
            if (a != n->properties_.end() && a->second == valueA && b != n->properties_.end() &&
                b->second == valueB)
                return n;
        }
        if (n->firstChild_)
            if (GONode* hit = n->firstChild_->FindByKindAndProps(kind, keyA, valueA, keyB, valueB))
                return hit;
    }
    return nullptr;
}

GONode* GONode::FindByKindAndProp(const std::wstring& kind, const std::wstring& key, int value) {
    for (GONode* n = this; n; n = n->next_) {
        if (n->kind_ == kind) {
            // An empty key or a negative value asks for the first node of the kind, so negative
            // property values cannot be searched for.
            if (key.empty() || value < 0)
                return n;
            auto it = n->properties_.find(key);
            if (it != n->properties_.end() && it->second == value)
                return n;
        }
        if (n->firstChild_)
            if (GONode* hit = n->firstChild_->FindByKindAndProp(kind, key, value))
                return hit;
    }
    return nullptr;
}

// Appends in tree order, collapsed subtrees included, without clearing the list.
void GONode::CollectByKind(std::vector<GONode*>& list, const std::wstring& kind) {
    for (GONode* n = this; n; n = n->next_) {
        if (n->kind_ == kind)
            list.push_back(n);
        if (n->firstChild_)
            n->firstChild_->CollectByKind(list, kind);
    }
}

// The list can hold a node together with its descendants; Remove on the first deletes the others,
// leaving their pointers dangling.
void GONode::CollectSelected(std::vector<GONode*>& list) {
    for (GONode* n = this; n; n = n->next_) {
        if (n->selected)
            list.push_back(n);
        if (n->firstChild_)
            n->firstChild_->CollectSelected(list);
    }
}

// Only this node's own row, moved from node coordinates to its laid-out place.
void GONode::UniteBounds(GEVRect& total) const {
    GEVRect r = row_;
    r.x += node_.e;
    r.y += node_.f;
    UnionRect(total, r);
}

void GONode::UniteVisibleBounds(GEVRect& total, Siblings siblings) const {
    // The choice about siblings concerns the starting node only; below it, whole child chains are
    // united as far as they are expanded.
    for (const GONode* n = this; n; n = siblings == Siblings::Included ? n->next_ : nullptr) {
        n->UniteBounds(total);
        if (n->expanded && n->firstChild_)
            n->firstChild_->UniteVisibleBounds(total, Siblings::Included);
    }
}
