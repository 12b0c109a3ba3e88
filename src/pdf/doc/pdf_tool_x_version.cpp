// Version documents: pages reduced to the inks of one version (or to the base inks), with what
// was done recorded under "KRVS_Tools" "Version".
#include "pdf/doc/pdf_tool_x.h"

#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/any_info.h"
#include "base/any_progress.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "pdf/content/parse_error_report.h"
#include "pdf/content/pdf_gstate.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_content_buf.h"
#include "pdf/cos/tools_record.h"
#include "pdf/doc/content_buffer.h"
#include "pdf/doc/page_graphics.h"
#include "pdf/doc/page_reach.h"
#include "pdf/doc/pdf_col_match.h"
#include "pdf/doc/pdf_tool_util.h"
#include "pdf/doc/version_layers.h"
#include "pdf/doc/version_options.h"
#include "pdf/layers/pdf_page.h"

namespace {

// One ink of the version transform.
struct VersionInk {
    std::string name;
    bool counted = false; // listed in VInks or BInks
    bool version = false;
    bool keep = false;
    double cmyk[4] = {0, 0, 0, 0};
};

CosObj nameArray(CosDoc doc, const std::vector<std::string>& names) {
    CosObj a = CosNewArray(doc, false, static_cast<ASTArraySize>(names.size()));
    for (const std::string& n : names)
        CosArrayInsert(a, CosArrayLength(a), CosNewName(doc, false, atom(n.c_str())));
    return a;
}

} // namespace

bool PDFToolX::makeVersionWithOptions(int32_t first, int32_t last, SColTable& table, uint8_t mode,
                                      VersionRole role, const char* versionName, int order,
                                      AnyAbort* abort, AnyProgress* progress) {
    VersionOptions options(mode, 0, 1.0);
    return makeVersion(first, last, options, table, role, versionName, order, abort, progress);
}

bool PDFToolX::makeVersion(int32_t first, int32_t last, const VersionOptions& options,
                           SColTable& table, VersionRole role, const char* versionName, int order,
                           AnyAbort* abort, AnyProgress* progress) {
    if (!getPDDoc() || last < first)
        return false;
    const bool base = role == VersionRole::Base;
    // A damaged page refuses the run before the pages' resources are made their own.
    if (!checkPagesRead(first, last))
        return false;
    bool ok = true;
    try {
        ProgressSpan span(progress, last - first + 1);
        if (getInfo() && usesTransparency(first, last))
            addMessage(kInfoWarning, 225, "PDFToolX::makeVersion");
        ok = makeResourcesUnique(first, last);
        for (int32_t n = first; n <= last && ok; ++n) {
            ok = makeVersionPage(n, options, table, role, versionName, order) && !hasErrors();
            if (progress)
                progress->setProgress(span.valueAt(n - first + 1));
            if (isAborted(abort)) {
                ok = false;
                break;
            }
            if (order >= 0)
                ++order;
        }
        if (ok && !(base && options.mode == 0)) {
            bool aliases = false;
            for (int i = 0; i < table.getCount() && !aliases; ++i)
                aliases = table.at(i)->getAlias() != nullptr;
            // Inks with an alias take its name and colour: the colour-matching run renames
            // them after the aliases and matches the pages to the table.
            if (aliases) {
                PDFColMatch match(getPDDoc(), getTempFolder(), getInfo(), abort, progress,
                                  getResourceFolder());
                // A run's record of the pages answers what the range shares with the others.
                match.setPageReach(pageReach());
                ok = match.matchToInkTable(table, first, last);
                if (pageReach_)
                    for (int32_t n = first; n <= last; ++n)
                        pageReach_->pageChanged(n);
            }
        }
        reserveScratch(CONTENT_BUFFER_STEP, "PDFToolX::makeVersion");
    } catch (const std::bad_alloc&) {
        addMessage(kInfoError, 4, "PDFToolX::makeVersion");
        return false;
    } catch (...) {
        addMessage(kInfoError, 3, "PDFToolX::makeVersion");
        return false;
    }
    return ok;
}

namespace {

// The inks of a version page: those that count on the page (the table's), then those the page
// paints that no table ink names, which leave the page.
struct VersionInkList {
    std::vector<VersionInk> inks;
    std::vector<std::string> versionNames, baseNames;
    bool anyVersion = false; // a version ink the page paints
};

void collectVersionInks(SColTable& table, SColTable& used, const VersionOptions& options, bool base,
                        VersionInkList& list) {
    for (int i = 0; i < table.getCount(); ++i) {
        const SColor* ink = table.at(i);
        if (!ink->getName())
            continue;
        const bool onPage = used.find(ink->getName()) != nullptr;
        if (!ink->isProcessName() && !onPage && !(!base && options.option4))
            continue;
        VersionInk v;
        v.name = ink->getName();
        v.counted = true;
        v.version = ink->getLayer() == 1;
        ink->getCMYK(v.cmyk);
        (v.version ? list.versionNames : list.baseNames).push_back(v.name);
        list.anyVersion = list.anyVersion || (v.version && onPage);
        list.inks.push_back(v);
    }
    for (int i = 0; i < used.getCount(); ++i) {
        const SColor* ink = used.at(i);
        if (!ink->getName() || table.find(ink->getName()))
            continue;
        VersionInk v;
        v.name = ink->getName();
        ink->getCMYK(v.cmyk);
        list.inks.push_back(v);
    }
}

// The page's "Version" record of its tool dictionary, whose view images and thumbnails the
// new content leaves stale.
void writeVersionRecord(CosDoc cos, CosObj pageObj, bool base, int mode,
                        const VersionOptions& options, int order, const VersionInkList& list,
                        const char* versionName) {
    pdfDictRemove(pageObj, "Thumb");
    CosObj tools = pdfToolsRecordMade(cos, pageObj, {.sizeHint = 4});
    for (const char* key : {"ViewImage", "ViewThumb", "Thumbs"})
        pdfDictRemove(tools, key);
    CosObj version = CosNewDict(cos, false, 9);
    pdfDictPut(version, "Pos", CosNewInteger(cos, false, base ? 0 : 1));
    pdfDictPut(version, "VText", CosNewInteger(cos, false, mode));
    if (options.overprint) {
        pdfDictPut(version, "VOvp", CosNewBoolean(cos, false, true));
        pdfDictPut(version, "VOpL", CosNewDouble(cos, false, options.limitFraction()));
    }
    if (order >= 0)
        pdfDictPut(version, "Ord", CosNewInteger(cos, false, order));
    pdfDictPut(version, "VInks", nameArray(cos, list.versionNames));
    pdfDictPut(version, "BInks", nameArray(cos, list.baseNames));
    if (versionName && *versionName)
        pdfDictPut(version, "VName",
                   CosNewString(cos, false, versionName,
                                static_cast<ASTArraySize>(std::strlen(versionName))));
    pdfDictPut(version, "Version", CosNewString(cos, false, "21.00.018", 9));
    pdfDictPut(tools, "Version", version);
}

// The page's inks separated: the kept ones stay, the others leave. Without overprint what
// leaves the page still knocks out what it covered, as on the printed plates; with it, objects
// of removed inks from the limit on vanish whole.
bool separateVersionInks(PDFPage& model, CosDoc cos, PDPage page,
                         const std::vector<VersionInk>& inks, const VersionOptions& options) {
    std::vector<ASAtom> atoms;
    std::vector<ASInt16> keep;
    std::vector<double> alternates;
    for (const VersionInk& v : inks) {
        atoms.push_back(atom(v.name.c_str()));
        keep.push_back(v.keep ? 1 : 0);
        alternates.insert(alternates.end(), v.cmyk, v.cmyk + 4);
    }
    const bool overprint = options.overprint != 0;
    return model.separateInks(cos, page, nullptr, atoms.data(), keep.data(), alternates.data(),
                              static_cast<int>(atoms.size()),
                              overprint ? PDFPage::Knockout::FromThreshold : PDFPage::Knockout::Off,
                              overprint ? options.limitFraction() : 0.0, 0,
                              PDFPage::KeptSpace::KeptInks, PDFLayerList::Coverage::Ignored, 0);
}

// What is left of the removed inks' objects that changes no kept plate goes, from the base page
// as from the version page: the base holds no word of a version (pdftotext read them, and a
// viewer that does not simulate overprint painted them white).
void removeLeftoverBlanks(PDFPage& model, CosObj resources, const std::vector<VersionInk>& inks) {
    std::vector<ASAtom> kept;
    for (const VersionInk& v : inks)
        if (v.keep)
            kept.push_back(atom(v.name.c_str()));
    removeBlankOverNothing(*model.layers(), resources, kept.data(), static_cast<int>(kept.size()));
}

} // namespace

bool PDFToolX::makeVersionPage(int32_t n, const VersionOptions& options, SColTable& table,
                               VersionRole role, const char* versionName, int order) {
    const bool base = role == VersionRole::Base;
    SColTable used;
    bool ok = fillColorTable(&used, n, n, InkOutput::Own);
    VersionInkList list;
    if (ok)
        collectVersionInks(table, used, options, base, list);
    std::vector<VersionInk>& inks = list.inks;
    const std::vector<std::string>& versionNames = list.versionNames;
    const std::vector<std::string>& baseNames = list.baseNames;
    const bool anyVersion = list.anyVersion;
    int mode = options.mode;
    if (mode == 2 && !anyVersion)
        mode = 0;
    // A base page keeps the base inks, a version page the version inks: the version file
    // printed over the base gives the page again. Only where the version objects are cut out
    // of what lies under them (mode 2, the remove-zero option) the version page keeps the base
    // inks as well.
    const bool whole = !base && (mode == 2 || options.option5);
    for (VersionInk& v : inks)
        v.keep = v.counted && (v.version != base || whole);
    if (inks.size() > 32) {
        addMessage(kInfoError, 1810, "Version creation failed (general error)");
        return false;
    }

    DURING
    CosDoc cos = PDDocGetCosDoc(getPDDoc());
    PageHolder page(getPDDoc(), n);
    PDFPage model(getResourceFolder().osPath().c_str(), 1, 1);
    if (ok &&
        (!model.setPage(page.get()) || !model.parseContents(dictGet(page.obj(), "Contents")))) {
        reportWalkerFailure(model, info_);
        ok = false;
    }
    // The page's layers decide whether holes may be cut into what lies under removed objects.
    const int analysis = ok && options.option7 ? analyseVersionLayers(*model.layers()) : 0;
    CosObj resources = PDPageGetCosResources(page.get());
    std::vector<ASAtom> versionAtoms, baseAtoms;
    for (const std::string& name : versionNames)
        versionAtoms.push_back(atom(name.c_str()));
    for (const std::string& name : baseNames)
        baseAtoms.push_back(atom(name.c_str()));
    // The objects of the version inks go; what they covered is cut out of the layers under
    // them. Without page graphics the page fails rather than keep them.
    auto knockOut = [&](int marked) {
        bool done = true;
        if (marked > 0) {
            PageGraphics* graphics = pageGraphics();
            if (!graphics) {
                addMessage(kInfoError, 3, "PDFToolX::makeVersion: no page graphics");
                return false;
            }
            done = knockOutMarkedLayers(*model.layers(), *graphics, getInfo());
        }
        model.removeEmptyGroups(PDFLayer::InnerLists::Cleaned);
        return done;
    };
    auto knockOutVersionInks = [&]() {
        selectInkLayers(*model.layers(), resources, versionAtoms.data(),
                        static_cast<int>(versionAtoms.size()),
                        options.option6 != 0 ? InkTexts::Selected : InkTexts::Skipped);
        return knockOut(markVersionInkLayers(*model.layers()));
    };
    if (ok && (mode == 2 || (!base && options.option5)))
        prepareVersionPage(model, page.get());
    if (ok && mode == 2 && !base && analysis == 0) {
        selectInkLayers(*model.layers(), resources, versionAtoms.data(),
                        static_cast<int>(versionAtoms.size()), InkTexts::Selected);
        ok = knockOut(markMixedInkLayers(resources, *model.layers(), versionAtoms.data(),
                                         static_cast<int>(versionAtoms.size()), baseAtoms.data(),
                                         static_cast<int>(baseAtoms.size())));
    }
    if (ok && !base && options.option5 && options.option4)
        ok = knockOutVersionInks();
    if (ok)
        ok = separateVersionInks(model, cos, page.get(), inks, options);
    if (ok && !base && options.option5 && !options.option4)
        ok = knockOutVersionInks();
    if (ok)
        removeLeftoverBlanks(model, resources, inks);
    if (ok) {
        model.reset();
        PDFContentBuf buffer(getTempFolder().osPath().c_str(), 4 << 20);
        PDFGStateStack output(20);
        ok = model.storeContents(cos, page.get(), buffer, output);
        if (ok) {
            model.removeUnusedResources(page.get());
            PDPageNotifyContentsDidChangeEx(page.get(), true);
        }
    }
    if (ok)
        writeVersionRecord(cos, page.obj(), base, mode, options, order, list, versionName);
    // The page's resources and tool dictionary are new: a kept record reads them again.
    if (pageReach_)
        pageReach_->pageChanged(n);
    HANDLER
    reportPDFLibError(ERRORCODE);
    ok = false;
    END_HANDLER
    if (!ok && !hasErrors()) {
        addMessage(kInfoError, 229,
                   "Version creation failed (Device-independent or RGB colors are used)");
        addMessage(kInfoError, 1810, "Version creation failed (general error)");
    }
    return ok;
}
