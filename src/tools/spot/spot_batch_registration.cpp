#include "tools/spot/spot_batch_registration.h"

#include <cstring>
#include <memory>

#include "infra/dbg_loggers.h"
#include "settings/spot_data.h"
#include "tools/spot/pdf_batch_spot.h"
#include "tools/spot/spot_batch_description.h"
#include "toolui/color_table_list.h"
#include "toolui/settings_file.h"
#include "toolui/tool_environment.h"
#include "toolui/tool_run_context.h"

namespace {

std::unique_ptr<PDFBatchSpot> gSpotBatchCommand;

void spotBatchDescribe(const void* record, int32_t, std::vector<std::string>& lines) {
    const auto* name = static_cast<const std::string*>(record);
    for (std::string& line : DescribeSpotBatchLines(name ? *name : std::string()))
        lines.push_back(std::move(line));
}

void spotBatchNothing(int32_t) {}

} // namespace

std::vector<std::string> DescribeSpotBatchLines(const std::string& setName) {
    // The description text: zero-ended lines closed by an empty one.
    char buffer[PDFBatch::kMaxDescriptionLine];
    std::vector<std::string> lines;
    const char* end = DescribeSpotParams(setName.c_str(), buffer, sizeof buffer);
    for (const char* p = buffer; end && p < end && *p; p += std::strlen(p) + 1)
        lines.emplace_back(p);
    return lines;
}

PDFBatchSpot* RegisterSpotBatch(BatchHooks::Dialog editParameters, int32_t value,
                                const std::string& shippedSets) {
    if (gSpotBatchCommand)
        return gSpotBatchCommand.get();
    std::string setFolder;
    {
        // The model makes the set folder when it is missing.
        SpotData model;
        setFolder = model.GetSettingsFolder();
    }
    const BatchHooks hooks = ModuleBatchHooks(editParameters, value, &spotBatchDescribe,
                                              &spotBatchNothing, &spotBatchNothing);
    const std::string title = "Ruriz Adariz: " + AppText("IDS_LIC_Spot_KRVS");
    gSpotBatchCommand = std::make_unique<PDFBatchSpot>(DBG::tempFolder().c_str(), setFolder.c_str(),
                                                       &GetColorTableList, "Tovanex 2021",
                                                       title.c_str(), hooks, shippedSets.c_str());
    return gSpotBatchCommand.get();
}

void ReleaseSpotBatch() {
    gSpotBatchCommand.reset();
}

PDFBatchSpot* SpotBatchCommand() {
    return gSpotBatchCommand.get();
}
