#include "imposition/impo_data_sets.h"

#include "infra/dbg_client.h"

namespace RIRI {

ImpoDataIn::ImpoDataIn() : params_(std::make_unique<ImpoDataRec>()) {
    DBG_TRACE_SCOPE("ImpoDataIn::ImpoDataIn");
    ImpoDataIn::invalidate();
}

ImpoDataIn::~ImpoDataIn() {
    DBG_TRACE_SCOPE("ImpoDataIn::~ImpoDataIn");
}

void ImpoDataIn::invalidate() {
    DBG_TRACE_SCOPE("ImpoDataIn::invalidate");
    DataIn::invalidate();
}

void ImpoDataIn::setDefault() {
    DBG_TRACE_SCOPE("ImpoDataIn::setDefault");
    DataIn::setDefault();
}

bool ImpoDataIn::validate() {
    DBG_TRACE_SCOPE("ImpoDataIn::validate");
    set(true);
    return DataIn::validate();
}

ImpoDataWriter::ImpoDataWriter() {
    DBG_TRACE_SCOPE("ImpoDataWriter::ImpoDataWriter");
}

ImpoDataWriter::~ImpoDataWriter() {
    DBG_TRACE_SCOPE("ImpoDataWriter::~ImpoDataWriter");
}

ImpoDataOut::ImpoDataOut() : result_(std::make_unique<ImpoOutputRec>()) {
    DBG_TRACE_SCOPE("ImpoDataOut::ImpoDataOut");
    ImpoDataOut::invalidate();
}

ImpoDataOut::~ImpoDataOut() {
    DBG_TRACE_SCOPE("ImpoDataOut::~ImpoDataOut");
}

void ImpoDataOut::invalidate() {
    DBG_TRACE_SCOPE("ImpoDataOut::invalidate");
    DataOut::invalidate();
    ImpoOutputRec& r = *result_;
    r.vCreatedFiles.clear();
    r.vFiles.clear();
    r.numFiles = 0;
    r.vDocuments.clear();
    r.PrintLayout.vSignatures.clear();
    r.PrintLayout.Sig.vSheets.clear();
}

bool ImpoDataOut::validate() {
    constexpr const char* kName = "ImpoDataOut::validate";
    DBG_TRACE_SCOPE(kName);
    DBG_TRACE(DBG::LEVEL_TEST, kName, "Validating Imposition Results");
    if (result_->PrintLayout.Sig.vSheets.empty() && result_->PrintLayout.vSignatures.empty())
        DBG_TRACE(DBG::LEVEL_TEST, kName, "Validation failed!");
    else
        set(true);
    return DataOut::validate();
}

ImpoJobDataParser::ImpoJobDataParser() {
    DBG_TRACE_SCOPE("ImpoJobDataParser::ImpoJobDataParser");
}

ImpoJobDataParser::~ImpoJobDataParser() {
    DBG_TRACE_SCOPE("ImpoJobDataParser::~ImpoJobDataParser");
}

ImpoJobDataIn::ImpoJobDataIn() : pages_(std::make_unique<PagesMetaDataRec>()) {
    DBG_TRACE_SCOPE("ImpoJobDataIn::ImpoJobDataIn");
    ImpoJobDataIn::invalidate();
}

ImpoJobDataIn::~ImpoJobDataIn() {
    DBG_TRACE_SCOPE("ImpoJobDataIn::~ImpoJobDataIn");
}

void ImpoJobDataIn::invalidate() {
    DBG_TRACE_SCOPE("ImpoJobDataIn::invalidate");
    PagesMetaDataRec& p = *pages_;
    p.segmented = 0;
    p.vPages.clear();
    p.vSegmentStarts.clear();
    p.state = -1;
    p.vEntries.clear();
    JobDataIn::invalidate();
}

void ImpoJobDataIn::setDefault() {
    DBG_TRACE_SCOPE("ImpoJobDataIn::setDefault");
    PagesMetaDataRec& p = *pages_;
    p.vPages.clear();
    p.segmented = 0;
    p.vSegmentStarts.clear();
    p.state = 1;
    p.vEntries.clear();
    parser_.switches[1] = true;
    JobDataIn::setDefault();
}

bool ImpoJobDataIn::validate() {
    constexpr const char* kName = "ImpoJobDataIn::validate";
    DBG_TRACE_SCOPE(kName);
    set(true);
    DBG_TRACE(DBG::LEVEL_TEST, kName, "Validating Job Content Parameter");
    const std::vector<int32_t>& starts = pages_->vSegmentStarts;
    for (std::size_t i = 1; i < starts.size(); ++i)
        if (starts[i] < starts[i - 1]) {
            DBG_TRACE(DBG::LEVEL_WARNING, kName,
                      "Found invalid Job Segmentation! (Possibly a ZAD vPDF bookmark structure is "
                      "not intact)");
            set(false);
            break;
        }
    if (pages_->vPages.empty())
        DBG_TRACE(DBG::LEVEL_WARNING, kName, "No pages to impose!");
    return JobDataIn::validate();
}

ImpoAllocateScheme::ImpoAllocateScheme() {
    DBG_TRACE_SCOPE("ImpoAllocateScheme::ImpoAllocateScheme");
}

ImpoAllocateScheme::~ImpoAllocateScheme() {
    DBG_TRACE_SCOPE("ImpoAllocateScheme::~ImpoAllocateScheme");
}

ImpoMethods::ImpoMethods() {
    DBG_TRACE_SCOPE("ImpoMethods::ImpoMethods");
}

ImpoMethods::~ImpoMethods() {
    DBG_TRACE_SCOPE("ImpoMethods::~ImpoMethods");
}

ImpoParameterDataIn::ImpoParameterDataIn() {
    DBG_TRACE_SCOPE("ImpoParameterDataIn::ImpoParameterDataIn");
}

ImpoParameterDataIn::~ImpoParameterDataIn() {
    DBG_TRACE_SCOPE("ImpoParameterDataIn::~ImpoParameterDataIn");
}

ZovuZarovo::ZovuZarovo(bool debug, int32_t level, const std::wstring& application,
                       const OSPath& path)
    : BaseEngine(debug, level, application) {
    DBG_TRACE_SCOPE("ZovuZarovo::ZovuZarovo");
    input_.path = path;
    methods_.engine = this;
}

ZovuZarovo::~ZovuZarovo() {
    DBG_TRACE_SCOPE("ZovuZarovo::~ZovuZarovo");
}

} // namespace RIRI
