/*
 * Keeps a process-wide list of living ModalOnPurpose objects, each adding itself when made and
 * removing itself when destroyed. The hook that RefuseUnexpectedDialogs registers checks each
 * modal dialog against that list: an allowed one is shown as usual, any other fails the running
 * test and is cancelled.
 */
#include "support/UnexpectedDialogs.h"

#include <algorithm>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include <wx/dialog.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>

#include <gtest/gtest.h>

namespace quorvel::test {

namespace {

// A function-local static, so the list exists before the first allowance's constructor uses it.
std::vector<const ModalOnPurpose*>& Living()
{
    static std::vector<const ModalOnPurpose*> allowances;
    return allowances;
}

std::string Describe(wxDialog& dialog)
{
    if (auto* box = dynamic_cast<wxMessageDialog*>(&dialog))
        return "A message box \"" + box->GetMessage().utf8_string() + "\"";
    return "A dialog \"" + dialog.GetTitle().utf8_string() + "\" (" + typeid(dialog).name() + ")";
}

class UnexpectedDialogHook : public wxModalDialogHook {
protected:
    int Enter(wxDialog* dialog) override
    {
        const std::vector<const ModalOnPurpose*>& living = Living();
        if (std::any_of(living.begin(), living.end(),
                        [dialog](const ModalOnPurpose* allowance) { return allowance->Allows(*dialog); }))
            return wxID_NONE;
        ADD_FAILURE() << Describe(*dialog) << " was shown unexpectedly";
        return wxID_CANCEL;
    }
};

}  // namespace

void RefuseUnexpectedDialogs()
{
    // Registered once, to the end of the process and its static destructors.
    static const UnexpectedDialogHook* const hook = [] {
        // Never deleted, so the hook stays registered for the rest of the process.
        auto* made = new UnexpectedDialogHook;
        made->Register();
        return made;
    }();
    static_cast<void>(hook);
}

// Allows only that very object, compared by address.
ModalOnPurpose::ModalOnPurpose(const wxDialog& dialog)
    : ModalOnPurpose([&dialog](const wxDialog& shown) { return &shown == &dialog; })
{
}

ModalOnPurpose::ModalOnPurpose(std::function<bool(const wxDialog&)> allows) : allows(std::move(allows))
{
    Living().push_back(this);
}

ModalOnPurpose::~ModalOnPurpose()
{
    std::vector<const ModalOnPurpose*>& living = Living();
    // Each object was pushed once by its own constructor, so find meets it here.
    living.erase(std::find(living.begin(), living.end(), this));
}

}  // namespace quorvel::test
