// Colorant control of surfaces: a surface's used colours brought in line with the job's
// ColorantControl (process colours added for spot inks from the job, ColorantOrder order,
// ColorantAlias renaming, colours the order does not name dropped).
#include "jobticket/kvpdf_base.h"

#include <algorithm>

#include "infra/dbg_client.h"

namespace {

// Empty pieces are kept, so the result has at least one element: an empty text gives one empty
// string, and "A," gives "A" and an empty string.
std::vector<std::wstring> splitAtCommas(const std::wstring& text) {
    std::vector<std::wstring> out;
    std::size_t start = 0;
    for (;;) {
        std::size_t comma = text.find(L',', start);
        out.push_back(text.substr(start, comma == std::wstring::npos ? comma : comma - start));
        if (comma == std::wstring::npos)
            return out;
        start = comma + 1;
    }
}

} // namespace

// Compares by name only and appends at the end, leaving existing entries untouched. Names outside
// the four in kNames are ignored, so the Red, Green, Blue list adds nothing.
void KvPDF_Base::addMissingProcessColorants(const std::vector<std::wstring>& process,
                                            std::vector<ImpoColorant>& usedColors) {
    static const wchar_t* const kNames[] = {L"Cyan", L"Magenta", L"Yellow", L"Black"};
    for (const std::wstring& p : process) {
        const bool present = std::any_of(usedColors.begin(), usedColors.end(),
                                         [&](const ImpoColorant& u) { return u.name == p; });
        if (present)
            continue;
        for (int k = 0; k < 4; ++k) {
            if (p != kNames[k])
                continue;
            ImpoColorant c;
            c.name = p;
            c.alias = p;
            c.colorType = 0;
            c.overprint = 2;
            c.outputMode = 1;
            c.componentCount = 4;
            // The position in kNames doubles as the channel index, so Magenta (k = 1) gets full
            // value in colorValues[1].
            c.colorValues[k] = 1.0;
            usedColors.push_back(std::move(c));
        }
    }
}

// Returns false with the used colours unchanged when either list is empty. True means the list was
// rebuilt, and it may then be empty if no order entry matched.
bool KvPDF_Base::checkColorantControlAndUpdateSurfaceUsedColors(const ColorantControlRec& control,
                                                                const int32_t& spotColorInks,
                                                                std::vector<ImpoColorant>& used) {
    DBG_TRACE_SCOPE("KvPDF_Base::checkColorantControlAndUpdateSurfaceUsedColors");
    const std::vector<SeparationSpecRec>& order = control.vColorantOrderSeparationSpecs;
    if (order.empty() || used.empty())
        return false;

    const std::wstring& model = control.processColorModel;
    // Stays in force for any model not tested below.
    std::wstring processText = L"Black";
    if (model == L"DeviceCMY")
        processText = L"Cyan,Magenta,Yellow";
    else if (model == L"DeviceCMYK")
        processText =
            used.size() == 1 && used[0].name == L"Black" ? L"Black" : L"Cyan,Magenta,Yellow,Black";
    else if (model == L"DeviceRGB")
        processText = L"Red,Green,Blue";
    const std::vector<std::wstring> process = splitAtCommas(processText);

    const bool nonProcess = std::any_of(used.begin(), used.end(), [&](const ImpoColorant& u) {
        return std::find(process.begin(), process.end(), u.name) == process.end();
    });
    // With DeviceCMYK, used colours Cyan and a spot ink gain Magenta, Yellow and Black here. This
    // must precede the ordering pass, which keeps the added colours only if the order names them.
    if (nonProcess && spotColorInks == 2)
        addMissingProcessColorants(process, used);

    std::vector<ImpoColorant> result;
    // The outer loop runs over the order, so the result takes its sequence. Each entry contributes
    // at most one colour, the first in the used list that matches by name, second name or alias.
    for (const SeparationSpecRec& entry : order) {
        const std::wstring& s = entry.name;
        for (ImpoColorant& u : used) {
            if (u.name == s || u.secondName == s) {
                // Copied rather than moved, because later order entries still compare against this
                // element.
                result.push_back(u);
                break;
            }
            const bool aliased = std::any_of(
                control.vColorantAliases.begin(), control.vColorantAliases.end(),
                [&](const NamedStringList& alias) {
                    return alias.name == s && std::find(alias.values.begin(), alias.values.end(),
                                                        u.name) != alias.values.end();
                });
            if (aliased) {
                // Changes the element in the used list too, so later entries see the new name. If
                // alias "Gold" lists "PMS Gold", a used "PMS Gold" leaves as "Gold".
                u.name = s;
                result.push_back(u);
                break;
            }
        }
    }
    used = std::move(result);
    return true;
}
