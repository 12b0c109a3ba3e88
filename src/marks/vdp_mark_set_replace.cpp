// Replacement per record: the marks take each record's values, every variable barcode of the
// template pages is drawn again with its placeholders filled and swapped for its form; the
// sheets become the records of a PDF/VT document, in one file or in files of n records.
#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/any_abort.h"
#include "base/any_info.h"
#include "base/any_progress.h"
#include "base/object.h"
#include "base/text_convert.h"
#include "infra/os_path.h"
#include "marks/barcode_data.h"
#include "marks/barcode_generator.h"
#include "marks/vdp_csv_reader.h"
#include "marks/vdp_mark.h"
#include "marks/vdp_mark_set.h"
#include "marks/vdp_messages.h"
#include "os/replaced_file.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/page_boxes.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/pdf_xobj_set.h"
#include "pdf/doc/dpart_node.h"
#include "pdf/doc/jpeg_converter.h"
#include "pdf/doc/pdf_collector.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/pdf_tool_util.h"
#include "pdf/doc/placed_font_tags.h"

namespace {

void reportVDP(PDFTool& tool, int severity, uint16_t code, const std::string& text) {
    if (AnyInfo* info = tool.getInfo())
        info->addMessageUTF8(severity, code, text.c_str(), kInfoAddNew);
}

struct ReleaseBarcodes {
    std::vector<BarcodeData*>& list;
    ~ReleaseBarcodes() {
        for (BarcodeData*& b : list) {
            Object::Release(b);
            b = nullptr;
        }
    }
};

// The scratch page the generators draw on, made as the document's new last page and deleted
// with whatever follows it on every way out.
class ScratchPage {
public:
    explicit ScratchPage(PDFTool& tool) : tool_(tool), from_(tool.numPages()) {
        static const double box[4] = {0, 0, 72, 72};
        page_ = tool_.createPage(box, from_ - 1);
    }
    ~ScratchPage() { drop(); }
    ScratchPage(const ScratchPage&) = delete;
    ScratchPage& operator=(const ScratchPage&) = delete;
    bool drop() {
        const int32_t n = tool_.numPages();
        return n <= from_ || tool_.deletePages(from_, n - 1);
    }
    // The page, -1 when it could not be made.
    int32_t page() const { return page_ == from_ ? page_ : -1; }

private:
    PDFTool& tool_;
    int32_t from_;
    int32_t page_;
};

int32_t pageCountOfFirstRecord(DPartNode* tree) {
    if (!tree || tree->countRecords() < 1 || !tree->getRecord(0))
        return -1;
    return tree->getRecord(0)->countPages();
}

void setProgress(AnyProgress* progress, int64_t value) {
    if (progress)
        progress->setProgress(static_cast<int32_t>(value));
}

std::array<double, 6> formMatrix(PDFXObject& form) {
    std::array<double, 6> m;
    if (!form.getMatrix(m.data()))
        m = {1, 0, 0, 1, 0, 0};
    return m;
}

void appendNumber(std::string& out, char tag, int64_t value) {
    char text[24];
    text[0] = tag;
    const std::to_chars_result r = std::to_chars(text + 1, text + sizeof text - 1, value);
    *r.ptr = ' ';
    out.append(text, size_t(r.ptr + 1 - text));
}

// Appends a text that two objects share exactly when they hold the same: the object itself
// (depth 0) and direct ones by value, dictionaries in the order of their keys, indirect objects
// within by number. Names go in as their atoms, which stand for one text each while the run
// lasts: the key is kept by the run only. False for a stream or a nesting deeper than resources
// have.
bool appendValueKey(CosObj obj, std::string& out, int depth) {
    const CosType type = CosObjGetType(obj);
    if (depth > 8)
        return false;
    if (depth > 0 && type != CosNull && CosObjIsIndirect(obj)) {
        appendNumber(out, 'R', CosObjGetID(obj));
        appendNumber(out, '.', CosObjGetGeneration(obj));
        return true;
    }
    char number[48];
    switch (type) {
    case CosNull:
        out += "n ";
        return true;
    case CosInteger:
        appendNumber(out, 'i', CosInteger64Value(obj));
        return true;
    case CosReal:
        std::snprintf(number, sizeof number, "f%a ", CosDoubleValue(obj));
        out += number;
        return true;
    case CosBoolean:
        out += CosBooleanValue(obj) ? "t " : "b ";
        return true;
    case CosName:
        appendNumber(out, '/', CosNameValue(obj));
        return true;
    case CosString: {
        ASTArraySize length = 0;
        const char* text = CosStringValue(obj, &length);
        appendNumber(out, 's', length);
        out.append(text ? text : "", text ? size_t(length) : 0);
        return true;
    }
    case CosArray:
        out += '[';
        for (ASTArraySize i = 0; i < CosArrayLength(obj); ++i)
            if (!appendValueKey(CosArrayGet(obj, i), out, depth + 1))
                return false;
        out += ']';
        return true;
    case CosDict: {
        std::vector<std::pair<ASAtom, CosObj>> entries;
        for (const PDFEntry& e : pdfEntries(obj))
            entries.emplace_back(CosNameValue(e.key), e.value);
        std::sort(entries.begin(), entries.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        out += '<';
        for (const auto& [key, value] : entries) {
            appendNumber(out, '/', key);
            if (!appendValueKey(value, out, depth + 1))
                return false;
        }
        out += '>';
        return true;
    }
    default:
        return false;
    }
}

// The key appendValueKey gives the dictionary `make` would make of the resources: its keys
// and each category's names in the order of their atoms.
bool appendFormResourcesKey(const BarcodeFormResources& resources, std::string& out) {
    using Entry = BarcodeFormResources::Entry;
    std::vector<const Entry*> entries;
    for (const Entry& e : resources.entries)
        entries.push_back(&e);
    std::sort(entries.begin(), entries.end(), [](const Entry* a, const Entry* b) {
        return a->category != b->category ? a->category < b->category : a->name < b->name;
    });
    const ASAtom procSet = ASAtomFromString("ProcSet");
    bool procSetWritten = false;
    auto writeProcSet = [&] {
        appendNumber(out, '/', procSet);
        out += '[';
        for (const char* name : BarcodeFormResources::kProcSet)
            appendNumber(out, '/', ASAtomFromString(name));
        out += ']';
        procSetWritten = true;
    };
    out += '<';
    for (size_t i = 0; i < entries.size();) {
        const ASAtom category = entries[i]->category;
        if (category == procSet)
            return false; // drawings put no procedure sets of their own
        if (!procSetWritten && procSet < category)
            writeProcSet();
        appendNumber(out, '/', category);
        out += '<';
        for (; i < entries.size() && entries[i]->category == category; ++i) {
            if (CosObjGetType(entries[i]->value) == CosNull)
                continue; // a null value puts no entry
            appendNumber(out, '/', entries[i]->name);
            if (!appendValueKey(entries[i]->value, out, 2))
                return false;
        }
        out += '>';
    }
    if (!procSetWritten)
        writeProcSet();
    out += '>';
    return true;
}

} // namespace

// The sheets of a run are copies of the template pages whose barcode forms are the template's
// own objects until a record replaces them, so each form's settings are read once per run and
// every record starts from a copy of what was read.
struct VDPMarkSet::RecordRun {
    std::unordered_map<ASInt32, ObjRef<BarcodeData>> read;
    // Forms this run made: they hold an earlier slot's record, which a later slot of the sheet
    // never takes, so they are not read at all.
    std::unordered_set<ASInt32> made;
    // The resources of the forms made, one dictionary for all forms whose resources hold the
    // same: the marks of every record draw with the run's shared fonts, colours and states.
    std::unordered_map<std::string, CosObj> resources;

    // The resources a form drawn on the scratch page takes: an equal dictionary kept earlier
    // or, when none is, the page's own (a scratch page gets a new one for each drawing); a null
    // object when the form is to copy them.
    CosObj formResources(CosObj scratchPage) {
        return shareResources(pdfDictGet(scratchPage, "Resources"));
    }
    CosObj shareResources(CosObj own) {
        std::string key;
        if (CosObjGetType(own) != CosDict || !CosObjIsIndirect(own) || !appendValueKey(own, key, 0))
            return CosNewNull();
        auto [at, added] = resources.try_emplace(std::move(key), own);
        return at->second;
    }
    // The same for the resources of a form drawn straight into it, made a dictionary only when
    // none is kept: the key is the one that dictionary would have.
    CosObj shareResources(const BarcodeFormResources& own, CosDoc doc) {
        std::string key;
        if (!appendFormResourcesKey(own, key))
            return own.make(doc);
        auto [at, added] = resources.try_emplace(std::move(key), CosNewNull());
        if (added)
            at->second = own.make(doc);
        return at->second;
    }

    // The fonts the records' image marks brought, by the digest of what each held as it came
    // (before a fresh tag renamed it): each record's image is copied afresh from its file, and a
    // later copy of a font held alike (the same image again, another image with the same
    // subset) draws with the first, so an output holds one copy of it under the name the first
    // took; the later copy is left to no page. Their programs, images and profiles are kept by
    // the run's SharedStreamCopiesScope.
    std::unordered_map<std::string, CosObj> imageFonts;

    // The fonts of an image's form just made in doc (its resources and those of its forms). A
    // font written directly in a resource dictionary becomes an object of its own: as a value
    // it would be copied again wherever its resources are merged (each copy a font of the same
    // name for the names of the output to tell apart and to rename, one copy by one), and the
    // later records could not take it.
    void shareImageFonts(CosObj resources, CosDoc doc, int depth) {
        if (CosObjGetType(resources) != CosDict || depth > 8)
            return;
        const CosObj fonts = pdfDictGet(resources, "Font");
        for (const PDFEntry& e : pdfEntries(fonts)) {
            if (CosObjGetType(e.value) != CosDict)
                continue;
            std::string digest;
            if (!pdfObjDigest(e.value, digest))
                continue;
            auto [at, added] = imageFonts.try_emplace(std::move(digest), e.value);
            if (!added && CosObjEqual(at->second, e.value))
                continue;
            if (!added && CosObjGetType(at->second) == CosDict && CosObjGetDoc(at->second) == doc) {
                CosDictPut(fonts, CosNameValue(e.key), at->second);
                continue;
            }
            at->second = e.value;
            if (!CosObjIsIndirect(e.value)) {
                CosObj own = CosNewDict(doc, true, pdfDictSize(e.value));
                for (const PDFEntry& f : pdfEntries(e.value))
                    CosDictPut(own, CosNameValue(f.key), pdfCopyObject(doc, f.value));
                CosDictPut(fonts, CosNameValue(e.key), own);
                at->second = own;
            }
        }
        static const ASAtom form = ASAtomFromString("Form");
        for (const PDFEntry& e : pdfEntries(pdfDictGet(resources, "XObject"))) {
            const CosObj subtype = pdfDictGet(e.value, "Subtype");
            if (CosObjGetType(e.value) == CosStream && CosObjGetType(subtype) == CosName &&
                CosNameValue(subtype) == form)
                shareImageFonts(pdfDictGet(e.value, "Resources"), doc, depth + 1);
        }
    }

    // The images of the records' raster image marks (a JPEG placed as it is, a form of the
    // caller's reader), made afresh in the output from each record's file: by the digest of
    // what each holds, a later equal one draws with the first, the later one left to no page.
    std::unordered_map<std::string, CosObj> rasterImages;

    // The images of a raster mark's form just made in doc.
    void shareRasterImages(CosObj resources, CosDoc doc) {
        static const ASAtom image = ASAtomFromString("Image");
        const CosObj xobjects = pdfDictGet(resources, "XObject");
        for (const PDFEntry& e : pdfEntries(xobjects)) {
            const CosObj subtype = pdfDictGet(e.value, "Subtype");
            if (CosObjGetType(e.value) != CosStream || !CosObjIsIndirect(e.value) ||
                CosObjGetType(subtype) != CosName || CosNameValue(subtype) != image)
                continue;
            std::string digest;
            if (!pdfObjDigest(e.value, digest))
                continue;
            auto [at, added] = rasterImages.try_emplace(std::move(digest), e.value);
            if (added || CosObjEqual(at->second, e.value))
                continue;
            if (CosObjGetType(at->second) == CosStream && CosObjGetDoc(at->second) == doc)
                CosDictPut(xobjects, CosNameValue(e.key), at->second);
            else
                at->second = e.value;
        }
    }

    // The image forms this run made, by the file each came from (its path, size and time of
    // change): records that take the same file draw with the form the first one made instead of
    // opening and copying the file again. The forms are only read once made.
    std::unordered_map<std::string, CosObj> imageForms;

    static std::string imageFormKey(const FilePath& path) {
        std::error_code error;
        const std::filesystem::path file(path.osPath());
        const auto size = std::filesystem::file_size(file, error);
        if (error)
            return std::string();
        const auto changed = std::filesystem::last_write_time(file, error);
        if (error)
            return std::string();
        return path.narrow() + '\n' + std::to_string(size) + '\n' +
               std::to_string(changed.time_since_epoch().count());
    }

    // Whether the symbols are drawn straight into their forms: the scratch page inherits no
    // crop box, so a form made from it would take the media box the drawing gives it.
    bool formsDirect = false;

    // The template forms' matrices, read once like their barcodes.
    std::unordered_map<ASInt32, std::array<double, 6>> matrices;

    std::array<double, 6> matrix(PDFXObject& form) {
        if (!CosObjIsIndirect(form.object()))
            return formMatrix(form);
        auto [at, added] = matrices.try_emplace(CosObjGetID(form.object()));
        if (added)
            at->second = formMatrix(form);
        return at->second;
    }

    // A new barcode of the form's settings (null when the form holds none or is one this run
    // made), owned by the caller.
    BarcodeData* create(CosObj form, PDFTool& tool) {
        if (!CosObjIsIndirect(form))
            return BarcodeData::CreateFromXObject(form, &tool);
        if (made.count(CosObjGetID(form)))
            return nullptr;
        auto [at, added] = read.try_emplace(CosObjGetID(form));
        if (added)
            at->second = ObjRef<BarcodeData>::adopt(BarcodeData::CreateFromXObject(form, &tool));
        return at->second ? at->second->Clone() : nullptr;
    }
};

std::string VDPMarkSet::recordFileSuffix(int32_t firstRecord, int32_t lastRecord, int32_t last) {
    char text[64];
    if (firstRecord == lastRecord) {
        std::snprintf(text, sizeof text, "_r%d.pdf", firstRecord + 1);
    } else if (lastRecord < 9 || (firstRecord == 1 && lastRecord == last)) {
        std::snprintf(text, sizeof text, "_r%d_%d.pdf", firstRecord + 1, lastRecord + 1);
    } else {
        const int width = last < 99       ? 2
                          : last < 999    ? 3
                          : last < 9999   ? 4
                          : last < 99999  ? 5
                          : last < 999999 ? 6
                                          : 7;
        std::snprintf(text, sizeof text, "_r%0*d_%0*d.pdf", width, firstRecord + 1, width,
                      lastRecord + 1);
    }
    return text;
}

int32_t VDPMarkSet::update(PDFTool& tool, const char* const* monthNames) {
    int32_t records = 0;
    if (tool.isPDFVT()) {
        std::unique_ptr<DPartNode> tree = tool.readDPartTree();
        records = tree ? tree->countRecords() : 1;
    } else if (hasFieldMarks() && recordCount() == 0) {
        records = 0;
    } else if (!hasFieldMarks() || recordCount() == 1) {
        records = 1;
        PDFXObjSet set(20);
        readEveryPagesForms(tool, set);
        for (int i = 0; i < set.count(); ++i) {
            BarcodeData* b = BarcodeData::CreateFromXObject(set.at(i)->object());
            if (!b)
                continue;
            b->SetMarkSet(this);
            if (b->HasPlaceholders())
                records = std::max<int32_t>(records, b->GetImageCount());
            Object::Release(b);
        }
    } else {
        records = recordCount();
    }
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    for (int32_t i = 0; i < count_; ++i)
        marks_[size_t(i)]->evaluate(this, now, monthNames);
    return records;
}

bool VDPMarkSet::selectRecord(int32_t record) {
    if (hasFieldMarks() && !getReader(0) && !getReader(1))
        return false;
    for (int32_t i = 0; i < count_; ++i)
        marks_[size_t(i)]->setRecord(record, this);
    return true;
}

BarcodeData* VDPMarkSet::makePreview(const BarcodeData& barcode) const {
    if (previewRecord_ < 0 || !barcode.HasPlaceholders())
        return nullptr;
    BarcodeData* copy = barcode.Clone();
    if (copy->SelectImage(previewRecord_, BarcodeData::ImageSource::FileList))
        return copy;
    copy->ReplacePlaceholders(placeholderValues());
    copy->FitToFixedSize();
    return copy;
}

PlaceholderValues VDPMarkSet::placeholderValues() const {
    PlaceholderValues values;
    for (int32_t i = 0; i < count_; ++i) {
        const VDPMark* m = marks_[size_t(i)];
        if (m->hasValidValue())
            values.emplace_back(m->name() ? m->name() : "", m->value() ? m->value() : "");
    }
    return values;
}

// The template forms of the page with placeholders of the record slot k, set to this set's
// marks, with the matrix each is placed by; the others stay null (neither drawn nor placed).
void VDPMarkSet::readTemplateMarks(PDFTool& tool, PDFXObjSet& forms, int32_t k,
                                   std::vector<BarcodeData*>& barcodes,
                                   std::vector<std::array<double, 6>>& matrices) {
    for (size_t i = 0; i < barcodes.size(); ++i) {
        PDFXObject* form = forms.xobject(static_cast<int>(i));
        BarcodeData* b = recordRun_ ? recordRun_->create(form->object(), tool)
                                    : BarcodeData::CreateFromXObject(form->object(), &tool);
        if (b && (!b->HasPlaceholders() || b->GetRecordId() != k)) {
            Object::Release(b);
            b = nullptr;
        }
        barcodes[i] = b;
        if (!b)
            continue;
        b->SetMarkSet(this);
        if (recordRun_)
            matrices[i] = recordRun_->matrix(*form);
        else
            matrices[i] = formMatrix(*form);
    }
}

namespace {

// The placeholders of each template filled with the record's values (images selected by the
// record r answer by their own placeholders): filled says whether every placeholder found its
// value (-1: an image), unprintable the text as the record gives it when the mark's font
// cannot show all of it (drawing prints "?" for what the font's code page lacks).
void fillTemplateMarks(const std::vector<BarcodeData*>& barcodes, int32_t r,
                       const PlaceholderValues& values, std::vector<int>& filled,
                       std::vector<std::string>& unprintable) {
    for (size_t i = 0; i < barcodes.size(); ++i) {
        BarcodeData* b = barcodes[i];
        if (!b || b->SelectImage(r, BarcodeData::ImageSource::FileList))
            continue;
        bool complete = true;
        b->ReplacePlaceholders(values, &complete);
        filled[i] = complete ? 1 : 0;
        if (!b->CanEncodeText())
            unprintable[i] = shortenedVDPText(b->GetMarkText());
        b->FitToFixedSize();
    }
}

// Checks: what did not fit or could not be filled is reported with the record; of a drawn mark
// also a symbol size the symbology refuses and a text not printed as given (warnings, so the
// run goes on with the next records).
void reportMarkChecks(PDFTool& tool, BarcodeData& b, int32_t r, bool failed, bool drawn, int filled,
                      const std::string& unprintable) {
    const bool incomplete =
        filled >= 0 ? filled == 0 : b.HasPlaceholders() && !b.IsPlaceholderOnly();
    const bool widthFits = b.GetClippingAllowed() || b.FitsFixedWidth();
    const bool heightFits = b.GetClippingAllowed() || b.FitsFixedHeight();
    std::string text = std::to_string(r + 1) + " - ";
    if (b.GetType() != 70)
        text += "<" + b.GetTypeName() + "> ";
    if (failed || incomplete || !widthFits || !heightFits) {
        const char* shown = b.GetMarkText();
        if (shown && *shown && (std::strlen(shown) <= 48 || !incomplete)) {
            text += shown;
        } else if (incomplete) {
            char summary[257] = {0};
            b.GetPlaceholderSummary(summary, 256);
            text += summary;
        }
        const int severity = failed ? kInfoError : kInfoWarning;
        if (failed || incomplete)
            reportVDP(tool, severity, kVDPReplaceFailed, text);
        else if (!widthFits && heightFits)
            reportVDP(tool, severity, kVDPClippedW, text);
        else if (widthFits && !heightFits)
            reportVDP(tool, severity, kVDPClippedH, text);
        else
            reportVDP(tool, severity, kVDPClipped, text);
    }
    if (drawn) {
        char refusal[512] = {0};
        if (!b.CheckSymbolSize(refusal, sizeof refusal))
            reportVDP(tool, kInfoWarning, kVDPSymbolSize, std::to_string(r + 1) + " - " + refusal);
        if (!unprintable.empty())
            reportVDP(tool, kInfoWarning, kVDPCharset, std::to_string(r + 1) + " - " + unprintable);
    }
}

} // namespace

// One mark drawn on the scratch page t and its new form put in the place of the template form
// i; false when it could not be drawn or placed. changed: a form was replaced.
bool VDPMarkSet::placeMark(PDFTool& tool, BarcodeData& barcode, PDFXObjSet& forms, int i,
                           const std::array<double, 6>& matrix, int32_t t,
                           PlacedFontNamesScope& fontNames, bool& drawn, bool& changed) {
    std::unique_ptr<BarcodeGenerator> generator(BarcodeGenerator::Create(&barcode));
    if (generator)
        generator->useScratchPage(t);
    // A run's symbol goes straight into its form: the same form as drawn on the scratch page
    // and made a form from it, without the page's edits and the copy.
    const bool direct =
        recordRun_ && recordRun_->formsDirect && generator && generator->drawsIntoForm();
    CosObj made = CosNewNull();
    drawn = false;
    if (direct) {
        made =
            generator->generateForm(tool, t, matrix.data(), [&](const BarcodeFormResources& own) {
                return recordRun_->shareResources(own, tool.getCosDoc());
            });
        drawn = CosObjGetType(made) == CosStream;
    } else {
        drawn = generator &&
                generator->generate(tool, nullptr, BarcodeGenerator::SizeWarnings::Omitted);
    }
    bool failed = !drawn;
    if (drawn && direct) {
        DURING
        forms.xobject(i)->replaceInParents(made);
        fontNames.readPlacedForm(made);
        recordRun_->made.insert(CosObjGetID(made));
        changed = true;
        HANDLER
        reportVDP(tool, kInfoError, kVDPLibException, "VDPMarkSet::replaceMarks");
        failed = true;
        END_HANDLER
    } else if (drawn) {
        DURING
        PageHolder temp(tool.getPDDoc(), t);
        const CosObj resources = recordRun_ ? recordRun_->formResources(temp.obj()) : CosNewNull();
        PDFXObject form(tool.getCosDoc(), temp.get(), tool.getTempFolder().osPath().c_str(),
                        nullptr, resources, matrix.data());
        forms.xobject(i)->replaceInParents(form.object());
        // Its fonts leave the scratch page, which the next mark clears.
        fontNames.readPlacedForm(form.object());
        if (recordRun_)
            recordRun_->made.insert(CosObjGetID(form.object()));
        changed = true;
        HANDLER
        reportVDP(tool, kInfoError, kVDPLibException, "VDPMarkSet::replaceMarks");
        failed = true;
        END_HANDLER
    }
    return !failed;
}

bool VDPMarkSet::replaceMarks(PDFTool& tool, int32_t p, int32_t r, int32_t k, int32_t scratchPage) {
    std::unique_ptr<ScratchPage> own;
    if (scratchPage < 0) {
        own = std::make_unique<ScratchPage>(tool);
        scratchPage = own->page();
        if (scratchPage < 0) {
            reportVDP(tool, kInfoError, kVDPReplaceFailed, "no scratch page");
            return false;
        }
    }
    const int32_t t = scratchPage;
    // The document's font names, read at the first image mark that brings fonts, serve the
    // page's (and, inside the run's scope, the run's) later marks.
    PlacedFontNamesScope fontNames(tool.getPDDoc());
    PDFXObjSet forms(20);
    bool read = false;
    DURING
    PageHolder page(tool.getPDDoc(), p);
    read = forms.readCategory(PDPageGetCosResources(page.get()));
    HANDLER
    reportVDP(tool, kInfoError, kVDPLibException, "VDPMarkSet::replaceMarks");
    return false;
    END_HANDLER(void) read;
    const int n = forms.count();
    std::vector<BarcodeData*> barcodes(size_t(n), nullptr);
    ReleaseBarcodes release{barcodes};
    std::vector<std::array<double, 6>> matrices(static_cast<size_t>(n));
    readTemplateMarks(tool, forms, k, barcodes, matrices);
    std::vector<int> filled(size_t(n), -1);
    std::vector<std::string> unprintable(static_cast<size_t>(n));
    fillTemplateMarks(barcodes, r, placeholderValues(), filled, unprintable);
    bool failed = false, changed = false;
    for (int i = 0; i < n && !failed; ++i) {
        BarcodeData* b = barcodes[size_t(i)];
        if (!b)
            continue;
        bool drawn = false;
        failed = !placeMark(tool, *b, forms, i, matrices[size_t(i)], t, fontNames, drawn, changed);
        reportMarkChecks(tool, *b, r, failed, drawn, filled[size_t(i)], unprintable[size_t(i)]);
    }
    if (changed)
        tool.notifyPageChanged(p, PageViews::Kept);
    return !failed;
}

bool VDPMarkSet::replaceRecords(PDFTool& tool, int32_t first, int32_t last, AnyProgress* progress,
                                AnyAbort* abort, int32_t nUp) {
    nUp = std::max<int32_t>(nUp, 1);
    int32_t n = tool.numPages();
    const int32_t copies = (last - first + nUp) / nUp;
    const bool vt = tool.isPDFVT();
    std::unique_ptr<DPartNode> tree = vt ? tool.readDPartTree() : nullptr;
    std::string invalid;
    if (first < 0 || last < first)
        invalid = "no records";
    else if (hasFieldMarks() && last >= recordCount())
        invalid = "records " + std::to_string(first + 1) + " to " + std::to_string(last + 1) +
                  ", the data holds " + std::to_string(recordCount());
    else if (vt && (!tree || copies != tree->countRecords()))
        invalid = std::to_string(copies) + " sheets for " +
                  std::to_string(tree ? tree->countRecords() : 1) + " records";
    if (invalid.empty() && vt)
        n = pageCountOfFirstRecord(tree.get());
    if (!invalid.empty() || n < 1) {
        reportVDP(tool, kInfoError, kVDPReplaceFailed, invalid.empty() ? "no pages" : invalid);
        return false;
    }
    int32_t begin = progress ? progress->spanBegin : 0;
    const int32_t end = progress ? progress->spanEnd : 100;
    bool ok = true, aborted = false;
    if (!vt) {
        // The template's barcodes are drawn by a stream of their own at the end of each page,
        // so every copy is filled by swapping forms without reading page content again.
        for (int32_t p = 0; ok && !aborted && p < n; ++p) {
            ok = tool.moveBarcodeFormsToEnd(p);
            aborted = abort && abort->isAborted();
        }
        // Each sheet's barcode forms must be its own: the copies otherwise share the
        // dictionaries a replacement changes.
        for (int32_t i = 1; ok && !aborted && i < copies; ++i) {
            ok = tool.addPage(&tool, 0, n - 1, nullptr, nullptr,
                              {.open = i == 1, .close = i == copies - 1});
            aborted = abort && abort->isAborted();
            if (aborted)
                break;
            setProgress(progress, begin + int64_t(end - begin) * i / (4 * copies - 4));
        }
        if (ok && !aborted && copies > 1) {
            ok = tool.makeResourcesUnique(0, tool.numPages() - 1);
            begin += (end - begin) / 4;
        }
    }
    // One scratch page for the whole run: a page made and deleted per barcode costs a walk of
    // the page tree each time, which grows with the sheets.
    std::unique_ptr<ScratchPage> scratch;
    int32_t s = -1;
    if (ok && !aborted) {
        scratch = std::make_unique<ScratchPage>(tool);
        s = scratch->page();
        if (s < 0) {
            reportVDP(tool, kInfoError, kVDPReplaceFailed, "no scratch page");
            ok = false;
        }
    }
    // The document's font names are read once for the run's image marks, not once per record.
    PlacedFontNamesScope fontNames(tool.getPDDoc());
    // A PDF/VT document's records hold forms of their own: nothing read would be read again.
    RecordRun run;
    struct Lent {
        RecordRun*& slot;
        RecordRun*& images;
        ~Lent() { slot = images = nullptr; }
    } lent{recordRun_, imageRun_};
    recordRun_ = vt ? nullptr : &run;
    imageRun_ = &run;
    // Each record's image mark is copied afresh from its file: the images, colour profiles and
    // font programs equal to ones an earlier record brought into this output take those.
    SharedStreamCopiesScope sharedStreams(tool.getCosDoc());
    if (ok && !aborted && !vt) {
        DURING
        PageHolder page(tool.getPDDoc(), s);
        run.formsDirect = CosObjGetType(pdfGetInheritedKey(pdfDictGet(page.obj(), "Parent"),
                                                           ASAtomFromString("CropBox"))) == CosNull;
        HANDLER
        run.formsDirect = false;
        END_HANDLER
    }
    for (int32_t i = 0; ok && !aborted && i < copies; ++i) {
        for (int32_t k = 0; ok && k < nUp; ++k) {
            const int32_t h = cutAndStack_ ? first + i + k * copies : first + i * nUp + k;
            if (h < first || h > last)
                continue;
            for (int32_t m = 0; m < count_; ++m)
                marks_[size_t(m)]->setRecord(h, this);
            for (int32_t l = 0; ok && l < n; ++l)
                ok = replaceMarks(tool, i * n + l, h, k, s);
        }
        aborted = abort && abort->isAborted();
        setProgress(progress, begin + int64_t(end - begin) * (i + 1) / copies);
    }
    if (scratch && !scratch->drop())
        ok = false;
    if (ok && !aborted && copies >= 2 && !vt) {
        PDFCollector collector(tool.getPDDoc(), tool.getTempFolder(), tool.getInfo());
        ok = !(tool.getInfo() && tool.getInfo()->hasErrors()) && collector.createDPartRoot();
        for (int32_t i = 0; ok && i < copies; ++i)
            ok = collector.addDPartRange(i * n, i * n + n - 1);
        if (!ok)
            reportVDP(tool, kInfoError, kVDPReplaceFailed,
                      "the PDF/VT records could not be written");
    }
    if (ok) {
        if (aborted)
            reportVDP(tool, kInfoWarning, kVDPAborted, "");
        else
            tool.removeVDPMarksOCG();
    }
    setProgress(progress, end);
    return ok;
}

bool VDPMarkSet::replaceToFiles(PDFTool& tool, int32_t first, int32_t last, int32_t perFile,
                                Results results, AnyProgress* progress, AnyAbort* abort,
                                FilesFolder folder, int32_t nUp) {
    perFile = std::max<int32_t>(perFile, 1);
    const int32_t files = (last - first + perFile) / perFile;
    FilePath path;
    if (!tool.getPath(path) || path.empty()) {
        reportVDP(tool, kInfoError, kVDPFileOpen, "the document has no file path for the output");
        return false;
    }
    if (last < first || first < 0) {
        reportVDP(tool, kInfoError, kVDPReplaceFailed, "no records");
        return false;
    }
    FilePath base;
    OSPath shared;
    shared.assign(tool.getTempFolder().getUtf8());
    OSKeptFolder ownFolder(L"fp-records-", shared);
    if (folder == FilesFolder::Temporary) {
        // Not the shared folder itself: another run (or someone who planted the name) would
        // meet these files there. The files stay, for the viewer to show.
        const std::string own = ownFolder.get().nativePath();
        if (own.empty()) {
            reportVDP(tool, kInfoError, kVDPFileOpen, tool.getTempFolder().getUtf8());
            return false;
        }
        base.set(own.c_str());
        FilePath name = path.getFileName();
        name.removeExtension();
        base.append(name);
    } else {
        base = path;
        base.removeExtension();
    }
    const int32_t n = tool.numPages();
    const int32_t spanBegin = progress ? progress->spanBegin : 0;
    const int32_t spanEnd = progress ? progress->spanEnd : 100;
    bool ok = true, aborted = false;
    for (int32_t a = first, j = 0; ok && !aborted && a <= last; ++j) {
        const int32_t b = std::min(last, a + perFile - 1);
        if (progress) {
            progress->spanBegin = spanBegin + int32_t(int64_t(spanEnd - spanBegin) * j / files);
            progress->spanEnd = spanBegin + int32_t(int64_t(spanEnd - spanBegin) * (j + 1) / files);
        }
        FilePath target = base;
        target.set((base.narrow() + recordFileSuffix(a, b, last)).c_str());
        // Written beside the target and renamed when whole, so a failed chunk leaves no
        // half-written file and a file of an earlier run stays.
        // A symbolic link at the target's path is replaced, never written through.
        FilePath partial;
        partial.set((target.osPath() + ".part").c_str());
        {
            PDFTool out(tool, partial, 0, n - 1, abort, nullptr, true);
            ok = !(tool.getInfo() && tool.getInfo()->hasErrors());
            aborted = abort && abort->isAborted();
            if (ok && !aborted) {
                if (beforeFile_)
                    beforeFile_(&out, callbackData_);
                ok = replaceRecords(out, a, b, progress, abort, nUp);
                if (afterFile_)
                    afterFile_(callbackData_);
                aborted = abort && abort->isAborted();
                if (ok && !aborted)
                    ok = out.save(PDFTool::Save::Full);
            }
        }
        if (ok && !aborted) {
            ok = fpos::replaceBy(partial.osPath(), target.osPath(), fpos::AtLink::Replace);
            if (!ok)
                reportVDP(tool, kInfoError, kVDPFileOpen, target.getUtf8());
        }
        partial.remove();
        if (ok && !aborted && results == Results::Opened) {
            ASPathName pathName =
                pdfPathFromCString(ASGetDefaultFileSys(), target.osPath().c_str());
            DURING
            AVDocOpenFromFile(pathName, ASGetDefaultFileSys(), nullptr);
            HANDLER
            END_HANDLER
            ASFileSysReleasePath(ASGetDefaultFileSys(), pathName);
        }
        a = b + 1;
    }
    if (progress) {
        progress->spanBegin = spanBegin;
        progress->spanEnd = spanEnd;
    }
    return ok;
}

PDFXObject* VDPMarkSet::createImageForm(const FilePath& path, PDFTool& tool) {
    std::string key;
    if (imageRun_ && path.exists()) {
        key = RecordRun::imageFormKey(path);
        if (!key.empty()) {
            const auto kept = imageRun_->imageForms.find(key);
            if (kept != imageRun_->imageForms.end() &&
                CosObjGetDoc(kept->second) == tool.getCosDoc())
                return new PDFXObject(ASAtomNull, kept->second);
        }
    }
    PDFXObject* form = makeImageForm(path, tool);
    if (form && !key.empty() && CosObjGetType(form->object()) == CosStream &&
        CosObjIsIndirect(form->object()) && !(tool.getInfo() && tool.getInfo()->hasErrors()))
        imageRun_->imageForms[key] = form->object();
    return form;
}

PDFXObject* VDPMarkSet::makeImageForm(const FilePath& path, PDFTool& tool) {
    if (path.exists() && path.hasExtension("pdf")) {
        PDFXObject* form = nullptr;
        PDFTool image(path, tool.getInfo());
        if (tool.getInfo() && tool.getInfo()->hasErrors())
            return nullptr;
        if (image.numPages() < 1) {
            reportVDP(tool, kInfoError, kVDPFileFormat, path.getUtf8());
            return nullptr;
        }
        image.applyUserUnit(0);
        int32_t former = 0;
        image.applyPageRotation(0, &former);
        double crop[4] = {0, 0, 0, 0};
        if (image.getShownPageBox(0, "CropBox", crop)) {
            // The mark is the page as readers show it: a crop box past the media is cut to it
            // (the form takes its frame from the crop box).
            image.setPageBox(0, "CropBox", crop);
            const double dx = -crop[0], dy = -crop[1];
            image.translatePage(0, &dx, &dy);
        }
        DURING
        PageHolder page(image.getPDDoc(), 0);
        form = new PDFXObject(tool.getCosDoc(), page.get(), tool.getTempFolder().osPath().c_str(),
                              nullptr);
        // Outside a run the form's own places share its fonts: a font written directly in
        // its resources and again in those of a form it draws is one font for the names.
        if (CosObjGetType(form->object()) == CosStream) {
            RecordRun alone;
            (imageRun_ ? imageRun_ : &alone)
                ->shareImageFonts(pdfDictGet(form->object(), "Resources"), tool.getCosDoc(), 0);
        }
        HANDLER
        delete form;
        form = nullptr;
        reportVDP(tool, kInfoError, kVDPLibException, "VDPMarkSet::createImageForm");
        END_HANDLER
        if (form && tool.getInfo() && tool.getInfo()->hasErrors()) {
            delete form;
            return nullptr;
        }
        return form;
    }
    if (path.exists()) {
        PDFXObject* form =
            imageCallback_ ? imageCallback_(path, &tool, imageResolution_, callbackData_) : nullptr;
        // Without a caller's own reader a JPEG is placed as it is, at the set's resolution.
        if (!form && !imageCallback_ && (path.hasExtension("jpg") || path.hasExtension("jpeg")))
            form = JPEGConverter().placeJPEG(path, tool, imageResolution_).release();
        if (!form) {
            reportVDP(tool, kInfoError, kVDPFileFormat, path.getUtf8());
            return nullptr;
        }
        if (imageRun_ && CosObjGetType(form->object()) == CosStream) {
            DURING
            imageRun_->shareRasterImages(pdfDictGet(form->object(), "Resources"), tool.getCosDoc());
            HANDLER
            delete form;
            reportVDP(tool, kInfoError, kVDPLibException, "VDPMarkSet::createImageForm");
            return nullptr;
            END_HANDLER
        }
        return form;
    }
    if (path.narrow() == " ")
        return new PDFXObject(tool.getCosDoc());
    if (!path.empty())
        reportVDP(tool, kInfoError, kVDPFileOpen, path.getUtf8());
    return nullptr;
}
