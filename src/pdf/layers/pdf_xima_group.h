// PDFXImaGroup: several images that make one picture (one per ink, typically) shown as one
// image: a form XObject with a unit BBox that draws the first member and then the others with
// overprint on, so each member inks only its own plates. The group's colour space joins the
// members' colorants. At most 32 members.
#pragma once

#include <memory>
#include <vector>

#include "pdf/cos/pdf_ximage.h"

class PDFXImaGroup : public PDFXImage {
public:
    static constexpr int kMaxMembers = 32;

    // Reads a stored group (a form with KRVS_Image); a stale colour space or member count is
    // corrected in the file. No KRVS_Image, or more than 32 members: an empty group.
    PDFXImaGroup(ASAtom name, CosObj form);
    // A group of one image, not built yet.
    explicit PDFXImaGroup(PDFXImage& first);
    ~PDFXImaGroup() override;

    bool isGroup() override { return true; }
    // Adds a member (refused beyond 32).
    bool addImage(PDFXImage* image, GroupForm form) override;
    PDFViewImage* makeViewImage(int maxPix) override;
    bool isViewImageCurrent(PDFViewImage* view) override;
    bool isSameImage(PDFXImage* other) override;
    PDFXImage* clone() override;
    CosObj extractChannel(PDFCSpace& colorant, ChannelSpace space, ImageAttrs* recordOut) override;
    bool invert() override;

    // Makes the stored form from the members; false (object null) after a host error.
    bool build();

    int memberCount() const { return static_cast<int>(members_.size()); }
    PDFXImage* member(int i) const { return members_[i].get(); }

private:
    void read();
    // The group space from the members (none, a copy, or merged pairwise).
    void mergeMemberSpaces(CosDoc doc);
    void takeSpaceIntoRecord();

    std::vector<std::unique_ptr<PDFXImage>> members_;
};
