// JobResPrt: a job handed over through a ".prd" parameter file (JOBNAME, JOBID, JTPATH and the
// optional SHEETNMBR and PAGENMBR), shown as a layout preview and never saved. Its constructor
// never fails: a file that cannot be used is reported to the user and clears valid.
#pragma once

#include <memory>

#include "impose_editor/job_res.h"

class JobResPrt : public JobRes {
public:
    explicit JobResPrt(const OSPath& path);
    ~JobResPrt() override;

    bool CanSaveJT() const override { return false; }
    VVURIResolver* GetURIResolver() override { return ownResolver_.get(); }
    bool IsParameterFileJob() const override { return true; }
    // Evaluates the file's keys into the job; IVException UNKNOWN naming what is missing.
    void EvalParamFile(const OSPath& path);

private:
    std::unique_ptr<VVURIResolver> ownResolver_;
};
