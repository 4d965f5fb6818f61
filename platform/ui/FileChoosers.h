// Open, save and folder choosers: the desktop's own. The desktop portal's
// file chooser over the session bus when the bus offers it; else zenity or
// kdialog run as a child process; else a dialog of our own made of the
// layer's controls. The calling thread's windows keep being painted and
// served while the chooser is open; the owner is disabled meanwhile.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Window.h"

namespace velmo {

enum class TFileChooserKind { Open, Save, Folder };

// Which chooser answered.
enum class TFileChooserRoad { None, Portal, Zenity, Kdialog, Own };

struct TFileFilter {
    std::u16string Name;                   // "PDF files (*.pdf)"
    std::vector<std::u16string> Patterns;  // "*.pdf"
};

struct TFileChooserRequest {
    TFileChooserKind Kind = TFileChooserKind::Open;
    HWND Owner = nullptr;
    std::u16string Title;
    std::u16string InitialFolder;
    std::u16string FileName;  // proposed name of a save
    std::vector<TFileFilter> Filters;
    int FilterIndex = 0;      // the filter shown first, from 0
    bool Multiple = false;    // an open may return several files
};

struct TFileChooserResult {
    bool Accepted = false;  // false: cancelled, or no chooser could be shown
    std::vector<std::u16string> Files;  // full names
    int FilterIndex = -1;   // the filter in use at the end, when known
    TFileChooserRoad Road = TFileChooserRoad::None;
};

TFileChooserResult ShowFileChooser(const TFileChooserRequest& Request);

// The words of our own chooser (its title when a request names none, its
// labels and buttons), in the program's language; English until a program
// sets its own.
struct TFileChooserWords {
    std::u16string Open = u"Open";
    std::u16string Save = u"Save";
    std::u16string ChooseFolder = u"Choose a folder";
    std::u16string Choose = u"Choose";
    std::u16string Cancel = u"Cancel";
    std::u16string Name = u"Name:";
    std::u16string Folder = u"Folder:";
    std::u16string Type = u"Type:";
    // A typed name that cannot be taken, said before the name.
    std::u16string FileMissing = u"The file does not exist: ";
    std::u16string FolderMissing = u"The folder does not exist: ";
    std::u16string NotAFolder = u"This is not a folder: ";
};
void SetFileChooserWords(const TFileChooserWords& Words);
const TFileChooserWords& FileChooserWords();

// The folder every chooser starts in when its request names none; empty
// (the default): the working folder.
void SetDefaultChooserFolder(const std::u16string& Folder);
const std::u16string& DefaultChooserFolder();

// One of the user's folders as the desktop names it (XDG_PICTURES_DIR,
// XDG_DOCUMENTS_DIR, ... in $XDG_CONFIG_HOME/user-dirs.dirs, or the same
// variable in the environment), when it exists; else empty.
std::u16string XdgUserFolder(std::string_view Name);

// The one replaceable handler every file chooser goes through (the dialog
// components too), so a test can script the answers: ShowFileChooser calls
// it. Returns the previous one; null puts back the default, which tries the
// roads above in order.
using TFileDialogProc = std::function<TFileChooserResult(const TFileChooserRequest&)>;
TFileDialogProc SetFileDialogProc(TFileDialogProc Proc);
// The roads in order, whatever handler is set.
TFileChooserResult ShowDesktopFileChooser(const TFileChooserRequest& Request);

// The last road alone: our own dialog, made of the layer's "static",
// "listbox", "combobox", "edit" and "button" controls, in a modal loop.
// The name field shows the proposed name (a folder chooser: the folder it
// is in) selected, so that typing replaces it. Enter accepts the typed
// name (or opens the folder it names); a file to open or a folder to
// choose that does not exist, or a folder to save into that does not, is
// refused with a message and the chooser stays. Escape cancels. Not
// accepted when the controls cannot be made.
TFileChooserResult ShowOwnFileChooser(const TFileChooserRequest& Request);

// "Name|*.a;*.b|Name 2|*.*" (the form a dialog component's Filter takes).
// A name without patterns is dropped.
std::vector<TFileFilter> ParseFileFilter(std::u16string_view Filter);

// The local path of a file: URI, percent escapes decoded (UTF-8 bytes);
// empty for another scheme or a malformed escape.
std::u16string FileUriToPath(std::string_view Uri);

}  // namespace velmo
