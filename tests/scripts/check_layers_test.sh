#!/usr/bin/env bash
# scripts/check-layers on a small tree of its own: clean layering passes; an upward include, a
# private header reached from outside its room, and a sideways include to a later room fail and
# are named.
set -euo pipefail
script=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
git init -q .
mkdir -p platform/core platform/render framework/core template game/actors game/run apps/app tests/platform/core
echo 'foreach(room core render)' >platform/CMakeLists.txt
echo 'foreach(room core)' >framework/CMakeLists.txt
printf 'add_library(game_contracts INTERFACE)\ngame_room(actors SOURCES a.cpp)\ngame_room(run SOURCES b.cpp)\n' \
  >game/CMakeLists.txt
touch platform/core/core.h platform/core/log.h platform/render/render.h framework/core/core.h template/timer.h
echo '#include "platform/core/log.h"' >platform/core/log.cpp
echo '#include "platform/core/core.h"' >platform/render/render.cpp
echo '#include "platform/render/render.h"' >framework/core/core.cpp
echo '#include "game/actors/enemy.h"' >game/run/level.cpp
echo '#include "template/timer.h"' >game/actors/enemy.h
echo '#include "platform/core/log.h"' >tests/platform/core/log_test.cpp
echo '#include "game/run/level.h"' >apps/app/main.cpp
git add -A

expect() {
  local want=$1 pattern=$2
  local rc=0
  out=$(python3 "$script" "$work" 2>&1) || rc=$?
  if [ "$rc" -ne "$want" ]; then
    echo "expected exit $want, got $rc:"; echo "$out"; exit 1
  fi
  if [ -n "$pattern" ] && ! grep -q -- "$pattern" <<<"$out"; then
    echo "expected a line matching '$pattern':"; echo "$out"; exit 1
  fi
}

expect 0 ""

echo '#include "game/run/level.h"' >>game/actors/enemy.h
git add -A
expect 1 "game/actors/enemy.h:2: game/run/level.h: game/actors may not include game/run"
echo '#include "template/timer.h"' >game/actors/enemy.h
git add -A

echo '#include "platform/core/log.h"' >game/run/camera.cpp
git add -A
expect 1 "outside platform/core include only platform/core/core.h"
git rm -q -f game/run/camera.cpp

echo '#include "platform/render/render.h"' >platform/core/time.cpp
git add -A
expect 1 "platform/core may not include platform/render"
git rm -q -f platform/core/time.cpp

expect 0 ""
echo "check-layers: all cases behave"
