#!/bin/sh
# View Quorvel Snapshots: sends /viewsnapshots with each of the selected files to Quorvel.
# Installed by Quorvel, which also removes it.
client=@QUORVEL_REQUEST@
if [ -n "${NAUTILUS_SCRIPT_SELECTED_FILE_PATHS:-}" ]; then
    # One path a line; a local folder's selection is listed here.
    printf '%s\n' "$NAUTILUS_SCRIPT_SELECTED_FILE_PATHS" | while IFS= read -r selected; do
        if [ -n "$selected" ]; then
            "$client" /viewsnapshots "$selected"
        fi
    done
else
    for selected in "$@"; do
        "$client" /viewsnapshots "$selected"
    done
fi
