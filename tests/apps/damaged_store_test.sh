#!/usr/bin/env bash
# The game against preferences stores it cannot use: it stops with exit 1 and the reason and
# leaves every file as it was; on a store it can read but not write it plays, says so once and
# exits 0.
set -u
game=$1
root=$2
rm -rf "$root"
mkdir -p "$root"
fail=0

# A store written by the game itself, for the cases that damage a real one.
seed="$root/seed"
"$game" --headless --frames 30 --data-dir "$seed" >/dev/null 2>&1 || { echo "seeding run failed"; exit 1; }

# The log may grow (it is where the reason is kept); nothing else may change.
fingerprint() { (cd "$1" && find . -path ./logs -prune -o -type f -print0 | sort -z | xargs -0 -r md5sum; find . -path ./logs -prune -o -type d -print | sort); }

# name | damage (run in the data folder) | exit code | words on stderr
while IFS='|' read -r name damage code words; do
  [ -z "$name" ] && continue
  data="$root/$name"
  mkdir -p "$data"
  (cd "$data" && eval "$damage")
  before=$(fingerprint "$data")
  err=$(timeout 120 "$game" --headless --frames 30 --data-dir "$data" 2>&1 >/dev/null); got=$?
  [ $got -eq "$code" ] || { echo "$name: exit $got, expected $code: $err"; fail=1; }
  grep -qF -- "$words" <<<"$err" || { echo "$name: stderr does not say '$words': $err"; fail=1; }
  grep -q "terminate called" <<<"$err" && { echo "$name: aborted"; fail=1; }
  [ "$(fingerprint "$data")" = "$before" ] || { echo "$name: the data folder changed"; fail=1; }
done <<CASES
store-is-a-folder|mkdir prefs.sqlite3 && touch prefs.sqlite3/keep|1|cannot open the preferences store
another-programs-database|python3 -c "import sqlite3; c = sqlite3.connect('prefs.sqlite3'); c.execute('create table prefs (a, b)'); c.execute('insert into prefs values (1, 2)'); c.commit()"|1|not a preferences store: its table prefs has the columns a, b
CASES

# A folder that cannot be written and holds no store yet: nothing to play from, nothing made.
data="$root/folder-cannot-be-written"
mkdir -p "$data"
chmod a-w "$data"
if touch "$data/probe" 2>/dev/null; then
  rm -f "$data/probe"
  chattr +i "$data" 2>/dev/null || { echo "folder-cannot-be-written: cannot make a read-only folder here; case skipped"; data=; }
fi
if [ -n "$data" ]; then
  err=$(timeout 120 "$game" --headless --frames 30 --data-dir "$data" 2>&1 >/dev/null); got=$?
  [ $got -eq 1 ] || { echo "folder-cannot-be-written: exit $got, expected 1: $err"; fail=1; }
  grep -qF "cannot open the preferences store" <<<"$err" || { echo "folder-cannot-be-written: no reason: $err"; fail=1; }
  grep -q "terminate called" <<<"$err" && { echo "folder-cannot-be-written: aborted"; fail=1; }
  [ -z "$(ls -A "$data")" ] || { echo "folder-cannot-be-written: files appeared: $(ls -A "$data")"; fail=1; }
  chattr -i "$data" 2>/dev/null
  chmod u+w "$data"
fi

# A full disk, played by a file size limit below the store's own size: the store's side files
# cannot be made. The game stops with the reason; the saves in the store are as they were.
data="$root/full-disk"
cp -r "$seed" "$data"
rm -rf "$data/logs"
before=$(md5sum <"$data/prefs.sqlite3")
err=$(trap '' XFSZ; ulimit -f 8; timeout 120 "$game" --headless --frames 30 --data-dir "$data" 2>&1 >/dev/null); got=$?
[ $got -eq 1 ] || { echo "full-disk: exit $got, expected 1: $err"; fail=1; }
grep -qF "cannot open the preferences store" <<<"$err" || { echo "full-disk: no reason: $err"; fail=1; }
grep -q "terminate called" <<<"$err" && { echo "full-disk: aborted"; fail=1; }
[ "$(md5sum <"$data/prefs.sqlite3")" = "$before" ] || { echo "full-disk: the store changed"; fail=1; }
# With room again the same folder plays on from the save it had.
"$game" --headless --frames 30 --data-dir "$data" >/dev/null 2>&1 || { echo "full-disk: the game failed with room again"; fail=1; }

# The disk fills during play (the store's write-ahead log cannot grow past the limit once a run
# ends): the player is told once, plays on, and the game exits 1 saying the save at quit was not
# written; the store opens and plays again once there is room.
data="$root/disk-fills-during-play"
cp -r "$seed" "$data"
err=$(trap '' XFSZ; ulimit -f 36; timeout 300 "$game" --headless --autoplay --seconds 120 --seed 1 --data-dir "$data" 2>&1 >/dev/null); got=$?
[ $got -eq 1 ] || { echo "disk-fills-during-play: exit $got, expected 1: $(tail -3 <<<"$err")"; fail=1; }
n=$(grep -c "progress cannot be saved in" <<<"$err")
[ "$n" -eq 1 ] || { echo "disk-fills-during-play: the player was told $n times"; fail=1; }
grep -qF "the save at quit could not be written" <<<"$err" || { echo "disk-fills-during-play: quit said nothing: $(tail -3 <<<"$err")"; fail=1; }
grep -q "terminate called" <<<"$err" && { echo "disk-fills-during-play: aborted"; fail=1; }
"$game" --headless --frames 30 --data-dir "$data" >/dev/null 2>&1 || { echo "disk-fills-during-play: the game failed with room again"; fail=1; }

# Read-only: chmod is enough for a normal user; root needs the immutable flag.
data="$root/read-only"
cp -r "$seed" "$data"
rm -rf "$data/logs"
chmod -R a-w "$data"
if touch "$data/probe" 2>/dev/null; then
  rm -f "$data/probe"
  chattr +i "$data/prefs.sqlite3" "$data" 2>/dev/null || { echo "read-only: cannot make a read-only folder here; case skipped"; data=; }
fi
if [ -n "$data" ]; then
  before=$(md5sum "$data/prefs.sqlite3")
  err=$(timeout 120 "$game" --headless --frames 30 --data-dir "$data" 2>&1 >/dev/null); got=$?
  [ $got -eq 0 ] || { echo "read-only: exit $got, expected 0: $err"; fail=1; }
  n=$(grep -c "progress made now will not be saved" <<<"$err")
  [ "$n" -eq 1 ] || { echo "read-only: the player was told $n times: $err"; fail=1; }
  [ "$(md5sum "$data/prefs.sqlite3")" = "$before" ] || { echo "read-only: the store changed"; fail=1; }
  chattr -i "$data" "$data/prefs.sqlite3" 2>/dev/null
  chmod -R u+w "$data"
fi
exit $fail
