#!/usr/bin/env bash
# Asset folders broken the ways copies break: `assets check` and the game refuse each one with
# exit 1 and the same message naming the file, neither aborts, and the game makes no store.
set -u
game=$1
tool=$2
assets=$3
root=$4
rm -rf "$root"
mkdir -p "$root"
fail=0

# name | damage (run with $copy set to a copy of the shipped assets) | words of the message
while IFS='|' read -r name damage words; do
  [ -z "$name" ] && continue
  copy="$root/$name"
  cp -r "$assets" "$copy"
  eval "$damage"
  err=$(timeout 60 "$tool" assets check --assets "$copy" 2>&1 >/dev/null); got=$?
  [ $got -eq 1 ] || { echo "$name: assets check exited $got, expected 1: $err"; fail=1; }
  grep -qF -- "$words" <<<"$err" || { echo "$name: assets check does not say '$words': $err"; fail=1; }
  grep -q "terminate called" <<<"$err" && { echo "$name: assets check aborted"; fail=1; }
  err=$(timeout 60 "$game" --headless --frames 5 --assets "$copy" --data-dir "$root/$name-data" 2>&1 >/dev/null); got=$?
  [ $got -eq 1 ] || { echo "$name: the game exited $got, expected 1: $err"; fail=1; }
  grep -qF -- "$words" <<<"$err" || { echo "$name: the game does not say '$words': $err"; fail=1; }
  grep -q "terminate called" <<<"$err" && { echo "$name: the game aborted"; fail=1; }
  [ ! -e "$root/$name-data/prefs.sqlite3" ] || { echo "$name: the game made a store"; fail=1; }
done <<'CASES'
number-beyond-a-double|sed -i 's/"startXp": 500/"startXp": 1e999/' "$copy/settings/gameplay.json"|settings/gameplay.json:4:14: invalid JSON: number overflow parsing '1e999'
link-loop|ln -s loop2.json "$copy/loop1.json"; ln -s loop1.json "$copy/loop2.json"|loop1.json: cannot read the file: Too many levels of symbolic links
template-nested-12000-deep|python3 -c "print('{\"\$type\": \"Template\", \"root\": ' + '{\"children\": [' * 12000 + '{}' + ']}' * 12000 + '}')" >"$copy/actors/deep.json"|actors/deep.json: arrays and objects nest deeper than 128 levels
key1-not-key-material|sed -i 's/"key1": "[^"]*"/"key1": "garbage"/' "$copy/core/core.json"|core/core.json: /key1: not key material
key1-missing|sed -i '/"key1"/d' "$copy/core/core.json"|core/core.json: Game Specific encryption key required
empty-scene|echo '{"$type": "Scene", "objects": []}' >"$copy/scenes/main.json"|scenes/main.json: /objects: expected at least one object node, found an empty array
no-dinosaur|python3 -c "import json, sys; p = sys.argv[1]; d = json.load(open(p)); d['data']['dinos'] = []; json.dump(d, open(p, 'w'), indent=2)" "$copy/settings/game_settings.json"|settings/game_settings.json: /data/dinos: lists no dinosaur
CASES
exit $fail
