// Job tickets for the marks replacer tests: lxml writes them (support/xmr_tickets.py) from a
// JSON description into a test folder, xmllint checks them, and the JDF layer reads them.
#pragma once

#include <filesystem>
#include <string>

#include "jdf/jdf_doc.h"

namespace xmrtest {

// Writes the ticket and fails the test when lxml or xmllint does.
std::filesystem::path writeTicket(const std::filesystem::path& dir, const std::string& name,
                                  const std::string& json);
// Parses the file; a null document fails the test.
JDF::JDFDoc parseTicket(const std::filesystem::path& file);

} // namespace xmrtest
