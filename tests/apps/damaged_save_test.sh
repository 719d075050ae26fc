#!/usr/bin/env bash
# Saves damaged in the ways a device damages them: the game falls back through the ring, keeps
# every entry it cannot read where the tool can list and restore it, and `save decode` reads
# with the same fall-back without changing anything.
set -u
game=$1
tool=$2
assets=$3
root=$4
rm -rf "$root"
mkdir -p "$root"
fail=0

# Three launches: both entries of the ring hold a save, the backup counts at least two runs.
seed="$root/seed"
for _ in 1 2 3; do
  "$game" --headless --frames 30 --data-dir "$seed" >/dev/null 2>&1 || { echo "seeding run failed"; exit 1; }
done

sql() { python3 -c "import sqlite3, sys; c = sqlite3.connect(sys.argv[1]); c.execute(sys.argv[2]); c.commit()" "$1/prefs.sqlite3" "$2"; }
current() { python3 -c "import sqlite3, sys; c = sqlite3.connect(sys.argv[1]); r = c.execute(\"select value from prefs where key = '_secured__LastSlot'\").fetchone(); i = r[0] if r else 0; print('_secured_' if i <= 0 else '_secured__%d' % i)" "$1/prefs.sqlite3"; }
runs() { "$tool" save decode --data-dir "$1" --assets "$assets" 2>/dev/null | python3 -c "import json, sys; print(json.load(sys.stdin).get('RunCounter', 0))" 2>/dev/null || echo 0; }
kept() { "$tool" save unreadable --data-dir "$1" --assets "$assets" | tail -n +2 | wc -l; }

# name | damage (run with $data set; $cur is the current entry's key) | entries kept aside after a launch
while IFS='|' read -r name damage keep; do
  [ -z "$name" ] && continue
  data="$root/$name"
  cp -r "$seed" "$data"
  cur=$(current "$data")
  eval "$damage"
  # A read-only look first: the same fall-back as the game, and not one byte changed.
  before=$(md5sum "$data/prefs.sqlite3"; ls "$data")
  seen=$(runs "$data")
  [ "$(md5sum "$data/prefs.sqlite3"; ls "$data")" = "$before" ] || { echo "$name: save decode changed the store"; fail=1; }
  [ "$seen" -ge 2 ] || { echo "$name: save decode showed RunCounter $seen, not the backup's"; fail=1; }
  "$game" --headless --frames 30 --data-dir "$data" >/dev/null 2>&1 || { echo "$name: the game failed"; fail=1; }
  after=$(runs "$data")
  [ "$after" -ge 3 ] || { echo "$name: the game started over (RunCounter $after) instead of loading the backup"; fail=1; }
  [ "$(kept "$data")" -eq "$keep" ] || { echo "$name: $(kept "$data") entries kept aside, expected $keep"; fail=1; }
done <<'CASES'
current-garbage|sql "$data" "update prefs set value = 'garbage' where key = '$cur'"|1
current-missing|sql "$data" "delete from prefs where key = '$cur'"|0
current-a-number|sql "$data" "update prefs set value = 42 where key = '$cur'"|1
current-a-blob|sql "$data" "update prefs set value = x'00ff10' where key = '$cur'"|1
index-names-nothing|sql "$data" "update prefs set value = 7 where key = '_secured__LastSlot'"|0
CASES

# Every entry unreadable (bit rot in both): the game starts over, but both are kept, once.
data="$root/all-garbage"
cp -r "$seed" "$data"
sql "$data" "update prefs set value = 'rot-' || key where key in ('_secured_', '_secured__1')"
for _ in 1 2; do "$game" --headless --frames 30 --data-dir "$data" >/dev/null 2>&1 || { echo "all-garbage: the game failed"; fail=1; }; done
[ "$(kept "$data")" -eq 2 ] || { echo "all-garbage: $(kept "$data") entries kept aside, expected 2"; fail=1; }

# key1 changed and changed back: the saves made with the old key are kept and come back.
data="$root/key1-changed"
other="$root/other-assets"
cp -r "$seed" "$data"
cp -r "$assets" "$other"
newkey=$("$tool" save keygen)
python3 -c "import json, sys; p = sys.argv[1]; d = json.load(open(p)); d['key1'] = sys.argv[2]; json.dump(d, open(p, 'w'), indent=2)" "$other/core/core.json" "$newkey"
"$game" --headless --frames 30 --data-dir "$data" --assets "$other" >/dev/null 2>&1 || { echo "key1-changed: the game failed"; fail=1; }
list=$("$tool" save unreadable --data-dir "$data" --assets "$assets")
[ "$(grep -c ' yes$' <<<"$list")" -eq 2 ] || { echo "key1-changed: the old saves were not kept: $list"; fail=1; }
first=$(sed -n 2p <<<"$list" | cut -d' ' -f1)
"$tool" save restore "$first" --data-dir "$data" --assets "$assets" 2>/dev/null || { echo "key1-changed: restore failed"; fail=1; }
[ "$(runs "$data")" -ge 2 ] || { echo "key1-changed: the restored save does not decode"; fail=1; }
"$tool" save restore _secured_ --data-dir "$data" --assets "$assets" 2>/dev/null
[ $? -eq 2 ] || { echo "key1-changed: restore of a ring entry was not refused"; fail=1; }

# A damaged database: decode says so and leaves it where it is (the game moves it aside).
data="$root/damaged-database"
mkdir -p "$data"
head -c 8192 /dev/urandom >"$data/prefs.sqlite3"
before=$(md5sum "$data/prefs.sqlite3")
"$tool" save decode --data-dir "$data" --assets "$assets" >/dev/null 2>&1 && { echo "damaged-database: decode succeeded"; fail=1; }
[ "$(md5sum "$data/prefs.sqlite3")" = "$before" ] && [ "$(ls "$data")" = prefs.sqlite3 ] || { echo "damaged-database: decode changed the folder: $(ls "$data")"; fail=1; }
exit $fail
