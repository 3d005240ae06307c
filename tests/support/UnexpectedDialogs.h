#pragma once

#include <functional>

class wxDialog;

namespace quorvel::test {

// A modal dialog that no test expects would wait for an answer that never
// comes, and the run would hang. From this call on, each such dialog fails
// the running test and is answered Cancel instead of being shown. Dialogs
// the program is expected to show are answered through wx's testing hook
// (wxTEST_DIALOG), which comes first; a test that lets a dialog be shown
// modally, and ends it itself from inside its loop, says so with a
// ModalOnPurpose (RunModal does). TestMain calls it once.
void RefuseUnexpectedDialogs();

// While it lives, the dialogs it allows may be shown modally.
class ModalOnPurpose {
public:
    // `dialog` itself.
    explicit ModalOnPurpose(const wxDialog& dialog);
    // Each dialog for which `allows` holds.
    explicit ModalOnPurpose(std::function<bool(const wxDialog&)> allows);
    ~ModalOnPurpose();
    ModalOnPurpose(const ModalOnPurpose&) = delete;
    ModalOnPurpose& operator=(const ModalOnPurpose&) = delete;

    // Each dialog of type T.
    template <class T>
    static std::function<bool(const wxDialog&)> OfType()
    {
        return [](const wxDialog& dialog) { return dynamic_cast<const T*>(&dialog) != nullptr; };
    }

    bool Allows(const wxDialog& dialog) const { return allows(dialog); }

private:
    std::function<bool(const wxDialog&)> allows;
};

}  // namespace quorvel::test
