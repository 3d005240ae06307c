#!/bin/sh
# View Quorvel Snapshots: sends /viewsnapshots with each of the selected files to Quorvel.
# Installed by Quorvel, which also removes it.
# Nautilus passes each selected name as an argument, whatever characters it
# holds, relative to the folder the script runs in; the client makes it full.
client=@QUORVEL_REQUEST@
for selected in "$@"; do
    "$client" /viewsnapshots "$selected"
done
