// What Apply of screening keeps in the page's "KRVS_Tools" "Screening" record so that Remove gives
// the page back as it was read: its content streams and its own resources, untouched, by
// reference ("SaveContents", "SaveResource"), the trapping record's "TrapMagicNumber" that the
// content writer takes away, and a digest of the content Apply wrote ("ContentsDigest"). Remove
// puts them back only while the page's content is still that one; a page changed since, or one
// screened by a build that kept nothing, has its screens taken out of its content instead.
#pragma once

#include "fpsdk/calls.h"

// Made before a page is screened: keeps the page's Contents and own Resources and gives the
// page resources of its own, so the screens and the forms written anew go there and the kept
// ones stay as they are.
class ScreenedPageKeep {
public:
    ScreenedPageKeep(CosDoc doc, CosObj page);
    ScreenedPageKeep(const ScreenedPageKeep&) = delete;
    ScreenedPageKeep& operator=(const ScreenedPageKeep&) = delete;

    // The page's content was not written: its resources go back as they were.
    void giveBack();
    // Before the content writer runs: the trapping record's length, which it takes away.
    void takeTrapLength();
    // The content was written: what was kept and the digest of the new content go into the
    // page's screening record (made when the page has none). False when the content cannot be
    // read back: nothing is recorded, and Remove takes the screens out of the content.
    bool record();

private:
    CosDoc doc_;
    CosObj page_;
    CosObj contents_;
    CosObj resources_;
    CosObj trapLength_;
};

// Carries what Apply kept from the page's former screening record into the new one.
void screeningCarryKept(CosObj from, CosObj to);

// Remove's way back: when the record holds what Apply kept and the page's content is still the
// one Apply wrote, the kept content, resources and trapping length go back in place (an entry
// changed since under a kept name stays as it is now). False, the page untouched, otherwise.
bool restoreScreenedPage(CosDoc doc, CosObj page);
