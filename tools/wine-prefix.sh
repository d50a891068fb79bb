#!/usr/bin/env bash
# A fresh Wine prefix for the Windows tests: 64-bit, the null display driver (windows, in-place
# activation and message boxes work headless, no X server), no prompts for Mono or Gecko.
#   source tools/wine-prefix.sh FOLDER     sets WINEPREFIX and the rest, makes the prefix, keeps one
#                                          wineserver up for the run (stop it with: wineserver -k)

prefix="${1:?usage: source tools/wine-prefix.sh FOLDER}"
wine_dir=/usr/lib/wine
export WINEPREFIX="$(realpath -m "$prefix")" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export PATH="$wine_dir:$PATH"
unset DISPLAY
WINE="$wine_dir/wine64"
export WINE
mkdir -p "$WINEPREFIX"
"$WINE" wineboot -i >/dev/null 2>&1
"$wine_dir/wineserver" -w
"$WINE" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
"$wine_dir/wineserver" -k || true
"$wine_dir/wineserver" -w
# One server for every test program of the run, instead of one started and stopped for each.
"$wine_dir/wineserver" -p5
"$WINE" cmd /c exit >/dev/null 2>&1 </dev/null
