// The system's file and folder dialogs. SDL2 has none: the dialog is
// Debian's zenity, started without a shell, its answer read from its output.
// While it is open the SDL events are pumped every 30 ms; a quit request
// that arrives meanwhile is pushed back as a quit event after the dialog
// closed, while SIGINT and SIGTERM end the program and zenity at once
// (DialogSignalScope). Without zenity the dialog counts as cancelled (and is
// logged).
#pragma once

enum class FileDialogKind { kFolder, kOpenFile, kSaveFile };

// A filter as a name and extensions separated by ';' ("bin;zip"), or "*".
struct FileDialogFilter {
  const char* name;
  const char* pattern;
};

// Called once when the dialog ends: the chosen path, or null when nothing
// was chosen.
using FileDialogCallback = void (*)(void* user, const char* path);

// Shows the dialog and waits for it; the callback runs before this returns.
// `location` is the folder to start in (folder and open-file dialogs) or the
// suggested file name (save-file dialog); null for none.
void file_dialog_show(FileDialogKind kind, const char* title, const FileDialogFilter* filters, int filter_count,
                      const char* location, FileDialogCallback callback, void* user);
