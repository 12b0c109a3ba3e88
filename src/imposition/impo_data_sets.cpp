#include "imposition/impo_data_sets.h"

#include <algorithm>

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
    // The engine's starting layout as far as the run's checks read it: the N-up method,
    // perfect binding, centred margins, the proof media three times and one master page
    // sized from the job's pages.
    ImpoDataRec& r = *params_;
    r.impoMethod = 1;
    r.optionsFlags = 0;
    ImpoLayoutParams& L = r.PrintLayout;
    L.pageDistributionType = 2;
    L.signatureMarginMode = L"center";
    L.Media.theMConfigInfo.vMediaTypes.assign(3, MediaTypeRec());
    for (MediaTypeRec& m : L.Media.theMConfigInfo.vMediaTypes) {
        m.Resource.name = L"ProofOpenMediaSize";
        m.Resource.identifier = L"-1";
        m.dimension[0] = 28346.0;
        m.dimension[1] = 141732.0;
    }
    L.Media.numMediaTypes = 3;
    ImpoMasterPage page;
    page.name = L"Default";
    page.sizeName = L"FromPDF";
    L.vMasterPages = {page};
}

bool ImpoDataIn::validate() {
    constexpr const char* kName = "ImpoDataIn::validate";
    DBG_TRACE_SCOPE(kName);
    ImpoDataRec& r = *params_;
    ImpoLayoutParams& L = r.PrintLayout;
    int32_t* assign = L.Media.theMAssign;
    DBG_TRACE(DBG::LEVEL_TEST, kName, "Validating Parameter for Imposition Method: " << r.impoMethod);
    if (assign[0] < 0 || assign[0] > 2) {
        DBG_TRACE(DBG::LEVEL_WARNING, kName,
                  "Validation Media Assignment (Media.theMAssign) failed! Set default: 1");
        assign[0] = 1;
    }
    if (assign[1] < 0 || assign[1] > 2) {
        DBG_TRACE(DBG::LEVEL_WARNING, kName,
                  "Validation Media Assignment (Media.theMAssign) failed! Set default: 2");
        assign[1] = 2;
    }
    const int32_t n = L.Media.numMediaTypes;
    for (int i = 0; i < 3; ++i) {
        if (n < 1)
            assign[i] = 0;
        else if (n <= 2)
            assign[i] = std::min(assign[i], n - 1);
    }
    bool valid = false;
    if (r.impoMethod == 1) {
        valid = true;
        const double* b = L.spreadBox;
        if (b[0] >= b[2] || b[1] >= b[3]) {
            DBG_TRACE(DBG::LEVEL_INFO, kName,
                      "Found invalid Spread Box: " << b[0] << "," << b[1] << "," << b[2] << ","
                                                   << b[3] << " -> forcing 'FromPDF' mode.");
            L.fromPDFMode = 1;
        }
        if (L.spreadType == 1 && L.backOnFront) {
            DBG_TRACE(DBG::LEVEL_INFO, kName,
                      "No Schema Backsurface specified for Work-and-turn or tumble (OneSidedFront "
                      "+ BackOnFront) -> forcing BackOnFront to 'false'...");
            L.backOnFront = 0;
        }
        auto limit = [&](int32_t& v, int32_t most, const char* axis, const char* type) {
            if (v > most) {
                DBG_TRACE(DBG::LEVEL_WARNING, kName,
                          "Found " << axis << " > " << most << " for Page Distribution Type "
                                   << type << "! -> Restricted " << axis << " to " << most);
                v = most;
            }
        };
        switch (L.pageDistributionType) {
        case 1:
            limit(L.numberUpX, 20, "Nx", "Consecutive");
            limit(L.numberUpY, 20, "Ny", "Consecutive");
            break;
        case 2:
            limit(L.numberUpX, 2, "Nx", "PerfectBound");
            limit(L.numberUpY, 2, "Ny", "PerfectBound");
            break;
        case 3:
        case 7:
            limit(L.numberUpX, 2, "Nx", "SaddleStitch");
            limit(L.numberUpY, 2, "Ny", "SaddleStitch");
            if (L.numberUpX <= 0) {
                DBG_TRACE(DBG::LEVEL_WARNING, kName, "Found invalid Nx <= 0");
                valid = false;
            }
            if (L.numberUpY <= 0) {
                DBG_TRACE(DBG::LEVEL_WARNING, kName, "Found invalid Ny <= 0");
                valid = false;
            }
            break;
        default:
            break;
        }
        if (L.vMasterPages.empty()) {
            DBG_TRACE(DBG::LEVEL_WARNING, kName, "No Master Pages defined (vMasterPages.empty())");
            valid = false;
        }
        if (!valid)
            DBG_TRACE(DBG::LEVEL_WARNING, kName,
                      "Validation of Parameters for Imposition Method: " << r.impoMethod
                                                                         << " failed!");
    } else if (r.impoMethod == 2) {
        const ImpoTemplateRef& t = r.Template;
        const bool complete = !t.Template.identifier.empty() && !t.Template.name.empty() &&
                              !t.Data.Sig.vSheets.empty();
        if (complete) {
            if (t.Data.templateType == L"Unknown") {
                DBG_TRACE(DBG::LEVEL_WARNING, kName,
                          "Validation of Parameters for Imposition Method "
                              << r.impoMethod
                              << ": Template Type unknown! -> Setting it to 'From Template'");
                r.Template.Data.templateType = L"FromT";
            }
            if (t.creepMode == L"Unknown")
                DBG_TRACE(DBG::LEVEL_WARNING, kName,
                          "Validation of Parameters for Imposition Method " << r.impoMethod
                                                                            << ": Creep Mode unknown!");
            valid = true;
        } else {
            DBG_TRACE(DBG::LEVEL_WARNING, kName,
                      "Validation of Parameters for Imposition Method: " << r.impoMethod
                                                                         << " failed!");
            DBG_TRACE(DBG::LEVEL_WARNING, kName,
                      "<<< Actual Template Imposition Parameter >>>"
                          << "\nImposition Template Resource ID          : " << t.Template.identifier
                          << "\nImposition Template Resource Name        : " << t.Template.name
                          << "\n---------------------------------\nImposition Template File Name"
                             "            : "
                          << t.Template.path.getPath()
                          << "\nTemplate Type                            : " << t.Data.templateType
                          << "\nCreep Mode                               : " << t.creepMode
                          << "\nCreep Value                              : " << t.creepValue);
            DBG_TRACE(DBG::LEVEL_WARNING, kName,
                      "Number of Sheets in Signature(s): " << t.Data.Sig.vSheets.size());
        }
    } else if (r.impoMethod != 0) {
        DBG_TRACE(DBG::LEVEL_WARNING, kName, "Invalid Method Selector");
    }
    set(valid);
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
