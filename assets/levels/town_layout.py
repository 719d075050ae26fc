#!/usr/bin/env python3
"""Writes town.json, the town level: a 2x2 grid of regions around the start, a road cross and a ring
road, blocks of buildings, a boundary wall, enemy spawn points and the placed actors. Run it after
changing the layout; the level file is what the game reads."""
import json
import os
import random

HERE = os.path.dirname(os.path.abspath(__file__))
ASSETS = os.path.dirname(HERE)
HALF = 64.0          # half the town's width (world units)
ROAD = 9.0           # road width
PLAYER_LAYER = 8     # the dinosaur's collision layer

rng = random.Random(7)


def block(name, pos, size, color, solid=True, shape="Box", shadows=True):
    return {"name": name, "position": pos,
            "components": [{"$type": "TownBlock", "shape": shape, "size": size, "color": color,
                            "solid": solid, "castShadows": shadows}]}


children = []
children.append(block("Ground", [0, -0.5, 0], [2 * HALF + 8, 1, 2 * HALF + 8], [0.36, 0.62, 0.3, 1], shadows=False))
asphalt = [0.25, 0.25, 0.28, 1]
# The road cross and the ring road (visual only: thin and not solid).
children.append(block("Road NS", [0, 0.02, 0], [ROAD, 0.04, 2 * HALF], asphalt, solid=False, shadows=False))
children.append(block("Road EW", [0, 0.02, 0], [2 * HALF, 0.04, ROAD], asphalt, solid=False, shadows=False))
for i, (x, z, sx, sz) in enumerate([(0, 44, 2 * HALF - 20, ROAD), (0, -44, 2 * HALF - 20, ROAD),
                                    (44, 0, ROAD, 2 * HALF - 20), (-44, 0, ROAD, 2 * HALF - 20)]):
    children.append(block("Ring Road %d" % i, [x, 0.025, z], [sx, 0.04, sz], asphalt, solid=False, shadows=False))
# Centre lines.
for i in range(-6, 7):
    if i == 0:
        continue
    children.append(block("Marking NS %d" % i, [0, 0.05, i * 9.5], [0.4, 0.02, 3], [0.95, 0.9, 0.5, 1],
                          solid=False, shadows=False))
    children.append(block("Marking EW %d" % i, [i * 9.5, 0.05, 0], [3, 0.02, 0.4], [0.95, 0.9, 0.5, 1],
                          solid=False, shadows=False))

# Buildings: in each quadrant, blocks between the cross and the ring road and outside the ring.
palette = [[0.85, 0.55, 0.45, 1], [0.9, 0.82, 0.6, 1], [0.6, 0.7, 0.85, 1], [0.75, 0.75, 0.72, 1],
           [0.8, 0.45, 0.5, 1], [0.55, 0.75, 0.6, 1]]
n = 0
for sx in (-1, 1):
    for sz in (-1, 1):
        for cx, cz in [(18, 20), (30, 22), (56, 20), (20, 56), (56, 56), (36, 56), (56, 34)]:
            w = rng.uniform(7, 10)
            d = rng.uniform(7, 10)
            h = rng.uniform(5, 14)
            n += 1
            x, z = sx * cx, sz * cz
            children.append(block("Building %d" % n, [x, h / 2, z], [w, h, d], rng.choice(palette)))
            children.append(block("Roof %d" % n, [x, h + 0.4, z], [w + 0.6, 0.8, d + 0.6], [0.45, 0.3, 0.28, 1]))
# Trees in the parks: a trunk and a round crown.
t = 0
for sx in (-1, 1):
    for sz in (-1, 1):
        for cx, cz in [(30, 34), (34, 30)]:
            t += 1
            x, z = sx * cx, sz * cz
            children.append(block("Trunk %d" % t, [x, 1.5, z], [0.8, 3, 0.8], [0.45, 0.3, 0.15, 1], shape="Cylinder"))
            children.append(block("Crown %d" % t, [x, 4, z], [3.6, 3.6, 3.6], [0.2, 0.5, 0.2, 1], solid=False,
                                  shape="Sphere"))
# The boundary wall.
for i, (x, z, wx, wz) in enumerate([(0, HALF + 1, 2 * HALF + 4, 2), (0, -HALF - 1, 2 * HALF + 4, 2),
                                    (HALF + 1, 0, 2, 2 * HALF + 4), (-HALF - 1, 0, 2, 2 * HALF + 4)]):
    children.append(block("Wall %d" % i, [x, 1.5, z], [wx, 3, wz], [0.6, 0.58, 0.55, 1]))

# Regions: 0 south-west, 1 south-east, 2 north-west, 3 north-east; each touches the other three.
regions = [(0, -1, -1), (1, 1, -1), (2, -1, 1), (3, 1, 1)]
for r, sx, sz in regions:
    children.append({"name": "Region %d" % r, "position": [sx * HALF / 2, 0, sz * HALF / 2],
                     "components": [{"$type": "LevelRegion", "region": r, "playerLayer": PLAYER_LAYER,
                                     "neighbours": [o for o, _, _ in regions if o != r],
                                     "size": [HALF, 12, HALF]}]})

children.append({"name": "Spawn Point", "$id": "spawn", "position": [0, 0.2, 0]})
for i, (x, z) in enumerate([(44, 44), (-44, 44), (44, -44), (-44, -44), (0, 56), (0, -56), (56, 0), (-56, 0)]):
    children.append({"name": "Enemy Spawn %d" % i, "position": [x, 0, z],
                     "components": [{"$type": "LevelEnemySpawnPoint"}]})


def on_road():
    """A point on the roads or pavements, away from the start and the buildings."""
    while True:
        axis = rng.random()
        if axis < 0.5:
            x, z = rng.uniform(-3.5, 3.5), rng.uniform(-58, 58)
        else:
            x, z = rng.uniform(-58, 58), rng.uniform(-3.5, 3.5)
        if rng.random() < 0.5:
            # The ring road instead.
            if rng.random() < 0.5:
                x, z = rng.uniform(-44, 44), rng.choice([-44, 44]) + rng.uniform(-3, 3)
            else:
                x, z = rng.choice([-44, 44]) + rng.uniform(-3, 3), rng.uniform(-44, 44)
        if abs(x) > 8 or abs(z) > 8:
            return [round(x, 2), 0, round(z, 2)]


def existing(path):
    return os.path.exists(os.path.join(ASSETS, path))


# Actors come as templates from the actors room; placed only once their files exist.
civilians = [("actors/civilian_person.json", 22), ("actors/civilian_animal.json", 14),
             ("actors/civilian_big.json", 4)]
obstacles = [("actors/obstacle_car.json", 12), ("actors/obstacle_booth.json", 9),
             ("actors/obstacle_fence.json", 9)]
for path, count in civilians + obstacles:
    if not existing(path):
        continue
    kind = os.path.splitext(os.path.basename(path))[0]
    for i in range(count):
        yaw = rng.choice([0, 90, 180, 270]) if "obstacle" in kind else rng.uniform(0, 360)
        children.append({"name": "%s %d" % (kind, i), "$template": path, "position": on_road(),
                         "rotation": [0, round(yaw, 1), 0]})

level = {"$type": "Template", "root": {
    "name": "Town",
    "components": [{"$type": "Level", "gatherOnLoad": True, "spawnPoint": "#spawn", "visualDistance": 80,
                    "graphWidth": 432, "graphDepth": 432, "pathAreaCenter": [0, 0, 0]}],
    "children": children}}
with open(os.path.join(HERE, "town.json"), "w") as f:
    json.dump(level, f, indent=1)
    f.write("\n")
print("town.json: %d objects" % len(children))
