// The node of the documents tree that the window tools draw themselves inside a page view: its
// place among siblings and children, its row layout, its expand knob, icon and label, hit tests,
// selection and expansion, and a small property map ("Doc", "Ord" ...) through which the tools
// attach numbers. Lengths are tree units: the view's page units (inches).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "view/gev_grafic_object.h"
#include "view/gev_shapes.h"
#include "view/gev_types.h"

class GEVDeviceContext;
class QVXPopupMenu;
class QVXView;

class GONode;

// The drawing context of the tree with the mark that its layout must be redone.
struct GONodeContext {
    // Runs the drag of a node pressed in its row (point in tree units, the view's modifier
    // bits) and answers true when it ran. Each tree sets its own: a tree without one starts no
    // drag, so one tool's drag never reaches another tool's tree.
    using DragStarter =
        std::function<bool(GONode& node, GONodeContext& ctx, const GEVPoint& p, int flags)>;

    explicit GONodeContext(GEVDeviceContext& context) : dc(context) {}
    GEVDeviceContext& dc;
    bool layoutDirty = false;
    DragStarter dragStarter;
};

// The expand/collapse knob left of a node with children: the minus icon while expanded.
class GOPlusMinus : public GEVGraficObject {
public:
    GOPlusMinus(GONodeContext& ctx, const GEVPoint& position, bool expanded, int nodeId);
    void Draw(GEVDeviceContext& dc, const GEVRect& r) override;
    GEVRect GetBounds() override { return plus_.GetBounds(); }
    void SetExpanded(bool expanded) { expanded_ = expanded; }
    bool IsExpanded() const { return expanded_; }

private:
    GOIcon plus_;
    GOIcon minus_;
    bool expanded_;
};

class GONode {
public:
    GONode();
    virtual ~GONode();
    GONode(const GONode&) = delete;
    GONode& operator=(const GONode&) = delete;

    static constexpr double kIndent = 0.3;

    virtual void Layout(GEVPoint& position);
    virtual void SetStyle(const GEVFont& style) { style_ = style; }
    virtual bool ToggleExpanded(GONodeContext& ctx);
    virtual void OnOpen(GONodeContext& ctx, int argument);
    virtual GONode* SelectAt(GONodeContext& ctx, const GEVPoint& p);
    virtual void DeselectAll(GONodeContext& ctx);
    virtual void DeselectRun();
    // Selects the visible nodes of the kind from end A to end B in tree order; null (the nodes
    // selected so far stay) when a node of another kind lies between them.
    virtual GONode* SelectRange(GONodeContext& ctx, GONode* endA, GONode* endB,
                                const std::wstring& kind, bool& started, int argument);
    virtual bool StartDrag(GONodeContext& ctx, const GEVPoint& p, int flags, int argument);
    virtual void BuildMenu(QVXView& view, int argument, QVXPopupMenu& menu) {}
    virtual bool OnMenuCommand(QVXView& view, int argument, int command) { return false; }
    virtual void DrawContent(GONodeContext& ctx, const GEVRect& clip) = 0;
    virtual void SetAttachment(GEVGraficObject* object) { attachment_.reset(object); }
    virtual void SetMarked(bool marked) { marked_ = marked; }
    virtual bool IsMarked() const { return marked_; }

    void AddChild(GONodeContext& ctx, GONode* node);
    void AppendSibling(GONode* node);
    // Removes and deletes the children, unlinks the node and drops its label and attachment;
    // the caller deletes the node.
    GONode* Remove();
    void Unlink(GONode* node, GONode* replacement);
    // Flags: 1 centres the text horizontally on the point, 2 vertically.
    void SetLabel(GONodeContext& ctx, const std::wstring& text, const GEVPoint& position,
                  const GEVFont& style, int flags);
    void Draw(GONodeContext& ctx, const GEVRect& clip);
    GONode* HitTest(GONodeContext& ctx, const GEVPoint& p);
    GONode* HitTestPlusMinus(GONodeContext& ctx, const GEVPoint& p);
    // True when the point lies in this node's own row (not its children's).
    bool RowHit(GONodeContext& ctx, const GEVPoint& p) { return rowContains(ctx, p); }
    void CountPageNodes(int& counter);
    GONode* FindByKindAndProps(const std::wstring& kind, const std::wstring& keyA, int valueA,
                               const std::wstring& keyB, int valueB);
    GONode* FindByKindAndProp(const std::wstring& kind, const std::wstring& key, int value);
    void CollectByKind(std::vector<GONode*>& list, const std::wstring& kind);
    void CollectSelected(std::vector<GONode*>& list);
    void UniteBounds(GEVRect& total) const;
    // The node's bounds and its expanded descendants', with the siblings after it when asked.
    enum class Siblings : bool { Left, Included };
    void UniteVisibleBounds(GEVRect& total, Siblings siblings) const;
    void RemoveKnob();
    void ApplyNodeTransform(GEVDeviceContext& dc);
    void ApplyObjectMatrix(GEVDeviceContext& dc);

    // The property, or `fallback` when the node has none.
    int Prop(const std::wstring& key, int fallback = 0) const;
    std::map<std::wstring, int>& Properties() { return properties_; }
    const std::wstring& Kind() const { return kind_; }
    GONode* FirstChild() const { return firstChild_; }
    GONode* NextSibling() const { return next_; }
    GONode* Previous() const { return previous_; }
    GOPlusMinus* Knob() const { return knob_.get(); }
    GOText* Label() const { return label_.get(); }
    const GEVRect& RowRect() const { return row_; }
    GEVPoint Position() const { return {node_.e, node_.f}; }
    const GEVFont& Style() const { return style_; }
    double HighlightMargin() const { return margin_; }
    // The parent of the node (walking back over its previous siblings); null for a root.
    GONode* Parent() const;

    bool selectable = true;
    bool selected = false;
    bool expanded = false;

protected:
    // Hit-test against the row rectangle in node coordinates: left and top inclusive.
    bool rowContains(GONodeContext& ctx, const GEVPoint& p);
    void deselectTree(GONodeContext& ctx, bool& any);

    GEVMatrix saved_;
    GEVMatrix node_;
    GONode* firstChild_ = nullptr;
    GONode* next_ = nullptr;
    GONode* previous_ = nullptr;
    std::unique_ptr<GOPlusMinus> knob_;
    std::unique_ptr<GOText> label_;
    GEVFont style_;
    std::wstring kind_;
    std::unique_ptr<GEVGraficObject> attachment_;
    std::map<std::wstring, int> properties_;
    GEVRect row_;
    double margin_ = 0;
    bool marked_ = false;
};
