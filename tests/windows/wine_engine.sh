#!/bin/sh
# tavin.exe under Wine in the place of the engine binary, for the tests that start one
# (TAVIN_ENGINE=this script): $TAVIN_WINDOWS_EXE is the program, $TAVIN_WINE the Wine loader.
exec "${TAVIN_WINE:-/usr/lib/wine/wine64}" "$TAVIN_WINDOWS_EXE" "$@"
