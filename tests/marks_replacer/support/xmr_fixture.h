// Job tickets for the marks replacer tests: lxml writes them (support/xmr_tickets.py) from a
// JSON description into a test folder, xmllint checks them, and the JDF layer reads them.
#pragma once

#include <filesystem>
#include <string>

#include "jdf/jdf_doc.h"
#include "marks_replacer/marks_replacer.h"

namespace xmrtest {

// Writes the ticket and fails the test when lxml or xmllint does.
std::filesystem::path writeTicket(const std::filesystem::path& dir, const std::string& name,
                                  const std::string& json);
// Parses the file; a null document fails the test.
JDF::JDFDoc parseTicket(const std::filesystem::path& file);
// Writes and parses a ticket and makes its root the marks replacer's job node (after the
// job reset); the document must outlive the marks replacer's use of it.
JDF::JDFDoc loadJob(const std::filesystem::path& dir, const std::string& json,
                    MarksReplacer& replacer);
// A PDF of n numbered pages (ReportLab), checked with qpdf --check.
std::filesystem::path writePages(const std::filesystem::path& file, int n);
// The first page of `from` with a QR code of the content (the project's generator, module 2)
// placed as a form at (x, y), saved as `to`; the bars in the named colour when one is given.
void placeQrCode(const std::filesystem::path& from, const std::filesystem::path& to,
                 const char* content, double x, double y, const char* barInk = nullptr);
// The same with a barcode of that type (6 Code 128, 32 QR) and module width.
void placeBarcode(const std::filesystem::path& from, const std::filesystem::path& to, int type,
                  const char* content, double x, double y, double module,
                  const char* barInk = nullptr);
// A URL-to-path callback that maps "file://" URLs to their paths and refuses the others.
bool fileUrlToPath(const JDF::WString& url, JDF::WString& path, void* data);

} // namespace xmrtest
