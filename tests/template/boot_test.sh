#!/usr/bin/env bash
# Boots the real game headless twice on one data folder and reads the save back; a broken asset
# folder must stop the game before it starts; the shipped assets must check clean.
set -u
game=$1
tool=$2
assets=$3
work=$4
rm -rf "$work"
mkdir -p "$work"
fail=0

for i in 1 2; do
  "$game" --headless --frames 30 --data-dir "$work/data" --assets "$assets" 2>"$work/boot$i.log" ||
    { echo "boot $i failed with $?"; cat "$work/boot$i.log"; fail=1; }
done
save=$("$tool" save decode --data-dir "$work/data" --assets "$assets") || { echo "save decode failed"; fail=1; }
version=$("$game" --version | cut -d' ' -f2)
for pair in "\"RunCounter\": \"2\"" "\"CoreVersion\": \"1\"" "\"FirstTimeAppVersion\": \"$version\"" \
            "\"LastAppVersion\": \"$version\""; do
  grep -qF "$pair" <<<"$save" || { echo "the save lacks $pair:"; echo "$save"; fail=1; }
done

"$tool" assets check --assets "$assets" >/dev/null || { echo "the shipped assets do not check clean"; fail=1; }
"$tool" assets check --assets >/dev/null 2>&1; code=$?
[ $code -eq 2 ] || { echo "assets check without a folder after --assets exited $code, expected 2"; fail=1; }

cp -r "$assets" "$work/broken"
sed -i 's/"startXp": 500/"startXp": "lots"/' "$work/broken/settings/gameplay.json"
err=$("$game" --headless --frames 5 --data-dir "$work/data2" --assets "$work/broken" 2>&1); code=$?
[ $code -eq 1 ] || { echo "a broken asset folder exited $code, expected 1"; fail=1; }
grep -qF 'settings/gameplay.json: /startXp: expected an integer, found the string "lots"' <<<"$err" ||
  { echo "the broken asset was not named:"; echo "$err"; fail=1; }
[ ! -e "$work/data2/prefs.sqlite3" ] || { echo "the game started although an asset was broken"; fail=1; }
exit $fail
