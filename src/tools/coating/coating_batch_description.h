// The description of a coating batch command's parameters as the host's batch list shows them
// (toolui/batch_description.h): the coating ink and amount, the object kinds, the spread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct CoatingBatchDescription {
    std::string ink;          // empty: none
    double amount = 1;        // 0..1
    double spread = 0;        // points
    int32_t flags = 0;        // the object kinds (CoatingData::ObjectFlags)
    bool fullPage = true;
    bool roundJoins = true;
    // The host preference "KRVSSCVhUnit": 1 mm, 2 cm, 3 pt, 4 inch, 5 um; 0 or less points.
    int32_t unitPreference = 0;
};

// Answers the end of the text (the last zero byte); null for a buffer of no size.
char* DescribeCoatingParams(const CoatingBatchDescription& params, char* buffer, size_t size);
// The unit preference as the host holds it.
int32_t CoatingUnitPreference();
