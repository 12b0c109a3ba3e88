// The montage's part list, papers and layout, and its montage text.
#include "tools/document_assembly/da_montage.h"

#include <algorithm>
#include <cwchar>

#include "base/config_file.h"
#include "pdf/cos/cos_access.h"
#include "pdf/doc/pdf_tool.h"
#include "tools/document_assembly/da_doc_part.h"
#include "tools/document_assembly/da_host_file.h"

DAMontage::DAMontage(AVDoc active, const FilePath& papersFile) {
    // Must run first: the parts made below are given folder_ and the address of papers_, and the
    // paper names of a stored montage are compared with the table loaded here.
    init(papersFile);
    PDDoc doc = nullptr;
    if (active) {
        DURING
        doc = AVDocGetPDDoc(active);
        HANDLER
        doc = nullptr;
        END_HANDLER
    }
    if (doc && !ReadFromDocument(doc))
        InsertDocument(doc, Place::BehindSelection, Selection::Cleared);
}

DAMontage::DAMontage(PDDoc document, const FilePath& papersFile) {
    init(papersFile);
    if (document && !ReadFromDocument(document))
        InsertDocument(document, Place::BehindSelection, Selection::Cleared);
}

void DAMontage::init(const FilePath& papersFile) {
    folder_.set(getTempDir().c_str());
    if (!papersFile.empty() && papersFile.exists())
        papers_.ReadFile(papersFile);
}

DAMontage::~DAMontage() = default;

// Returns the index of the part the new one goes behind, -1 for an empty list. With four parts, 1
// and 2 selected, BehindSelection gives 2 and the new part lands at 3; without a selection it
// gives 3, like AtEnd. Parts behind the returned place are not deselected, but under
// BehindSelection those are unselected anyway unless nothing was selected, and then the place is
// the last part.
int DAMontage::placeFor(Place where, Selection selection) {
    int place = Count() - 1;
    if (where == Place::BehindSelection) {
        for (int i = Count() - 1; i >= 0; --i) {
            if (parts_[static_cast<size_t>(i)]->Selected()) {
                place = i;
                break;
            }
        }
    }
    if (selection == Selection::Cleared)
        for (int i = 0; i <= place; ++i)
            parts_[static_cast<size_t>(i)]->SetSelected(false);
    return place;
}

int DAMontage::InsertDocument(PDDoc doc, Place place, Selection selection) {
    return InsertDocumentAt(doc, placeFor(place, selection));
}

int DAMontage::InsertFile(const FilePath& path, Place place, Selection selection) {
    return InsertFileAt(path, placeFor(place, selection));
}

int DAMontage::InsertDocumentAt(PDDoc doc, int index) {
    if (!doc)
        return -1;
    // The index names the part in front of the new one, so -1 inserts at the start and too large a
    // value appends.
    index = std::clamp(index, -1, Count() - 1);
    parts_.insert(parts_.begin() + (index + 1),
                  std::make_unique<DADocPart>(doc, &info_, folder_, &papers_));
    return index + 1;
}

int DAMontage::InsertFileAt(const FilePath& path, int index) {
    // A path that does not exist is refused without a message; a file that exists but cannot be
    // opened leaves one in info_ through DAOpenHostFile.
    if (path.empty() || !path.exists())
        return -1;
    PDDoc doc = DAOpenHostFile(path, info_);
    if (!doc)
        return -1;
    const int at = InsertDocumentAt(doc, index);
    // The part holds its own reference; the opening's goes back.
    DURING
    PDDocRelease(doc);
    HANDLER
    END_HANDLER
    return at;
}

int DAMontage::DuplicatePart(int index) {
    DADocPart* part = Part(index);
    if (!part)
        return -1;
    parts_.insert(parts_.begin() + (index + 1), std::make_unique<DADocPart>(*part));
    // The pointer is still valid although the insertion may have moved the vector's storage: only
    // the unique_ptrs move, not the parts they own.
    part->SetSelected(false);
    return index + 1;
}

int DAMontage::DuplicateSelectedParts() {
    int n = 0;
    // Runs backwards because each copy goes in at i + 1: only parts already visited shift, and no
    // copy is visited itself.
    for (int i = Count() - 1; i >= 0; --i)
        if (parts_[static_cast<size_t>(i)]->Selected() && DuplicatePart(i) >= 0)
            ++n;
    return n;
}

bool DAMontage::MovePart(int from, int to) {
    if (from == to || !Part(from) || !Part(to))
        return false;
    std::unique_ptr<DADocPart> part = std::move(parts_[static_cast<size_t>(from)]);
    parts_.erase(parts_.begin() + from);
    // The target is the index after the removal, so it is the part's final place: moving 0 to 2 in
    // A B C D gives B C A D.
    parts_.insert(parts_.begin() + to, std::move(part));
    return true;
}

bool DAMontage::RemovePart(int index) {
    if (!Part(index))
        return false;
    parts_.erase(parts_.begin() + index);
    return true;
}

int DAMontage::RemoveSelectedParts() {
    int n = 0;
    // Backwards, so that a removal does not shift the parts still to be looked at.
    for (int i = Count() - 1; i >= 0; --i)
        if (parts_[static_cast<size_t>(i)]->Selected() && RemovePart(i))
            ++n;
    return n;
}

// Splits by duplicating the part and giving both halves complementary page selections; no page is
// dropped from either list. The position is the 0-based start of the back half and at least 1, so
// the front half is never empty. With five positions and a split at 2, the front gets 1 1 0 0 0
// and the copy behind it 0 0 1 1 1.
int DAMontage::SplitPart(int index, int position) {
    DADocPart* part = Part(index);
    if (!part || position < 1 || part->GetSourcePage(position) <= 0)
        return -1;
    const int positions = part->GetPageCount(DADocPart::Inserts::Without);
    const int copy = DuplicatePart(index);
    if (copy < 0)
        return -1;
    std::vector<uint8_t> front(static_cast<size_t>(positions), 0);
    std::vector<uint8_t> back(static_cast<size_t>(positions), 0);
    for (int p = 0; p < positions; ++p)
        (p < position ? front : back)[static_cast<size_t>(p)] = 1;
    Part(index)->SetPageSelection(front.data());
    Part(copy)->SetPageSelection(back.data());
    return copy;
}

// Numbers the parts in list order: page counts of 3, 2 and 4 give first output pages 0, 3 and 5,
// and register sheets count from 1, skipping parts with other separators. Inserting, moving or
// removing parts does not run this, so numbers set earlier stand until it is called.
void DAMontage::UpdateOffsets() {
    int page = 0;
    int reg = 0;
    for (auto& part : parts_) {
        part->SetFirstOutputPage(page);
        page += part->GetPageCount(DADocPart::Inserts::Without);
        if (part->SeparatorKind() == DADocPart::kRegisterSheet)
            part->SetRegisterNumber(++reg);
    }
}

void DAMontage::SetSeparator(int index, int kind) {
    DADocPart* part = Part(index);
    if (!part)
        return;
    // A part that becomes a register sheet takes over the paper of the first other register sheet,
    // which keeps the shared paper uniform; -1 means there is none to follow.
    int paper = -1;
    if (kind == DADocPart::kRegisterSheet && Count() > 1) {
        for (int i = 0; i < Count(); ++i) {
            if (i != index && Part(i)->SeparatorKind() == DADocPart::kRegisterSheet) {
                paper = Part(i)->SeparatorPaper();
                break;
            }
        }
    }
    part->SetSeparatorKind(kind);
    // Has to come after the kind is set, since SetSeparatorPaper decides by the part's kind
    // whether the paper is shared.
    if (paper >= 0)
        SetSeparatorPaper(index, paper);
}

void DAMontage::SetSeparatorPaper(int index, int paper) {
    DADocPart* part = Part(index);
    if (!part)
        return;
    if (Count() == 1 || part->SeparatorKind() != DADocPart::kRegisterSheet) {
        part->SetSeparatorPaperField(paper);
        return;
    }
    // Register sheets share one paper.
    for (auto& p : parts_)
        if (p->SeparatorKind() == DADocPart::kRegisterSheet)
            p->SetSeparatorPaperField(paper);
}

void DAMontage::SetSingleLayout(bool oneSided) {
    // Without a real change the parts' own settings stay; a change overwrites both flags in all
    // parts.
    if (oneSided == oneSided_)
        return;
    oneSided_ = oneSided;
    for (auto& p : parts_) {
        p->SetOneSided(false);
        p->SetPadToEven(!oneSided);
    }
}

bool DAMontage::IsPaperUsed(int paper) const {
    return std::any_of(parts_.begin(), parts_.end(), [paper](const std::unique_ptr<DADocPart>& p) {
        return p->UsesPaper(paper);
    });
}

void DAMontage::ReportPaperChanges(const DAPaperTable& stored) {
    // Starts at 1 because entry 0 is not stored. The number in the message is the index plus 1, as
    // in the keys: a stored "Red" at index 4 that is now "Cream" reads "5 - Red -> Cream".
    for (int i = 1; i < DAPaperTable::kCount; ++i) {
        if (stored.GetName(i) == papers_.GetName(i) || !IsPaperUsed(i))
            continue;
        const std::wstring text =
            std::to_wstring(i + 1) + L" - " + stored.GetName(i) + L" -> " + papers_.GetName(i);
        info_.addMessageW(kInfoWarning, 1850, text.c_str(), kInfoAddNew);
    }
}

// The papers are written even for an empty montage; the result only tells whether there were
// parts, and WriteToDocument stops when there were none.
bool DAMontage::WriteSettings(ConfigFile& text) const {
    const bool any = !parts_.empty();
    if (any) {
        text.SetLong("NumParts", Count());
        text.SetLong("Version", 1);
        text.SetString("Layout", oneSided_ ? "Single" : "Double");
        for (int i = 0; i < Count(); ++i)
            parts_[static_cast<size_t>(i)]->WriteSettings(text, i);
    }
    papers_.WriteSettings(text);
    return any;
}

// Adds the stored parts behind those already in the list.
bool DAMontage::ReadSettings(const ConfigFile& text) {
    int32_t count = 0;
    bool read = false;
    if (text.GetLong("NumParts", count) == ConfigFile::kOk && count >= 1) {
        // The count is outside input: only parts whose keys are there are read.
        for (int i = 0; i < count; ++i) {
            const std::string file = "File_" + std::to_string(i);
            const std::string pages = "NumPages_" + std::to_string(i);
            // A Find result of Count() or more means the key is absent. One of the two keys is
            // enough for a part, and the first index with neither ends the reading: with NumParts
            // 5 and keys for 0, 1 and 3, only 0 and 1 are read.
            if (text.Find(file.c_str()) >= text.Count() && text.Find(pages.c_str()) >= text.Count())
                break;
            parts_.push_back(std::make_unique<DADocPart>(text, i, &info_, folder_, &papers_));
        }
        const char* layout = nullptr;
        if (text.GetString("Layout", &layout) == ConfigFile::kOk && layout)
            oneSided_ = std::string(layout) == "Single";
        read = true;
    }
    // The stored papers go into a table of their own and are only compared; papers_ stays in
    // force. This follows the loop above because only papers used by the parts are reported.
    DAPaperTable stored;
    if (stored.ReadSettings(text))
        ReportPaperChanges(stored);
    return read;
}

bool DAMontage::WriteFile(const FilePath& path) const {
    if (parts_.empty() || path.empty())
        return false;
    ConfigFile text;
    WriteSettings(text);
    return text.Write(path.osPath().c_str()) == ConfigFile::kOk;
}

bool DAMontage::ReadFile(const FilePath& path) {
    if (!DAIsRegularFile(path))
        return false;
    ConfigFile text;
    if (text.Read(path.osPath().c_str()) != ConfigFile::kOk)
        return false;
    return ReadSettings(text);
}

std::string DAMontage::NextUntitledName() {
    std::string name;
    if (DADocPart* first = Part(0)) {
        if (!first->HasDocument())
            name = "Dummy.pdf";
        else if (first->Tool())
            first->Tool()->getFileName(&name, nullptr);
    }
    // Cuts only a three-letter extension, and only when a name remains in front of it: "Dummy.pdf"
    // becomes "Dummy_1" at the first call, while "plan.jpeg" keeps its ending.
    if (name.size() > 4 && name[name.size() - 4] == '.')
        name.resize(name.size() - 4);
    return name + "_" + std::to_string(++counter_);
}
