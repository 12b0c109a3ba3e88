// The separation sets of a document's pages, read once per run (separation_sets.h).
#include "pdf/doc/separation_sets.h"

#include <algorithm>

#include "pdf/cos/cos_access.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/pdf_tool_util.h"

namespace {

void addOnce(std::vector<CosObj>& list, CosObj obj) {
    for (CosObj o : list)
        if (o.id == obj.id)
            return;
    list.push_back(obj);
}

} // namespace

CosObj SeparationSets::ownSeparationInfo(CosDoc cos, CosObj page) {
    CosObj info = dictGet(page, "SeparationInfo");
    if (CosObjGetType(info) == CosDict)
        return info;
    CosObj plate = dictGet(page, "PlateColor");
    if (CosObjGetType(plate) != CosName && CosObjGetType(plate) != CosString)
        return info;
    char name[128];
    pdfGetText(plate, name, sizeof name);
    info = CosNewDict(cos, false, 2);
    pdfDictPut(info, "DeviceColorant", CosNewName(cos, false, atom(name)));
    CosObj list = CosNewArray(cos, false, 1);
    CosArrayPut(list, 0, page);
    pdfDictPut(info, "Pages", list);
    pdfDictPut(page, "SeparationInfo", info);
    pdfDictRemove(page, "PlateColor");
    return info;
}

void SeparationSets::release(ASUns64 page) {
    auto it = setOf_.find(page);
    if (it == setOf_.end())
        return;
    auto h = holders_.find(it->second.id);
    if (h != holders_.end() && --h->second <= 0)
        holders_.erase(h);
    setOf_.erase(it);
}

void SeparationSets::hold(CosObj page, CosObj list) {
    setOf_[page.id] = list;
    ++holders_[list.id];
    for (ASTArraySize i = 0, n = CosArrayLength(list); i < n; ++i) {
        CosObj member = CosArrayGet(list, i);
        if (CosObjGetType(member) == CosDict)
            addOnce(containing_[member.id], list);
    }
}

void SeparationSets::read(CosDoc cos, CosObj page) {
    CosObj info = ownSeparationInfo(cos, page);
    release(page.id);
    if (CosObjGetType(info) == CosDict)
        addOnce(byInfo_[info.id], page);
    CosObj list = dictGet(info, "Pages");
    if (CosObjGetType(list) == CosArray)
        hold(page, list);
}

void SeparationSets::regroup(PDDoc doc, const std::vector<CosObj>& pages) {
    CosDoc cos = PDDocGetCosDoc(doc);
    if (!built_) {
        inTree_.clear();
        setOf_.clear();
        holders_.clear();
        containing_.clear();
        byInfo_.clear();
        const int32_t total = PDDocGetNumPages(doc);
        for (int32_t p = 0; p < total; ++p) {
            PageHolder page(doc, p);
            CosObj obj = page.obj();
            ++inTree_[obj.id];
            read(cos, obj);
        }
        built_ = true;
    } else {
        for (CosObj page : pending_)
            if (pendingIds_.count(page.id) && inTree_.count(page.id))
                read(cos, page);
    }
    pending_.clear();
    pendingIds_.clear();

    for (CosObj page : pages) {
        auto it = containing_.find(page.id);
        if (it == containing_.end())
            continue;
        const std::vector<CosObj> lists = std::move(it->second);
        containing_.erase(it);
        // Only sets some page of the tree holds: the others are no page's any more.
        for (CosObj list : lists)
            if (holders_.count(list.id) && CosObjGetType(list) == CosArray)
                pdfArrayRemoveAll(list, page);
    }
    CosObj shared = CosNewArray(cos, true, static_cast<ASTArraySize>(pages.size()));
    std::vector<CosObj> infos;
    for (size_t i = 0; i < pages.size(); ++i) {
        CosArrayPut(shared, static_cast<ASTArraySize>(i), pages[i]);
        CosObj info = dictGet(pages[i], "SeparationInfo");
        if (CosObjGetType(info) == CosDict) {
            pdfDictPut(info, "Pages", shared);
            addOnce(infos, info);
        }
    }
    // Every page of the tree that shows one of these dictionaries now holds the new set.
    for (CosObj info : infos) {
        auto it = byInfo_.find(info.id);
        if (it == byInfo_.end())
            continue;
        const std::vector<CosObj> showing = it->second;
        for (CosObj page : showing)
            if (inTree_.count(page.id) && dictGet(page, "SeparationInfo").id == info.id)
                read(cos, page);
    }
}

void SeparationSets::pageEntered(CosObj page) {
    if (!built_)
        return;
    ++inTree_[page.id];
    pageChanged(page);
}

void SeparationSets::pageLeft(CosObj page) {
    if (!built_)
        return;
    auto it = inTree_.find(page.id);
    if (it == inTree_.end() || --it->second > 0)
        return;
    inTree_.erase(it);
    release(page.id);
    pendingIds_.erase(page.id);
}

void SeparationSets::pageChanged(CosObj page) {
    if (!built_ || !inTree_.count(page.id))
        return;
    if (pendingIds_.insert(page.id).second)
        pending_.push_back(page);
}

SeparationSetsRun::SeparationSetsRun(PDFTool& tool)
    : tool_(tool), installed_(!tool.separationSets()) {
    if (installed_)
        tool_.setSeparationSets(&own_);
}

SeparationSetsRun::~SeparationSetsRun() {
    if (installed_)
        tool_.setSeparationSets(nullptr);
}
