// The page's coating record over any bytes: the input is the page's "KRVS_Tools" dictionary
// (its "CD" ink descriptions, its "Varnish" record of the coating inks, a trapping record's
// "TrapInfo"), written into a one-page document that paints the coating ink "Varnish". The
// coating tool reads it as it does for a page it is shown (the page's inks and their records),
// coats the page with the ink from its shipped ink table, saves it as the tool saves, and the
// saved file is read again: a page coated with the ink must show it. An input that begins with
// "%PDF" is the whole file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../support/small_pdf.h"
#include "base/any_info.h"
#include "base/config_file.h"
#include "base/file_path.h"
#include "base/object.h"
#include "coating/varnish_handler.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "fpsdk/calls.h"
#include "fuzz_host_binding.h"
#include "pdf/doc/pdf_tool.h"
#include "reader_files.h"

namespace {

// One page with a rectangle in the Separation "Varnish" and the record as object 5.
std::string coatedPage(const std::string& record) {
    const std::string content = "q /hv1 cs 1 scn 10 10 200 200 re f Q\n";
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /TrimBox [10 10 585 832] "
        "/Contents 4 0 R /KRVS_Tools 5 0 R /Resources << /ColorSpace << /hv1 [/Separation "
        "/Varnish /DeviceCMYK << /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0.1 0 0.5 0] "
        "/N 1 >>] >> >> >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
            "endstream",
        record,
    };
    return fuzzfiles::pdfFile(objects);
}

struct Inks {
    std::unique_ptr<SColTable> table;
    Inks() {
        bindHost();
        ConfigFile file;
        bool ok = false;
        if (file.Read(FUZZ_RESOURCES "/ColorTables/SCVarnish") == ConfigFile::kOk)
            table = std::make_unique<SColTable>(file, &ok);
        if (!ok || !table || !table->find("Varnish"))
            std::abort(); // the shipped table holds the coating ink
    }
};

struct Tool {
    AnyInfo info;
    std::unique_ptr<PDFTool> tool;
    // target: where save writes (none: the file itself).
    explicit Tool(const std::filesystem::path& file, const std::filesystem::path& target = {}) {
        tool = std::make_unique<PDFTool>(FilePath(file.c_str()), FilePath(target.c_str()),
                                         FilePath(file.parent_path().c_str()), &info, nullptr,
                                         nullptr, FilePath());
    }
    bool open() const { return tool->getPDDoc() && tool->numPages() > 0; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Inks inks;
    const std::filesystem::path dir = fuzzreaders::freshFolder("coating");
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::string pdf = input.rfind("%PDF", 0) == 0 ? input : coatedPage(input);
    const std::filesystem::path file = dir / "page.pdf";
    fuzzfiles::writeBytes(file, reinterpret_cast<const uint8_t*>(pdf.data()), pdf.size());
    int32_t coated = 0;
    {
        Tool doc(file, dir / "coated.pdf");
        if (!doc.open()) {
            fuzzfiles::checkFileHandles();
            return 0;
        }
        SColor* ink = inks.table->find("Varnish");
        ObjRef<VarnishHandler> h =
            ObjRef<VarnishHandler>::adopt(new VarnishHandler(doc.tool.get(), 0, inks.table.get()));
        VarnishHandler::CoatingParams params;
        params.ink = ink;
        coated = h->createCoating(params, VarnishHandler::Existing::Removed, nullptr);
        h->releasePages();
        if (coated > 0)
            doc.tool->save(PDFTool::Save::Full);
    }
    if (coated > 0 && std::filesystem::exists(dir / "coated.pdf")) {
        Tool again(dir / "coated.pdf");
        if (again.open()) {
            ObjRef<VarnishHandler> h = ObjRef<VarnishHandler>::adopt(
                new VarnishHandler(again.tool.get(), 0, inks.table.get()));
            if (again.info.hasErrors() == false && !h->inks()->contains("Varnish"))
                std::abort(); // the coated page shows its coating ink
            h->removeCoating(inks.table->find("Varnish"), VarnishHandler::CoatingInk::Removed,
                             nullptr);
        }
    }
    fuzzfiles::checkFileHandles();
    return 0;
}
