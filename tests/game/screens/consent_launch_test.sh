#!/usr/bin/env bash
# The consent prompt in the real executable: the device's zone decides whether it is shown, the
# bot answers it through the event system before any run, the answer survives a kill right after
# it, and a refusal is stored.
set -u
game="$1"
tool="$2"
assets="$3"
work="$4"
rm -rf "$work"
mkdir -p "$work"
fail=0

# The stored GDPR answer (-1 unanswered, 0 denied, 1 accepted) of a data folder.
gdpr() {
  "$tool" save decode --objects --data-dir "$1" --assets "$assets" |
    python3 -c 'import json,re,sys; d=json.load(sys.stdin); print(re.search(r"\"GdprAccepted\":(-?\d)", d["UserConsent"]).group(1))'
}

# POSIX zones need no zone database: "XXX-2" is two hours east of UTC. Inside the band (whole
# hours -1 to 3) the prompt waits for the player; outside it consent is given on their behalf.
for case in "CET-1 -1" "XXX-2 -1" "XXX1 -1" "XXX-3:30 -1" "XXX1:45 -1" "EST5 1" "XXX-4 1" "XXX2 1"; do
  set -- $case
  dir="$work/tz-${1//[:]/_}"
  TZ="$1" "$game" --headless --frames 30 --data-dir "$dir" --assets "$assets" 2>/dev/null ||
    { echo "TZ=$1: the game failed"; fail=1; continue; }
  got=$(gdpr "$dir")
  [ "$got" = "$2" ] || { echo "TZ=$1: stored GDPR answer $got, expected $2"; fail=1; }
done

# The bot accepts through the prompt: its answer comes before the first run line.
dir="$work/accept"
out=$(TZ=CET-1 "$game" --headless --autoplay --seconds 120 --seed 1 --consent accept --data-dir "$dir" \
      --assets "$assets" 2>/dev/null)
python3 - "$out" <<'PY' || fail=1
import json, sys
lines = [json.loads(l) for l in sys.argv[1].splitlines() if l.startswith("{")]
consent = [i for i, l in enumerate(lines) if "consent" in l]
runs = [i for i, l in enumerate(lines) if "run" in l]
assert len(consent) == 1, "the bot answered %d times" % len(consent)
answer = lines[consent[0]]
assert answer["gdpr"] == "Accepted" and answer["runsStartedBeforeAnswer"] == 0, answer
assert runs and consent[0] < runs[0], "no run after the answer"
PY
[ "$(gdpr "$dir")" = 1 ] || { echo "--consent accept did not store 1"; fail=1; }

# Killed within a second of the answer: the next launch has the answer and shows no prompt.
dir="$work/killed"
TZ=CET-1 "$game" --headless --autoplay --seconds 600 --data-dir "$dir" --assets "$assets" >"$work/killed.out" \
  2>/dev/null &
pid=$!
for _ in $(seq 200); do
  grep -q '"consent"' "$work/killed.out" 2>/dev/null && break
  sleep 0.02
done
kill -9 "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
grep -q '"consent"' "$work/killed.out" || { echo "the bot never answered before the kill"; fail=1; }
[ "$(gdpr "$dir")" = 1 ] || { echo "the answer was lost to the kill"; fail=1; }
again=$(TZ=CET-1 "$game" --headless --autoplay --seconds 5 --data-dir "$dir" --assets "$assets" 2>/dev/null)
if grep -q '"consent"' <<<"$again"; then
  echo "the prompt was shown again after the kill"
  fail=1
fi

# Declining is stored as 0 and the game plays on.
dir="$work/deny"
TZ=CET-1 "$game" --headless --autoplay --seconds 10 --consent deny --data-dir "$dir" --assets "$assets" \
  >"$work/deny.out" 2>/dev/null || { echo "--consent deny failed"; fail=1; }
grep -q '"gdpr":"Denied"' "$work/deny.out" || { echo "the bot did not decline"; fail=1; }
[ "$(gdpr "$dir")" = 0 ] || { echo "--consent deny did not store 0"; fail=1; }

# The tool shows the answers and changes them; the game takes the changed answer without asking.
shown=$("$tool" consent show --data-dir "$dir" --assets "$assets")
[ "$shown" = '{"GdprAccepted":0,"AgeRestrictedAccepted":0,"gdpr":"Denied","ageRestricted":"Denied"}' ] ||
  { echo "consent show: $shown"; fail=1; }
"$tool" consent set gdpr accept --data-dir "$dir" --assets "$assets" >/dev/null || { echo "consent set failed"; fail=1; }
[ "$(gdpr "$dir")" = 1 ] || { echo "consent set did not store 1"; fail=1; }
[ "$("$tool" consent show --data-dir "$dir" --assets "$assets")" = \
  '{"GdprAccepted":1,"AgeRestrictedAccepted":0,"gdpr":"Accepted","ageRestricted":"Denied"}' ] ||
  { echo "consent set changed more than the one answer"; fail=1; }
again=$(TZ=CET-1 "$game" --headless --autoplay --seconds 5 --data-dir "$dir" --assets "$assets" 2>/dev/null)
if grep -q '"consent"' <<<"$again"; then
  echo "the prompt was shown although the tool had answered"
  fail=1
fi
for bad in "set gdpr maybe" "set everything accept" "set gdpr" "forget"; do
  "$tool" consent $bad --data-dir "$dir" --assets "$assets" >/dev/null 2>&1; code=$?
  [ $code -eq 2 ] || { echo "consent $bad exited $code, expected 2"; fail=1; }
done
exit $fail
