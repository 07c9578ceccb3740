#!/usr/bin/env python3
"""Writes the campaign map's authored data under data/: the terrain records and map tiles, their
shape profiles, the picture value table, the map grid's cell size and origin, and the two world
pictures "worlds/default/world_map.png" and "worlds/europe/world_map.png".

A world picture holds one tile layer per channel: red the base land, green forests, blue mountains,
deserts and tundra, alpha rivers and lakes (255 where there is none, a value with no tile). Pixel
(x, y), rows counted from the bottom, is cell (x - W/2, y - H/2) of the map grid, whose cells are
CELL world units wide, so a settlement at world (wx, wy) stands on pixel (wx/CELL + W/2, wy/CELL + H/2).

The output is deterministic. The tool fails (exit status 1) when a settlement or a spawn position
of a world is not on land, or when the outline of some island of a layer has more unit steps than
the terrain shape builder traces (MAX_OUTLINE_STEPS):

    tools/gen_world_maps.py                      # writes into data/ beside this folder
    tools/gen_world_maps.py --out DIR            # writes into DIR instead
    tools/gen_world_maps.py --preview /tmp/maps  # also writes coloured previews there
"""
import argparse
import json
import math
import os
import struct
import sys
import zlib
from collections import deque

CELL = 0.5                 # world units per cell
ORIGIN = (0, 0, 0)         # the picture's centre cell
MAX_OUTLINE_STEPS = 2049   # longest outline the terrain shape builder closes

# ---------------------------------------------------------------------------------------------
# Terrain records, tiles and the value table

# name: type, battle ground colour, map speed, sorting order, walkable, channel, byte, map colour
TERRAIN = {
    "Plains":    (3, (0.55, 0.68, 0.35), 1.00, 0,  True,  0, 200, (0.56, 0.70, 0.38)),
    "Forest":    (4, (0.33, 0.50, 0.27), 0.75, 10, True,  1, 120, (0.25, 0.45, 0.22)),
    "Tropical":  (5, (0.30, 0.56, 0.30), 0.65, 10, True,  1, 200, (0.18, 0.52, 0.30)),
    "Tundra":    (6, (0.78, 0.82, 0.80), 0.80, 20, True,  2, 240, (0.80, 0.85, 0.84)),
    "Desert":    (7, (0.86, 0.76, 0.50), 0.70, 20, True,  2, 160, (0.88, 0.78, 0.52)),
    "RedDesert": (8, (0.78, 0.50, 0.33), 0.60, 20, True,  2, 200, (0.80, 0.50, 0.32)),
    "Mountains": (9, (0.55, 0.53, 0.50), 0.40, 25, True,  2, 90,  (0.52, 0.48, 0.44)),
    "River":     (1, (0.35, 0.55, 0.70), 0.50, 30, True,  3, 128, (0.33, 0.55, 0.75)),
    "Lake":      (2, (0.30, 0.50, 0.68), 0.30, 30, False, 3, 64,  (0.28, 0.48, 0.70)),
}
SEA_COLOR = (0.16, 0.32, 0.50)
NO_WATER = 255  # alpha where there is no river or lake: no tile is defined for it
WATER = ("River", "Lake")

def byte_of(name):
    return TERRAIN[name][6]

def hex_color(c, alpha=1.0):
    return "#" + "".join("%02X" % int(round(v * 255)) for v in (*c, alpha))

def terrain_records():
    records = {}
    for name, (ttype, ground, speed, order, walkable, channel, value, look) in TERRAIN.items():
        profile = "Map/ShapeProfiles/" + name
        data = {
            "type": ttype,
            "terrainColor": {"r": ground[0], "g": ground[1], "b": ground[2], "a": 1.0},
            "movementSpeed": speed,
            "spriteShapeProfile": profile,
            "spriteShapeProfiles": {},
            "sortingOrder": order,
            "isWalkable": walkable,
        }
        if name == "Plains":
            # The land gets a pale shore band under it, then its own fill.
            data["spriteShapeProfiles"] = {"Map/ShapeProfiles/Shore": order - 1, profile: order}
        records["Map/TileData/" + name] = data
        records["Map/Tiles/" + name] = {"tileData": "Map/TileData/" + name}
        records[profile] = {"fillColor": hex_color(look), "edgeColor": hex_color(tuple(v * 0.8 for v in look)),
                            "edgeWidth": 0.08}
    records["Map/ShapeProfiles/Shore"] = {"fillColor": hex_color((0.86, 0.82, 0.62)),
                                          "edgeColor": hex_color((0.86, 0.82, 0.62)), "edgeWidth": 0.35}
    groups = []
    for channel in range(4):
        groups.append([{"channel": channel, "value": value, "tile": "Map/Tiles/" + name}
                       for name, (_, _, _, _, _, c, value, _) in TERRAIN.items() if c == channel])
    records["Map/WorldVisuals"] = {"tileDefinitions": groups}
    records["Map/CampaignMapGrid"] = {"cellSize": {"x": CELL, "y": CELL, "z": 0.0},
                                      "originOffset": {"x": ORIGIN[0], "y": ORIGIN[1], "z": ORIGIN[2]}}
    return records

# ---------------------------------------------------------------------------------------------
# Noise

def hash01(ix, iy, seed):
    h = (ix * 374761393 + iy * 668265263 + seed * 2147483647) & 0xFFFFFFFF
    h = ((h ^ (h >> 13)) * 1274126177) & 0xFFFFFFFF
    h ^= h >> 16
    return h / 4294967296.0

def value_noise(x, y, seed):
    ix, iy = math.floor(x), math.floor(y)
    fx, fy = x - ix, y - iy
    sx, sy = fx * fx * (3 - 2 * fx), fy * fy * (3 - 2 * fy)
    a, b = hash01(ix, iy, seed), hash01(ix + 1, iy, seed)
    c, d = hash01(ix, iy + 1, seed), hash01(ix + 1, iy + 1, seed)
    return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy

def fbm(x, y, seed, octaves=4):
    total, amp, norm = 0.0, 1.0, 0.0
    for o in range(octaves):
        total += value_noise(x, y, seed + o * 101) * amp
        norm += amp
        x, y, amp = x * 2.03, y * 2.03, amp * 0.5
    return total / norm  # 0..1

# ---------------------------------------------------------------------------------------------
# A world picture under construction

class World:
    def __init__(self, name, width, height):
        self.name, self.w, self.h = name, width, height
        self.x0 = ORIGIN[0] - width // 2
        self.y0 = ORIGIN[1] - height // 2
        self.layers = [bytearray(width * height) for _ in range(4)]
        self.layers[3] = bytearray([NO_WATER]) * (width * height)
        self.points = []  # (label, wx, wy) that must stand on land

    def world_of(self, px, py):  # the centre of a pixel's cell
        return ((px + self.x0 + 0.5) * CELL, (py + self.y0 + 0.5) * CELL)

    def pixel_of(self, wx, wy):
        return (math.floor(wx / CELL) - self.x0, math.floor(wy / CELL) - self.y0)

    def cells(self):
        for py in range(self.h):
            for px in range(self.w):
                yield px, py, py * self.w + px

def mask_of(world, layer, values=None):
    data = world.layers[layer]
    if layer == 3:
        return bytearray(1 if v != NO_WATER and v != 0 else 0 for v in data)
    if values is None:
        return bytearray(1 if v else 0 for v in data)
    return bytearray(1 if v in values else 0 for v in data)

def components(mask, w, h):
    """4-connected components as lists of indices, in scan order of their seeds."""
    seen = bytearray(len(mask))
    out = []
    for start in range(len(mask)):
        if not mask[start] or seen[start]:
            continue
        seen[start] = 1
        queue, comp = deque([start]), []
        while queue:
            i = queue.popleft()
            comp.append(i)
            x, y = i % w, i // w
            for nx, ny in ((x, y + 1), (x, y - 1), (x - 1, y), (x + 1, y)):
                if 0 <= nx < w and 0 <= ny < h:
                    j = ny * w + nx
                    if mask[j] and not seen[j]:
                        seen[j] = 1
                        queue.append(j)
        out.append(comp)
    return out

def outline_steps(comp, w):
    """Unit edges of an island's outer outline, counted as the terrain shape builder finds them: the
    exterior is what an 8-way fill from outside reaches without entering the island; holes add none.
    Every loop the builder traces is part of these edges, so this bounds the longest one."""
    cells = set((i % w, i // w) for i in comp)
    xs = [c[0] for c in cells]
    ys = [c[1] for c in cells]
    minx, maxx, miny, maxy = min(xs) - 1, max(xs) + 1, min(ys) - 1, max(ys) + 1
    outside = {(minx, miny)}
    queue = deque([(minx, miny)])
    while queue:
        x, y = queue.popleft()
        for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1), (1, 1), (1, -1), (-1, 1), (-1, -1)):
            n = (x + dx, y + dy)
            if minx <= n[0] <= maxx and miny <= n[1] <= maxy and n not in cells and n not in outside:
                outside.add(n)
                queue.append(n)
    steps = 0
    for x, y in cells:
        for n in ((x, y - 1), (x + 1, y), (x, y + 1), (x - 1, y)):
            if n in outside:
                steps += 1
    return steps

def fill_holes(mask, w, h):
    """Empty cells that no 4-way path from the border reaches become set."""
    reach = bytearray(len(mask))
    queue = deque()
    for x in range(w):
        for y in (0, h - 1):
            i = y * w + x
            if not mask[i] and not reach[i]:
                reach[i] = 1
                queue.append(i)
    for y in range(h):
        for x in (0, w - 1):
            i = y * w + x
            if not mask[i] and not reach[i]:
                reach[i] = 1
                queue.append(i)
    while queue:
        i = queue.popleft()
        x, y = i % w, i // w
        for nx, ny in ((x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1)):
            if 0 <= nx < w and 0 <= ny < h:
                j = ny * w + nx
                if not mask[j] and not reach[j]:
                    reach[j] = 1
                    queue.append(j)
    return bytearray(0 if (not mask[i] and reach[i]) else 1 for i in range(len(mask)))

def majority(mask, w, h, passes):
    for _ in range(passes):
        out = bytearray(len(mask))
        for y in range(h):
            for x in range(w):
                n = 0
                for dy in (-1, 0, 1):
                    for dx in (-1, 0, 1):
                        xx, yy = x + dx, y + dy
                        if 0 <= xx < w and 0 <= yy < h:
                            n += mask[yy * w + xx]
                out[y * w + x] = 1 if n >= 5 else 0
        mask = out
    return mask

def dilate(mask, w, h, radius):
    out = bytearray(mask)
    r = int(math.ceil(radius))
    for i in range(len(mask)):
        if not mask[i]:
            continue
        x, y = i % w, i // w
        for dy in range(-r, r + 1):
            for dx in range(-r, r + 1):
                if dx * dx + dy * dy <= radius * radius:
                    xx, yy = x + dx, y + dy
                    if 0 <= xx < w and 0 <= yy < h:
                        out[yy * w + xx] = 1
    return out

def keep_large(mask, w, h, min_cells):
    out = bytearray(len(mask))
    for comp in components(mask, w, h):
        if len(comp) >= min_cells:
            for i in comp:
                out[i] = 1
    return out

def stamp_disc(world, mask, wx, wy, radius):
    for px, py, i in world.cells():
        cx, cy = world.world_of(px, py)
        if (cx - wx) ** 2 + (cy - wy) ** 2 <= radius * radius:
            mask[i] = 1

def stroke(world, mask, path, radius, wobble_seed=None, wobble=0.0):
    """Sets the cells within radius of a polyline given in world units."""
    pts = []
    for (ax, ay), (bx, by) in zip(path, path[1:]):
        n = max(1, int(math.hypot(bx - ax, by - ay) / 0.15))
        for k in range(n):
            t = k / n
            x, y = ax + (bx - ax) * t, ay + (by - ay) * t
            if wobble_seed is not None:
                x += (fbm(x * 0.25, y * 0.25, wobble_seed) - 0.5) * wobble
                y += (fbm(x * 0.25 + 40, y * 0.25, wobble_seed) - 0.5) * wobble
            pts.append((x, y))
    pts.append(path[-1])
    r = radius
    for x, y in pts:
        p0 = world.pixel_of(x - r, y - r)
        p1 = world.pixel_of(x + r, y + r)
        for py in range(max(0, p0[1]), min(world.h, p1[1] + 1)):
            for px in range(max(0, p0[0]), min(world.w, p1[0] + 1)):
                cx, cy = world.world_of(px, py)
                if (cx - x) ** 2 + (cy - y) ** 2 <= r * r:
                    mask[py * world.w + px] = 1

def near_points(world, points, radius):
    mask = bytearray(world.w * world.h)
    for _, wx, wy in points:
        stamp_disc(world, mask, wx, wy, radius)
    return mask

# ---------------------------------------------------------------------------------------------
# The world "default": five realms on one continent

def load_json(root, name):
    with open(os.path.join(root, name + ".json"), encoding="utf-8") as f:
        return json.load(f)

def layout_points(root, world_id):
    layout = load_json(root, "worlds/" + world_id + "/SettlementLayout")
    pts = [(e["settlementData"].split("/")[-1], e["position"]["x"], e["position"]["y"]) for e in layout["entries"]]
    spawn = load_json(root, "worlds/" + world_id)["playerSpawnPosition"]
    pts.append(("spawn of " + world_id, spawn["x"], spawn["y"]))
    return pts

def default_world(root):
    world = World("default", 240, 144)
    world.points = layout_points(root, "default")
    w, h = world.w, world.h
    land = bytearray(w * h)
    # A broad continent with lobes for the realms, bitten by noisy bays.
    lobes = [((0, 0), (30, 16)), ((-35, 0), (15, 15)), ((35, 0), (15, 15)),
             ((0, -20), (24, 9)), ((0, 20), (24, 9)), ((-28, -14), (10, 7)), ((28, 16), (10, 7)),
             # Islands off the coasts.
             ((-52, -24), (4.5, 3.0)), ((54, -10), (3.0, 5.5)), ((-34, 27), (6.0, 2.5)), ((44, 28), (4.0, 2.0)),
             ((10, -33), (5.0, 1.8))]
    for px, py, i in world.cells():
        x, y = world.world_of(px, py)
        body = max(1.0 - math.hypot((x - cx) / rx, (y - cy) / ry) for (cx, cy), (rx, ry) in lobes)
        n = fbm(x * 0.07, y * 0.07, 11) * 0.7 + fbm(x * 0.2, y * 0.2, 13) * 0.3
        land[i] = 1 if body + (n - 0.5) * 1.4 > 0.0 else 0
    near = near_points(world, world.points, 3.0)
    land = bytearray(a | b for a, b in zip(land, near))
    land = majority(land, w, h, 2)
    land = keep_large(land, w, h, 40)
    land = fill_holes(land, w, h)
    land = bytearray(a | b for a, b in zip(land, near_points(world, world.points, 2.0)))
    world.layers[0] = bytearray(byte_of("Plains") if v else 0 for v in land)

    # Regions of the realms' own ground on the blue layer: tundra in the north, the two deserts
    # in the south with a river between them.
    def seam_x(y):
        return -7.75 + (fbm(0.0, y * 0.12, 23) - 0.5) * 3.0
    blue = world.layers[2]
    for px, py, i in world.cells():
        if not land[i]:
            continue
        x, y = world.world_of(px, py)
        wob = (fbm(x * 0.1, y * 0.1, 31) - 0.5) * 5.0
        if y + wob > 12.0:
            blue[i] = byte_of("Tundra")
        elif y + wob < -13.0:
            if x > seam_x(y) + 0.9:
                blue[i] = byte_of("Desert")
            elif x < seam_x(y) - 0.9:
                blue[i] = byte_of("RedDesert")
    # Mountain ranges between the realms, kept clear of the other blue regions and of settlements.
    ranges = [[(-18.5, -9.0), (-17.0, -3.0), (-18.0, 2.5)], [(-17.5, 5.0), (-16.5, 9.5)],
              [(18.0, -9.5), (19.0, -3.5)], [(18.5, 1.0), (17.5, 9.0)],
              [(-40.0, 13.5), (-33.0, 15.5)], [(33.0, -15.0), (40.0, -13.0)]]
    mountains = bytearray(w * h)
    for path in ranges:
        stroke(world, mountains, path, 1.3, wobble_seed=41, wobble=3.0)
        stroke(world, mountains, [(x + 0.8, y + 0.6) for x, y in path], 1.0, wobble_seed=43, wobble=3.5)
    others = dilate(bytearray(1 if v else 0 for v in blue), w, h, 2.5)
    clear = near_points(world, world.points, 2.0)
    for i in range(w * h):
        if mountains[i] and land[i] and not others[i] and not clear[i]:
            blue[i] = byte_of("Mountains")

    # Forests: the western realm's woods and a few groves in the middle; jungle in the east.
    green = world.layers[1]
    for px, py, i in world.cells():
        if not land[i] or blue[i]:
            continue
        x, y = world.world_of(px, py)
        n = fbm(x * 0.16, y * 0.16, 53)
        edge = (fbm(x * 0.1, y * 0.1, 57) - 0.5) * 8.0
        if x + edge < -21 and n > 0.5:
            green[i] = byte_of("Forest")
        elif abs(x + edge) < 11 and abs(y) < 9 and n > 0.62:
            green[i] = byte_of("Forest")
        elif x + edge > 23 and fbm(x * 0.16, y * 0.16, 59) > 0.48:
            green[i] = byte_of("Tropical")
    # Keep groves apart from the blue regions' edges a little, and drop specks.
    green_mask = keep_large(bytearray(1 if v else 0 for v in green), w, h, 6)
    for i in range(w * h):
        if not green_mask[i]:
            green[i] = 0

    # Rivers and lakes, drawn on top of everything, only on land.
    water = bytearray(w * h)
    lakes = bytearray(w * h)
    stamp_disc(world, lakes, -5.5, -11.0, 1.6)
    stamp_disc(world, lakes, 0.0, 18.5, 1.5)
    seam = [(-5.5, -11.0)] + [(seam_x(y), y) for y in [v * 0.5 for v in range(-24, -90, -1)]]
    stroke(world, water, seam, 0.55)
    stroke(world, water, [(-16.5, 10.0), (-22.0, 10.8), (-30.0, 10.2), (-38.0, 11.0), (-50.0, 10.5),
                          (-60.0, 10.0)], 0.55, wobble_seed=61, wobble=1.5)
    stroke(world, water, [(19.0, -10.0), (23.0, -13.0), (29.0, -17.5), (36.0, -22.0), (46.0, -30.0)],
           0.55, wobble_seed=67, wobble=1.5)
    stroke(world, water, [(0.0, 18.5), (1.5, 22.0), (0.5, 26.0), (1.0, 36.0)], 0.5, wobble_seed=71, wobble=1.0)
    keep_dry = near_points(world, world.points, 1.6)
    alpha = world.layers[3]
    for i in range(w * h):
        if land[i] and not keep_dry[i]:
            if lakes[i]:
                alpha[i] = byte_of("Lake")
            elif water[i]:
                alpha[i] = byte_of("River")
    return world

# ---------------------------------------------------------------------------------------------
# The world "europe": a rough old continent in longitude and latitude

def lonlat(lon, lat):
    return ((lon - 12.0) * 1.5, (lat - 52.0) * 2.0)

# Rough coast outlines, (longitude, latitude) counter-clockwise.
EUROPE_LAND = {
    "mainland": [(-9.5, 43.0), (-8.9, 42.0), (-8.9, 40.0), (-9.4, 38.8), (-8.8, 37.0), (-6.2, 36.4), (-5.4, 36.0),
                 (-2.0, 36.7), (-0.5, 38.3), (0.2, 39.7), (-0.3, 40.0), (1.0, 41.0), (3.2, 41.9), (3.1, 43.0),
                 (4.5, 43.4), (6.5, 43.1), (7.6, 43.8), (8.8, 44.4), (10.2, 43.9), (11.0, 42.5), (12.4, 41.6),
                 (14.0, 40.8), (15.6, 40.0), (15.7, 38.0), (16.6, 38.5), (17.1, 39.4), (16.6, 40.3), (18.5, 40.1),
                 (17.0, 41.0), (16.0, 41.9), (14.0, 42.6), (12.4, 44.3), (12.3, 45.3), (13.7, 45.7),
                 (14.5, 45.2), (16.3, 43.5), (19.5, 41.8), (19.4, 40.3), (21.0, 38.0), (22.0, 36.6),
                 (23.2, 37.9), (23.9, 38.9), (22.8, 40.5), (24.5, 40.9), (26.1, 40.8), (28.9, 41.2),
                 (28.0, 42.3), (28.8, 44.0), (29.8, 45.2), (30.7, 46.4), (32.0, 46.6), (33.6, 46.1),
                 (35.0, 46.9), (38.0, 47.1), (42.0, 47.1), (42.0, 60.5), (36.0, 60.8), (32.5, 60.2),
                 (30.2, 59.9), (28.0, 59.5), (24.5, 59.4), (23.4, 59.0), (23.5, 58.3), (24.4, 58.3),
                 (24.2, 57.1), (23.2, 57.0), (21.7, 57.5), (21.0, 56.8), (21.2, 55.8), (19.9, 54.9),
                 (18.5, 54.6), (17.0, 54.7), (14.2, 53.9), (12.5, 54.4), (11.0, 54.0), (10.9, 54.6),
                 (10.2, 55.0), (10.6, 56.5), (10.4, 57.6), (8.6, 57.1), (8.1, 56.0), (8.6, 55.4), (8.9, 54.0),
                 (7.0, 53.6), (5.0, 53.3), (4.0, 52.0), (3.2, 51.4), (1.6, 50.9), (1.6, 50.2), (0.2, 49.6),
                 (-1.3, 49.7), (-1.6, 48.7), (-3.0, 48.8), (-4.7, 48.5), (-4.3, 47.8), (-2.5, 47.3),
                 (-1.2, 46.2), (-1.3, 44.5), (-1.8, 43.4), (-3.8, 43.5), (-7.9, 43.8)],
    "scandinavia": [(5.0, 58.9), (5.9, 58.0), (7.0, 58.0), (8.4, 58.3), (10.5, 59.0), (10.8, 59.6), (11.4, 59.0),
                    (11.9, 58.0), (12.6, 56.5), (12.9, 55.4), (14.3, 55.5), (14.5, 56.2), (16.0, 56.3),
                    (16.6, 57.4), (16.6, 58.5), (18.0, 59.0), (19.0, 59.8), (17.6, 60.6), (17.3, 61.8),
                    (17.9, 62.8), (20.5, 63.8), (22.5, 65.6), (24.5, 65.8), (25.3, 64.9), (23.3, 63.6),
                    (21.3, 62.3), (21.3, 61.0), (22.2, 60.3), (23.5, 59.9), (26.0, 60.4), (28.5, 60.5),
                    (30.0, 61.0), (31.0, 62.5), (32.0, 64.5), (34.0, 66.0), (33.0, 67.0), (36.0, 67.5),
                    (40.0, 68.0), (41.0, 69.0), (34.0, 69.6), (29.0, 70.6), (25.5, 71.2), (22.0, 70.4),
                    (19.0, 70.1), (16.5, 69.2), (14.5, 68.2), (13.5, 67.3), (12.5, 66.0), (11.8, 65.0),
                    (10.5, 64.3), (8.5, 63.3), (6.0, 62.5), (5.0, 61.8), (4.9, 60.8)],
    "britain": [(-5.7, 50.0), (-3.5, 50.3), (-1.0, 50.7), (1.4, 51.2), (1.7, 52.6), (0.3, 53.4), (-0.2, 54.2),
                (-1.6, 55.6), (-2.1, 56.5), (-1.8, 57.6), (-3.2, 58.6), (-5.0, 58.6), (-5.7, 57.5),
                (-5.6, 56.3), (-4.9, 55.2), (-3.3, 54.8), (-3.0, 53.9), (-3.1, 53.3), (-4.5, 53.3),
                (-4.2, 52.3), (-5.2, 51.8), (-3.1, 51.5), (-5.5, 50.5)],
    "ireland": [(-6.0, 52.1), (-6.2, 53.4), (-6.0, 54.5), (-7.3, 55.3), (-8.5, 54.7), (-10.0, 54.2), (-9.8, 53.3),
                (-9.5, 52.5), (-10.3, 51.8), (-8.5, 51.6)],
    "sicily": [(12.4, 38.0), (13.5, 38.3), (15.6, 38.3), (15.1, 37.3), (15.1, 36.7), (14.3, 37.0), (12.6, 37.6)],
    "sardinia": [(8.4, 39.0), (9.6, 39.1), (9.8, 40.9), (9.2, 41.2), (8.2, 40.9), (8.5, 40.1)],
    "corsica": [(8.6, 41.4), (9.4, 41.4), (9.5, 42.9), (9.3, 43.0), (8.6, 42.4)],
    "zealand": [(11.1, 55.4), (12.2, 55.2), (12.6, 55.7), (12.1, 56.1), (11.0, 55.9)],
    "crete": [(23.5, 35.3), (24.5, 35.4), (26.3, 35.2), (25.5, 35.0), (24.0, 35.0)],
}

def point_in_polygon(x, y, poly):
    inside = False
    j = len(poly) - 1
    for i in range(len(poly)):
        xi, yi = poly[i]
        xj, yj = poly[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            inside = not inside
        j = i
    return inside

def europe_world(root):
    world = World("europe", 168, 168)
    world.points = layout_points(root, "europe")
    w, h = world.w, world.h
    polys = {name: [lonlat(lon, lat) for lon, lat in poly] for name, poly in EUROPE_LAND.items()}
    land = bytearray(w * h)
    for px, py, i in world.cells():
        x, y = world.world_of(px, py)
        # A little noise so the coasts do not run as straight as the outline's segments.
        jx = (fbm(x * 0.3, y * 0.3, 83) - 0.5) * 0.8
        jy = (fbm(x * 0.3 + 17, y * 0.3, 83) - 0.5) * 0.8
        if any(point_in_polygon(x + jx, y + jy, poly) for poly in polys.values()):
            land[i] = 1
    land = bytearray(a | b for a, b in zip(land, near_points(world, world.points, 1.6)))
    land = majority(land, w, h, 1)
    land = keep_large(land, w, h, 12)
    land = fill_holes(land, w, h)
    land = bytearray(a | b for a, b in zip(land, near_points(world, world.points, 1.2)))
    world.layers[0] = bytearray(byte_of("Plains") if v else 0 for v in land)

    blue = world.layers[2]
    green = world.layers[1]
    clear = near_points(world, world.points, 1.8)
    # The far north is tundra; the dry south of Iberia desert.
    for px, py, i in world.cells():
        if not land[i]:
            continue
        x, y = world.world_of(px, py)
        lat = y / 2.0 + 52.0
        lon = x / 1.5 + 12.0
        wob = (fbm(x * 0.12, y * 0.12, 89) - 0.5) * 6.0
        if lat + wob / 2 > 65.5:
            blue[i] = byte_of("Tundra")
        elif lon < -1.5 and lat + wob / 2 < 38.6 and lat > 36.2:
            blue[i] = byte_of("Desert")
    others = dilate(bytearray(1 if v else 0 for v in blue), w, h, 2.5)
    mountains = bytearray(w * h)
    for path in ([(-1.8, 42.7), (1.0, 42.6), (3.0, 42.4)],                        # Pyrenees
                 [(6.0, 44.2), (7.0, 45.9), (9.5, 46.4), (12.0, 47.0), (15.0, 47.3)],  # Alps
                 [(19.0, 49.4), (22.5, 49.0), (24.5, 47.8), (25.5, 46.0), (23.0, 45.4)],  # Carpathians
                 [(9.0, 44.3), (11.5, 43.6), (13.5, 42.5), (15.8, 40.8)],         # Apennines
                 [(7.5, 60.0), (8.5, 61.8), (11.0, 63.0), (13.5, 64.5)]):          # Scandes
        stroke(world, mountains, [lonlat(lon, lat) for lon, lat in path], 1.3, wobble_seed=97, wobble=1.5)
    for i in range(w * h):
        if mountains[i] and land[i] and not others[i] and not clear[i]:
            blue[i] = byte_of("Mountains")
    for px, py, i in world.cells():
        if not land[i] or blue[i]:
            continue
        x, y = world.world_of(px, py)
        lat = y / 2.0 + 52.0
        n = fbm(x * 0.14, y * 0.14, 101)
        if lat > 55.0 and n > 0.50:
            green[i] = byte_of("Forest")
        elif 47.0 < lat <= 55.0 and n > 0.62:
            green[i] = byte_of("Forest")
    green_mask = keep_large(bytearray(1 if v else 0 for v in green), w, h, 6)
    for i in range(w * h):
        if not green_mask[i]:
            green[i] = 0
    water = bytearray(w * h)
    for path in ([(8.0, 47.6), (8.3, 49.0), (7.6, 50.4), (6.8, 51.3), (6.0, 52.0), (4.5, 52.1)],  # Rhine
                 [(9.0, 48.1), (12.0, 48.9), (15.0, 48.2), (17.5, 47.9), (19.0, 47.5), (19.0, 45.5),
                  (22.0, 44.6), (25.5, 43.7), (28.0, 44.5), (29.7, 45.2)],  # Danube
                 [(4.0, 47.8), (1.9, 47.9), (0.7, 47.2), (-0.6, 47.4), (-2.2, 47.3)],  # Loire
                 [(31.0, 54.0), (30.5, 52.0), (30.6, 50.0), (32.5, 48.5), (33.5, 46.8)]):  # Dnieper
        stroke(world, water, [lonlat(lon, lat) for lon, lat in path], 0.45, wobble_seed=103, wobble=0.8)
    lakes = bytearray(w * h)
    for lon, lat, r in ((31.5, 61.0, 1.8), (35.5, 61.7, 1.4), (14.5, 58.8, 1.2), (13.6, 59.2, 1.0)):
        x, y = lonlat(lon, lat)
        stamp_disc(world, lakes, x, y, r)
    keep_dry = near_points(world, world.points, 1.4)
    alpha = world.layers[3]
    for i in range(w * h):
        if land[i] and not keep_dry[i]:
            if lakes[i]:
                alpha[i] = byte_of("Lake")
            elif water[i]:
                alpha[i] = byte_of("River")
    return world

# ---------------------------------------------------------------------------------------------
# Checks, output and previews

def check(world):
    problems = []
    w, h = world.w, world.h
    water_values = {byte_of(n) for n in WATER}
    for label, wx, wy in world.points:
        px, py = world.pixel_of(wx, wy)
        if not (0 <= px < w and 0 <= py < h):
            problems.append(f"{world.name}: {label} at ({wx}, {wy}) lies outside the picture")
            continue
        i = py * w + px
        if not world.layers[0][i] or world.layers[3][i] in water_values or world.layers[2][i] == byte_of("Mountains"):
            problems.append(f"{world.name}: {label} at ({wx}, {wy}) is not on open land")
    names = ("red", "green", "blue", "alpha")
    longest = [0, 0, 0, 0]
    for layer in range(4):
        for comp in components(mask_of(world, layer), w, h):
            steps = outline_steps(comp, w)
            longest[layer] = max(longest[layer], steps)
            if steps > MAX_OUTLINE_STEPS:
                i = comp[0]
                problems.append(f"{world.name}: an island of the {names[layer]} layer at pixel ({i % w}, {i // w}) "
                                f"has an outline of {steps} steps, over {MAX_OUTLINE_STEPS}")
    return problems, longest

def png_bytes(width, height, rows_bottom_first, channels=4):
    color_type = {3: 2, 4: 6}[channels]
    raw = bytearray()
    for row in reversed(rows_bottom_first):  # PNG stores the top row first
        raw.append(0)
        raw.extend(row)
    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, color_type, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))

def world_png(world):
    rows = []
    for py in range(world.h):
        row = bytearray()
        for px in range(world.w):
            i = py * world.w + px
            row.extend((world.layers[0][i], world.layers[1][i], world.layers[2][i], world.layers[3][i]))
        rows.append(row)
    return png_bytes(world.w, world.h, rows)

def preview_png(world, scale=3):
    by_value = [{}, {}, {}, {}]
    for name, t in TERRAIN.items():
        by_value[t[5]][t[6]] = t[7]
    marks = set()
    for _, wx, wy in world.points:
        marks.add(world.pixel_of(wx, wy))
    rows = []
    for py in range(world.h):
        row = bytearray()
        for px in range(world.w):
            i = py * world.w + px
            c = SEA_COLOR
            for layer in range(4):
                c = by_value[layer].get(world.layers[layer][i], c)
            if (px, py) in marks:
                c = (0.85, 0.1, 0.1)
            row.extend(bytes(int(v * 255) for v in c) * scale)
        for _ in range(scale):
            rows.append(row)
    return png_bytes(world.w * scale, world.h * scale, rows, channels=3)

def write_json(root, name, record):
    path = os.path.join(root, name + ".json")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        json.dump(record, f, indent=2)
        f.write("\n")

def write_bytes(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)

def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--out", default=os.path.join(here, "..", "data"))
    parser.add_argument("--preview", help="folder for coloured previews of the worlds")
    args = parser.parse_args()
    root = os.path.normpath(args.out)
    source = os.path.normpath(os.path.join(here, "..", "data"))  # the layouts and spawn positions

    failed = False
    worlds = [default_world(source), europe_world(source)]
    for world in worlds:
        problems, longest = check(world)
        print(f"{world.name}: {world.w} x {world.h} cells, longest outline per layer (r, g, b, a): {longest}")
        for p in problems:
            print("error: " + p, file=sys.stderr)
        failed |= bool(problems)
    if failed:
        return 1
    for name, record in terrain_records().items():
        write_json(root, name, record)
    for world in worlds:
        write_bytes(os.path.join(root, "worlds", world.name, "world_map.png"), world_png(world))
        if args.preview:
            write_bytes(os.path.join(args.preview, world.name + "_preview.png"), preview_png(world))
    return 0

if __name__ == "__main__":
    sys.exit(main())
