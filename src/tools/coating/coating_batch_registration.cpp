/*
 * Keeps the module's single coating batch command and supplies the lines that describe its record.
 * Registration finds the ink tables through a short-lived CoatingData model and hands the command
 * the describing callback. That callback maps the record to a CoatingBatchDescription, has the
 * text written to a buffer and splits it into lines. The pointers given out are valid until the
 * command is released.
 */
#include "tools/coating/coating_batch_registration.h"

#include <cstring>
#include <memory>

#include "infra/dbg_loggers.h"
#include "settings/coating_data.h"
#include "tools/coating/coating_batch_description.h"
#include "tools/coating/pdf_batch_varnish.h"
#include "toolui/dialog_data.h"
#include "toolui/tool_environment.h"
#include "toolui/tool_run_context.h"

namespace {

std::unique_ptr<PDFBatchVarnish> gCoatingBatchCommand;

// A null record is described with the default parameters.
void coatingBatchDescribe(const void* record, int32_t, std::vector<std::string>& lines) {
    const auto* params = static_cast<const VarnishBatchParams*>(record);
    for (std::string& line : DescribeCoatingBatchLines(params ? *params : VarnishBatchParams()))
        lines.push_back(std::move(line));
}

} // namespace

std::vector<std::string> DescribeCoatingBatchLines(const VarnishBatchParams& params) {
    CoatingBatchDescription d;
    // The record spells no ink as "none", the description as an empty name.
    d.ink = params.colorName == "none" ? std::string() : params.colorName;
    d.amount = params.colorValue;
    d.spread = params.spread;
    d.flags = params.objectKinds;
    d.fullPage = params.fullPage;
    d.roundJoins = params.roundJoins;
    d.unitPreference = CoatingUnitPreference();
    // The description text: zero-ended lines closed by an empty one.
    char buffer[512];
    std::vector<std::string> lines;
    const char* end = DescribeCoatingParams(d, buffer, sizeof buffer);
    // Each step passes a line and its zero byte; an empty line or the end of the text stops the
    // walk, and a null end gives no lines. Lines at or over the limit are left out whole.
    for (const char* p = buffer; end && p < end && *p; p += std::strlen(p) + 1)
        if (std::strlen(p) < PDFBatch::kMaxDescriptionLine)
            lines.emplace_back(p);
    return lines;
}

PDFBatchVarnish* RegisterCoatingBatch(BatchHooks::Dialog editParameters, int32_t value) {
    // A second call gets the existing command; its arguments are ignored.
    if (gCoatingBatchCommand)
        return gCoatingBatchCommand.get();
    std::string inkFile, shippedInkFile;
    {
        // The model makes its settings folder when it is missing; the tables are found as the
        // window finds them.
        CoatingData model;
        const FileLookup tables = model.SetFileLookup();
        inkFile = tables.userFolder() + CoatingData::kInkFile;
        if (!tables.installFolder().empty())
            shippedInkFile = tables.installFolder() + CoatingData::kInkFile;
    }
    const BatchHooks hooks = ModuleBatchHooks(editParameters, value, &coatingBatchDescribe);
    gCoatingBatchCommand = std::make_unique<PDFBatchVarnish>(
        DBG::tempFolder().c_str(), inkFile.c_str(), "Tovanex 2021", "Coating Editor", hooks,
        shippedInkFile.c_str());
    return gCoatingBatchCommand.get();
}

void ReleaseCoatingBatch() {
    gCoatingBatchCommand.reset();
}

PDFBatchVarnish* CoatingBatchCommand() {
    return gCoatingBatchCommand.get();
}
