// The quick-help window: a modeless window beside the host with a short formatted help text
// (a topic) for the tool the user works with, its texts from the tool text table. Its
// position, and its size per topic, are kept in the global settings ("DlgHelpPos",
// "DlgHelpSize_<topic>"). Closing it only hides it; its owner deletes it.
#pragma once

#include <wx/dialog.h>

class wxCloseEvent;
class wxRichTextCtrl;
class wxRichTextStyleSheet;

class DlgHelp : public wxDialog {
public:
    // The tool's own tips, or those of path editing with the polygon editor.
    enum class HelpTopic : bool { Tool, PathEdit };
    // toolIndex: the palette's page (0 report ... 9 optimise).
    DlgHelp(wxWindow* parent, int toolIndex, HelpTopic topic);
    ~DlgHelp() override;

    // Writes the topic of the tool and mode; nothing when both are those shown.
    void ShowTopic(int toolIndex, HelpTopic topic);
    void OnClose(wxCloseEvent& event);
    // Whether the paragraph's style ends with it or stays on for the text that follows.
    enum class StyleEnd : bool { Open, Ended };
    void WriteParagraph(const char* style, const char* key, StyleEnd end);
    void RestoreGeometry();
    void SaveGeometry();

    wxRichTextCtrl* text() const { return text_; }
    // The suffix of the topic's size key ("PathEdit", "Geom", "Cmm", "Coat", "Trap", "Select").
    const char* TopicSuffix() const;

private:
    wxRichTextCtrl* text_ = nullptr;
    wxRichTextStyleSheet* styles_ = nullptr;
    bool pathEdit_ = false;
    int toolIndex_ = 10;

    wxDECLARE_EVENT_TABLE();
};
