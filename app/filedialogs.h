#pragma once
// The Open and Save dialogs of the main window. Behind an interface so tests can answer them.
#include "foundation/containers.h"

#include <windows.h>

class FileDialogs {
  public:
    virtual ~FileDialogs();
    // The chosen file name, or an empty text when the dialog was cancelled.
    virtual string AskOpenName(HWND owner) = 0;
    virtual string AskSaveName(HWND owner) = 0;
};

// The common dialogs (null restores them); returns the previous replacement or null.
FileDialogs *SetFileDialogs(FileDialogs *dialogs);
FileDialogs &CurrentFileDialogs();

// `name` with an extension equal to `extension` but for case written as `extension` is (Wine's Save dialog appends
// the default extension in lower case; file names ignore case, so the file is the same). Other names unchanged.
string WithExtensionCaseOf(const char *name, const char *extension);
