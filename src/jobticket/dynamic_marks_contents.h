// The dynamic marks of a "DynamicMarks" file: each mark's name with its default values and
// the names of its variables, as the ticket reader hands them to the imposition engine.
#pragma once

#include <string>
#include <vector>

struct DynamicMarkEntry {
    std::wstring name;
    std::vector<std::wstring> defaultValues;
    std::vector<std::wstring> variableValues;
};

struct DynamicMarksContents {
    // The file's URI, as the ticket names it.
    std::wstring uri;
    std::vector<DynamicMarkEntry> marks;
};
