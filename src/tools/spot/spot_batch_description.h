// The description of a spot-colour batch command's parameters as the host's batch list shows
// them (toolui/batch_description.h): the parameter set.
#pragma once

#include <cstddef>

// One line, the set's name after the text of "IDS_STAT_LOCAL_SET" (none: nothing after it).
// Answers the end of the text; null for a buffer of no size.
char* DescribeSpotParams(const char* setName, char* buffer, size_t size);
