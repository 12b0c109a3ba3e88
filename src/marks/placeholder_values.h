// The values that fill the placeholders "$[name]" of a mark's template.
#pragma once

#include <string>
#include <utility>
#include <vector>

// Placeholder names and their values, looked up in this order.
using PlaceholderValues = std::vector<std::pair<std::string, std::string>>;
