// The pages a tool's run over another file works on.
#pragma once

// All the file's pages, or the current selection kept (mode and intervals) as far as the file
// has pages.
enum class FileRange : bool { AllPages, SelectionKept };
