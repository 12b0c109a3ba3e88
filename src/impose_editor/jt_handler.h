// JTHandler: the imposition editor's access to job tickets through the imposition engine. It
// reads a ticket into the two records of the job resources, completes and validates them, and
// writes parameters and result back, in place or under a new path. It keeps no state; the
// caller makes one for each operation. Failures are IVException.
#pragma once

#include <functional>
#include <string>

#include "infra/os_path.h"
#include "jobticket/impo_data_rec.h"
#include "jobticket/impo_output_rec.h"

namespace RIRI {
class ImpoDataWriter;
}

class JTHandler {
public:
    // How a save reaches the ticket: as a JDF document through the engine's JDF writer (the
    // job resources' road), or through its job-ticket file writer.
    enum class Route { JDF, File };

    JTHandler();
    virtual ~JTHandler();

    // The two texts are working texts of the caller and are not used.
    virtual void ParseJT(const OSPath& path, ImpoDataRec& impo, JobDataRec& job,
                         std::wstring& work1, std::wstring& work2);
    // Writes into the ticket at path: the new content goes to a temporary ticket beside it,
    // made exclusively, and so do the own tickets of the alternative layouts that are written
    // again; they replace the old files together, only when all are complete, and are removed
    // on any failure. A read-only ticket (the job's or an alternative's to be replaced) is
    // reported to the user and throws IVException ALREADY_INFORMED; every other failure (the
    // write, the replacement) throws UNKNOWN. After a failure every file is byte for byte the
    // old one and no new one is left.
    virtual void SaveJT(const OSPath& path, ImpoDataRec& impo, JobDataRec& job,
                        ImpoOutputRec* result, Route route);
    // Under a new path; from is the job's ticket so far, which the new one is written into
    // when it is an order system's (see writeTickets), else the new ticket is made anew. A
    // ticket written into from another folder names its files (relative URLs) from the new one.
    virtual void SaveJTAs(const OSPath& path, ImpoDataRec& impo, JobDataRec& job,
                          ImpoOutputRec* result, Route route, const OSPath& from = OSPath());
    // Completes the parameters from their imposition template (not for template jobs) and
    // validates them.
    virtual void UpdateJT(ImpoDataRec& impo, JobDataRec& job);
    // True when the engine accepts the parameters; the records take its corrections.
    bool ValidateJobTicket(ImpoDataRec& impo, JobDataRec& job);

    // The job as the ticket a save writes into states it (as read from it or last saved into
    // it), or null. With it, what the job did not change stays as the ticket states it (the
    // grid and folding scheme of an order system's NumberUp), and a save without a result
    // that would write no value differently leaves the ticket as it was read, byte for byte
    // (Save As copies it so).
    const ImpoDataRec* impoAsRead = nullptr;
    const JobDataRec* jobAsRead = nullptr;

private:
    // What the staged ticket starts as: a copy of from when that is a ticket the editor did
    // not write whole (an order system's), else empty; or a copy of from whoever wrote it (a
    // fixed layout's own ticket, which holds the Layout).
    enum class Start { FromOrderTicket, FromAnyTicket };
    // Runs put on a writer whose ticket is a temporary beside path, then moves it and the
    // alternatives' tickets into place together; the failures as SaveJT says. A ticket copied
    // from another folder has its relative URLs rebased to path's. From an order system's
    // ticket without a result, the job as read is written into a second copy (the
    // alternatives' tickets named, not written again): when the two read the same and no
    // alternative's ticket changed, the save changes nothing and from is kept (copied to path)
    // as it was.
    using Put =
        std::function<void(RIRI::ImpoDataWriter&, const OSPath&, ImpoDataRec&, JobDataRec&)>;
    // Whether the save writes the imposition's result beside the parameters.
    enum class Result : bool { Left, Written };
    void writeTickets(const OSPath& path, const OSPath& from, Start start, ImpoDataRec& impo,
                      JobDataRec& job, Result result, const char* function,
                      const char* engineWords, const char* moveWords, const Put& put);
};
