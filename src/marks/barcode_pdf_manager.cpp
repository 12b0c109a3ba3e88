/*
 * Keeps the barcodes of one page, or the forms on it that count as pages, in a list and edits them
 * there. In the barcode list an index stands for both the placed form and its BarcodeData, so each
 * edit changes the form first and the data only once that has worked. A barcode is redrawn by
 * generating it as a page of a scratch document and placing that page as a form. For variable data
 * there is one mark set and a clone of it per n-up slot, indexed by the barcodes' record ids.
 * Whatever changes those ids has to bring the clones back in step through UpdateMarkSets.
 */
#include "marks/barcode_pdf_manager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/any_info.h"
#include "marks/barcode_data.h"
#include "marks/barcode_generator.h"
#include "marks/vdp_mark.h"
#include "marks/vdp_mark_set.h"
#include "marks/vdp_messages.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_xobject.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/pdf_tool_util.h"

namespace {

bool hasBarcodeSettings(PDFXObject& form) {
    CosObj holder;
    return CosObjGetType(pdfGetBarcodeDict(form.object(), &holder)) == CosDict;
}

} // namespace

// The form's own settings decide; tool and page are there only to fit the filter signature.
bool IsBarcodeForm(PDFXObject& form, PDFTool*, int32_t) {
    return hasBarcodeSettings(form);
}

// Takes a form as a page either by a sure sign or by its size. The signs come first, so that a
// barcode or colour strip counts however small it is. The tool may be null.
bool IsPageForm(PDFXObject& form, PDFTool* tool, int32_t page) {
    CosObj tools = pdfDictGet(form.object(), "KRVS_Tools");
    const bool rectangle =
        CosObjGetType(tools) == CosDict && CosObjGetType(pdfDictGet(tools, "Rectangle")) != CosNull;
    if (hasBarcodeSettings(form) || form.isMontage() || rectangle || form.isColorStrip() ||
        form.getToolTransparency() < 0.999 || (tool && tool->isSheetPage(page) > 0))
        return true;
    // Without a sign, the form must be a plain one whose sides are both longer than 14.173228.
    double box[4];
    if (!form.isForm() || form.isPostScript() || form.isRasterImageForm() || form.hasGroup() ||
        form.isTiny() || !form.getBBox(box) || box[2] - box[0] <= 14.173228 ||
        box[3] - box[1] <= 14.173228)
        return false;
    // Stays zero without a tool, and then the comparison below is false for every form that got
    // this far.
    double crop[4] = {0, 0, 0, 0};
    if (tool)
        tool->getShownPageBox(page, "CropBox", crop);
    // The form may cover up to twice the crop box's area. For a crop box of 600 by 800 the limit
    // is 960000, so 700 by 1000 is a page and 1200 by 900 is not.
    return 2 * (crop[2] - crop[0]) * (crop[3] - crop[1]) > (box[2] - box[0]) * (box[3] - box[1]);
}

// ---------------------------------------------------------------------------------------------

BarcodePDFManager::BarcodePDFManager(const FilePath& folder) : FormsPDFManager(folder) {
    // The order matters: the scan fills this list, and the barcode data are then read for the
    // forms it found.
    list_ = std::make_unique<PDFBarcodeList>(10);
    ScanPage(IsBarcodeForm);
    barcodes()->LoadBarcodeData();
}

BarcodePDFManager::BarcodePDFManager(PDFTool& other, int32_t page) : FormsPDFManager(other, page) {
    list_ = std::make_unique<PDFBarcodeList>(10);
    ScanPage(IsBarcodeForm);
    barcodes()->LoadBarcodeData();
}

BarcodePDFManager::~BarcodePDFManager() = default;

FormsPDFManager::Filter BarcodePDFManager::listFilter() const {
    return IsBarcodeForm;
}

// Undo steps, colour data and fonts belong to the old page and are dropped before the new one is
// scanned. The mark set lives on across pages: the new page's stored marks are merged into it, and
// the freshly read barcodes have to be given it again.
void BarcodePDFManager::ChangePage(int32_t page) {
    ClearUndo();
    FreeColorData();
    fonts_.reset();
    fontsRead_ = false;
    page_ = page;
    list_->Clear();
    ScanPage(IsBarcodeForm);
    barcodes()->LoadBarcodeData();
    if (markSet_) {
        ReloadPageMarkSettings();
        giveMarkSet();
    }
}

// Reads the page's fonts once and then returns the same set until ChangePage. The filter and user
// value therefore count only in the call that reads. Returns null if there is no tool or page yet.
PDFFontSet* BarcodePDFManager::GetFonts(PDFObjSet::Filter filter, ASInt32 user) {
    if (fontsRead_ || !tool_ || page_ < 0)
        return fonts_.get();
    // Set before reading, so a page that raises an error is not read again on each call. The
    // handler swallows the error, and the fonts read up to then are still offered.
    fontsRead_ = true;
    fonts_ = std::make_unique<PDFFontSet>(20);
    fonts_->filter = filter;
    fonts_->filterUser = user;
    DURING
    PageHolder page(tool_->getPDDoc(), page_);
    fonts_->readPage(page.get(), {});
    HANDLER
    END_HANDLER
    fonts_->sort();
    // One entry per font name: the list offers names, not resources.
    for (int i = fonts_->count() - 1; i > 0; --i) {
        // Comparing neighbours is enough because the set was sorted just before. Going from the
        // end keeps the positions still to be visited valid after a removal.
        const PDFFont* a = fonts_->font(i - 1);
        const PDFFont* b = fonts_->font(i);
        if (a->baseName && b->baseName && std::strcmp(a->baseName.get(), b->baseName.get()) == 0)
            fonts_->removeAt(i);
    }
    for (int i = 0; i < fonts_->count(); ++i)
        fonts_->at(i)->setName(ASAtomNull);
    // Has to come after the removals and the cleared names, which change what the index was built
    // on.
    fonts_->reindex();
    return fonts_.get();
}

bool BarcodePDFManager::ItemFlag(int index) {
    BarcodeData* d = barcodes()->GetBarcodeData(index);
    return list_->form(index) && d && d->GetEditorFlag();
}

// The barcodes get a plain pointer to a set owned here, so this must run again whenever markSet_
// is exchanged or the list is read anew.
void BarcodePDFManager::giveMarkSet() {
    for (int i = 0; i < list_->count(); ++i)
        if (BarcodeData* d = barcodes()->GetBarcodeData(i))
            d->SetMarkSet(markSet_.get());
}

// Returns the new index, or -1 with the barcode data untouched. The form is placed first, because
// its index says where the data go; the list gets a clone and the caller keeps its own.
int BarcodePDFManager::AddBarcode(const BarcodeData& barcode, PDFTool& scratch,
                                  const double placement[6], int32_t scratchPage) {
    const int i =
        AddPageForm(scratch, placement, scratchPage, 1.0, nullptr, SourceTraps::Kept, 0, 0);
    if (i < 0)
        return -1;
    barcodes()->SetBarcodeData(i, barcode.Clone(), tool_.get());
    // Three slot sets serve record ids 0 to 2, so id 3 calls for a rebuild. While no sets have
    // been built, none are built here.
    if (!slotSets_.empty() && barcode.GetRecordId() >= int(slotSets_.size()))
        UpdateMarkSets();
    return i;
}

bool BarcodePDFManager::ReplaceBarcode(int index, const BarcodeData& barcode, PDFTool& scratch,
                                       const double placement[6], int32_t scratchPage) {
    // A barcode drawn again as it stands (the editor regenerates every barcode when it opens)
    // leaves the page and the slot's data as they are.
    if (holdsPageForm(index, scratch, scratchPage, placement))
        return true;
    // On failure the old form and its old data stay together.
    if (!ReplacePageForm(index, scratch, placement, scratchPage))
        return false;
    barcodes()->SetBarcodeData(index, barcode.Clone(), tool_.get());
    if (!slotSets_.empty() && barcode.GetRecordId() >= int(slotSets_.size()))
        UpdateMarkSets();
    return true;
}

// The data are cleared only after the form was removed, so a failed removal leaves the pair whole.
bool BarcodePDFManager::RemoveBarcode(int index) {
    if (!Remove(index))
        return false;
    barcodes()->SetBarcodeData(index, nullptr, nullptr);
    return true;
}

bool BarcodePDFManager::MoveBarcode(int index, const double placement[6]) {
    return SetMatrix(index, placement);
}

// The generator appends its drawing as a new last page, hence the index returned. Each call adds a
// page to the scratch document; -1 means there is no generator for the type or the drawing failed.
int32_t BarcodePDFManager::drawScratch(PDFTool& scratch, BarcodeData& barcode) {
    std::unique_ptr<BarcodeGenerator> g(BarcodeGenerator::Create(&barcode));
    if (!g || !g->generate(scratch, nullptr, BarcodeGenerator::SizeWarnings::Omitted))
        return -1;
    return scratch.numPages() - 1;
}

int BarcodePDFManager::RegenerateBarcodes() {
    return remakeForVerification(true);
}

int BarcodePDFManager::CorrectMarks() {
    return remakeForVerification(false);
}

// Works in two passes: the first changes the data in place and selects what changed, the second
// redraws the selection. The user's earlier selection is lost, and the changed barcodes stay
// selected afterwards. The result counts changed barcodes, including any whose redrawing then
// fails.
int BarcodePDFManager::remakeForVerification(bool straighten) {
    int selected = 0;
    for (int i = 0; i < list_->count(); ++i) {
        BarcodeData* d = barcodes()->GetBarcodeData(i);
        if (!list_->form(i) || !d) {
            list_->select(i, PDFFormsList::SlotSelection::Cleared);
            continue;
        }
        bool changed = d->MakeVDPCompatible(markSet_.get());
        // Images are never straightened. The test also comes after MakeVDPCompatible, which has to
        // run for every barcode.
        if (straighten && !d->IsImage() && list_->Straighten(i))
            changed = true;
        list_->select(i, changed ? PDFFormsList::SlotSelection::Selected
                                 : PDFFormsList::SlotSelection::Cleared);
        selected += changed;
    }
    if (selected < 1)
        return selected;
    AnyInfo scratchInfo;
    // Made only when something needs redrawing. Its own AnyInfo keeps the messages of the scratch
    // drawing apart from those of this manager.
    PDFTool scratch(nullptr, tool_->getTempFolder(), &scratchInfo, nullptr, nullptr, FilePath());
    for (int i = 0; i < list_->count(); ++i) {
        if (!list_->selected(i) || !list_->form(i))
            continue;
        // Clone returns a reference of its own; adopting it releases the copy at the end of the
        // round.
        ObjRef<BarcodeData> copy =
            ObjRef<BarcodeData>::adopt(barcodes()->GetBarcodeData(i)->Clone());
        const int32_t page = drawScratch(scratch, *copy);
        double placement[6];
        // Copied out first, since ReplaceBarcode edits the very list this pointer leads into.
        std::copy(list_->placement(i), list_->placement(i) + 6, placement);
        if (page >= 0)
            ReplaceBarcode(i, *copy, scratch, placement, page);
    }
    RefreshPage();
    return selected;
}

// Repeats the selected barcodes over a grid in which they are the cell at row 0 and column 0
// themselves. Returns the number of copies really placed.
int BarcodePDFManager::StepAndRepeat(int columns, double dx, int rows, double dy, int numbering) {
    // Taken before any copy exists: every cell needs maxSlot + 1 record ids of its own, and this
    // step must not grow along the way.
    const int maxSlot = GetMaxNUpSlot(Barcodes::Selected);
    // Bounds the inner loop to the originals, so that copies are not copied again.
    const int before = list_->count();
    AnyInfo scratchInfo;
    PDFTool scratch(nullptr, tool_->getTempFolder(), &scratchInfo, nullptr, nullptr, FilePath());
    int added = 0;
    for (int r = 0; r < rows; ++r)
        for (int k = 0; k < columns; ++k) {
            if (r == 0 && k == 0)
                continue;
            for (int i = 0; i < before; ++i) {
                BarcodeData* d = barcodes()->GetBarcodeData(i);
                if (!list_->selected(i) || !list_->form(i) || !d)
                    continue;
                double placement[6];
                std::copy(list_->placement(i), list_->placement(i) + 6, placement);
                placement[4] += k * dx;
                placement[5] += r * dy;
                ObjRef<BarcodeData> copy = ObjRef<BarcodeData>::adopt(d->Clone());
                // 1 numbers the cells row by row, 2 column by column, and other values keep the
                // id. With three columns, two rows and a highest slot of 1, a barcode with id 1
                // becomes 7 at the start of the second row under 1 (1 + 3 * 2), but 3 under 2 (1 +
                // 1 * 2).
                if (numbering == 1)
                    copy->SetRecordId(copy->GetRecordId() + (r * columns + k) * (maxSlot + 1));
                else if (numbering == 2)
                    copy->SetRecordId(copy->GetRecordId() + (r + k * rows) * (maxSlot + 1));
                const int32_t page = drawScratch(scratch, *copy);
                if (page >= 0 && AddBarcode(*copy, scratch, placement, page) >= 0)
                    ++added;
            }
        }
    for (int i = 0; i < before; ++i)
        list_->select(i, PDFFormsList::SlotSelection::Cleared);
    if (added > 0)
        RefreshPage();
    return added;
}

// ---------------------------------------------------------------------------------------------
// Variable data

bool BarcodePDFManager::LoadMarkSet(const FilePath* settings, DefaultMarks defaultMarks,
                                    UnreferencedMarks unreferenced, const FilePath* defaultImage) {
    // Fills the mark set from a settings file or from the page, then adds defaults, drops marks,
    // sorts and hands the set to the barcodes. Sorting comes after everything that adds marks.
    const bool addDefaults = defaultMarks == DefaultMarks::Added;
    const bool prune = unreferenced == UnreferencedMarks::Removed;
    // An existing set is emptied rather than replaced, so pointers the barcodes were given stay
    // valid.
    if (!markSet_)
        markSet_ = std::make_unique<VDPMarkSet>(20);
    else
        markSet_->clear();
    if (defaultImage && !defaultImage->empty())
        markSet_->setDefaultImage(*defaultImage);
    bool result = true;
    const bool fromFile = settings && !settings->empty();
    // Only the file's outcome is returned; if it fails, the steps below still run, and a page
    // without stored marks is no failure.
    if (fromFile)
        result = markSet_->loadSettingsFile(*settings);
    else
        markSet_->read(*tool_, page_);
    // Lays the page's stored marks over those of the file. Without a file the page has just been
    // read as the set itself.
    if (fromFile)
        ReloadPageMarkSettings();
    if (addDefaults && markSet_->count() == 0)
        markSet_->addDefaultMarks();
    if (fromFile && !prune)
        markSet_->removeType(VDPMark::kJobData);
    if (prune)
        markSet_->pruneUnreferenced(*tool_);
    markSet_->sortMarks();
    giveMarkSet();
    return result;
}

// Merges what the page has stored into the current mark set.
void BarcodePDFManager::ReloadPageMarkSettings() {
    if (!markSet_)
        return;
    // Read into a set of its own, so that markSet_ stays as it is when the page holds nothing.
    VDPMarkSet stored(20);
    if (!stored.read(*tool_, page_))
        return;
    // Comes before the merge to keep marks the page does not use out of the set.
    stored.pruneUnreferenced(*tool_);
    // The data sources matter only if field marks are left. A source whose file is missing gives a
    // warning and leaves the current set's source alone.
    if (stored.countType(VDPMark::kField) > 0) {
        for (int i = 0; i < 2; ++i) {
            const FilePath& path = stored.getSourcePath(i);
            if (!stored.isSourceUsed(i) || path.empty())
                continue;
            if (path.exists())
                markSet_->setSource(path, stored.getEncoding(i), i, nullptr);
            else
                info_.addMessageUTF8(kInfoWarning, kVDPCSVMissing, path.getUtf8().c_str(),
                                     kInfoMergeEqual);
        }
    }
    // A stored 2 leaves the current value in force.
    if (stored.getIVDP() != 2)
        markSet_->setIVDP(stored.getIVDP());
    for (int32_t i = 0; i < stored.count(); ++i) {
        const VDPMark* m = stored.at(i);
        // Fields are not copied singly; they come with the source set above.
        if (m->getType() == VDPMark::kField)
            continue;
        markSet_->addMark(*m, VDPMarkSet::SameName::Reused);
        // The slot sets are clones and see nothing of a change to markSet_, so each is given the
        // mark too.
        for (auto& s : slotSets_)
            s->addMark(*m, VDPMarkSet::SameName::Reused);
    }
    if (stored.countType(VDPMark::kField) > 0 || stored.countType(VDPMark::kCounter) > 0)
        markSet_->setNUpOrder(stored.getNUpOrder());
}

// The caller keeps its set, as a clone is taken. Null or the current set itself changes nothing
// but still hands the set to the barcodes. The slot sets are not rebuilt here.
void BarcodePDFManager::SetMarkSet(const VDPMarkSet* set) {
    if (set && set != markSet_.get())
        markSet_.reset(set->clone());
    giveMarkSet();
}

// Saves to the file, if one is given, and to the page. A failed file does not keep the page from
// being written, but the result is then false. A page without variable barcodes has its stored set
// removed.
bool BarcodePDFManager::SaveMarkSet(const FilePath* settings) {
    bool ok = true;
    if (markSet_ && settings && !settings->empty())
        ok = markSet_->saveSettingsFile(*settings);
    // The editor prunes the set when it opens and takes the source's fields again on a page
    // change: a set that differs from the stored one only in those is not written again.
    if (markSet_ && CountVariableBarcodes() > 0)
        ok = (markSet_->isStoredAlike(*tool_, page_) || markSet_->save(*tool_, page_)) && ok;
    else if (CountVariableBarcodes() == 0)
        ok = VDPMarkSet(1).remove(*tool_, page_) && ok;
    return ok;
}

// Text marks count even without placeholders, other barcodes only with them.
int BarcodePDFManager::CountVariableBarcodes() const {
    int n = 0;
    for (int i = 0; i < list_->count(); ++i)
        if (BarcodeData* d = barcodes()->GetBarcodeData(i))
            n += d->IsText() || d->HasPlaceholders();
    return n;
}

// Builds one set for each slot up to the highest in use and shows the former record again where it
// still exists. Returns the record count.
int32_t BarcodePDFManager::RebuildMarkSets(const char* const* monthNames, RecordCount recordCount) {
    const bool takeCount = recordCount == RecordCount::Taken;
    // The names are kept from the first call that brings them, which lets UpdateMarkSets pass null
    // later.
    if (monthNames && monthNames_.empty())
        for (int i = 0; i < 12; ++i)
            monthNames_.emplace_back(monthNames[i] ? monthNames[i] : "");
    if (!markSet_) {
        recordCount_ = 0;
        return 0;
    }
    // Must be read before the clear, since the record shown is kept only in the sets.
    const int32_t previous = slotSets_.empty() ? 0 : slotSets_[0]->getPreviewRecord();
    slotSets_.clear();
    // Gaps count as well: record ids 0 and 2 give three sets, as the id is the index.
    const int count = GetMaxNUpSlot(Barcodes::All) + 1;
    const char* names[12];
    for (size_t i = 0; i < monthNames_.size() && i < 12; ++i)
        names[i] = monthNames_[i].c_str();
    slotSets_.emplace_back(markSet_->clone());
    // Updated before it is cloned, so the data are read once for all slots. The names go along
    // only when all twelve are filled in.
    const int32_t records =
        slotSets_[0]->update(*tool_, monthNames_.size() == 12 ? names : nullptr);
    for (int i = 1; i < count; ++i)
        slotSets_.emplace_back(slotSets_[0]->clone());
    // A count of 1 or less does not replace one known before: 50 stays 50 when the update gives 1.
    if (takeCount && (records > 1 || recordCount_ == 0))
        recordCount_ = records;
    SetRecord(previous >= 0 && previous < recordCount_ ? previous : 0);
    return recordCount_;
}

// Rebuilds only when the number of sets no longer fits the highest slot, be it too small or too
// large, and tells whether it did.
bool BarcodePDFManager::UpdateMarkSets() {
    if (int(slotSets_.size()) == GetMaxNUpSlot(Barcodes::All) + 1)
        return false;
    RebuildMarkSets(nullptr, RecordCount::Taken);
    return true;
}

// Shows record a in the first slot and the matching ones in the others. A negative value is passed
// to all sets as it is and selects no record.
void BarcodePDFManager::SetRecord(int32_t a) {
    const int32_t slots = GetMaxNUpSlot(Barcodes::All) + 1;
    // Rounded up, so that the last records have a place too: 10 records in 4 slots make 3 per
    // slot. The divisor is at least 1, because GetMaxNUpSlot never returns less than 0.
    const int32_t perSlot = (recordCount_ + slots - 1) / slots;
    const bool cut = markSet_ && markSet_->getCutAndStack();
    // Moves a to the start of its sheet. With 12 records and 4 slots, record 6 becomes 4 and the
    // slots show 4, 5, 6 and 7. With cut and stack there are 3 records per slot: record 7 becomes
    // 1, and the slots show 1, 4, 7 and 10.
    if (a > 0 && slots > 1) {
        if (!cut)
            a -= a % slots;
        else if (perSlot > 0)
            a %= perSlot;
    }
    for (size_t i = 0; i < slotSets_.size(); ++i) {
        const int32_t record = a < 0 ? a : cut ? a + int32_t(i) * perSlot : a + int32_t(i);
        slotSets_[i]->setPreviewRecord(record);
        if (a >= 0)
            slotSets_[i]->selectRecord(record);
    }
}

// The first slot speaks for all, since SetRecord gives them all a record or all a negative value.
bool BarcodePDFManager::HasRecord() const {
    return !slotSets_.empty() && slotSets_[0]->getPreviewRecord() >= 0;
}

// Data sources decide if there are any. Otherwise it is the largest image count among the images
// with placeholders, and never less than 1.
int32_t BarcodePDFManager::GetRecordCount() {
    if (markSet_ && markSet_->countSources() > 0)
        return markSet_->recordCount();
    int32_t n = 1;
    for (int i = 0; i < list_->count(); ++i)
        if (BarcodeData* d = barcodes()->GetBarcodeData(i))
            if (d->IsImage() && d->HasPlaceholders())
                n = std::max<int32_t>(n, d->GetImageCount());
    return n;
}

// Where no source is in use, a count of 1 sets no bound for a barcode other than an image whose
// placeholders can run on, so a very high limit is returned instead.
int32_t BarcodePDFManager::GetRecordLimit() {
    const int32_t n = GetRecordCount();
    if (n != 1 || (markSet_ && (markSet_->isSourceUsed(0) || markSet_->isSourceUsed(1)) &&
                   markSet_->countSources() > 0))
        return n;
    for (int i = 0; i < list_->count(); ++i)
        if (BarcodeData* d = barcodes()->GetBarcodeData(i))
            if (!d->IsImage() && d->HasPlaceholders())
                return 100000000;
    return n;
}

// Starts at 0, so an empty list or selection gives 0 and callers can add 1 and divide by the
// result.
int BarcodePDFManager::GetMaxNUpSlot(Barcodes of) const {
    int highest = 0;
    for (int i = 0; i < list_->count(); ++i) {
        BarcodeData* d = barcodes()->GetBarcodeData(i);
        if (d && (of == Barcodes::All || list_->selected(i)))
            highest = std::max(highest, d->GetRecordId());
    }
    return highest;
}

// Returns the slot the selected barcodes share, -1 when they differ and -2 when none is selected.
int BarcodePDFManager::GetSelectedNUpSlot() const {
    int slot = -2;
    for (int i = 0; i < list_->count(); ++i) {
        BarcodeData* d = barcodes()->GetBarcodeData(i);
        if (!d || !list_->selected(i))
            continue;
        if (slot == -2)
            slot = d->GetRecordId();
        else if (slot != d->GetRecordId())
            return -1;
    }
    return slot;
}

void BarcodePDFManager::SetSelectedNUpSlot(int slot) {
    for (int i = 0; i < list_->count(); ++i)
        if (BarcodeData* d = barcodes()->GetBarcodeData(i))
            if (list_->selected(i))
                d->SetRecordId(slot);
    UpdateMarkSets();
}

// Closes gaps in the record ids so that no slot set is built for nothing, and tells whether an id
// changed. Barcodes sharing a slot go on sharing it.
bool BarcodePDFManager::CompactNUpSlots() {
    const int last = GetMaxNUpSlot(Barcodes::All);
    if (last <= 0)
        return false;
    std::vector<bool> used(size_t(last) + 1, false);
    for (int i = 0; i < list_->count(); ++i)
        if (BarcodeData* d = barcodes()->GetBarcodeData(i))
            if (d->GetRecordId() >= 0 && d->GetRecordId() <= last)
                used[size_t(d->GetRecordId())] = true;
    bool changed = false;
    // Going down from the top, each gap lowers only ids above it, so the entries of used still to
    // be looked at stay true. Ids 0, 2 and 5 become 0, 2, 4, then 0, 2, 3 and, at gap 1, 0, 1, 2.
    for (int s = last; s >= 0; --s) {
        if (used[size_t(s)])
            continue;
        for (int i = 0; i < list_->count(); ++i)
            if (BarcodeData* d = barcodes()->GetBarcodeData(i))
                if (d->GetRecordId() > s) {
                    d->SetRecordId(d->GetRecordId() - 1);
                    changed = true;
                }
    }
    if (changed)
        UpdateMarkSets();
    return changed;
}

void BarcodePDFManager::CompleteFixedSizes() {
    for (int i = 0; i < list_->count(); ++i)
        if (BarcodeData* d = barcodes()->GetBarcodeData(i))
            if (d->HasPlaceholders())
                d->CompleteFixedSize();
}

// ---------------------------------------------------------------------------------------------

PagePDFManager::PagePDFManager() : FormsPDFManager(FilePath()) {
    // A plain forms list is enough here: no barcode data are kept beside the forms, and ItemFlag
    // reads them when asked.
    list_ = std::make_unique<PDFFormsList>(10);
    ScanPage(IsPageForm);
}

PagePDFManager::PagePDFManager(PDFTool& other, int32_t page) : FormsPDFManager(other, page) {
    list_ = std::make_unique<PDFFormsList>(10);
    ScanPage(IsPageForm);
}

FormsPDFManager::Filter PagePDFManager::listFilter() const {
    return IsPageForm;
}

void PagePDFManager::ChangePage(int32_t page) {
    ClearUndo();
    FreeColorData();
    page_ = page;
    list_->Clear();
    ScanPage(IsPageForm);
}

// True for a form that is no barcode, and for a barcode only if it is a binary code. An empty
// slot, or settings that give no barcode, yields false.
bool PagePDFManager::ItemFlag(int index) {
    PDFXObject* f = list_->form(index);
    if (!f)
        return false;
    if (!hasBarcodeSettings(*f))
        return true;
    ObjRef<BarcodeData> d = ObjRef<BarcodeData>::adopt(BarcodeData::CreateFromXObject(f->object()));
    return d && d->IsBinaryCode();
}
