// JTHandler: the imposition editor's access to job tickets through the imposition engine. It
// reads a ticket into the two records of the job resources, completes and validates them, and
// writes parameters and result back, in place or under a new path. It keeps no state; the
// caller makes one for each operation. Failures are IVException.
#pragma once

#include <string>

#include "infra/os_path.h"
#include "jobticket/impo_data_rec.h"
#include "jobticket/impo_output_rec.h"

class JTHandler {
public:
    JTHandler();
    virtual ~JTHandler();

    // The two texts are working texts of the caller and are not used.
    virtual void ParseJT(const OSPath& path, ImpoDataRec& impo, JobDataRec& job,
                         std::wstring& work1, std::wstring& work2);
    // Writes into the ticket at path: the new content goes to a temporary ticket beside it,
    // made exclusively, which replaces the ticket only when complete and is removed on any
    // failure. A read-only ticket is reported to the user and throws IVException
    // ALREADY_INFORMED; every other failure (the write, the replacement) throws UNKNOWN. The
    // ticket at path is byte for byte the old one after a failure.
    virtual void SaveJT(const OSPath& path, ImpoDataRec& impo, JobDataRec& job,
                        ImpoOutputRec* result, bool fileRoute);
    virtual void SaveJTAs(const OSPath& path, ImpoDataRec& impo, JobDataRec& job,
                          ImpoOutputRec* result, bool fileRoute);
    // Completes the parameters from their imposition template (not for template jobs) and
    // validates them.
    virtual void UpdateJT(ImpoDataRec& impo, JobDataRec& job);
    // True when the engine accepts the parameters; the records take its corrections.
    bool ValidateJobTicket(ImpoDataRec& impo, JobDataRec& job);
};
