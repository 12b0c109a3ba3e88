// The imposition data sets over the engine's bases: the imposition parameters (ImpoDataIn),
// the result (ImpoDataOut), the job content (ImpoJobDataIn) with its parser, the engine's
// input (ImpoParameterDataIn) and the methods holder of the algorithm object (ImpoMethods).
// The imposition run itself (ImpoAllocateScheme's phases) and the parameter checks of
// ImpoDataIn::validate are the engine's first share and not here yet.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "imposition/impo_allocate_scheme.h"
#include "imposition/riri_data.h"
#include "jobticket/impo_output_rec.h"
#include "jobticket/impo_sheet_rec.h"

namespace RIRI {

class ZovuZarovo;

// The imposition parameters of a run, beside the job-ticket data of DataIn.
class ImpoDataIn : public DataIn {
public:
    ImpoDataIn();
    ~ImpoDataIn() override;
    void invalidate() override;
    void setDefault() override;
    bool validate() override;

    ImpoDataRec& params() { return *params_; }
    const ImpoDataRec& params() const { return *params_; }

private:
    std::unique_ptr<ImpoDataRec> params_;
};

// The result writer's state over the ticket writer.
class ImpoDataWriter : public DataWriter {
public:
    ImpoDataWriter();
    ~ImpoDataWriter() override;

    OSPath markFileFolder;
    std::wstring folderURL;
    bool switches[4] = {true, true, true, true};
    int16_t shortValue = 1;
    int32_t value = 0;
};

// The result of one imposition run.
class ImpoDataOut : public DataOut {
public:
    ImpoDataOut();
    ~ImpoDataOut() override;
    // Empties the result's lists (files, documents, signatures, the print-layout sheets).
    void invalidate() override;
    // Valid once the result holds a signature or a print-layout sheet; never cleared here.
    bool validate() override;

    ImpoOutputRec& result() { return *result_; }
    const ImpoOutputRec& result() const { return *result_; }
    ImpoDataWriter& writer() { return writer_; }
    // The running output sheet number.
    int32_t sheetNumber = 1;

private:
    std::unique_ptr<ImpoOutputRec> result_;
    ImpoDataWriter writer_;
};

class ImpoJobDataParser : public JobDataParser {
public:
    ImpoJobDataParser();
    ~ImpoJobDataParser() override;

    int32_t counters[2] = {0, 0};
    bool switches[2] = {true, true};
};

// The job's content: its pages, colours and segments.
class ImpoJobDataIn : public JobDataIn {
public:
    ImpoJobDataIn();
    ~ImpoJobDataIn() override;
    void invalidate() override;
    void setDefault() override;
    // Segment starts must not decrease; a job without pages is only warned about.
    bool validate() override;

    PagesMetaDataRec& pages() { return *pages_; }
    ImpoJobDataParser& parser() { return parser_; }

private:
    ImpoJobDataParser parser_;
    std::unique_ptr<PagesMetaDataRec> pages_;
};

class ImpoMethods : public Methods {
public:
    ImpoMethods();
    ~ImpoMethods() override;

    ImpoAllocateScheme& scheme() { return scheme_; }
    ImpoDataOut& output() { return output_; }
    ZovuZarovo* engine = nullptr; // set by the engine that owns the holder
    int32_t value = 0;

private:
    ImpoAllocateScheme scheme_;
    ImpoDataOut output_;
};

// The engine's input: parameters and job-ticket data, job content, and a path.
class ImpoParameterDataIn {
public:
    ImpoParameterDataIn();
    ~ImpoParameterDataIn();

    ImpoDataIn parameters;
    ImpoJobDataIn content;
    OSPath path;
};

// The engine facade: its input and the methods holder, which knows its engine.
class ZovuZarovo : public BaseEngine {
public:
    ZovuZarovo(bool debug, int32_t level, const std::wstring& application, const OSPath& path);
    ~ZovuZarovo() override;

    ImpoParameterDataIn& input() { return input_; }
    ImpoMethods& methods() { return methods_; }

private:
    ImpoParameterDataIn input_;
    ImpoMethods methods_;
};

} // namespace RIRI
