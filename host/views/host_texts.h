// The host's own texts: its menus, tool buttons, file dialogs, the save question and its other
// notes, in the language the host reports to plug-ins (HostConfig::uiLanguage, taken from
// --language or else the locale), so the host and the plug-in speak one language. The host
// has English and German texts; any other language shows the English ones.
#pragma once

#include <string>

namespace fphost {

enum class HostText {
    // Menus and their items
    MenuFile,
    ItemOpen,
    ItemSave,
    ItemSaveAs,
    ItemClose,
    ItemQuit,
    MenuEdit,
    ItemUndo,
    ItemRedo,
    ItemCut,
    ItemCopy,
    ItemPaste,
    ItemClear,
    ItemSelectAll,
    MenuView,
    ItemZoomIn,
    ItemZoomOut,
    ItemFitPage,
    ItemNextPage,
    ItemPreviousPage,
    MenuWindow,
    MenuExtensions,
    MenuHelp,
    ItemExtensionsHelp,
    ItemAboutExtensions,
    // The host's tools on its toolbar
    ToolHand,
    ToolSelect,
    ToolZoom,
    TipHand,
    TipSelect,
    TipZoom,
    // Dialogs; texts with "%s" take a file name
    ButtonCancel,
    ButtonOpen,
    ButtonSave,
    ButtonDontSave,
    ButtonUnlock,
    OpenTitle,
    SaveAsTitle,
    PdfFilesFilter,
    SaveChangesTitle,
    SaveChangesQuestion,
    SaveChangesLost,
    SaveFailed,
    PasswordTitle,
    PasswordToOpen,
    PasswordToChange,
    PasswordWrong,
    Untitled,
    // Dialogs of a failed open
    OpenFailed,
    // The error codes' texts (ASGetErrorString); ErrUnknown takes the code, its system and its
    // number (printf: %08X, %d, %d); ErrCodeTail takes the code in hex
    ErrNoError,
    ErrGeneral,
    ErrNoMemory,
    ErrBadParm,
    ErrBadUnlock,
    ErrNotImplemented,
    ErrResourceLoadFailed,
    ErrCancelled,
    ErrNoUI,
    ErrNumberOutOfRange,
    ErrBadHFT,
    ErrPermissionDenied,
    ErrFileGeneral,
    ErrFileNotFound,
    ErrFileIO,
    ErrFileEOF,
    ErrFilePermission,
    ErrFileBadPath,
    ErrFileWritePermission,
    ErrFileDiskFull,
    ErrFileTooLarge,
    ErrCosGeneral,
    ErrCosInvalidObj,
    ErrCosExpectedNumber,
    ErrCosExpectedBoolean,
    ErrCosExpectedName,
    ErrCosExpectedString,
    ErrCosExpectedDict,
    ErrCosExpectedArray,
    ErrCosExpectedStream,
    ErrCosArrayBounds,
    ErrCosDocMismatch,
    ErrCosBadFilter,
    ErrCosStreamClosed,
    ErrCosStreamDamaged,
    ErrSyntaxGeneral,
    ErrSyntaxNumberRange,
    ErrSyntaxInlineImage,
    ErrBadFile,
    ErrNeedPassword,
    ErrBadPassword,
    ErrUnknownSecurity,
    ErrNeedsRepair,
    ErrSaveFailed,
    ErrDamaged,
    ErrBadPageNumber,
    ErrNotAPage,
    ErrBadAnnotIndex,
    ErrDrawFailed,
    ErrFontNotFound,
    ErrFontBad,
    ErrUnknown,
    ErrCodeTail,
};

// The text in the host's language (UTF-8; GTK's mnemonic marks "_" where the text is a label).
const char* hostText(HostText id);

// The text with its "%s" replaced by `name` (a file name, taken as it is).
std::string hostText(HostText id, const std::string& name);

// True when the host's texts are German (the host's language code DEU or its older form GER).
bool hostTextsGerman();

} // namespace fphost
