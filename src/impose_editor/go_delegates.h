// The sheet view's graphic-object delegates, held by the job frame: the surface delegate keeps
// the chosen variant of each sheet (the variants argument of the imposition run), the page
// delegate describes a placed content page from the job's content, and the mark delegate lists
// the painted elements of the page a mark shows.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "fpsdk/pd_types.h"
#include "impose_editor/elem_bbox_parse.h"
#include "jobticket/impo_output_rec.h"

class GEVNotify;
class ImpoParam;
class ImposedView;
class JobContent;
class JobRes;

class GOSurfaceDlgt {
public:
    GOSurfaceDlgt(GEVNotify* notify, int kind);

    // The map from overall sheet number to the chosen variant, copied into out.
    void GetVariantSelection(std::map<int32_t, std::wstring>& out) const;
    // The variant choices of each sheet from a new result; choices no longer offered go.
    void UpdateVariants(const ImpoOutputRec& result);
    // The variants a sheet offers (empty when it has none), and the one chosen (empty: the
    // engine's first).
    std::vector<std::wstring> GetVariants(int32_t sheet) const;
    std::wstring GetChosen(int32_t sheet) const;
    // Chooses a variant of a sheet and sends "VariantDidChange"; false (nothing sent) when the
    // sheet does not offer it or it is chosen already.
    bool SelectVariant(int32_t sheet, const std::wstring& variant);

private:
    GEVNotify* notify_;
    int kind_;
    std::map<int32_t, std::vector<std::wstring>> offered_;
    std::map<int32_t, std::wstring> chosen_;
};

class GOPageDlgt {
public:
    GOPageDlgt(ImposedView* view, JobContent* content, ImpoParam* params);

    // "Page 3: Doc.pdf, page 5" for a placed content page (logical page = ord), or the bare
    // logical page when the content does not list it.
    std::wstring Describe(const PlacedObjectRec& placed) const;
    // The content document and its 1-based page of a logical page; false when not listed.
    bool FindPage(int32_t ord, std::wstring& file, int32_t& page) const;

private:
    ImposedView* view_;
    JobContent* content_;
    ImpoParam* params_;
};

class GOMarkDlgt {
public:
    GOMarkDlgt(ImpoParam* params, GEVNotify* notify);

    // The job whose mark documents the marks show (not owned; null: none).
    void SetJob(const JobRes* job) { job_ = job; }
    // The element rectangles of page pageIndex (0-based) of a mark document; empty when the
    // document or page cannot be read (the failure is traced).
    std::vector<ElemBBoxParse::Rect> GetPageElemRects(PDDoc doc, int32_t pageIndex) const;
    // The boxes (x1, y1, x2, y2 on the surface, in points) of what a placed mark paints: its
    // page's elements through its matrix, cut to its clip box; empty when the mark has no
    // document. Pages once read are kept while the job's mark documents stay the same.
    std::vector<std::array<double, 4>> MarkElements(const PlacedObjectRec& placed);
    std::wstring Describe(const PlacedObjectRec& placed) const;
    // Whether a placed mark can be moved: the information text or a PDF mark of the job.
    bool CanMove(const PlacedObjectRec& placed) const;
    // Moves that mark by dx, dy points (on front and back alike, as a mark is added); false
    // (nothing changed) for a mark that cannot be moved.
    bool MoveMark(const PlacedObjectRec& placed, double dx, double dy);

private:
    ImpoParam* params_;
    GEVNotify* notify_;
    const JobRes* job_ = nullptr;
    std::vector<PDDoc> sources_;
    std::map<std::pair<PDDoc, int32_t>, std::vector<ElemBBoxParse::Rect>> pages_;
};
