/*
 * Treats several images drawn over one another as one picture and stores them in a form XObject.
 * Members come from a stored form, whose figures are checked and corrected, or are added one at a
 * time; both ways keep a joined colour space and an image record based on the first member. Adding
 * a member drops the stored form, which must then be built again from the members. View images,
 * comparison, channel extraction and inversion work through the members in their order.
 */
#include "pdf/layers/pdf_xima_group.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/pdf_view_image.h"
#include "pdf/cos/pdf_xobj_set.h"
#include "pdf/cos/stream_data.h"

using namespace cosnames;

namespace {

// Names by position, counted from 1: 3 gives I03 and 12 gives I12. Two added images that had the
// same name therefore get different keys.
ASAtom memberName(int position) {
    char text[16];
    std::snprintf(text, sizeof text, "I%02d", position);
    return ASAtomFromString(text);
}

// A name of any length for content, delimiters and non-printing bytes as #xx.
std::string contentName(ASAtom name) {
    std::string out = "/";
    const char* text = ASAtomGetString(name);
    // Bytes are read unsigned so that those above 0x7F count as non-printing. A name "A B#"
    // becomes "/A#20B#23", and a null text gives just the slash.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text ? text : ""); *p;
         ++p) {
        if (*p < 0x21 || *p > 0x7E || std::strchr("(){}[]<>/%#", *p)) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "#%02X", static_cast<unsigned>(*p));
            out += hex;
        } else {
            out += static_cast<char>(*p);
        }
    }
    return out;
}

} // namespace

PDFXImaGroup::PDFXImaGroup(ASAtom name, CosObj form) {
    name_ = name;
    object_ = form;
    // A host error while reading is caught here, so the constructor still finishes; the member
    // count tells what was read.
    pdfTry([&] { read(); });
}

PDFXImaGroup::PDFXImaGroup(PDFXImage& first) {
    addImage(&first, GroupForm::Later);
}

PDFXImaGroup::~PDFXImaGroup() = default;

// The record starts as a copy of the first member's, which knows just that member's colours. It
// has to be brought up to date whenever the joined space changes; without a joined space it stays
// as it is.
void PDFXImaGroup::takeSpaceIntoRecord() {
    if (space_) {
        attrs_.colorSpaceAtom = space_->name();
        attrs_.colorSpace = space_->object();
    }
}

// Joins the spaces one after another in member order, skipping members without one. If none has a
// space the group has none either.
void PDFXImaGroup::mergeMemberSpaces(CosDoc doc) {
    space_.reset();
    for (auto& m : members_) {
        PDFCSpace* s = m->colorSpace();
        if (!s)
            continue;
        if (!space_) {
            space_ = std::make_unique<PDFCSpace>(*s);
            continue;
        }
        // The result goes into a new object because the space joined so far is an input of the
        // merge.
        auto merged = std::make_unique<PDFCSpace>();
        merged->makeMerged(doc, ASAtomNull, *space_, *s);
        space_ = std::move(merged);
    }
}

void PDFXImaGroup::read() {
    if (CosObjGetType(object_) != CosStream)
        return;
    // This dictionary is what marks a form as a group; an ordinary form leaves the group empty.
    CosObj info = pdfDictGet(object_, "KRVS_Image");
    if (CosObjGetType(info) != CosDict)
        return;
    CosObj spaceObj = CosDictGetKeyString(info, "ColorSpace");
    if (CosObjGetType(spaceObj) != CosNull)
        space_ = std::make_unique<PDFCSpace>(ASAtomNull, spaceObj);
    const int stated = pdfGetInt(CosDictGetKeyString(info, "NumIma"));
    CosObj xobjects = CosDictGetKeyString(pdfDictGet(object_, "Resources"), "XObject");
    PDFXObjSet set(20);
    set.readEntries(xobjects);
    // The limit of a group: a larger stored form is read as no group at all.
    if (set.count() > kMaxMembers)
        return;
    // Sorting comes before the members are made, so the first member, which supplies the record,
    // and the order of the merge are set by the inks.
    set.sortByInkName();
    int components = 0;
    for (int i = 0; i < set.count(); ++i) {
        auto member = std::make_unique<PDFXImage>(set.at(i)->name(), set.at(i)->object(), nullptr);
        components += member->components();
        members_.push_back(std::move(member));
    }
    CosDoc doc = CosObjGetDoc(object_);
    // The stored space is trusted only if its component count equals the sum over the members and
    // the stored member count is right. Four one-component members beside a space of three
    // components give 4 against 3, and the space is merged again and written back.
    if (!space_ || components != space_->components() || stated != memberCount()) {
        mergeMemberSpaces(doc);
        if (space_)
            CosDictPutKeyString(info, "ColorSpace", space_->object());
        else
            CosDictRemoveKeyString(info, "ColorSpace");
        if (stated != memberCount())
            CosDictPutKeyString(info, "NumIma", CosNewInteger(doc, false, memberCount()));
    }
    if (!members_.empty()) {
        attrs_ = members_[0]->attrs();
        takeSpaceIntoRecord();
    }
}

// The image stays with the caller: the group makes its own member from the image's object and
// record. A null image or a 33rd member is refused with nothing changed.
bool PDFXImaGroup::addImage(PDFXImage* image, GroupForm form) {
    if (!image || memberCount() >= kMaxMembers)
        return false;
    if (members_.empty()) {
        if (image->colorSpace())
            space_ = std::make_unique<PDFCSpace>(*image->colorSpace());
        attrs_ = image->attrs();
    } else if (image->colorSpace()) {
        auto merged = std::make_unique<PDFCSpace>();
        // The members so far may have had no colour space, in which case the new one is copied
        // instead of merged.
        if (space_)
            merged->makeMerged(CosObjGetDoc(image->object()), ASAtomNull, *space_,
                               *image->colorSpace());
        else
            merged->CopyFrom(*image->colorSpace());
        space_ = std::move(merged);
        takeSpaceIntoRecord();
    }
    const ImageAttrs record = image->attrs();
    members_.push_back(
        std::make_unique<PDFXImage>(memberName(memberCount() + 1), image->object(), &record));
    // The stored form no longer shows the current members, so it is let go. With GroupForm::Later
    // it stays null until build is called, which spares a build for each image of a series.
    object_ = CosNewNull();
    return form == GroupForm::Later || build();
}

bool PDFXImaGroup::build() {
    if (members_.empty())
        return false;
    CosObj made = CosNewNull();
    const bool ok = pdfTry([&] {
        CosDoc doc = CosObjGetDoc(members_[0]->object());
        CosObj dict = CosNewDict(doc, false, 8);
        CosDictPutKeyString(dict, "Type", newName(doc, "XObject"));
        CosDictPutKeyString(dict, "Subtype", newName(doc, "Form"));
        CosDictPutKeyString(dict, "FormType", CosNewInteger(doc, false, 1));
        // An image fills the unit square, so with this box and an identity matrix the form can be
        // placed with the same matrix as a single image.
        const double box[4] = {0, 0, 1, 1}, matrix[6] = {1, 0, 0, 1, 0, 0};
        CosDictPutKeyString(dict, "BBox", pdfNewNumberArray(doc, 4, box, CosStorage::Direct));
        CosDictPutKeyString(dict, "Matrix", pdfNewNumberArray(doc, 6, matrix, CosStorage::Direct));
        CosObj info = CosNewDict(doc, false, 2);
        // A space that has an object is stored as a copy of it; one known just by its name is
        // stored as that name.
        if (space_ && CosObjGetType(space_->object()) != CosNull)
            CosDictPutKeyString(info, "ColorSpace", pdfCopyObject(doc, space_->object()));
        else if (space_)
            CosDictPutKeyString(info, "ColorSpace", CosNewName(doc, false, space_->name()));
        CosDictPutKeyString(info, "NumIma", CosNewInteger(doc, false, memberCount()));
        CosDictPutKeyString(dict, "KRVS_Image", info);
        CosObj res = CosNewDict(doc, false, 3);
        CosObj procs = CosNewArray(doc, false, 2);
        CosArrayInsert(procs, 0, newName(doc, "PDF"));
        CosArrayInsert(procs, 1, newName(doc, "ImageC"));
        CosDictPutKeyString(res, "ProcSet", procs);
        CosObj xobjects = CosNewDict(doc, false, memberCount());
        std::string content;
        for (int i = 0; i < memberCount(); ++i) {
            CosDictPut(xobjects, members_[i]->name(), members_[i]->object());
            // Names of any length are written whole, escaped for content.
            content += contentName(members_[i]->name());
            // Overprint is switched on after the first member. For two members the content is
            // "/I01 Do", "/GS1 gs", "/I02 Do": the first clears what lies below, and the second
            // leaves the plates of the first alone.
            content += i == 0 ? " Do\n/GS1 gs\n" : " Do\n";
        }
        CosDictPutKeyString(res, "XObject", xobjects);
        CosObj states = CosNewDict(doc, false, 1);
        CosObj gs1 = CosNewDict(doc, false, 2);
        CosDictPutKeyString(gs1, "Type", newName(doc, "ExtGState"));
        // Without a separate op entry, OP also applies to painting other than strokes, which is
        // what images need.
        CosDictPutKeyString(gs1, "OP", CosNewBoolean(doc, false, true));
        CosDictPutKeyString(states, "GS1", gs1);
        CosDictPutKeyString(res, "ExtGState", states);
        CosDictPutKeyString(dict, "Resources", res);
        made =
            pdfNewStreamFromBytes(doc, content.data(), content.size(), StreamBytes::Decoded, dict);
    });
    object_ = ok ? made : CosNewNull();
    return ok && CosObjGetType(object_) == CosStream;
}

// The caller owns the result. Null comes back if the group has no members or no space, or if one
// member cannot give a view, since a channel would be missing from the picture.
PDFViewImage* PDFXImaGroup::makeViewImage(int maxPix) {
    if (members_.empty() || !space_)
        return nullptr;
    std::vector<std::unique_ptr<PDFViewImage>> views;
    for (auto& m : members_) {
        std::unique_ptr<PDFViewImage> v(m->makeViewImage(maxPix));
        if (!v)
            return nullptr;
        views.push_back(std::move(v));
    }
    std::vector<PDFViewImage*> raw;
    for (auto& v : views)
        raw.push_back(v.get());
    // The result starts as a copy of the first view and is a separate object, so the member views
    // stay intact while their channels are read. They are freed on return.
    auto combined = std::make_unique<PDFViewImage>(*views[0]);
    combined->composeChannels(static_cast<int>(raw.size()), raw.data(), *space_);
    return combined.release();
}

bool PDFXImaGroup::isViewImageCurrent(PDFViewImage* view) {
    if (!view || !space_)
        return false;
    // A view counts as current at the size in the record or at the size of the first member's
    // stored alternate, each time in the joined space.
    if (view->matches(attrs_.width, attrs_.height, *space_))
        return true;
    if (members_.empty())
        return false;
    CosObj first = members_[0]->object();
    CosObj alt = pdfDictGet(first, "KRVS_ViewAlternate");
    if (CosObjGetType(alt) != CosStream)
        alt = pdfDictGet(first, "DIRA_ViewAlternate");
    ImageAttrs a;
    pdfInitImageAttrs(&a);
    return CosObjGetType(alt) == CosStream &&
           pdfReadImageAttrs(alt, CosNewNull(), CosNewNull(), ImageDict::XObject, &a) &&
           view->matches(a.width, a.height, *space_);
}

bool PDFXImaGroup::isSameImage(PDFXImage* other) {
    if (other == this)
        return true;
    if (!other || !other->isGroup())
        return false;
    // Groups not yet built have null objects, which must not make them equal; those are compared
    // by their members. The same images in another order are a different group.
    if (CosObjGetType(object_) != CosNull && CosObjEqual(object_, other->object()))
        return true;
    auto* g = static_cast<PDFXImaGroup*>(other);
    if (g->memberCount() != memberCount())
        return false;
    for (int i = 0; i < memberCount(); ++i)
        if (!members_[i]->isSameImage(g->member(i)))
            return false;
    return true;
}

PDFXImage* PDFXImaGroup::clone() {
    // The copy is read from the stored form, so an added member shows up in it only after build
    // has run. With a null object the copy has no members.
    return new PDFXImaGroup(name_, object_);
}

CosObj PDFXImaGroup::extractChannel(PDFCSpace& colorant, ChannelSpace space,
                                    ImageAttrs* recordOut) {
    ASAtom names[PDFCSpace::kMaxComponents];
    if (colorant.components() < 1 || !colorant.getColorants(names))
        return CosNewNull();
    // Looks for the first colorant asked for, from the last member to the first, so the member
    // drawn last wins if several use the ink.
    for (int i = memberCount(); i-- > 0;) {
        PDFCSpace* s = members_[i]->colorSpace();
        if (s && s->usesInk(names[0], PDFCSpace::AllColorant::Ignored, CosNewNull()))
            return members_[i]->extractChannel(colorant, space, recordOut);
    }
    return CosNewNull();
}

bool PDFXImaGroup::invert() {
    for (auto& m : members_)
        if (!m->invert())
            return false;
    return true;
}
