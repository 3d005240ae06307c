// The quorvel program: its entry point, which takes the command line as it
// was given before the toolkit starts the application object.
#include <wx/app.h>

#include "app/CommandLine.h"
#include "app/QuorvelApp.h"
#include "platform/OpenFileLimit.h"

wxIMPLEMENT_APP_NO_MAIN(QuorvelApp);

int main(int argc, char** argv)
{
    wxDISABLE_DEBUG_SUPPORT();
    // A restore holds every archive of a long chain open at once.
    platform::RaiseOpenFileLimit();
    TakeCommandLine(argc, argv);
    return wxEntry(argc, argv);
}
