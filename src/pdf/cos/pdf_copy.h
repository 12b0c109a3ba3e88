// Copying PDF objects between documents, merging dictionaries, arrays and resource
// dictionaries, and deep equality and its digest.
//
// A copy run (pdfBeginCopyCache .. pdfEndCopyCache) keeps shared and cyclic structures shared
// and finite: an indirect object of a source document is copied once per run. The cache is
// keyed on the source document and the object's number and generation, so copies from two
// documents never mix. Without an open run, each top-level copy call keeps its own run, so one
// call still copies a cyclic structure finitely while two calls give two copies.
//
// None of these opens a host exception frame: host errors reach the caller's frame.
#pragma once

#include <string>

#include "fpsdk/calls.h"

void pdfBeginCopyCache(CosDoc doc);
void pdfEndCopyCache();
// Ends the run only when its target is that document (used when a document closes), and lets
// go the streams a SharedStreamCopiesScope of that document keeps.
void pdfDropCopyCache(CosDoc doc);
bool pdfCopyCacheOpen();
// A number for the open run, new with every pdfBeginCopyCache (0 without a run): what is
// remembered over one run's calls is known stale when the number changed.
uint64_t pdfCopyCacheRun();
// The open run's entry for a source object (false without a run or an entry), and recording
// one (nothing without a run), as the form-tree walks use them to remember objects seen.
bool pdfCopyCacheLookup(CosObj src, CosObj* out);
void pdfCopyCacheEnter(CosObj src, CosObj copy);

// While it lives, the font programs, colour profiles and images copied into doc from other
// documents are kept over the copy runs of one output (the sheets of a marks replacer's run,
// whose mark pages are prepared afresh and placed in a run of their own for every sheet): a
// later copy of a stream equal to one kept (dictionary and raw bytes, the kept copy as it now
// stands) takes the kept copy instead, so what a source leaves unchanged is written once.
// Forms, content streams and other objects are copied as before. Scopes of one document nest;
// the document must outlive them.
class SharedStreamCopiesScope {
public:
    explicit SharedStreamCopiesScope(CosDoc doc);
    ~SharedStreamCopiesScope();
    SharedStreamCopiesScope(const SharedStreamCopiesScope&) = delete;
    SharedStreamCopiesScope& operator=(const SharedStreamCopiesScope&) = delete;
    CosDoc doc() const { return doc_; }

private:
    CosDoc doc_;
};

// "<number>_<generation>" of an indirect object in a static buffer the next call overwrites.
const char* pdfObjIdString(CosObj obj);
ASAtom pdfObjIdAtom(CosObj obj);

// Deep copy into doc that stops at objects already in doc.
CosObj pdfCopyObject(CosDoc doc, CosObj obj);
// Deep copy into doc that copies objects of doc as well.
CosObj pdfCloneObject(CosDoc doc, CosObj obj);
CosObj pdfCopyDict(CosDoc doc, CosObj dict);
CosObj pdfCopyArray(CosDoc doc, CosObj array);
CosObj pdfCopyStream(CosDoc doc, CosObj stream);
CosObj pdfCloneDict(CosDoc doc, CosObj dict);
CosObj pdfCloneArray(CosDoc doc, CosObj array);
CosObj pdfCloneStream(CosDoc doc, CosObj stream);
// A deep copy of dict as pdfCloneObject makes it, whose entry key holds value (not copied) in
// the entry's place: what only the replaced entry reached is never copied.
CosObj pdfCloneDictWith(CosDoc doc, CosObj dict, ASAtom key, CosObj value);
// Appends a copy of every key (first set) or value (first clear) of source to the array; for an
// array source the elements.
void pdfAppendEnumerated(CosDoc doc, CosObj array, CosObj source, bool first);

void pdfMergeArray(CosDoc doc, CosObj target, CosObj source);
// What a merge does with a key the target holds already: keep the target's value (with a prefix,
// an unequal value goes under the prefixed key), or overwrite it.
enum class ExistingKeys : bool { Kept, Overwritten };
void pdfMergeDict(CosDoc doc, CosObj target, CosObj source, ASAtom prefix, ExistingKeys existing);
void pdfMergeDictDeep(CosDoc doc, CosObj target, CosObj source);
// A category (and ProcSet) the target lacks gets a copy of the source's: indirect where the
// source's is (AsSource), or direct, for a merge whose target may be dropped again.
enum class MergedCategories : bool { AsSource, Direct };
void pdfMergeResources(CosDoc doc, CosObj target, CosObj source, ASAtom prefix,
                       ExistingKeys existing,
                       MergedCategories made = MergedCategories::AsSource);
CosObj pdfCopyResources(CosDoc doc, CosObj source);
// Enters obj into the category dictionary of the resources; returns its key. An object the
// category holds already keeps its key, or a copy goes in under a fresh key.
enum class HeldResource : bool { CopiedAgain, Reused };
ASAtom pdfAddResource(CosObj resources, CosObj obj, ASAtom category, const char* prefix,
                      HeldResource held);

// Deep equality: same types and values, dictionaries with equal entries and sizes, arrays
// element by element, streams by their dictionaries and raw bytes. Cyclic structures
// terminate (a pair already under comparison counts as equal).
bool pdfObjEqual(CosObj first, CosObj second);
// Whether two dictionaries hold the same entries: the same objects where either value is
// indirect, equal values (pdfObjEqual) where both are direct. A copy of a dictionary that still
// holds just what it copied holds the same entries as its original.
bool pdfSameEntries(CosObj first, CosObj second);
bool pdfDictsEqual(CosObj first, CosObj second);
bool pdfArraysEqual(CosObj first, CosObj second);
bool pdfStreamsEqual(CosObj first, CosObj second);
// A digest (SHA-256) of what pdfObjEqual compares, equal for two objects of any documents that
// hold the same: types and values, dictionaries by their keys in order, arrays element by
// element, indirect objects within by what they hold (never by number), streams by their
// dictionaries and raw bytes. False (digest emptied) for a nesting deeper than 32 levels (a
// cycle) or more than 100,000 objects to read; host errors reach the caller.
bool pdfObjDigest(CosObj obj, std::string& digest);
// The same value as a resource entry: the same object, or direct values equal by value
// (dictionaries key by key, arrays element by element, numbers, names, strings); an indirect
// object equals only itself, so nothing is read beyond the entries themselves.
bool pdfSameValue(CosObj first, CosObj second);
// First entry whose value is pdfObjEqual to obj: its key (ASAtomNull when none) and value.
ASAtom pdfDictKeyOfValue(CosObj dict, CosObj obj, CosObj* value);
