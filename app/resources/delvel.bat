#!/bin/sh
# delvel.bat: Velmoran's deinstall step, run by the program from its data
# folder as "delvel.bat DELVELOK" after the user confirmed twice.
#
# With the argument DELVELOK it removes Velmoran's own data files, its dBase
# export files and the engine's transaction control file from the folder this
# script lives in, and nothing else. Without
# that argument it does nothing, so running it by accident is harmless.
[ "$#" -eq 1 ] && [ "$1" = "DELVELOK" ] || exit 0

folder=$(dirname -- "$0")
cd -- "$folder" || exit 1

for label in ACTIVITY CLIENT CONTROL DATES DURLIST GROUP GROUPRESOURCES RESACT RESOURCES \
    ROUTINEACT SPECIAL USERPREF WEEKDAY; do
    set -- "$@" "$label.TWL"
done
shift # the DELVELOK argument
# The dBase export files, and the engine's transaction control file.
set -- "$@" ACTIVDB.dbf DATESDBF.dbf RESOURCESDBF.dbf GROUPDBF.dbf GRPRESDBF.dbf \
    Clientdb.dbf RESACTDB.dbf tarnwell.tcf

for f in "$@"; do
    # Only plain files (or links, which rm removes without touching their target).
    if [ -f "$f" ] || [ -L "$f" ]; then
        rm -f -- "$f"
    fi
done
exit 0
