#!/usr/bin/env bash
# Runs the game binary the way a player or CI would and checks exit codes and output.
set -u
bin=$1
data=$2
rm -rf "$data"
fail=0

"$bin" --headless --frames 120 --data-dir "$data" || { echo "headless run failed with $?"; fail=1; }
[ -d "$data" ] || { echo "data folder was not created"; fail=1; }
mode=$(stat -c %a "$data")
[ "$mode" = 700 ] || { echo "data folder mode is $mode, expected 700"; fail=1; }

err=$("$bin" --bogus 2>&1 >/dev/null); code=$?
[ $code -eq 2 ] || { echo "--bogus exited $code, expected 2"; fail=1; }
grep -q "^Usage: chompton" <<<"$err" || { echo "--bogus did not print the usage"; fail=1; }
grep -q "unknown option: --bogus" <<<"$err" || { echo "--bogus did not say why"; fail=1; }

err=$("$bin" --frames ten 2>&1 >/dev/null); code=$?
[ $code -eq 2 ] || { echo "--frames ten exited $code, expected 2"; fail=1; }

# --until-result stops on the first result screen: the run's line ends in DefeatMenu, unfinished.
rm -rf "$data.r"
line=$("$bin" --headless --autoplay --until-result --seconds 600 --seed 1 --data-dir "$data.r" | grep '^{"run":1,')
python3 - "$line" <<'PY' || { echo "--until-result line is wrong: $line"; fail=1; }
import json, sys
d = json.loads(sys.argv[1])
assert d["states"][-2:] == ["DefeatEndSequence", "DefeatMenu"], d["states"]
assert d["finished"] is False, d
PY
rm -rf "$data.r"

# The start-up profile is one JSON line of phases that add up to the whole.
line=$("$bin" --headless --frames 3 --profile-startup --data-dir "$data")
python3 - "$line" <<'PY' || { echo "--profile-startup line is wrong: $line"; fail=1; }
import json, sys
d = json.loads(sys.argv[1])
phases = [k for k in d if k.endswith("Ms") and k != "totalMs"]
assert {"assetsMs", "sceneMs", "firstFrameMs"} <= set(phases), phases
assert all(d[k] >= 0 for k in phases)
assert abs(sum(d[k] for k in phases) - d["totalMs"]) < 0.1 * len(phases), d
PY
err=$("$bin" --headless --frames 1 --dino Nobody --data-dir "$data" 2>&1 >/dev/null); code=$?
[ $code -eq 2 ] || { echo "--dino Nobody exited $code, expected 2"; fail=1; }
grep -q "Rex" <<<"$err" || { echo "--dino Nobody did not list the dinosaurs"; fail=1; }

"$bin" --help | grep -q -- "--data-dir" || { echo "--help does not list --data-dir"; fail=1; }
"$bin" --version | grep -q "^chompton [0-9]" || { echo "--version is wrong"; fail=1; }
err=$("$bin" --headless --autoplay --consent maybe 2>&1 >/dev/null); code=$?
[ $code -eq 2 ] || { echo "--consent maybe exited $code, expected 2"; fail=1; }
grep -qF "not accept or deny: maybe" <<<"$err" || { echo "--consent maybe did not say why: $err"; fail=1; }

exit $fail
