#!/usr/bin/env bash
# The real executable plays on its own: at least one run scores, walks every run state, and its
# progression is in the save and survives a second launch.
set -euo pipefail
game="$1"
tool="$2"
assets="$3"
data="$4"
rm -rf "$data"
mkdir -p "$data"

out="$("$game" --headless --autoplay --seconds 300 --seed 1 --data-dir "$data" --assets "$assets" 2>/dev/null)"
echo "$out"
python3 - "$out" <<'PY'
import json, sys
lines = [json.loads(l) for l in sys.argv[1].splitlines() if l.startswith("{")]
runs = [l for l in lines if "run" in l and l.get("finished", True)]
assert lines and "frames" in lines[-1] and "simFramesPerSecond" in lines[-1], "no exit line"
assert runs, "no run finished"
want = ["GameplayStart", "WaitForInput", "Gameplay", "DefeatEndSequence", "DefeatMenu", "MainMenu"]
for r in runs:
    for key in ("run", "dino", "score", "destroyed", "durationSeconds", "killedByHunger", "states", "specialMoves",
                "abilityKills", "powerUps"):
        assert key in r, "run line lacks " + key
    assert r["states"] == want, r["states"]
assert any(r["score"] > 0 for r in runs), "no run scored"
PY

progress() {
  "$tool" save decode --objects --data-dir "$data" --assets "$assets" | python3 -c '
import json, re, sys
d = json.load(sys.stdin)
p = d["ProgressionController"]
def field(name):
    return int(re.search("<%s>(-?[0-9]+)</%s>" % (name, name), p).group(1))
print(field("runsStarted"), field("maxScore"))'
}
read -r runs best < <(progress)
[ "$runs" -gt 0 ] || { echo "runsStarted is $runs"; exit 1; }
[ "$best" -gt 0 ] || { echo "maxScore is $best"; exit 1; }

# A second launch on the same folder reads the progression back and keeps it.
"$game" --headless --frames 30 --data-dir "$data" --assets "$assets" >/dev/null 2>&1
read -r runs2 best2 < <(progress)
[ "$runs2" -ge "$runs" ] || { echo "runsStarted fell from $runs to $runs2"; exit 1; }
[ "$best2" -eq "$best" ] || { echo "maxScore changed from $best to $best2"; exit 1; }
echo "play test: runsStarted $runs -> $runs2, maxScore $best"
