// The page tree of an opened document: checked cheaply at open, on the path to each page when
// it is reached, and repaired whole (the nodes made a tree) when a check finds a fault.
#pragma once

#include "pdf/fz_engine.h"

namespace fphost {

// Cuts every Kids entry that is no dictionary, is a stream, is neither a node with Kids nor a
// page (no Kids, Type Page or none), reaches a node already in the tree (a cycle back to an
// ancestor, or a node shared by two parents) or lies too deep; makes direct nodes indirect
// objects; sets a missing or wrong Type, each kid's Parent to the node that lists it, each
// node's Count to the pages below it, and drops a Parent of the root. Loads every node of the
// tree. Returns the number of changes (0 for a sound tree). Engine errors propagate (fz_throw):
// call it inside the engine's error frame.
int repairPageTree(fz_context* ctx, pdf_document* pdf);

// A catalog as readers take one: a dictionary that is no stream, of Type Catalog (or of no Type,
// holding Pages).
bool isCatalogObject(fz_context* ctx, pdf_obj* obj);

// What opening did where the trailer's /Root names no catalog (a stream, a page, a node of the
// page tree, no object): the file's own catalog taken in its place, else the entry dropped so
// that the page tree's rebuild makes a new catalog.
struct CatalogAtOpen {
    bool named = false; // /Root named something, which is no catalog
    int found = 0;      // the object number of the file's catalog taken instead; 0: none
    bool mended() const { return named || found > 0; }
};
// Makes /Root name the file's catalog when it names none (nothing changes otherwise). Loads
// every object when it searches. Call inside the engine's error frame.
CatalogAtOpen mendCatalog(fz_context* ctx, pdf_document* pdf);

// What opening a document did with its page tree.
struct PageTreeAtOpen {
    CatalogAtOpen catalog;
    bool whole = false; // the whole tree was walked (and repaired where needed)
    int changes = 0;    // changes made by that walk
    int recovered = 0;  // pages of a tree rebuilt from the page objects found in the file
};

// The pages the catalog's page tree says it holds (its root's Count); 0 when the catalog or
// the tree is missing. Call inside the engine's error frame.
int pagesInTree(fz_context* ctx, pdf_document* pdf);

// Builds a new page tree (and a catalog when none is left) from every page object of the file,
// in file order, for a document whose tree holds no page. Attributes a page inherits from a
// parent node that still stands are copied into the page. Returns the pages placed (0: none
// found, nothing changed). Loads every object. Call inside the engine's error frame.
int rebuildPageTree(fz_context* ctx, pdf_document* pdf);

// The check at open, of bounded work for a large tree: the catalog (mendCatalog), the root node,
// its Kids entries as references (not loaded), and the root's kids when they are few and some are
// nodes. A small tree, or one failing that check, is walked and repaired whole; a tree left without
// pages is rebuilt from the page objects of the file. Call inside the engine's error frame.
PageTreeAtOpen checkPageTreeAtOpen(fz_context* ctx, pdf_document* pdf);

// Page `index` (0-based, below the root's Count) of a tree not walked whole, found as the
// engine finds it (Counts skip the nodes before it) while every node passed is checked: a
// dictionary reached by reference, a node (Kids, Type Pages, Count no larger than its parent's)
// or a page (no Kids, Type Page), no node twice on the path, each node on the path naming the
// one above as Parent, the pages the Counts promise present, and no kid after the last one.
// Returns the page (an indirect reference, borrowed), or null when a fault was found: the
// tree must then be repaired whole. Adds the kids looked at to *examined. Call inside the
// engine's error frame.
pdf_obj* lookupPageChecked(fz_context* ctx, pdf_document* pdf, int index, long* examined);

} // namespace fphost
