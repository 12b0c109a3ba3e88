#include "views/host_texts.h"

#include <strings.h>

#include "core/host.h"

namespace fphost {

namespace {

struct Entry {
    HostText id;
    const char* english;
    const char* german;
};

// In the order of HostText.
constexpr Entry kTexts[] = {
    {HostText::MenuFile, "File", "Datei"},
    {HostText::ItemOpen, "Open...", "Öffnen..."},
    {HostText::ItemSave, "Save", "Speichern"},
    {HostText::ItemSaveAs, "Save As...", "Speichern unter..."},
    {HostText::ItemClose, "Close", "Schließen"},
    {HostText::ItemQuit, "Quit", "Beenden"},
    {HostText::MenuEdit, "Edit", "Bearbeiten"},
    {HostText::ItemUndo, "Undo", "Rückgängig"},
    {HostText::ItemRedo, "Redo", "Wiederholen"},
    {HostText::ItemCut, "Cut", "Ausschneiden"},
    {HostText::ItemCopy, "Copy", "Kopieren"},
    {HostText::ItemPaste, "Paste", "Einfügen"},
    {HostText::ItemClear, "Clear", "Löschen"},
    {HostText::ItemSelectAll, "Select All", "Alles auswählen"},
    {HostText::MenuView, "View", "Anzeige"},
    {HostText::ItemZoomIn, "Zoom In", "Vergrößern"},
    {HostText::ItemZoomOut, "Zoom Out", "Verkleinern"},
    {HostText::ItemFitPage, "Fit Page", "Ganze Seite"},
    {HostText::ItemNextPage, "Next Page", "Nächste Seite"},
    {HostText::ItemPreviousPage, "Previous Page", "Vorherige Seite"},
    {HostText::MenuWindow, "Window", "Fenster"},
    {HostText::MenuExtensions, "Extensions", "Erweiterungen"},
    {HostText::MenuHelp, "Help", "Hilfe"},
    {HostText::ItemExtensionsHelp, "Extensions Help", "Hilfe zu Erweiterungen"},
    {HostText::ItemAboutExtensions, "About Extensions", "Über Erweiterungen"},
    {HostText::ToolHand, "Hand", "Hand"},
    {HostText::ToolSelect, "Select", "Auswahl"},
    {HostText::ToolZoom, "Zoom", "Zoom"},
    {HostText::TipHand, "Hand tool", "Hand-Werkzeug"},
    {HostText::TipSelect, "Select tool", "Auswahlwerkzeug"},
    {HostText::TipZoom, "Zoom tool", "Zoom-Werkzeug"},
    {HostText::ButtonCancel, "_Cancel", "_Abbrechen"},
    {HostText::ButtonOpen, "_Open", "_Öffnen"},
    {HostText::ButtonSave, "_Save", "_Speichern"},
    {HostText::ButtonDontSave, "Do_n't Save", "_Nicht speichern"},
    {HostText::ButtonUnlock, "_Unlock", "_Entsperren"},
    {HostText::OpenTitle, "Open", "Öffnen"},
    {HostText::SaveAsTitle, "Save As", "Speichern unter"},
    {HostText::PdfFilesFilter, "PDF files (*.pdf)", "PDF-Dateien (*.pdf)"},
    {HostText::SaveChangesTitle, "Save Changes", "Änderungen speichern"},
    {HostText::SaveChangesQuestion, "Save the changes to \"%s\" before closing?",
     "Änderungen an „%s“ vor dem Schließen speichern?"},
    {HostText::SaveChangesLost, "Changes not saved are lost.",
     "Nicht gespeicherte Änderungen gehen verloren."},
    {HostText::SaveFailed, "The document could not be saved as %s: ",
     "Das Dokument konnte nicht als %s gespeichert werden: "},
    {HostText::PasswordTitle, "Password", "Kennwort"},
    {HostText::PasswordToOpen, "“%s” is protected by a password.",
     "„%s“ ist durch ein Kennwort geschützt."},
    {HostText::PasswordToChange, "“%s” does not allow changes; its owner password lifts that.",
     "„%s“ lässt keine Änderungen zu; das Kennwort des Eigentümers hebt das auf."},
    {HostText::PasswordWrong, "The password was not correct; try again.",
     "Das Kennwort war nicht richtig; bitte erneut versuchen."},
    {HostText::Untitled, "Untitled", "Unbenannt"},
};

static_assert(sizeof kTexts / sizeof kTexts[0] == static_cast<size_t>(HostText::Untitled) + 1,
              "every host text has its entry");

constexpr bool inOrder() {
    for (size_t i = 0; i < sizeof kTexts / sizeof kTexts[0]; ++i)
        if (static_cast<size_t>(kTexts[i].id) != i)
            return false;
    return true;
}
static_assert(inOrder(), "the host texts are listed in the order of HostText");

} // namespace

bool hostTextsGerman() {
    const std::string& code = Host::instance().config().uiLanguage;
    return strcasecmp(code.c_str(), "DEU") == 0 || strcasecmp(code.c_str(), "GER") == 0;
}

const char* hostText(HostText id) {
    const Entry& e = kTexts[static_cast<size_t>(id)];
    return hostTextsGerman() ? e.german : e.english;
}

std::string hostText(HostText id, const std::string& name) {
    std::string text = hostText(id);
    const size_t at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, name);
    return text;
}

} // namespace fphost
