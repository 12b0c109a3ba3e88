// The trap editor's page-view handler: the layers of one trapped page opened for editing, the
// user's layer selection, the current layer A, its neighbour B and the current trap T (the
// view description the trap-edit panel shows), picking and walking from trap to trap, the tests
// that enable the panel's controls and the values it shows. Points are page points; the page
// model works in micrometres.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "base/object.h"
#include "pdf/doc/view_refresh.h"
#include "trapping/layer.h"
#include "view/graphic_handler.h"

class AnyAbort;
class AnyInfo;
class AnyProgress;
class ContMod;
class LayerColor;
class ObjGraphic;
class ObjRect;
class LayGState;
class Page;
class TrapColor;
struct TrapDecision;
class TrapInfo;
class TrapParams;

// What one change operation took from a layer, so that undo can give it back: the layer's
// graphics state, a copy of its trap information (colour, relations, traps) and its flat colour.
// Swapping twice gives the layer its state again, which is how undo and redo share one record.
class TrapUndo : public Object {
public:
    TrapUndo(Layer* layer, int32_t inkCount);
    ~TrapUndo() override;
    TrapUndo(const TrapUndo&) = delete;
    TrapUndo& operator=(const TrapUndo&) = delete;
    // Exchanges the kept state with the layer's.
    void Swap(Layer* layer);

private:
    LayGState* gstate_ = nullptr;
    TrapInfo* info_ = nullptr;
    LayerColor* colour_ = nullptr;
};

// The trap settings of the trap-edit panel: widths in micrometres, the direction as seen from
// the current layer (0, 1, 2), the mode (5: none), the wanted tints (one per ink, negative for
// an ink left out; null: none) and the corner options.
struct TrapEditSettings {
    double widthX = 100;
    double widthY = 100;
    int32_t direction = 2;
    int32_t mode = 0;
    const int16_t* tints = nullptr;
    bool cangle = true;
    double miter = 1;
    bool miteredCorners = false;
    bool clippedChokes = false;
};

// What the panel shows of the current pair: the page model, A, B, T and the trap colours.
class TrapViewDescr : public Object {
public:
    TrapViewDescr(Page* page, TrapColor& table) : page(page), table(table) {}

    // A = layer; B and T cleared.
    void SetCurrent(Layer* layer);
    // T = trap, B = its lower layer (its upper one when the lower is A); null clears both.
    void SetTrap(ContMod* trap);
    // B = layer, T cleared.
    void SetNeighbour(Layer* layer);

    // The box of A / B in points grown by 2 points; false (zeros) without layer or box.
    bool GetCurrentBounds(double& x1, double& y1, double& x2, double& y2);
    bool GetNeighbourBounds(double& x1, double& y1, double& x2, double& y2);
    // Kind code (0 colour, 1 blend, 2 shading, 3 inline image, 4 image XObject, 5 and 6 image
    // masks, 7 form, 8 pattern colour, 9 raster-image form, 10 blend of images, 11 none) and
    // sub-kind (1 text, 2 stroke, 0 other; 3 without neighbour).
    void GetCurrentKind(int32_t& kind, int32_t& subKind);
    void GetNeighbourKind(int32_t& kind, int32_t& subKind);
    // The layer's trap tints (one per ink; 10001 without trap colour, -1 without layer);
    // flags (may be null): inks whose tint on a sampled or blended colour is partial.
    void GetLayerTints(Layer* layer, int16_t* tints, uint8_t* flags);
    void GetNeighbourTints(int16_t* tints, uint8_t* flags);
    void GetCurrentTints(int16_t* tints, uint8_t* flags);
    // T's mode, and its direction as seen from A (2 stays 2); false without T.
    bool GetTrapModeAndDirection(int32_t& mode, int32_t& direction);
    // The colour T paints from the tints of A's side and of B's side (null: none).
    void GetTrapTints(const int16_t* sideA, const int16_t* sideB, int16_t* result,
                      const uint8_t* flagsA, const uint8_t* flagsB, uint8_t* resultFlags);
    double Density(const int16_t* tints);
    // The trap the engine would make for the pair (A alone: against the page) with the set's
    // parameters: its mode (5: no trap), the direction seen from A and the tints (one per ink,
    // -1 where the trap leaves the ink); flags (may be null): the inks the panel shows as
    // changed.
    int32_t ProposeTrap(int32_t& direction, int16_t* tints, uint8_t* flags,
                        const TrapParams& params);
    // isTrappable of the layer model: the relation record allows a trap and the layer passes
    // checkTrapColors with the test (excludeMasks when the pair has a second layer).
    static bool Trappable(Layer* layer, Layer::TrapColorTest test);

    Page* page;
    TrapColor& table;
    Layer* current = nullptr;
    Layer* neighbour = nullptr;
    ContMod* trap = nullptr;

private:
    static void kindOf(Layer* layer, int32_t& kind, int32_t& subKind);
    static bool boundsOf(Layer* layer, double& x1, double& y1, double& x2, double& y2);
};

class TrapUIHandler : public GraphicHandler {
public:
    // page: opened for trap editing (retained); table: the editing set's trap colours, which
    // must outlive the handler.
    TrapUIHandler(Page* page, TrapColor& table);
    ~TrapUIHandler() override;

    // --- tests that enable the panel's controls ---
    bool HasTransparentInks() const;
    bool PageHasTraps() const;
    bool SelectionLacksInk() const;
    bool SelectionHasAllInks() const;
    bool HasTraps(int32_t scope) { return CountTraps(scope) > 0; }
    bool HasSiblingsBothSides() const;
    bool HasCurrentLayer() const { return descr_->current != nullptr; }
    bool HasLimitLayer() const { return limit_ != nullptr; }
    bool HasNextLayer() const;
    bool HasPreviousLayer() const;
    bool HasOtherTraps() const;
    bool ScopeMatchesPair(int32_t scope);
    bool CanEditOutline(int32_t scope);
    // The panel's settings can be applied to the scope.
    bool CanApply(int32_t scope);

    // --- selection ---
    int32_t CountSelected() const;
    bool AllSelected() const;
    void SelectAll();
    void ClearSelection();
    void SelectSameColour(bool restrict);
    void SelectSameKind(bool restrict);
    void SelectInRect(double x1, double y1, double x2, double y2);
    void SelectAt(double x, double y, Layer* start);
    void ToggleAt(double x, double y, Layer* start);
    bool NextLayer();
    bool PreviousLayer();
    bool NextTrap();
    bool PreviousTrap();
    // Makes the trap nearest the point (page points; x or y not above 0: the next trap of A)
    // current.
    void PickTrap(double x, double y);

    // --- scope: 0 the current trap, 1 the current pair's colours, 2 the selected layers ---
    bool TrapMatches(ContMod* trap, int32_t scope);
    int32_t CountTraps(int32_t scope);
    // The trap between the two layers (kept in the higher-numbered one's list); without second the
    // first's trap against the page. Null when there is none.
    ContMod* FindTrap(Layer* first, Layer* second) const;

    // --- changes (each can be undone until the next change) ---
    // Applies the panel's settings to the scope (with wanted tints, scope 2 acts as scope 1);
    // the number of traps made or changed.
    int32_t ApplyTrap(const TrapEditSettings& settings, int32_t scope);
    // Removes the traps of the scope; the number removed. A new current trap is picked.
    int32_t DeleteTraps(int32_t scope);
    // Lets the engine compute the selected layers' traps anew with the set; reports the count
    // and time (or the abort) to the info. abort and progress may be null.
    void Retrap(TrapColor& table, TrapParams& params, AnyInfo& info, AnyAbort* abort,
                AnyProgress* progress);
    // Sets overprint on the selected layers; false when it stopped at one that has traps.
    bool SetOverprint(bool on);
    bool CanUndo() const { return undoState_ == 1; }
    bool CanRedo() const { return undoState_ == 2; }
    bool Undo();
    bool Redo();
    // Whether the pair can be trapped at all: 5 no, 1 flat colours, 2 the upper accepts the
    // lower as neighbour, 0 otherwise.
    int32_t PairKind(Layer* upper, Layer* lower) const;
    // The decision the panel's settings make for the pair (layer, other layer or none).
    void BuildDecision(TrapDecision& decision, Layer* layer, Layer* other,
                       const TrapEditSettings& settings) const;
    // Refreshes the trap (or, without one but with a decision, makes a new one); null when no
    // trap results (the trap is then taken out of its list).
    ContMod* SetTrap(Layer* layer, Layer* other, ContMod* trap, const TrapDecision* decision,
                     TrapParams& params);
    // The page area (points) the last change touched, for the owner to redraw.
    const ObjRect& changedArea() const { return *changed_; }

    // The polygon editor's hooks: the current trap's outline is loaded for editing and the
    // edited outline becomes the trap's.
    bool BeginEdit(cPE_App_IF* appIF) override;
    bool EndEdit(cPE_App_IF* appIF, EditEnd end) override;

    // --- values ---
    int32_t SelectedBounds(double& x1, double& y1, double& x2, double& y2) const;
    void LayerBounds(int32_t index, double& x1, double& y1, double& x2, double& y2) const;

    // Whether two layers of one colour kind and ink class must also agree in being text and
    // being a stroke.
    enum class KindMatch : bool { ByColour, Strict };
    static bool SameKind(Layer* layer, Layer* other, KindMatch match);
    // Whether two layers' colours agree tint for tint, or only in which inks they use.
    enum class ColourMatch : bool { ByInks, Exact };
    static bool SameColour(Layer* layer, Layer* other, ColourMatch match);

    int32_t layerCount() const { return int32_t(layers_.size()); }
    Layer* layer(int32_t i) const { return layers_[size_t(i)]; }
    int32_t numberOf(const Layer* l) const;
    bool isSelected(int32_t i) const { return selected_[size_t(i)]; }
    void setSelected(int32_t i, bool on) { selected_[size_t(i)] = on; }
    TrapViewDescr& descr() { return *descr_; }
    // Leaves layers over a painted Transparent or Dieline ink out of picking.
    bool skipOption = false;
    // Only the layers up to it take part (none: all).
    void setLimitLayer(Layer* l) { limit_ = l; }

    // --- highlighting in the page view ---
    // Draws the traps of the scope in the colour (components 0..1) over the page view: each as
    // a form kept under "THilight" in the page's "KRVS_Tools" while shown. Nothing without
    // "KRVS_Tools" or without a trap in scope. Showing and removing leave the document's
    // modified mark as it was. A save while it is shown writes the page without it (it comes
    // back after the save); closing the document ends it.
    void HighlightTraps(AVPageView view, double red, double green, double blue, int32_t scope);
    void RemoveHighlight(AVPageView view, ViewRedraw redraw);
    bool IsHighlighted() const { return drawProc_ != nullptr; }
    // Has the view draw the selected layers' area and the neighbour's (grown) box again; with
    // redraw at once.
    void InvalidateSelection(AVPageView view, ViewRedraw redraw);

    // The hit layer below the start (the limit, or the top, without one); null for none.
    // Whether layers whose trap colour is of ink class 1 are passed over.
    enum class InkClassOne : bool { Hit, Skipped };
    Layer* HitLayer(double x, double y, Layer* start, InkClassOne inkClassOne);
    ContMod* NearestTrap(Layer* layer, double x, double y);
    ContMod* NextTrapAfter(Layer* layer, Layer* other, ContMod* trap);
    ContMod* PreviousTrapBefore(Layer* layer, Layer* other, ContMod* trap);
    // NextTrapAfter or PreviousTrapBefore.
    using TrapSearch = ContMod* (TrapUIHandler::*)(Layer* layer, Layer* other, ContMod* trap);
    // The trap the search finds from the current one (round again from the start) made current.
    bool stepToTrap(TrapSearch search);

private:
    void RecordUndo(int32_t i);
    void DropUndo(int32_t i);
    void ClearUndo();
    void SwapUndo();
    // After a change: T the trap between A and B, else B alone (or a pick when A is missing).
    enum class MissingA : bool { Kept, Picked };
    void restorePair(MissingA pickWithoutA);
    void setChangedToSelection();
    void setChangedTo(ObjRect* box);
    ContMod* applyTo(Layer* j, Layer* other, const TrapEditSettings& s, TrapParams& params);
    bool trappable(Layer* l, Layer::TrapColorTest test) const;
    // The current trap's outline as an editable area; null when it has none.
    ObjGraphic* editableShape() const;

    int32_t lastIndex() const;
    // Selects the layers like the current one (restrict: keeps only those already selected).
    void selectLikeCurrent(bool restrict, bool (*like)(Layer* layer, Layer* current));
    bool skipped(Layer* l) const;
    bool isSelectedLayer(const Layer* l) const;
    std::vector<ContMod*> trapsOf(Layer* l) const;
    // Whether a selected layer's trap information lacks one of the table's inks, or holds all.
    enum class InkCount : bool { Lacking, All };
    bool selectedInkCount(InkCount wanted) const;

    static void drawHighlight(AVPageView view, AVDevRect* update, void* data);
    // Takes the forms out of the page and stops drawing them.
    void dropHighlight(AVPageView view, ViewRedraw redraw);
    void watchHighlightSaves(bool on);
    static void highlightWillSave(PDDoc doc, void* data);
    static void highlightDidSave(PDDoc doc, ASInt32 error, void* data);
    static void highlightWillClose(PDDoc doc, void* data);
    // The page's "THilight" array, or the null object.
    CosObj highlightArray() const;

    Page* page_;
    TrapColor& table_;
    ASCallback drawProc_ = nullptr;
    // The shown highlight, to be shown again after a save.
    AVPageView highlightView_ = nullptr;
    double highlightColour_[3] = {0, 0, 0};
    int32_t highlightScope_ = 0;
    bool highlightHeld_ = false;
    ASCallback hlWillSave_ = nullptr;
    ASCallback hlDidSave_ = nullptr;
    ASCallback hlWillClose_ = nullptr;
    std::vector<Layer*> layers_;
    std::vector<bool> selected_;
    TrapViewDescr* descr_ = nullptr;
    Layer* limit_ = nullptr;
    std::unordered_map<const Layer*, int32_t> numbers_;
    std::vector<TrapUndo*> undo_;
    int32_t undoState_ = 0;
    ObjRect* changed_ = nullptr;
};
