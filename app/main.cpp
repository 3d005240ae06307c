// The quorvel program: the application object and the toolkit's entry point.
#include "app/QuorvelApp.h"

wxIMPLEMENT_APP(QuorvelApp);
