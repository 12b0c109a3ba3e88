// Worker threads of a conversion run's large images: a job cut into independent bands runs on
// a bounded number of threads, each band writing only its own part of the result, so that the
// result is the same for any number of threads. Workers touch no document object and report
// nothing: the caller copies out what they read and reports on its own thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// Hardware threads, at most 8 and at least 1.
int cmmWorkerCount();

// Runs work(0) .. work(bands - 1) on up to threads threads, the caller's among them, and
// returns when every band has ended. Fewer threads run it when no more can be started. The
// first exception a band throws is thrown again here after the others have stopped.
void cmmRunBands(int bands, int threads, const std::function<void(int)>& work);

// Flate (zlib) encoding in runs of cmmFlateRunBytes input bytes, each run primed with the 32 KiB
// before it and ended on a byte boundary: the same bytes for any number of threads, and for
// input of one run the bytes of zlib's compress at level 6. False when zlib fails (out is then
// emptied).
constexpr size_t cmmFlateRunBytes = size_t(256) << 10;
bool cmmFlateEncode(const uint8_t* data, size_t size, int threads, std::vector<uint8_t>& out);
