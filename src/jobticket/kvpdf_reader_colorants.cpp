// The two colorant queries of the reader: the process colorants of the job's colour model and
// the job's colorant order with the alias groups of the ColorantControl.
#include <algorithm>

#include "infra/dbg_client.h"
#include "jdf/jdf_doc.h"
#include "jobticket/kvpdf_reader.h"

using JDF::JDFResource;
using JDF::KElement;
using JDF::WString;

namespace {

void colorantQueryAliases(const KElement& holder, std::vector<NamedStringList>& out, bool& any) {
    for (const KElement& alias : holder.GetChildElements("ColorantAlias")) {
        any = true;
        if (!alias.HasAttribute("ReplacementColorantName"))
            continue;
        NamedStringList group;
        group.name = alias.GetAttribute("ReplacementColorantName").getWide();
        for (const KElement& separation : alias.GetChildElements("SeparationSpec"))
            if (separation.HasAttribute("Name"))
                group.values.push_back(separation.GetAttribute("Name").getWide());
        out.push_back(std::move(group));
    }
}

} // namespace

WString KvPDF_Reader::getJT_ProcessColorModel(std::vector<std::wstring>& names) {
    DBG_TRACE_SCOPE("KvPDF_Reader::getJT_ProcessColorModel");
    if (colorantControl.isNull() || !colorantControl.HasAttribute("ProcessColorModel"))
        return WString();
    const WString model = colorantControl.GetAttribute("ProcessColorModel");
    std::vector<std::wstring> found;
    if (model == "DeviceN") {
        const KElement space = colorantControl.GetElement("DeviceNSpace");
        if (!space.isNull())
            for (const KElement& separation : space.GetChildElements("SeparationSpec"))
                if (separation.HasAttribute("Name"))
                    found.push_back(separation.GetAttribute("Name").getWide());
    } else {
        static const struct {
            const char* model;
            const wchar_t* names[4];
        } kModels[] = {
            {"DeviceCMY", {L"Cyan", L"Magenta", L"Yellow"}},
            {"DeviceCMYK", {L"Cyan", L"Magenta", L"Yellow", L"Black"}},
            {"DeviceGray", {L"Black"}},
            {"DeviceRGB", {L"Red", L"Green", L"Blue"}},
        };
        for (const auto& m : kModels)
            if (model == m.model)
                for (const wchar_t* n : m.names)
                    if (n)
                        found.emplace_back(n);
    }
    std::vector<std::wstring> unique;
    for (std::wstring& n : found)
        if (std::find(unique.begin(), unique.end(), n) == unique.end())
            unique.push_back(std::move(n));
    names.insert(names.end(), unique.begin(), unique.end());
    return model;
}

std::vector<std::wstring> KvPDF_Reader::getJT_ColorantOrder(std::vector<NamedStringList>& aliases) {
    DBG_TRACE_SCOPE("KvPDF_Reader::getJT_ColorantOrder");
    std::vector<std::wstring> order;
    if (colorantControl.isNull())
        return order;
    const KElement colorantOrder = colorantControl.GetElement("ColorantOrder");
    if (!colorantOrder.isNull()) {
        KElement pool = colorantControl.GetElement("ColorPool");
        if (pool.isNull() && jdfDoc) {
            const JDF::JDFNode root = jdfDoc->GetJDFRoot();
            if (!root.isNull())
                for (const JDF::JDFResourceLink& link : root.GetLinks("ColorPoolLink")) {
                    pool = link.GetLinkRoot();
                    if (!pool.isNull())
                        break;
                }
        }
        for (const KElement& separation : colorantOrder.GetChildElements("SeparationSpec")) {
            if (!separation.HasAttribute("Name"))
                continue;
            const WString name = separation.GetAttribute("Name");
            WString entry = name;
            if (!pool.isNull())
                for (const KElement& color : pool.GetChildElements("Color"))
                    if (color.GetAttribute("Name") == name) {
                        if (color.HasAttribute("RawName"))
                            entry = color.GetAttribute("RawName");
                        break;
                    }
            order.push_back(entry.getWide());
        }
    }
    bool partitionAliases = false;
    if (!colorantControl.GetPartIDKeys().empty())
        for (const JDFResource& partition : colorantControl.GetPartitions())
            colorantQueryAliases(partition, aliases, partitionAliases);
    if (!partitionAliases) {
        bool unused = false;
        colorantQueryAliases(colorantControl, aliases, unused);
    }
    return order;
}
