// The default button of a notebook page: the window's default (what Enter presses) only while
// its page is current, so that Enter on another page never runs a hidden page's action.
#pragma once

class wxButton;

// Makes the button its window's default.
void MakePageDefaultButton(wxButton* button);
// Takes the default from the button when it has it; the window is then left without one.
void DropPageDefaultButton(wxButton* button);
