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
    {HostText::OpenFailed,
     "The file %s could not be opened: ", "Die Datei %s konnte nicht geöffnet werden: "},
    {HostText::ErrNoError, "No error.", "Kein Fehler."},
    {HostText::ErrGeneral, "An internal error occurred.", "Ein interner Fehler ist aufgetreten."},
    {HostText::ErrNoMemory, "Out of memory.", "Nicht genügend Arbeitsspeicher."},
    {HostText::ErrBadParm, "Bad parameter.", "Ungültiger Parameter."},
    {HostText::ErrBadUnlock, "Bad unlock.", "Ungültige Freigabe."},
    {HostText::ErrNotImplemented, "This operation is not available in this host.",
     "Dieser Vorgang ist in diesem Host nicht verfügbar."},
    {HostText::ErrResourceLoadFailed, "A resource could not be loaded.",
     "Eine Ressource konnte nicht geladen werden."},
    {HostText::ErrCancelled, "The operation was cancelled.", "Der Vorgang wurde abgebrochen."},
    {HostText::ErrNoUI, "There is no user interface: the host runs headless.",
     "Es gibt keine Benutzeroberfläche: der Host läuft ohne Fenster."},
    {HostText::ErrNumberOutOfRange, "A number is out of range.",
     "Eine Zahl liegt außerhalb des zulässigen Bereichs."},
    {HostText::ErrBadHFT, "Bad host function table.", "Ungültige Funktionstabelle des Hosts."},
    {HostText::ErrPermissionDenied, "The document's permissions do not allow this operation.",
     "Die Berechtigungen des Dokuments lassen diesen Vorgang nicht zu."},
    {HostText::ErrFileGeneral, "A file error occurred.", "Ein Dateifehler ist aufgetreten."},
    {HostText::ErrFileNotFound, "The file could not be found.", "Die Datei wurde nicht gefunden."},
    {HostText::ErrFileIO, "An input/output error occurred.",
     "Ein Ein-/Ausgabefehler ist aufgetreten."},
    {HostText::ErrFileEOF, "Unexpected end of file.", "Unerwartetes Dateiende."},
    {HostText::ErrFilePermission, "Permission denied.", "Zugriff verweigert."},
    {HostText::ErrFileBadPath, "Bad file name.", "Ungültiger Dateiname."},
    {HostText::ErrFileWritePermission, "The file cannot be written.",
     "Die Datei kann nicht geschrieben werden."},
    {HostText::ErrFileDiskFull, "The disk is full, or the user's quota is used up.",
     "Der Datenträger ist voll, oder das Kontingent des Benutzers ist aufgebraucht."},
    {HostText::ErrFileTooLarge, "The file would be larger than the system allows.",
     "Die Datei würde größer werden, als das System erlaubt."},
    {HostText::ErrCosGeneral, "The PDF file holds an object that cannot be read.",
     "Die PDF-Datei enthält ein Objekt, das nicht gelesen werden kann."},
    {HostText::ErrCosInvalidObj,
     "A PDF object was used after its document was closed, or in another document.",
     "Ein PDF-Objekt wurde nach dem Schließen seines Dokuments oder in einem anderen Dokument "
     "verwendet."},
    {HostText::ErrCosExpectedNumber, "A PDF object is not a number where a number is needed.",
     "Ein PDF-Objekt ist keine Zahl, wo eine Zahl nötig ist."},
    {HostText::ErrCosExpectedBoolean, "A PDF object is not a boolean where a boolean is needed.",
     "Ein PDF-Objekt ist kein Wahrheitswert, wo ein Wahrheitswert nötig ist."},
    {HostText::ErrCosExpectedName, "A PDF object is not a name where a name is needed.",
     "Ein PDF-Objekt ist kein Name, wo ein Name nötig ist."},
    {HostText::ErrCosExpectedString, "A PDF object is not a string where a string is needed.",
     "Ein PDF-Objekt ist keine Zeichenkette, wo eine Zeichenkette nötig ist."},
    {HostText::ErrCosExpectedDict, "A PDF object is not a dictionary where a dictionary is needed.",
     "Ein PDF-Objekt ist kein Wörterbuch, wo ein Wörterbuch nötig ist."},
    {HostText::ErrCosExpectedArray, "A PDF object is not an array where an array is needed.",
     "Ein PDF-Objekt ist kein Array, wo ein Array nötig ist."},
    {HostText::ErrCosExpectedStream, "A PDF object is not a stream where a stream is needed.",
     "Ein PDF-Objekt ist kein Datenstrom, wo ein Datenstrom nötig ist."},
    {HostText::ErrCosArrayBounds, "An index lies outside a PDF array.",
     "Ein Index liegt außerhalb eines PDF-Arrays."},
    {HostText::ErrCosDocMismatch, "PDF objects of two different documents were mixed.",
     "PDF-Objekte zweier verschiedener Dokumente wurden vermischt."},
    {HostText::ErrCosBadFilter,
     "A stream's data cannot be decoded: its filter is unknown or fails.",
     "Die Daten eines Datenstroms können nicht dekodiert werden: sein Filter ist unbekannt oder "
     "schlägt fehl."},
    {HostText::ErrCosStreamClosed, "The stream was read after its document was closed.",
     "Der Datenstrom wurde nach dem Schließen seines Dokuments gelesen."},
    {HostText::ErrCosStreamDamaged, "A stream's data is damaged: it ends early or fails its check.",
     "Die Daten eines Datenstroms sind beschädigt: sie enden zu früh oder bestehen ihre Prüfung "
     "nicht."},
    {HostText::ErrSyntaxGeneral, "The PDF file has a syntax error.",
     "Die PDF-Datei hat einen Syntaxfehler."},
    {HostText::ErrSyntaxNumberRange, "A number in the PDF file is out of range.",
     "Eine Zahl in der PDF-Datei liegt außerhalb des zulässigen Bereichs."},
    {HostText::ErrSyntaxInlineImage, "An inline image in a page's content is damaged.",
     "Ein eingebettetes Bild im Inhalt einer Seite ist beschädigt."},
    {HostText::ErrBadFile, "The file is not a PDF file, or is damaged beyond repair.",
     "Die Datei ist keine PDF-Datei oder ist nicht mehr zu reparieren."},
    {HostText::ErrNeedPassword, "The file is encrypted and needs a password to open.",
     "Die Datei ist verschlüsselt und braucht zum Öffnen ein Kennwort."},
    {HostText::ErrBadPassword, "The file is encrypted and the password given does not open it.",
     "Die Datei ist verschlüsselt, und das angegebene Kennwort öffnet sie nicht."},
    {HostText::ErrUnknownSecurity,
     "The file is encrypted by a security handler this program cannot open (only the standard "
     "password handler is known).",
     "Die Datei ist mit einem Sicherheitsverfahren verschlüsselt, das dieses Programm nicht öffnen "
     "kann (nur das Standardverfahren mit Kennwort ist bekannt)."},
    {HostText::ErrNeedsRepair, "The file is damaged and was not opened, as repair was not allowed.",
     "Die Datei ist beschädigt und wurde nicht geöffnet, da eine Reparatur nicht erlaubt war."},
    {HostText::ErrSaveFailed, "The document could not be saved; the old file is left as it was.",
     "Das Dokument konnte nicht gespeichert werden; die alte Datei bleibt, wie sie war."},
    {HostText::ErrDamaged,
     "The file is damaged beyond repair: no catalog or page could be recovered.",
     "Die Datei ist nicht mehr zu reparieren: weder Katalog noch Seiten konnten wiederhergestellt "
     "werden."},
    {HostText::ErrBadPageNumber, "There is no page with that number.",
     "Es gibt keine Seite mit dieser Nummer."},
    {HostText::ErrNotAPage, "The object is not a page.", "Das Objekt ist keine Seite."},
    {HostText::ErrBadAnnotIndex, "There is no annotation with that number.",
     "Es gibt keine Anmerkung mit dieser Nummer."},
    {HostText::ErrDrawFailed, "The page could not be drawn.",
     "Die Seite konnte nicht dargestellt werden."},
    {HostText::ErrFontNotFound, "The font was not found.", "Die Schrift wurde nicht gefunden."},
    {HostText::ErrFontBad, "The font is damaged or of a kind that cannot be used.",
     "Die Schrift ist beschädigt oder von einer Art, die nicht verwendet werden kann."},
    {HostText::ErrUnknown, "Error 0x%08X (system %d, code %d).",
     "Fehler 0x%08X (System %d, Code %d)."},
    {HostText::ErrCodeTail, " (error %s)", " (Fehler %s)"},
};

static_assert(sizeof kTexts / sizeof kTexts[0] == static_cast<size_t>(HostText::ErrCodeTail) + 1,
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
