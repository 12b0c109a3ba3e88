// The sheets the variable mark writers walk: the print-layout signature when it holds sheets,
// else every signature in order; in a signature its first numSheets sheets (a count beyond the
// list is out of range); only sheets whose layout name (Info.layoutName) is the result's
// sheetSelection.
#pragma once

#include <cstddef>

#include "jobticket/impo_output_rec.h"

template <typename Output, typename Visit>
void walkMarkSheets(Output& output, Visit&& visit) {
    if (output.sheetCount <= 0)
        return;
    auto walk = [&](auto& signature) {
        for (int32_t i = 0; i < signature.numSheets; ++i) {
            auto& sheet = signature.vSheets.at(static_cast<std::size_t>(i));
            if (sheet.Info.layoutName == output.sheetSelection)
                visit(sheet);
        }
    };
    if (!output.PrintLayout.Sig.vSheets.empty()) {
        walk(output.PrintLayout.Sig);
        return;
    }
    for (auto& signature : output.PrintLayout.vSignatures)
        walk(signature);
}
