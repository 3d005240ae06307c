#pragma once

// The questions and messages of the snapshot and restore requests, and the
// snapshot's save dialog. The program's windows install the real dialogs
// with Installed<RequestPrompts>; tests install answers of their own. With
// none installed every question counts as cancelled (No, nothing chosen)
// and a message goes nowhere.
//
// Threads: GUI thread only; the dialogs are modal, without a parent window.
// A worker that needs one hands it to the GUI thread and waits.

#include <vector>

#include <wx/string.h>

#include "core/ui/Installed.h"

class RequestPrompts {
public:
    enum class Icon { Information, Error };

    // A message box with an OK button, the icon and the program's icon.
    virtual void ShowMessage(const wxString& text, const wxString& caption, Icon icon) = 0;
    // A question with the buttons Yes and No and the information icon; true
    // for Yes.
    virtual bool AskYesNo(const wxString& text, const wxString& caption) = 0;
    // A choice of one of `choices`; the index chosen, or -1 when cancelled.
    virtual int ChooseOne(const wxString& message, const wxString& caption, const std::vector<wxString>& choices) = 0;
    // A save-as dialog titled `title` for the file `filePath`: proposing its
    // name, opening in its folder (where that folder exists, else in the
    // home folder), with the file type `filter` ("TXT files (*.txt)|*.txt"),
    // asking before an existing file is replaced. The chosen full path, or
    // empty text when cancelled.
    virtual wxString ChooseSaveLocation(const wxString& title, const wxString& filePath, const wxString& filter) = 0;

    // Through the installed prompts.
    static void ShowMessageWithCurrent(const wxString& text, const wxString& caption, Icon icon)
    {
        if (RequestPrompts* prompts = Installed<RequestPrompts>::Current())
            prompts->ShowMessage(text, caption, icon);
    }
    static bool AskYesNoWithCurrent(const wxString& text, const wxString& caption)
    {
        RequestPrompts* prompts = Installed<RequestPrompts>::Current();
        return prompts && prompts->AskYesNo(text, caption);
    }
    static int ChooseOneWithCurrent(const wxString& message, const wxString& caption,
                                    const std::vector<wxString>& choices)
    {
        RequestPrompts* prompts = Installed<RequestPrompts>::Current();
        return prompts ? prompts->ChooseOne(message, caption, choices) : -1;
    }
    static wxString ChooseSaveLocationWithCurrent(const wxString& title, const wxString& filePath,
                                                  const wxString& filter)
    {
        RequestPrompts* prompts = Installed<RequestPrompts>::Current();
        return prompts ? prompts->ChooseSaveLocation(title, filePath, filter) : wxString();
    }

protected:
    ~RequestPrompts() = default;
};
