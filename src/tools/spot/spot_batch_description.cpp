#include "tools/spot/spot_batch_description.h"

#include "toolui/batch_description.h"
#include "toolui/tool_environment.h"

char* DescribeSpotParams(const char* setName, char* buffer, size_t size) {
    if (!buffer || size == 0)
        return nullptr;
    BatchDescriptionWriter out(buffer, size);
    out.line(AppText("IDS_STAT_LOCAL_SET") + ": " + (setName ? setName : ""));
    return out.finish();
}

