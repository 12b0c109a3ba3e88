// What a tool's run works on: the bound document or files the user chooses, and the pages of
// another file.
#pragma once

// The panels' run buttons choose files instead of the bound document while Shift is held.
enum class RunTarget : bool { BoundDocument, ChosenFiles };

// All the file's pages, or the current selection kept (mode and intervals) as far as the file
// has pages.
enum class FileRange : bool { AllPages, SelectionKept };
