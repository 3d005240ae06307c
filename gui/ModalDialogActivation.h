#pragma once

#include <wx/modalhook.h>

// Makes every modal dialog of the program, the toolkit's own message boxes
// and file dialogs too, ask to be the active window once it is shown (see
// FocusWhenShown): the toolkit's message box activates its parent window
// first, and a window manager may then leave the keyboard with the parent.
// Registered for its lifetime; the program has one for its whole run.
class ModalDialogActivation : public wxModalDialogHook {
public:
    ModalDialogActivation() { Register(); }
    ~ModalDialogActivation() override { Unregister(); }
    ModalDialogActivation(const ModalDialogActivation&) = delete;
    ModalDialogActivation& operator=(const ModalDialogActivation&) = delete;

protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog* /*dialog*/) override {}
};
