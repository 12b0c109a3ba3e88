// Job tickets for the job-ticket tests: written by lxml (tests/jobticket/support/tickets.py)
// or given as text, in a fresh folder, and checked with xmllint.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "jdf/jdf_doc.h"
#include "jdf/jdf_layout.h"
#include "support/test_support.h"

namespace jttest {

inline const char* const kKVX = "http://www.korvantis.com/schema/KVX";
inline const char* const kJDFNS = "http://www.CIP4.org/JDFSchema_1_1";

// A JDF root in the JDF and KVX namespaces around body; rootAttributes go on the root.
std::string ticket(const std::string& body, const std::string& rootAttributes = "");

// A Combined ticket whose job links one LayoutPreparationParams ("lp") with the attributes and
// the children given.
std::string preparationTicket(const std::string& attributes, const std::string& body = "");

// Runs tickets.py with the arguments; returns its standard output (it fails the test on error).
std::string runTickets(const std::vector<std::string>& args);
// The same with images.py (images and mark PDFs).
std::string runImages(const std::vector<std::string>& args);

// The Front and Back surfaces of a Layout in document order, as tickets.py check walks them.
std::vector<JDF::JDFSurface> frontAndBackSurfaces(const JDF::JDFLayout& layout);

// Writes text to dir/name and returns the path.
std::filesystem::path writeTicket(const std::filesystem::path& dir, const std::string& name,
                                  const std::string& text);

// xmllint --noout --nonet on the file: empty when it passes, else its output.
std::string xmllintProblems(const std::filesystem::path& file);

// The canonical form (lxml C14N, blank text dropped) of a file, or of a file with the listed
// XPath attribute selections (//*/@name forms) removed first.
std::string canonicalForm(const std::filesystem::path& file,
                          const std::vector<std::string>& dropAttributes = {});

} // namespace jttest
