#!/usr/bin/env python3
"""Writes town.json, the town level: a GRID x GRID grid of square regions (3 x 3 by default) with
the start in the middle one, a road grid, blocks of houses, parks and plazas, a soldier post and
fortresses in the outer districts, and a bounded edge: a wall round the town, a harbour of open
water on the south and west and green hills on the north and east, so the camera never looks into
empty sky. Enemy spawn points sit on the road crossings. Run it after changing the layout
(`python3 assets/levels/town_layout.py [--grid N]`); the level file is what the game reads.

Towns larger than 3 x 3 keep the 3 x 3 town's density of actors; --civilians F places F times the
civilians, and --out writes elsewhere: the benchmarks lay out a 6 x 6 town (four times the area)
and a 3 x 3 town with four times the civilians to measure how a frame scales."""
import argparse
import json
import math
import os
import random

HERE = os.path.dirname(os.path.abspath(__file__))
ASSETS = os.path.dirname(HERE)
REGION = 64.0        # side of one region (world units)
ROAD = 9.0           # road width
BLOCK_STEP = 32.0    # roads every this many units
PLAYER_LAYER = 8     # the dinosaur's collision layer

parser = argparse.ArgumentParser(description=__doc__)
parser.add_argument("--grid", type=int, default=3, help="regions along each side (odd, >= 1)")
parser.add_argument("--seed", type=int, default=7)
parser.add_argument("--civilians", type=float, default=1.0, help="civilians times the usual number (> 0)")
parser.add_argument("--out", default=os.path.join(HERE, "town.json"), help="the level file to write")
args = parser.parse_args()
if args.grid < 1 or not args.civilians > 0:
    parser.error("--grid must be >= 1 and --civilians > 0")
GRID = args.grid
HALF = REGION * GRID / 2  # half the town's width
rng = random.Random(args.seed)


def block(name, pos, size, color, solid=True, shape="Box", shadows=True):
    return {"name": name, "position": [round(v, 3) for v in pos],
            "components": [{"$type": "TownBlock", "shape": shape, "size": [round(v, 3) for v in size],
                            "color": color, "solid": solid, "castShadows": shadows}]}


children = []
grass = [0.36, 0.62, 0.3, 1]
asphalt = [0.25, 0.25, 0.28, 1]
water = [0.18, 0.42, 0.62, 1]
children.append(block("Ground", [0, -0.5, 0], [2 * HALF + 8, 1, 2 * HALF + 8], grass, shadows=False))

# ---- the edge: sea to the south and west, hills to the north and east, a wall all round --------
SEA = 2 * HALF + 400
shore = [0.33, 0.56, 0.3, 1]
children.append(dict(block("Sea", [-40, -0.9, -40], [SEA, 0.2, SEA], water, solid=False, shadows=False), **{"$id": "sea"}))
children.append(dict(block("Far Shore N", [0, -0.6, HALF + 110], [SEA, 0.8, 200], shore, solid=False, shadows=False),
                     **{"$id": "shoreN"}))
children.append(dict(block("Far Shore E", [HALF + 110, -0.6, 0], [200, 0.8, SEA], shore, solid=False, shadows=False),
                     **{"$id": "shoreE"}))
# As the threat rises the harbour darkens and the far shores dry and redden under the smoke; the
# level hands the palette of each threat level to the town (palette 0 is the calm town above).
THREAT_LOOKS = [(water, shore), ([0.17, 0.38, 0.56, 1], [0.36, 0.54, 0.29, 1]),
                ([0.2, 0.34, 0.48, 1], [0.42, 0.5, 0.28, 1]), ([0.23, 0.31, 0.43, 1], [0.48, 0.46, 0.28, 1]),
                ([0.27, 0.29, 0.38, 1], [0.53, 0.42, 0.27, 1])]
children.append({"name": "Threat Palette", "$id": "threatPalette", "components": [{
    "$type": "PaletteCycler", "includeCamera": False, "cycleLerpTime": 2.5,
    "affectedRenderers": ["#sea", "#shoreN", "#shoreE"],
    "regularPalettes": [{"rendererColors": [sea, land, land]} for sea, land in THREAT_LOOKS]}]})
children.append(block("Quay S", [0, -0.3, -HALF - 6], [2 * HALF + 12, 0.6, 4], [0.55, 0.52, 0.48, 1], solid=False,
                      shadows=False))
children.append(block("Quay W", [-HALF - 6, -0.3, 0], [4, 0.6, 2 * HALF + 12], [0.55, 0.52, 0.48, 1], solid=False,
                      shadows=False))
hill_colors = [[0.3, 0.55, 0.27, 1], [0.27, 0.5, 0.25, 1], [0.35, 0.6, 0.3, 1]]
h = 0
for side in ("N", "E"):
    along = -HALF - 20
    while along < HALF + 60:
        d = rng.uniform(26, 44)
        out = HALF + rng.uniform(14, 30) + d * 0.3
        pos = [along, -d * 0.2, out] if side == "N" else [out, -d * 0.2, along]
        h += 1
        children.append(block("Hill %d" % h, pos, [d, d * rng.uniform(0.5, 0.8), d], rng.choice(hill_colors),
                              solid=False, shape="Sphere", shadows=False))
        along += d * 0.55
# Boats in the harbour.
for i in range(6):
    x = rng.uniform(-HALF, HALF)
    z = -HALF - rng.uniform(14, 40)
    if i % 2:
        x, z = z, x
    children.append(block("Boat %d" % i, [x, -0.4, z], [3, 1.2, 8] if i % 2 == 0 else [8, 1.2, 3],
                          [0.9, 0.9, 0.88, 1], solid=False, shadows=False))
for i, (x, z, wx, wz) in enumerate([(0, HALF + 1, 2 * HALF + 4, 2), (0, -HALF - 1, 2 * HALF + 4, 2),
                                    (HALF + 1, 0, 2, 2 * HALF + 4), (-HALF - 1, 0, 2, 2 * HALF + 4)]):
    children.append(block("Wall %d" % i, [x, 1.5, z], [wx, 3, wz], [0.6, 0.58, 0.55, 1]))

# ---- roads every BLOCK_STEP units, with centre lines --------------------------------------------
lines = []
c = 0.0
while c <= HALF - BLOCK_STEP / 2:
    lines.extend([c, -c] if c else [c])
    c += BLOCK_STEP
lines.sort()
for i, c in enumerate(lines):
    children.append(block("Road NS %d" % i, [c, 0.02, 0], [ROAD, 0.04, 2 * HALF], asphalt, solid=False, shadows=False))
    children.append(block("Road EW %d" % i, [0, 0.025, c], [2 * HALF, 0.04, ROAD], asphalt, solid=False, shadows=False))
for i, c in enumerate(lines):
    for k in range(int(-HALF // 12) + 1, int(HALF // 12)):
        m = k * 12.0
        if any(abs(m - o) < ROAD for o in lines):
            continue
        children.append(block("Marking NS %d %d" % (i, k), [c, 0.05, m], [0.4, 0.02, 3], [0.95, 0.9, 0.5, 1],
                              solid=False, shadows=False))
        children.append(block("Marking EW %d %d" % (i, k), [m, 0.05, c], [3, 0.02, 0.4], [0.95, 0.9, 0.5, 1],
                              solid=False, shadows=False))

# ---- blocks between the roads: houses, parks, plazas; the start's block stays open ------------
palette = [[0.85, 0.55, 0.45, 1], [0.9, 0.82, 0.6, 1], [0.6, 0.7, 0.85, 1], [0.75, 0.75, 0.72, 1],
           [0.8, 0.45, 0.5, 1], [0.55, 0.75, 0.6, 1]]
centres = []
edges = lines + [HALF]
edges = sorted(set([-HALF] + edges))
for a, b in zip(edges, edges[1:]):
    centres.append(((a + b) / 2, (b - a) - ROAD))
n = 0
t = 0
parks = []
plazas = []
for cx, wx in centres:
    for cz, wz in centres:
        if abs(cx) < REGION / 2 and abs(cz) < REGION / 2 and abs(cx) < 20 and abs(cz) < 20:
            plazas.append((cx, cz))
            continue
        r = rng.random()
        if r < 0.2:
            parks.append((cx, cz))
            for _ in range(5):
                t += 1
                x = cx + rng.uniform(-wx / 2 + 2, wx / 2 - 2)
                z = cz + rng.uniform(-wz / 2 + 2, wz / 2 - 2)
                children.append(block("Trunk %d" % t, [x, 1.5, z], [0.8, 3, 0.8], [0.45, 0.3, 0.15, 1],
                                      shape="Cylinder"))
                children.append(block("Crown %d" % t, [x, 4, z], [3.6, 3.6, 3.6], [0.2, 0.5, 0.2, 1], solid=False,
                                      shape="Sphere"))
            continue
        if r < 0.3:
            plazas.append((cx, cz))
            children.append(block("Plaza %d %d" % (cx, cz), [cx, 0.03, cz], [wx - 2, 0.04, wz - 2],
                                  [0.7, 0.66, 0.6, 1], solid=False, shadows=False))
            continue
        # Two houses side by side, leaving lanes between them.
        for ox, oz in [(-wx / 4, -wz / 4), (wx / 4, wz / 4)] if rng.random() < 0.5 else [(-wx / 4, wz / 4),
                                                                                        (wx / 4, -wz / 4)]:
            w = rng.uniform(6, wx / 2 - 1)
            d = rng.uniform(6, wz / 2 - 1)
            hh = rng.uniform(5, 14)
            n += 1
            x, z = cx + ox, cz + oz
            children.append(block("Building %d" % n, [x, hh / 2, z], [w, hh, d], rng.choice(palette)))
            children.append(block("Roof %d" % n, [x, hh + 0.4, z], [w + 0.6, 0.8, d + 0.6], [0.45, 0.3, 0.28, 1]))

# ---- regions: GRID x GRID squares; each lists the squares around it ---------------------------
regions = []
for j in range(GRID):
    for i in range(GRID):
        regions.append((j * GRID + i, i, j))
for r, i, j in regions:
    x = -HALF + REGION * (i + 0.5)
    z = -HALF + REGION * (j + 0.5)
    neighbours = [o for o, oi, oj in regions if o != r and abs(oi - i) <= 1 and abs(oj - j) <= 1]
    children.append({"name": "Region %d" % r, "position": [x, 0, z],
                     "components": [{"$type": "LevelRegion", "region": r, "playerLayer": PLAYER_LAYER,
                                     "neighbours": neighbours, "size": [REGION, 12, REGION]}]})

children.append({"name": "Spawn Point", "$id": "spawn", "position": [0, 0.2, 0]})
s = 0
for x in lines:
    for z in lines:
        if abs(x) < 1 and abs(z) < 1:
            continue
        children.append({"name": "Enemy Spawn %d" % s, "position": [x, 0, z],
                         "components": [{"$type": "LevelEnemySpawnPoint"}]})
        s += 1


def on_road(min_from_start=10):
    """A point on a road, away from the start."""
    while True:
        c = rng.choice(lines) + rng.uniform(-3.5, 3.5)
        along = rng.uniform(-HALF + 6, HALF - 6)
        x, z = (c, along) if rng.random() < 0.5 else (along, c)
        if abs(x) > min_from_start or abs(z) > min_from_start:
            return [round(x, 2), 0, round(z, 2)]


def existing(path):
    return os.path.exists(os.path.join(ASSETS, path))


def place(path, pos, yaw):
    if not existing(path):
        return
    kind = os.path.splitext(os.path.basename(path))[0]
    place.count[kind] = place.count.get(kind, 0) + 1
    children.append({"name": "%s %d" % (kind, place.count[kind]), "$template": path, "position": pos,
                     "rotation": [0, round(yaw, 1), 0]})


place.count = {}
# Up to 3 x 3 the counts grow with the area to a cap; beyond it they keep the 3 x 3 town's density.
scale = min(GRID * GRID / 4.0, 1.8) if GRID <= 3 else 1.8 * GRID * GRID / 9.0
civilians = [("actors/civilian_person.json", 22), ("actors/civilian_animal.json", 14),
             ("actors/civilian_big.json", 4)]
obstacles = [("actors/obstacle_car.json", 12), ("actors/obstacle_booth.json", 9),
             ("actors/obstacle_fence.json", 9)]
civilians = [(path, count * args.civilians) for path, count in civilians]
for path, count in civilians + obstacles:
    for _ in range(int(round(count * scale))):
        yaw = rng.choice([0, 90, 180, 270]) if "obstacle" in path else rng.uniform(0, 360)
        place(path, on_road(), yaw)

# ---- the army: soldier posts in the outer districts, towers at their corners, bunkers on the main
# roads out of town. The middle district (the start) has none.
outer = [(r, i, j) for r, i, j in regions if (i, j) != (GRID // 2, GRID // 2)]
for r, i, j in outer:
    x = -HALF + REGION * (i + 0.5)
    z = -HALF + REGION * (j + 0.5)
    # The post stands on the region's crossing nearest its centre.
    px = min(lines, key=lambda c: abs(c - x)) + 5
    pz = min(lines, key=lambda c: abs(c - z)) + 5
    kinds = ["actors/soldier_rifle.json", "actors/soldier_rifle.json", "actors/soldier_gunner.json"]
    if (i + j) % 2 == 0:
        kinds.append("actors/soldier_mortar.json")
    for k, path in enumerate(kinds):
        a = 2 * math.pi * k / len(kinds)
        place(path, [round(px + 2.5 * math.cos(a), 2), 0, round(pz + 2.5 * math.sin(a), 2)], rng.uniform(0, 360))
    # A tower in the district's outer corner, a bunker on its road out of town.
    if i != GRID // 2 and j != GRID // 2:
        cx = -HALF + REGION * i + (8 if i == 0 else REGION - 8)
        cz = -HALF + REGION * j + (8 if j == 0 else REGION - 8)
        place("actors/fortress_tower.json", [cx, 0, cz], 0)
    else:
        bx = x if i == GRID // 2 else (-HALF + 14 if i == 0 else HALF - 14)
        bz = z if j == GRID // 2 else (-HALF + 14 if j == 0 else HALF - 14)
        bx = min(lines, key=lambda c: abs(c - bx)) + 9 if i == GRID // 2 else bx
        bz = min(lines, key=lambda c: abs(c - bz)) + 9 if j == GRID // 2 else bz
        place("actors/fortress_bunker.json", [bx, 0, bz], 0 if j != GRID // 2 else 90)

# ---- power-up crates on the roads: two near the start, two in every outer district. They draw from
# a generator of their own, so adding them moves nothing else in the town.
crate_rng = random.Random(args.seed + 101)


def crate_spot(cx, cz):
    """A point on the road line nearest (cx, cz), a little way along it."""
    if crate_rng.random() < 0.5:
        x = min(lines, key=lambda c: abs(c - cx)) + crate_rng.uniform(-2.5, 2.5)
        z = cz + crate_rng.uniform(-14, 14)
    else:
        x = cx + crate_rng.uniform(-14, 14)
        z = min(lines, key=lambda c: abs(c - cz)) + crate_rng.uniform(-2.5, 2.5)
    return [round(x, 2), 0, round(z, 2)]


for cx, cz in [(0, 18), (18, 0)]:
    place("actors/power_up_crate.json", crate_spot(cx, cz), 0)
for r, i, j in outer:
    x = -HALF + REGION * (i + 0.5)
    z = -HALF + REGION * (j + 0.5)
    for _ in range(2):
        place("actors/power_up_crate.json", crate_spot(x + crate_rng.uniform(-16, 16), z + crate_rng.uniform(-16, 16)), 0)

# A fortress stands on cleared ground: houses and trees in its footprint make way.
FOOTPRINT = {"actors/fortress_tower.json": (3, 3), "actors/fortress_bunker.json": (7, 5)}
forts = []
for c in children:
    if c.get("$template") in FOOTPRINT:
        w, d = FOOTPRINT[c["$template"]]
        if c["rotation"][1] in (90, 270):
            w, d = d, w
        forts.append((c["position"][0], c["position"][2], w / 2 + 2, d / 2 + 2))


def clear_of_forts(c):
    if not c["name"].startswith(("Building", "Roof", "Trunk", "Crown")):
        return True
    size = c["components"][0]["size"]
    x, z = c["position"][0], c["position"][2]
    for fx, fz, hw, hd in forts:
        if abs(x - fx) < hw + size[0] / 2 and abs(z - fz) < hd + size[2] / 2:
            return False
    return True


children = [c for c in children if clear_of_forts(c)]

level = {"$type": "Template", "root": {
    "name": "Town",
    "components": [{"$type": "Level", "gatherOnLoad": True, "spawnPoint": "#spawn", "threatPalette": "#threatPalette",
                    "visualDistance": 80, "wakeDistance": 60,
                    "graphWidth": int(2 * HALF / 0.5), "graphDepth": int(2 * HALF / 0.5), "pathAreaCenter": [0, 0, 0]}],
    "children": children}}
with open(args.out, "w") as f:
    json.dump(level, f, indent=1)
    f.write("\n")
print("%s: %d objects, %d regions, %s" % (os.path.basename(args.out), len(children), len(regions), place.count))
