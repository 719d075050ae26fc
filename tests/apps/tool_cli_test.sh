#!/usr/bin/env bash
# The developer tool refuses command lines it cannot honour, with exit 2 and the reason, and
# touches no data folder when it does.
set -u
tool=$1
assets=$2
data=$3
rm -rf "$data"
mkdir -p "$data"
fail=0

# expected reason | arguments
while IFS='|' read -r reason args; do
  [ -z "$reason" ] && continue
  eval "set -- $args"
  err=$(timeout 20 "$tool" "$@" 2>&1 >/dev/null); code=$?
  [ $code -eq 2 ] || { echo "'$args' exited $code, expected 2"; fail=1; }
  grep -qF -- "$reason" <<<"$err" || { echo "'$args' did not say '$reason': $err"; fail=1; }
done <<CASES
--data-dir needs a folder, not an empty name|save slots --data-dir '' --assets '$assets'
--assets needs a folder, not an empty name|save slots --data-dir '$data' --assets ''
--iterations needs a whole number in [0, 1000000000]|save torture --iterations 9223372036854775808 --data-dir '$data' --assets '$assets'
--iterations needs a whole number in [0, 1000000000]|save torture --iterations 1000000001 --data-dir '$data' --assets '$assets'
--iterations needs a whole number in [0, 1000000000]|save torture --iterations -1 --data-dir '$data' --assets '$assets'
--data-dir needs a value, not an empty text|analytics outbox --data-dir ''
--db needs a value, not an empty text|analytics serve --port 0 --db '' --secret s
is larger than 8 MiB, which no save is; nothing was written|save import /dev/zero --data-dir '$data' --assets '$assets'
CASES

# The refused import left no save behind.
out=$("$tool" save slots --data-dir "$data" --assets "$assets" 2>&1)
grep -q "absent  (current)" <<<"$out" || { echo "a refused import changed the store: $out"; fail=1; }
exit $fail
