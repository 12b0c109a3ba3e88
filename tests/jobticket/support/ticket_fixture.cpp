#include "jobticket/support/ticket_fixture.h"

#include <gtest/gtest.h>

namespace jttest {

std::string ticket(const std::string& body, const std::string& rootAttributes) {
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<JDF xmlns=\"") + kJDFNS +
           "\" xmlns:KVX=\"" + kKVX + "\" ID=\"root\" Version=\"1.3\" " + rootAttributes + ">" +
           body + "</JDF>\n";
}

std::string preparationTicket(const std::string& attributes, const std::string& body) {
    return ticket("<ResourcePool><LayoutPreparationParams ID=\"lp\" Class=\"Parameter\" " +
                      attributes + ">" + body +
                      "</LayoutPreparationParams></ResourcePool><ResourceLinkPool>"
                      "<LayoutPreparationParamsLink rRef=\"lp\" Usage=\"Input\"/>"
                      "</ResourceLinkPool>",
                  "Type=\"Combined\"");
}

namespace {

std::string runSupportScript(const char* script, const std::vector<std::string>& args) {
    std::vector<std::string> argv{
        fptest::python3(), (fptest::sourceDir() / "tests/jobticket/support" / script).string()};
    argv.insert(argv.end(), args.begin(), args.end());
    fptest::RunResult r = fptest::runProgram(argv);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    return r.out;
}

} // namespace

std::string runTickets(const std::vector<std::string>& args) {
    return runSupportScript("tickets.py", args);
}

std::string runImages(const std::vector<std::string>& args) {
    return runSupportScript("images.py", args);
}

std::vector<JDF::JDFSurface> frontAndBackSurfaces(const JDF::JDFLayout& layout) {
    std::vector<JDF::JDFSurface> out;
    for (const JDF::JDFSignature& sig : layout.GetSignatureVector())
        for (const JDF::JDFSheet& sheet : sig.GetSheetVector())
            for (const JDF::JDFSurface& s : sheet.GetSurfaceVector())
                if (s.GetSide() == "Front" || s.GetSide() == "Back")
                    out.push_back(s);
    return out;
}

std::filesystem::path writeTicket(const std::filesystem::path& dir, const std::string& name,
                                  const std::string& text) {
    std::filesystem::path p = dir / name;
    fptest::writeFile(p, text);
    return p;
}

std::string xmllintProblems(const std::filesystem::path& file) {
    fptest::RunResult r = fptest::runProgram({"xmllint", "--noout", "--nonet", file.string()});
    return r.exitCode == 0 && r.out.empty() ? std::string()
                                            : r.out + "(exit " + std::to_string(r.exitCode) + ")";
}

std::string canonicalForm(const std::filesystem::path& file,
                          const std::vector<std::string>& dropAttributes) {
    std::vector<std::string> args{"c14n", file.string()};
    args.insert(args.end(), dropAttributes.begin(), dropAttributes.end());
    return runTickets(args);
}

} // namespace jttest
