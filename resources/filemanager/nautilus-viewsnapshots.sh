#!/bin/sh
# View Quorvel Snapshots: sends /viewsnapshots with each of the selected files to Quorvel.
# Installed by Quorvel, which also removes it.
# X-Quorvel-Installed=true
# Nautilus lists the selection in NAUTILUS_SCRIPT_SELECTED_URIS, one
# percent-encoded URI a line, which carries every name whole; the names it
# also passes as arguments lose their % sequences on the way.
exec @QUORVEL_REQUEST@ /viewsnapshots --uris "${NAUTILUS_SCRIPT_SELECTED_URIS:-}"
