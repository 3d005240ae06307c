#!/bin/sh
# Create Quorvel Backup Job: sends /createbackupjob with each of the selected folders to Quorvel.
# Installed by Quorvel, which also removes it.
# X-Quorvel-Installed=true
# Nautilus lists the selection in NAUTILUS_SCRIPT_SELECTED_URIS, one
# percent-encoded URI a line, which carries every name whole; the names it
# also passes as arguments lose their % sequences on the way.
exec @QUORVEL_REQUEST@ /createbackupjob --uris "${NAUTILUS_SCRIPT_SELECTED_URIS:-}"
