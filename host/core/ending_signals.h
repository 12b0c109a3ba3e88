// Ending on a signal as desktop programs end: SIGTERM, SIGHUP, SIGINT and the other signals that
// end a process by default without a fault (SIGQUIT, SIGPIPE, SIGXCPU, SIGALRM, SIGUSR1,
// SIGUSR2) end the host at once, asking nothing and saving nothing, with the signal's own exit
// status. A file being written at that moment is never left half written: the host writes
// through temporary files renamed once whole, and the ones alive at the signal are removed
// before the process ends. A file-size limit (SIGXFSZ) fails the write that passes it instead.
#pragma once

#include <string>

namespace fphost {

// Installs the handlers for the signals the process does not ignore (a run started under
// nohup keeps ignoring SIGHUP). A batch run takes SIGINT as a cancel while it runs.
void installEndingSignals();

// Makes a temporary file, marked for removal should a signal end the process while the mark
// lives. The mark is set before the file exists (a file made first and marked after stayed
// behind when the signal came between). `pattern` ends in XXXXXX as mkstemp takes it and
// receives the name made; `fd` the open descriptor, -1 with errno set when none was made.
// Files beyond the few slots there are go unmarked (they stay behind, as without a mark).
class TempFileMark {
public:
    TempFileMark(std::string& pattern, int* fd);
    ~TempFileMark();
    TempFileMark(const TempFileMark&) = delete;
    TempFileMark& operator=(const TempFileMark&) = delete;

private:
    int slot_ = -1;
};

} // namespace fphost
