#!/usr/bin/env python3
"""Draws every sprite of the game from code and packs them into atlases under data/Sprites/Atlases/.

One palette, one style: soft-shaded shapes with dark outlines. Pictures that the game tints (soldiers
by side, settlements and the party by owner, currency icons by currency, the UI skin by widget) are
drawn light and mostly neutral, because a tint multiplies.

    tools/gen_sprites.py                  # writes data/Sprites/Atlases/* and review/sprite_contact_sheet.png
    tools/gen_sprites.py --out DIR        # atlases into DIR/Sprites/Atlases instead of data/
    tools/gen_sprites.py --sheet FILE     # the contact sheet somewhere else
    tools/gen_sprites.py --only Units     # redraw one atlas, leaving the others and the index

Each atlas is a PNG and a JSON record beside it: its texture, filter and, per sprite name, the
rectangle (pixels from the bottom-left, as the engine counts), pivot (0..1 of the rectangle),
pixels per unit and the nine-slice border (left, bottom, right, top, pixels; zero for none).
"Sprites/Atlases/Atlases.json" lists the atlases. Standard library only; the output is the same
bytes on every run.
"""
import argparse
import json
import math
import os
import random
import struct
import zlib

# ---------------------------------------------------------------------------------------------
# Palette

INK = (0.20, 0.16, 0.22)
INK_SOFT = (0.34, 0.29, 0.36)
CLOTH = (0.98, 0.97, 0.95)
CLOTH_SHADE = (0.86, 0.85, 0.84)
STEEL = (0.84, 0.87, 0.90)
STEEL_DARK = (0.66, 0.70, 0.75)
SKIN = (1.00, 0.89, 0.78)
HAIR = (0.70, 0.56, 0.44)
WOOD = (0.88, 0.75, 0.58)
WOOD_DARK = (0.72, 0.58, 0.43)
LEATHER = (0.86, 0.74, 0.60)
ACCENT = (1.00, 0.93, 0.66)      # light gold trim: still reads after a tint
HORSE = (0.90, 0.83, 0.74)
HORSE_DARK = (0.74, 0.64, 0.54)
STONE = (0.93, 0.92, 0.89)
STONE_SHADE = (0.80, 0.79, 0.77)
ROOF = (0.99, 0.97, 0.94)
WINDOW = (0.36, 0.31, 0.38)
LEAF = (0.58, 0.80, 0.45)
LEAF_DARK = (0.42, 0.66, 0.35)
PINE = (0.40, 0.67, 0.47)
PINE_DARK = (0.29, 0.53, 0.38)
SEA = (0.45, 0.69, 0.86)
LAND = (0.72, 0.84, 0.52)
SHADOW = (0.10, 0.08, 0.14)

# Preview tints for the contact sheet only (the game's tints live in its records).
PREVIEW_TINTS = {"side": (0.36, 0.56, 0.95), "owner": (0.85, 0.42, 0.36)}

def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))

def scale(c, k):
    return tuple(max(0.0, min(1.0, v * k)) for v in c)

# ---------------------------------------------------------------------------------------------
# Signed distances (pixels, negative inside). Coordinates are image pixels, y down.

def sd_circle(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r

def sd_ellipse(cx, cy, rx, ry):
    m = min(rx, ry)
    return lambda x, y: (math.hypot((x - cx) / rx, (y - cy) / ry) - 1.0) * m

def sd_box(cx, cy, hw, hh, r=0.0, angle=0.0):
    ca, sa = math.cos(angle), math.sin(angle)
    def f(x, y):
        dx, dy = x - cx, y - cy
        px, py = abs(dx * ca + dy * sa), abs(-dx * sa + dy * ca)
        qx, qy = px - hw + r, py - hh + r
        return math.hypot(max(qx, 0.0), max(qy, 0.0)) + min(max(qx, qy), 0.0) - r
    return f

def sd_segment(ax, ay, bx, by, r):
    vx, vy = bx - ax, by - ay
    ll = vx * vx + vy * vy or 1e-9
    def f(x, y):
        t = max(0.0, min(1.0, ((x - ax) * vx + (y - ay) * vy) / ll))
        return math.hypot(x - ax - vx * t, y - ay - vy * t) - r
    return f

def sd_poly(points):
    pts = list(points)
    n = len(pts)
    def f(x, y):
        d = float("inf")
        inside = False
        j = n - 1
        for i in range(n):
            xi, yi = pts[i]
            xj, yj = pts[j]
            ex, ey = xj - xi, yj - yi
            wx, wy = x - xi, y - yi
            ll = ex * ex + ey * ey or 1e-9
            t = max(0.0, min(1.0, (wx * ex + wy * ey) / ll))
            d = min(d, math.hypot(wx - ex * t, wy - ey * t))
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / ((yj - yi) or 1e-9) + xi:
                inside = not inside
            j = i
        return -d if inside else d
    return f

def sd_ring(cx, cy, r, half_width):
    return lambda x, y: abs(math.hypot(x - cx, y - cy) - r) - half_width

def sd_arc(cx, cy, r, a0, a1, half_width):
    """A thick arc from angle a0 to a1 (radians, 0 = +x, counter-clockwise on screen is negative y)."""
    def f(x, y):
        a = math.atan2(y - cy, x - cx)
        lo, hi = min(a0, a1), max(a0, a1)
        if lo <= a <= hi:
            return abs(math.hypot(x - cx, y - cy) - r) - half_width
        e0 = (cx + r * math.cos(a0), cy + r * math.sin(a0))
        e1 = (cx + r * math.cos(a1), cy + r * math.sin(a1))
        return min(math.hypot(x - e0[0], y - e0[1]), math.hypot(x - e1[0], y - e1[1])) - half_width
    return f

def union(*fs):
    return lambda x, y: min(f(x, y) for f in fs)

def subtract(a, b):
    return lambda x, y: max(a(x, y), -b(x, y))

def intersect(a, b):
    return lambda x, y: max(a(x, y), b(x, y))

def grow(f, w):
    return lambda x, y: f(x, y) - w

def star_points(cx, cy, r_out, r_in, n, rot=-math.pi / 2):
    pts = []
    for i in range(n * 2):
        r = r_out if i % 2 == 0 else r_in
        a = rot + i * math.pi / n
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts

# ---------------------------------------------------------------------------------------------
# Canvas: premultiplied RGBA floats. A shape's coverage comes from its distance at the pixel centre;
# pixels on an edge are supersampled 4 x 4.

SUB = [(i + 0.5) / 4.0 - 0.5 for i in range(4)]

class Canvas:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [0.0] * (w * h * 4)

    def fill(self, sdf, paint, bbox=None, alpha=1.0):
        """paint: a colour, or a function (x, y, d) -> colour, where d is the distance inside."""
        x0, y0, x1, y1 = bbox if bbox else (0, 0, self.w, self.h)
        x0, y0 = max(0, int(x0)), max(0, int(y0))
        x1, y1 = min(self.w, int(math.ceil(x1))), min(self.h, int(math.ceil(y1)))
        const = paint if isinstance(paint, tuple) else None
        px = self.px
        for j in range(y0, y1):
            cy = j + 0.5
            for i in range(x0, x1):
                cx = i + 0.5
                d = sdf(cx, cy)
                if d >= 0.75:
                    continue
                if d <= -0.75:
                    cov = 1.0
                else:
                    hits = 0
                    for sy in SUB:
                        for sx in SUB:
                            if sdf(cx + sx, cy + sy) < 0:
                                hits += 1
                    if not hits:
                        continue
                    cov = hits / 16.0
                c = const if const else paint(cx, cy, -d)
                a = cov * alpha * (c[3] if len(c) > 3 else 1.0)
                k = (j * self.w + i) * 4
                inv = 1.0 - a
                px[k] = c[0] * a + px[k] * inv
                px[k + 1] = c[1] * a + px[k + 1] * inv
                px[k + 2] = c[2] * a + px[k + 2] * inv
                px[k + 3] = a + px[k + 3] * inv

    def shape(self, sdf, color, bbox=None, outline=2.0, light=(-0.45, -0.8), shade=0.22, rim=0.16,
              ink=INK, alpha=1.0):
        """The house style: an ink outline, then the fill lit from the top left with a darker rim."""
        if outline > 0:
            self.fill(grow(sdf, outline), ink, expand(bbox, outline + 1), alpha)
        bx = bbox or (0, 0, self.w, self.h)
        cx, cy = (bx[0] + bx[2]) / 2.0, (bx[1] + bx[3]) / 2.0
        rx, ry = max(1.0, (bx[2] - bx[0]) / 2.0), max(1.0, (bx[3] - bx[1]) / 2.0)
        lx, ly = light
        def paint(x, y, inside):
            t = ((x - cx) / rx * lx + (y - cy) / ry * ly) * 0.5  # -0.5 .. 0.5, lit side positive
            k = 1.0 + shade * t - rim * math.exp(-inside / 2.5)
            return scale(color, k)
        self.fill(sdf, paint, bbox, alpha)

    def flat(self, sdf, color, bbox=None, alpha=1.0):
        self.fill(sdf, color, bbox, alpha)

    def bleed(self, passes=2):
        """Spreads edge colours into transparent pixels, so bilinear sampling never pulls in black."""
        w, h = self.w, self.h
        for _ in range(passes):
            src = self.px[:]
            for j in range(h):
                for i in range(w):
                    k = (j * w + i) * 4
                    if src[k + 3] > 0:
                        continue
                    r = g = b = 0.0
                    n = 0.0
                    for dj in (-1, 0, 1):
                        for di in (-1, 0, 1):
                            ii, jj = i + di, j + dj
                            if 0 <= ii < w and 0 <= jj < h:
                                q = (jj * w + ii) * 4
                                a = src[q + 3]
                                if a > 0:
                                    r += src[q] / a
                                    g += src[q + 1] / a
                                    b += src[q + 2] / a
                                    n += 1
                                elif src[q] + src[q + 1] + src[q + 2] > 0:
                                    r += src[q]
                                    g += src[q + 1]
                                    b += src[q + 2]
                                    n += 1
                    if n:
                        # colour kept with zero alpha: stored unpremultiplied in a transparent pixel
                        self.px[k], self.px[k + 1], self.px[k + 2] = r / n, g / n, b / n

    def rgba_bytes(self):
        """Straight-alpha bytes, top row first."""
        out = bytearray(self.w * self.h * 4)
        px = self.px
        for k in range(0, len(px), 4):
            a = px[k + 3]
            if a > 0:
                r, g, b = px[k] / a, px[k + 1] / a, px[k + 2] / a
            else:
                r, g, b = px[k], px[k + 1], px[k + 2]
            out[k] = to_byte(r)
            out[k + 1] = to_byte(g)
            out[k + 2] = to_byte(b)
            out[k + 3] = to_byte(a)
        return out

def to_byte(v):
    return max(0, min(255, int(v * 255.0 + 0.5)))

def expand(bbox, m):
    if bbox is None:
        return None
    return (bbox[0] - m, bbox[1] - m, bbox[2] + m, bbox[3] + m)

def bb_circle(cx, cy, r):
    return (cx - r - 1, cy - r - 1, cx + r + 1, cy + r + 1)

def bb_pts(pts, m=1):
    xs, ys = [p[0] for p in pts], [p[1] for p in pts]
    return (min(xs) - m, min(ys) - m, max(xs) + m, max(ys) + m)

def bb_box(cx, cy, hw, hh):
    r = math.hypot(hw, hh)
    return (cx - r - 1, cy - r - 1, cx + r + 1, cy + r + 1)

def shadow(cv, cx, cy, rx, ry, alpha=0.22):
    """A soft contact shadow: stacked ellipses, fading outwards."""
    for k in range(4):
        g = 1.0 + k * 0.12
        cv.flat(sd_ellipse(cx, cy, rx * g, ry * g), SHADOW, (cx - rx * g - 2, cy - ry * g - 2, cx + rx * g + 2,
                                                            cy + ry * g + 2), alpha / 4.0)

# ---------------------------------------------------------------------------------------------
# Soldiers, seen from above, facing up (-y in the picture, +Y in the world).

UNIT_PPU = 192  # a 96-pixel soldier is half a world unit across

class Look:
    """What one sprite of a unit class shows: its level (1..7) and the branch taken, if any."""
    def __init__(self, level=1, branch=None):
        self.level, self.branch = level, branch

    @property
    def defensive(self):
        return self.branch == 0

    @property
    def offensive(self):
        return self.branch == 1

def draw_cape(cv, cx, cy, look, width=21):
    """From level 4 a cape hangs from the shoulders down the back."""
    if look.level < 4:
        return
    cape = intersect(sd_ellipse(cx, cy + 6, width, 19), sd_box(cx, cy + 14, width + 2, 16))
    cv.shape(cape, CLOTH_SHADE if look.level < 6 else ACCENT, (cx - width - 1, cy - 3, cx + width + 1, cy + 26),
             light=(-0.3, -0.9))
    for k in (-0.45, 0.0, 0.45):  # folds
        cv.flat(sd_segment(cx + k * width, cy + 8, cx + k * width * 1.1, cy + 21, 0.8), INK_SOFT,
                (cx - width, cy + 4, cx + width, cy + 26), alpha=0.35)

def draw_rank(cv, cx, cy, level):
    """Rank chevrons on the back: one per level above the first."""
    n = level - 1
    if n <= 0:
        return
    for i in range(n):
        y = cy + 2 + i * 4.2
        pts = [(cx - 6, y), (cx, y + 3.2), (cx + 6, y), (cx + 6, y + 2.4), (cx, y + 5.6), (cx - 6, y + 2.4)]
        cv.shape(sd_poly(pts), ACCENT, bb_pts(pts), outline=1.0, shade=0.1, rim=0.0)

def draw_torso(cv, cx, cy, look, armour=CLOTH, rx=21, ry=12):
    cv.shape(sd_ellipse(cx, cy, rx, ry), armour, (cx - rx - 1, cy - ry - 1, cx + rx + 1, cy + ry + 1))
    if look.level >= 2:  # shoulder plates
        for s in (-1, 1):
            px = cx + s * (rx - 5)
            cv.shape(sd_ellipse(px, cy - 1, 8, 7), STEEL, (px - 9, cy - 9, px + 9, cy + 7), outline=1.5)
            if look.level >= 6:
                cv.shape(sd_ring(px, cy - 1, 5, 1.2), ACCENT, (px - 8, cy - 8, px + 8, cy + 6), outline=0.0)

def draw_arm(cv, sx, sy, hx, hy, sleeve=CLOTH, r=4.5):
    f = sd_segment(sx, sy, hx, hy, r)
    cv.shape(f, sleeve, bb_pts([(sx, sy), (hx, hy)], r + 1), outline=1.6)
    cv.shape(sd_circle(hx, hy, r * 0.85), SKIN, bb_circle(hx, hy, r), outline=1.4)

def draw_head(cv, cx, cy, look, helmet="cap", r=9.5):
    crest_ok = True
    if helmet == "hood":
        crest_ok = False
        cv.shape(sd_circle(cx, cy + 1, r + 1.5), CLOTH_SHADE, bb_circle(cx, cy + 1, r + 1.5))
        cv.shape(sd_ellipse(cx, cy - 3, r - 3.5, r - 5), SKIN, (cx - r, cy - r, cx + r, cy), outline=1.2, rim=0.0)
        cv.shape(sd_ellipse(cx, cy + 3, r - 1.5, r - 4), CLOTH, (cx - r, cy - 4, cx + r, cy + r), outline=1.0)
        if look.level >= 3:  # a feather tucked into the hood
            cv.shape(sd_segment(cx + 5, cy + 2, cx + 13, cy + 12, 2.0), ACCENT if look.level >= 6 else CLOTH,
                     (cx + 2, cy - 1, cx + 16, cy + 15), outline=1.0)
    elif helmet == "kettle":
        cv.shape(sd_circle(cx, cy, r + 4), STEEL_DARK, bb_circle(cx, cy, r + 4))
        cv.shape(sd_circle(cx, cy, r - 1), STEEL, bb_circle(cx, cy, r - 1), outline=1.4)
    elif helmet == "great":
        cv.shape(sd_box(cx, cy, r, r, 5), STEEL, bb_box(cx, cy, r, r))
        cv.flat(sd_box(cx, cy - r + 3, r - 4, 1.2, 1), INK_SOFT, bb_box(cx, cy - r + 3, r, 2))
    else:  # cap: hair showing in front, a round cap
        cv.shape(sd_circle(cx, cy, r), HAIR, bb_circle(cx, cy, r))
        cv.shape(sd_circle(cx, cy + 1.5, r - 1.5), STEEL, bb_circle(cx, cy + 1.5, r - 1.5), outline=1.2)
    if crest_ok and look.level >= 3:  # a crest along the helmet, front to back
        crest = sd_ellipse(cx, cy + 1, 2.2, r - 1)
        cv.shape(crest, ACCENT if look.level >= 6 else CLOTH, (cx - 4, cy - r, cx + 4, cy + r + 2), outline=1.0, rim=0.0)
    if crest_ok and look.level >= 7:  # plume feathers sweeping back
        for side in (-1, 1):
            f = sd_segment(cx, cy + r - 2, cx + side * 6, cy + r + 8, 2.2)
            cv.shape(f, CLOTH, bb_pts([(cx, cy + r - 2), (cx + side * 6, cy + r + 8)], 4), outline=1.0)

def draw_sword(cv, hx, hy, length=30, width=3.2, accent=False):
    tip = hy - length
    blade = sd_poly([(hx - width, hy - 4), (hx + width, hy - 4), (hx + width, tip + 6), (hx, tip), (hx - width, tip + 6)])
    cv.shape(blade, STEEL, (hx - width - 1, tip - 1, hx + width + 1, hy), outline=1.5)
    cv.flat(sd_segment(hx, hy - 6, hx, tip + 6, 0.7), (1, 1, 1), (hx - 2, tip, hx + 2, hy))
    cv.shape(sd_box(hx, hy - 4, 7, 1.8, 1), ACCENT if accent else WOOD_DARK, bb_box(hx, hy - 4, 7, 2), outline=1.2)

def draw_axe(cv, hx, hy, length=22, flip=1):
    top = hy - length
    cv.shape(sd_segment(hx, hy + 3, hx, top, 1.8), WOOD, bb_pts([(hx, hy + 3), (hx, top)], 3), outline=1.3)
    pts = [(hx, top + 2), (hx + flip * 11, top - 3), (hx + flip * 13, top + 7), (hx + flip * 11, top + 14),
           (hx, top + 10)]
    cv.shape(sd_poly(pts), STEEL, bb_pts(pts), outline=1.5)

def draw_round_shield(cv, cx, cy, r=13, emblem=False):
    cv.shape(sd_circle(cx, cy, r), WOOD, bb_circle(cx, cy, r))
    cv.shape(sd_ring(cx, cy, r - 2.2, 1.4), STEEL_DARK, bb_circle(cx, cy, r), outline=0.0, rim=0.0)
    cv.shape(sd_circle(cx, cy, 4), STEEL, bb_circle(cx, cy, 4), outline=1.2)
    if emblem:
        cv.shape(sd_ring(cx, cy, r - 6, 1.2), ACCENT, bb_circle(cx, cy, r), outline=0.0, rim=0.0)

def draw_kite_shield(cv, cx, cy, w=11, h=16, emblem=False, big=False):
    """A heater shield: flat top, sides curving to a point."""
    if big:
        w, h = w + 3, h + 4
    top = cy - h * 0.5
    left = [(cx - w, top)]
    for i in range(1, 8):  # straight down a little, then curving in to the point
        t = i / 8.0
        left.append((cx - w * (1 - t * t), top + h * (0.3 + 0.7 * t)))
    right = [(2 * cx - x, y) for x, y in reversed(left)]
    pts = left + right
    f = grow(sd_poly(pts), -1.0)
    cv.shape(f, CLOTH, bb_pts(pts))
    if emblem:
        cross = union(sd_box(cx, cy, 1.8, h * 0.35, 0.5), sd_box(cx, cy - h * 0.12, w * 0.55, 1.8, 0.5))
        cv.shape(cross, ACCENT, (cx - w, cy - h, cx + w, cy + h), outline=1.0, rim=0.0)
    else:
        cv.shape(sd_box(cx, cy - h * 0.1, w * 0.62, 1.6, 0.8), STEEL_DARK, (cx - w, cy - h, cx + w, cy + h),
                 outline=0.0, rim=0.0)

def draw_tower_shield(cv, cx, cy, w=13, h=20, emblem=True):
    cv.shape(sd_box(cx, cy, w, h, 4), CLOTH, bb_box(cx, cy, w, h))
    cv.shape(sd_box(cx, cy, w - 3.5, h - 3.5, 2.5), CLOTH_SHADE, bb_box(cx, cy, w, h), outline=1.0, rim=0.08)
    if emblem:
        cross = union(sd_box(cx, cy, 1.8, h * 0.6, 0.5), sd_box(cx, cy - h * 0.15, w * 0.6, 1.8, 0.5))
        cv.shape(cross, ACCENT, (cx - w, cy - h, cx + w, cy + h), outline=1.0, rim=0.0)

def draw_bow(cv, cx, cy, r=26, long=False, arrow=True):
    """A bow held across the body in front, string towards the archer."""
    if long:
        r += 5
    span = 0.95 if not long else 1.05
    a0, a1 = -math.pi / 2 - span, -math.pi / 2 + span
    ex0 = (cx + r * math.cos(a0), cy + 10 + r * math.sin(a0))
    ex1 = (cx + r * math.cos(a1), cy + 10 + r * math.sin(a1))
    cv.flat(sd_segment(ex0[0], ex0[1], ex1[0], ex1[1], 0.7), INK_SOFT, bb_pts([ex0, ex1], 2))
    cv.shape(sd_arc(cx, cy + 10, r, a0, a1, 2.2), WOOD, (cx - r - 3, cy + 10 - r - 3, cx + r + 3, cy + 10), outline=1.4)
    if arrow:
        y0 = ex0[1] + 1
        cv.shape(sd_segment(cx, y0 + 8, cx, cy + 10 - r - 5, 1.0), WOOD_DARK,
                 (cx - 3, cy + 10 - r - 7, cx + 3, y0 + 10), outline=0.9)
        head = [(cx, cy + 10 - r - 10), (cx + 3, cy + 10 - r - 4), (cx - 3, cy + 10 - r - 4)]
        cv.shape(sd_poly(head), STEEL, bb_pts(head), outline=1.0)

def draw_quiver(cv, cx, cy, full=False):
    cv.shape(sd_box(cx, cy, 4.5, 10, 3, angle=0.5), LEATHER, bb_box(cx, cy, 5, 10))
    n = 5 if full else 3
    for i in range(n):
        ox = cx - 4 + i * (8.0 / max(1, n - 1)) + 3
        oy = cy - 8 + i * 1.2
        cv.shape(sd_ellipse(ox, oy, 1.6, 3.2), CLOTH, (ox - 3, oy - 5, ox + 3, oy + 5), outline=0.9, rim=0.0)

def draw_pole(cv, hx, top, bottom, r=1.8):
    cv.shape(sd_segment(hx, bottom, hx, top, r), WOOD, (hx - r - 2, top - 2, hx + r + 2, bottom + 2), outline=1.3)

def draw_pike_head(cv, hx, top, halberd=False):
    pts = [(hx, top - 9), (hx + 3.2, top), (hx, top + 3), (hx - 3.2, top)]
    cv.shape(sd_poly(pts), STEEL, bb_pts(pts), outline=1.3)
    if halberd:
        blade = [(hx + 1, top + 4), (hx + 12, top + 1), (hx + 14, top + 9), (hx + 11, top + 15), (hx + 1, top + 12)]
        cv.shape(sd_poly(blade), STEEL, bb_pts(blade), outline=1.4)
        spike = [(hx - 1, top + 6), (hx - 7, top + 9), (hx - 1, top + 11)]
        cv.shape(sd_poly(spike), STEEL_DARK, bb_pts(spike), outline=1.2)

def foot_soldier(cv, cx, cy, look, armour=CLOTH, helmet="cap"):
    shadow(cv, cx + 2, cy + 3, 24, 15)
    draw_cape(cv, cx, cy, look)
    draw_torso(cv, cx, cy, look, armour)
    draw_rank(cv, cx, cy + 3, look.level)

def draw_warrior(look, w=96, h=96):
    cv = Canvas(w, h)
    cx, cy = 48, 56
    foot_soldier(cv, cx, cy, look)
    if look.offensive:  # two axes, no shield
        draw_arm(cv, cx - 15, cy - 2, cx - 16, cy - 16)
        draw_arm(cv, cx + 15, cy - 2, cx + 16, cy - 16)
        draw_axe(cv, cx - 16, cy - 16, 22, flip=-1)
        draw_axe(cv, cx + 16, cy - 16, 22, flip=1)
    else:
        draw_arm(cv, cx + 15, cy - 2, cx + 15, cy - 15)
        draw_sword(cv, cx + 15, cy - 15, 26 + (4 if look.level >= 5 else 0), accent=look.level >= 6)
        draw_arm(cv, cx - 15, cy - 2, cx - 14, cy - 12)
        if look.defensive:
            draw_tower_shield(cv, cx - 20, cy - 12, 10, 14, emblem=look.level >= 5)
        else:
            draw_round_shield(cv, cx - 20, cy - 11, 12 + (1 if look.level >= 4 else 0), emblem=look.level >= 5)
    draw_head(cv, cx, cy - 1, look, "cap")
    return cv

def draw_knight(look, w=96, h=96):
    cv = Canvas(w, h)
    cx, cy = 48, 56
    foot_soldier(cv, cx, cy, look, armour=STEEL)
    if look.offensive:  # a two-handed greatsword held straight ahead
        draw_arm(cv, cx - 13, cy - 2, cx - 3, cy - 16, sleeve=STEEL)
        draw_arm(cv, cx + 13, cy - 2, cx + 3, cy - 16, sleeve=STEEL)
        draw_sword(cv, cx, cy - 15, 40, width=4.2, accent=look.level >= 6)
    else:
        draw_arm(cv, cx + 15, cy - 2, cx + 15, cy - 15, sleeve=STEEL)
        draw_sword(cv, cx + 15, cy - 15, 28, accent=look.level >= 6)
        draw_arm(cv, cx - 15, cy - 2, cx - 14, cy - 12, sleeve=STEEL)
        if look.defensive:
            draw_tower_shield(cv, cx - 20, cy - 13, 12, 17, emblem=True)
        else:
            draw_kite_shield(cv, cx - 20, cy - 12, emblem=look.level >= 4)
    draw_head(cv, cx, cy - 1, look, "great")
    return cv

def draw_archer(look, w=96, h=96):
    cv = Canvas(w, h)
    cx, cy = 48, 58
    foot_soldier(cv, cx, cy, look, armour=LEATHER if look.level < 2 else CLOTH)
    draw_quiver(cv, cx + 13, cy + 9, full=look.offensive)
    draw_arm(cv, cx - 15, cy - 2, cx - 10, cy - 17)
    draw_arm(cv, cx + 15, cy - 2, cx + 8, cy - 9)
    draw_bow(cv, cx - 2, cy - 18, 22, long=look.defensive or look.level >= 5)
    if look.offensive:  # a second arrow ready in the draw hand
        cv.shape(sd_segment(cx + 8, cy - 9, cx + 16, cy - 30, 1.0), WOOD_DARK, (cx + 5, cy - 33, cx + 19, cy - 6),
                 outline=0.9)
    draw_head(cv, cx, cy - 1, look, "hood")
    return cv

def draw_pikeman(look, w=96, h=128):
    cv = Canvas(w, h)
    cx, cy = 48, 86
    foot_soldier(cv, cx, cy, look)
    px = cx + 8
    draw_arm(cv, cx - 14, cy - 2, px - 1, cy - 18)
    draw_arm(cv, cx + 15, cy - 2, px + 1, cy - 4)
    top = 16 if not look.offensive else 20
    draw_pole(cv, px, top, cy + 14)
    draw_pike_head(cv, px, top, halberd=look.offensive)
    if look.defensive:
        draw_round_shield(cv, cx - 17, cy - 12, 14, emblem=True)
    draw_head(cv, cx, cy - 1, look, "kettle")
    return cv

def draw_cavalry(look, w=96, h=128):
    cv = Canvas(w, h)
    cx, cy = 48, 70
    shadow(cv, cx + 3, cy + 6, 20, 42)
    # horse: body, neck and head forward, tail behind
    tail = sd_segment(cx, cy + 30, cx + 4, cy + 46, 3.8)
    cv.shape(tail, HORSE_DARK, (cx - 6, cy + 26, cx + 12, cy + 52), outline=1.4)
    body = union(sd_ellipse(cx, cy - 2, 14, 15), sd_ellipse(cx, cy + 21, 15, 15), sd_ellipse(cx, cy + 9, 12.5, 20))
    cv.shape(body, HORSE, (cx - 17, cy - 19, cx + 17, cy + 38), light=(-0.6, -0.6))
    neck = sd_segment(cx, cy - 16, cx, cy - 32, 7.5)
    cv.shape(neck, HORSE, (cx - 9, cy - 41, cx + 9, cy - 7), outline=1.8)
    head = union(sd_ellipse(cx, cy - 40, 6.5, 9), sd_ellipse(cx, cy - 47, 5.2, 5))
    cv.shape(head, HORSE, (cx - 8, cy - 53, cx + 8, cy - 30), outline=1.8)
    for side in (-1, 1):  # ears, nostrils
        cv.shape(sd_ellipse(cx + side * 4.5, cy - 34, 2.0, 3.4), HORSE_DARK,
                 (cx + side * 4.5 - 3, cy - 39, cx + side * 4.5 + 3, cy - 29), outline=1.0)
        cv.flat(sd_circle(cx + side * 2.4, cy - 50, 0.9), INK_SOFT, bb_circle(cx + side * 2.4, cy - 50, 1.2))
    cv.shape(sd_segment(cx, cy - 14, cx, cy - 35, 2.4), HORSE_DARK, (cx - 4, cy - 38, cx + 4, cy - 11), outline=0.0)  # mane
    for side in (-1, 1):  # reins
        cv.flat(sd_segment(cx + side * 4, cy - 40, cx + side * 9, cy - 12, 0.7), WOOD_DARK, (cx - 12, cy - 42, cx + 12, cy - 10))
    if look.defensive or look.level >= 4:  # barding over the horse's back
        cv.shape(sd_ellipse(cx, cy + 12, 14, 19), STEEL if look.defensive else CLOTH_SHADE,
                 (cx - 15, cy - 8, cx + 15, cy + 32), outline=1.4)
        if look.level >= 6:
            cv.shape(sd_ring(cx, cy + 12, 10, 1.2), ACCENT, (cx - 13, cy - 1, cx + 13, cy + 25), outline=0.0, rim=0.0)
    cv.shape(sd_box(cx, cy + 4, 11, 9, 4), LEATHER, bb_box(cx, cy + 4, 11, 9), outline=1.4)  # saddle
    # rider
    draw_rank(cv, cx, cy + 6, look.level)
    cv.shape(sd_ellipse(cx, cy - 2, 17, 10), CLOTH if not look.defensive else STEEL, (cx - 18, cy - 13, cx + 18, cy + 9))
    lance_x = cx + 13
    draw_arm(cv, cx + 13, cy - 4, lance_x, cy - 12)
    draw_arm(cv, cx - 13, cy - 4, cx - 6, cy - 14)
    top = 6 if look.offensive else 14
    draw_pole(cv, lance_x, top, cy + 10, r=2.0)
    tip = [(lance_x, top - 6), (lance_x + 2.8, top + 4), (lance_x - 2.8, top + 4)]
    cv.shape(sd_poly(tip), STEEL, bb_pts(tip), outline=1.2)
    if look.offensive or look.level >= 7:  # a pennant streaming back from the lance
        pen = [(lance_x + 1, top + 8), (lance_x + 12, top + 12), (lance_x + 1, top + 17)]
        cv.shape(sd_poly(pen), ACCENT if look.level >= 6 else CLOTH, bb_pts(pen), outline=1.2)
    draw_head(cv, cx, cy - 3, look, "cap", r=9.5)
    return cv

UNIT_DRAW = {
    "Warrior": (draw_warrior, (96, 96), (0.5, 40 / 96)),
    "Knight": (draw_knight, (96, 96), (0.5, 40 / 96)),
    "Cavalry": (draw_cavalry, (96, 128), (0.5, 58 / 128)),
    "Archer": (draw_archer, (96, 96), (0.5, 38 / 96)),
    "Pikeman": (draw_pikeman, (96, 128), (0.5, 42 / 128)),
}

# ---------------------------------------------------------------------------------------------
# The campaign map: settlements (a light front view the owner tint colours), the party, trees.

MAP_PPU = 96

def house(cv, x, y, w, h, roof_h, roof=ROOF, wall=STONE, door=True, window=True, chimney=False):
    """A gabled house standing on (x, y) = bottom-left corner."""
    wall_box = (x + w / 2.0, y - h / 2.0, w / 2.0, h / 2.0)
    cv.shape(sd_box(*wall_box, r=1.5), wall, bb_box(*wall_box))
    if chimney:
        cv.shape(sd_box(x + w * 0.72, y - h - roof_h * 0.55, 3, roof_h * 0.35, 1), STONE_SHADE,
                 bb_box(x + w * 0.72, y - h - roof_h * 0.55, 3, roof_h * 0.4))
    pts = [(x - 4, y - h + 1), (x + w / 2.0, y - h - roof_h), (x + w + 4, y - h + 1)]
    cv.shape(sd_poly(pts), roof, bb_pts(pts), light=(-0.9, -0.4))
    if door:
        cv.shape(sd_box(x + w * 0.5, y - h * 0.28, w * 0.13, h * 0.28, 2), WINDOW, bb_box(x + w * 0.5, y - h * 0.28, 4, h * 0.3),
                 outline=1.0, rim=0.0)
    if window:
        for fx in ((0.22, 0.78) if w > 24 else (0.25,)):
            cv.shape(sd_box(x + w * fx, y - h * 0.62, 2.6, 3.2, 0.8), WINDOW, bb_box(x + w * fx, y - h * 0.62, 3, 4),
                     outline=0.8, rim=0.0)

def tower(cv, cx, base, w, h, cone=0, merlons=True, flag=False, wall=STONE):
    cv.shape(sd_box(cx, base - h / 2.0, w / 2.0, h / 2.0, 1.5), wall, bb_box(cx, base - h / 2.0, w / 2.0, h / 2.0),
             light=(-0.9, -0.3))
    top = base - h
    if merlons:
        n = max(2, int(w // 8))
        step = w / n
        for i in range(n):
            mx = cx - w / 2.0 + step * (i + 0.5)
            cv.shape(sd_box(mx, top - 3, step * 0.32, 3.5, 0.8), wall, bb_box(mx, top - 3, 4, 4), outline=1.6)
    if cone:
        pts = [(cx - w / 2.0 - 3, top + 1), (cx, top - cone), (cx + w / 2.0 + 3, top + 1)]
        cv.shape(sd_poly(pts), ROOF, bb_pts(pts), light=(-0.9, -0.4))
        top -= cone
    if flag:
        draw_flag(cv, cx, top, 16)
    cv.shape(sd_box(cx, base - h * 0.6, 2.4, 4.5, 1.2), WINDOW, bb_box(cx, base - h * 0.6, 3, 5), outline=0.8, rim=0.0)

def draw_flag(cv, x, top, pole):
    cv.shape(sd_segment(x, top, x, top - pole, 1.1), WOOD_DARK, (x - 3, top - pole - 2, x + 3, top + 2), outline=1.0)
    pts = [(x + 1, top - pole), (x + 14, top - pole + 3.5), (x + 1, top - pole + 8)]
    cv.shape(sd_poly(pts), CLOTH, bb_pts(pts), outline=1.3)

def wall(cv, x0, x1, base, h, gate=False):
    cx = (x0 + x1) / 2.0
    cv.shape(sd_box(cx, base - h / 2.0, (x1 - x0) / 2.0, h / 2.0, 1), STONE_SHADE, bb_box(cx, base - h / 2.0, (x1 - x0) / 2.0, h / 2.0))
    n = int((x1 - x0) // 9)
    for i in range(n):
        mx = x0 + (x1 - x0) / n * (i + 0.5)
        cv.shape(sd_box(mx, base - h - 2.5, 2.6, 3, 0.6), STONE_SHADE, bb_box(mx, base - h - 2.5, 3, 3), outline=1.5)
    if gate:
        g = union(sd_box(cx, base - h * 0.32, 7, h * 0.32, 0), sd_circle(cx, base - h * 0.64, 7))
        g = intersect(g, sd_box(cx, base - h / 2.0, 8, h / 2.0 - 1.5))
        cv.shape(g, WOOD_DARK, (cx - 9, base - h, cx + 9, base), outline=1.4, rim=0.0)

def ground(cv, cx, base, rx, ry=9):
    shadow(cv, cx, base - 2, rx, ry, 0.28)

def draw_capital():
    cv = Canvas(192, 192)
    base = 164
    ground(cv, 96, base, 84)
    tower(cv, 96, base - 26, 42, 80, cone=34, merlons=False, flag=True)  # the keep behind the wall
    tower(cv, 60, base - 14, 24, 62, cone=20, merlons=False)
    tower(cv, 132, base - 14, 24, 62, cone=20, merlons=False)
    wall(cv, 28, 164, base, 34, gate=True)
    tower(cv, 24, base, 26, 56, merlons=True, flag=False)
    tower(cv, 168, base, 26, 56, merlons=True, flag=False)
    return cv

def draw_town():
    cv = Canvas(192, 192)
    base = 162
    ground(cv, 96, base, 78)
    tower(cv, 120, base - 16, 22, 84, cone=36, merlons=False, flag=False)  # the church tower
    house(cv, 44, base - 14, 36, 34, 20, chimney=True)
    house(cv, 128, base - 8, 34, 30, 18)
    house(cv, 20, base, 34, 30, 18)
    house(cv, 70, base, 46, 38, 24, chimney=True)
    house(cv, 136, base + 2, 36, 28, 17)
    return cv

def draw_fort():
    cv = Canvas(192, 192)
    base = 160
    ground(cv, 96, base, 80, 10)
    # a low walled square with square towers at the corners, seen a little from above
    cv.shape(sd_poly([(34, base - 58), (158, base - 58), (170, base - 18), (22, base - 18)]), STONE_SHADE,
             (20, base - 60, 172, base - 16), light=(-0.3, -0.9))
    tower(cv, 96, base - 44, 40, 44, merlons=True, flag=True)  # the inner hold
    tower(cv, 40, base - 52, 20, 34, merlons=True)
    tower(cv, 152, base - 52, 20, 34, merlons=True)
    wall(cv, 32, 160, base, 28, gate=True)
    tower(cv, 28, base, 26, 48, merlons=True)
    tower(cv, 164, base, 26, 48, merlons=True)
    return cv

def hut(cv, cx, base, r):
    """A round thatched hut."""
    cv.shape(sd_box(cx, base - r * 0.45, r * 0.8, r * 0.45, 2), STONE, bb_box(cx, base - r * 0.45, r * 0.8, r * 0.45))
    cv.shape(sd_box(cx, base - r * 0.3, r * 0.17, r * 0.3, 2), WINDOW, bb_box(cx, base - r * 0.3, r * 0.2, r * 0.3),
             outline=1.0, rim=0.0)
    roof = intersect(sd_ellipse(cx, base - r * 0.75, r * 1.05, r * 0.95), sd_box(cx, base - r * 1.1, r * 1.2, r * 0.75))
    cv.shape(roof, ROOF, (cx - r * 1.1, base - r * 1.9, cx + r * 1.1, base - r * 0.3), light=(-0.9, -0.4))
    for k in (-0.45, 0.0, 0.45):  # thatch strokes
        cv.flat(sd_segment(cx + k * r * 0.5, base - r * 1.55, cx + k * r, base - r * 0.45, 0.6), STONE_SHADE,
                (cx - r, base - r * 1.7, cx + r, base - r * 0.3))

def draw_village():
    cv = Canvas(160, 160)
    base = 132
    ground(cv, 80, base, 64, 8)
    hut(cv, 50, base - 16, 22)
    hut(cv, 110, base - 12, 20)
    house(cv, 66, base, 34, 26, 16, door=True)
    # a fence and a haystack
    for i in range(6):
        x = 112 + i * 6
        cv.shape(sd_box(x, base - 5, 1.4, 6, 0.6), WOOD, bb_box(x, base - 5, 2, 7), outline=1.0)
    cv.shape(sd_box(126, base - 7, 17, 1.1, 0.5), WOOD, bb_box(126, base - 7, 18, 2), outline=0.9)
    cv.shape(sd_ellipse(26, base - 6, 11, 8), ACCENT, (14, base - 15, 38, base + 2))
    return cv

SETTLEMENT_DRAW = {
    "Capital": (draw_capital, (0.5, 26 / 192)),
    "Town": (draw_town, (0.5, 28 / 192)),
    "Fort": (draw_fort, (0.5, 30 / 192)),
    "Village": (draw_village, (0.5, 26 / 160)),
}

def draw_party():
    """The player's army on the map: a banner on a pole over a round stand, light for the owner tint."""
    cv = Canvas(96, 128)
    cx, base = 48, 114
    shadow(cv, cx, base - 2, 26, 8, 0.3)
    cv.shape(sd_ellipse(cx, base - 7, 24, 9), STONE, (cx - 25, base - 17, cx + 25, base + 3))
    cv.shape(sd_ellipse(cx, base - 11, 18, 6), CLOTH, (cx - 19, base - 18, cx + 19, base - 4), outline=1.2)
    cv.shape(sd_segment(cx - 12, base - 12, cx - 12, 14, 2.3), WOOD, (cx - 16, 10, cx - 8, base - 8), outline=1.5)
    cv.shape(sd_circle(cx - 12, 12, 3.8), ACCENT, bb_circle(cx - 12, 12, 4), outline=1.4)
    banner = [(cx - 10, 20), (cx + 30, 20), (cx + 30, 64), (cx + 10, 56), (cx - 10, 64)]
    cv.shape(sd_poly(banner), CLOTH, bb_pts(banner), light=(-0.8, -0.5))
    cv.shape(sd_box(cx + 10, 22, 21, 2.4, 1), ACCENT, bb_box(cx + 10, 22, 21, 3), outline=1.0, rim=0.0)
    emblem = sd_poly(star_points(cx + 10, 39, 11, 4.8, 5))
    cv.shape(emblem, ACCENT, (cx - 2, 27, cx + 22, 51), outline=1.2, rim=0.0)
    return cv

def draw_marker_circle():
    """The ground disc under a campaign army's flag: light, for the marker's circle colour to tint."""
    cv = Canvas(96, 96)
    cv.shape(sd_circle(48, 48, 40), CLOTH, bb_circle(48, 48, 42), outline=2.2)
    cv.shape(sd_ring(48, 48, 31, 2.0), STONE, bb_circle(48, 48, 34), outline=0.0, rim=0.0)
    return cv

def draw_marker_flag():
    """A campaign army's standard: a swallow-tailed flag on a pole, light for the owner colour to tint."""
    cv = Canvas(96, 128)
    cx, base = 34, 118
    shadow(cv, cx, base - 2, 12, 4, 0.3)
    cv.shape(sd_segment(cx, base - 4, cx, 12, 2.4), WOOD, (cx - 4, 8, cx + 4, base), outline=1.5)
    cv.shape(sd_circle(cx, 10, 4.0), ACCENT, bb_circle(cx, 10, 4.5), outline=1.4)
    cloth = [(cx + 2, 18), (cx + 54, 24), (cx + 42, 42), (cx + 54, 60), (cx + 2, 62)]
    cv.shape(sd_poly(cloth), CLOTH, bb_pts(cloth), light=(-0.8, -0.5))
    emblem = sd_poly(star_points(cx + 22, 40, 10, 4.2, 5))
    cv.shape(emblem, ACCENT, (cx + 10, 28, cx + 34, 52), outline=1.2, rim=0.0)
    return cv

def draw_squad():
    """A roaming squad on the map: three shields with spears over a round stand, light for the owner tint."""
    cv = Canvas(96, 96)
    cx, base = 48, 88
    shadow(cv, cx, base - 2, 30, 7, 0.3)
    cv.shape(sd_ellipse(cx, base - 7, 30, 8), STONE, (cx - 31, base - 16, cx + 31, base + 2))
    for dx, top, big in ((-20, 22, False), (20, 22, False), (0, 10, True)):
        x = cx + dx
        cv.shape(sd_segment(x + 7, base - 10, x + 7, top, 1.8), WOOD, (x + 3, top - 8, x + 11, base - 6), outline=1.3)
        cv.shape(sd_poly([(x + 7, top - 7), (x + 11, top + 1), (x + 3, top + 1)]), STEEL,
                 (x + 1, top - 9, x + 13, top + 3), outline=1.2)
        h = 30 if big else 24
        y0 = base - 14 - h
        shield = [(x - 11, y0), (x + 11, y0), (x + 11, y0 + h * 0.55), (x, y0 + h), (x - 11, y0 + h * 0.55)]
        cv.shape(sd_poly(shield), CLOTH, bb_pts(shield), light=(-0.8, -0.5))
        cv.shape(sd_circle(x, y0 + h * 0.4, 3.2 if big else 2.6), ACCENT, bb_circle(x, y0 + h * 0.4, 4),
                 outline=1.1, rim=0.0)
    return cv

def draw_battle_point():
    """Where a squad's battle starts: crossed swords over a red disc (drawn in its own colours)."""
    cv = Canvas(96, 96)
    red = (0.82, 0.22, 0.17)
    cv.shape(sd_circle(48, 48, 34), red, bb_circle(48, 48, 36), outline=2.2)
    for flip in (1, -1):
        hx, hy = 48 - 22 * flip, 72
        tx, ty = 48 + 22 * flip, 22
        cv.shape(sd_segment(hx + (tx - hx) * 0.22, hy + (ty - hy) * 0.22, tx, ty, 3.4), STEEL,
                 (min(hx, tx) - 5, ty - 5, max(hx, tx) + 5, hy + 5), outline=1.4)
        gx, gy = hx + (tx - hx) * 0.22, hy + (ty - hy) * 0.22
        cv.shape(sd_segment(gx - 7, gy - 7 * flip, gx + 7, gy + 7 * flip, 2.4), ACCENT,
                 (gx - 10, gy - 10, gx + 10, gy + 10), outline=1.2)
        cv.shape(sd_segment(hx, hy, gx, gy, 2.6), WOOD, (min(hx, gx) - 4, gy - 4, max(hx, gx) + 4, hy + 4), outline=1.2)
    return cv

def crown(cv, cx, cy, r, light_col, dark_col, rng, lobes=7):
    """A tree crown from above: a ring of lobes around a middle, with highlights."""
    parts = [sd_circle(cx, cy, r * 0.7)]
    for i in range(lobes):
        a = i * 2 * math.pi / lobes + rng.uniform(-0.2, 0.2)
        rr = r * rng.uniform(0.34, 0.42)
        d = r - rr
        parts.append(sd_circle(cx + d * math.cos(a), cy + d * math.sin(a), rr))
    f = union(*parts)
    cv.shape(f, dark_col, (cx - r - 1, cy - r - 1, cx + r + 1, cy + r + 1), outline=2.0, shade=0.3, rim=0.1)
    cv.shape(sd_circle(cx - r * 0.18, cy - r * 0.2, r * 0.6), light_col,
             bb_circle(cx - r * 0.18, cy - r * 0.2, r * 0.6), outline=0.0, shade=0.25, rim=0.0)
    cv.flat(sd_circle(cx - r * 0.35, cy - r * 0.38, r * 0.22), (1, 1, 1), bb_circle(cx - r * 0.35, cy - r * 0.38, r * 0.22),
            alpha=0.25)

def draw_tree_round(seed):
    def f():
        cv = Canvas(64, 64)
        rng = random.Random(seed)
        shadow(cv, 35, 35, 24, 24, 0.25)
        crown(cv, 32, 31, 24, LEAF, LEAF_DARK, rng)
        return cv
    return f

def draw_tree_pine():
    cv = Canvas(64, 64)
    shadow(cv, 35, 35, 24, 24, 0.25)
    for k, (r, col) in enumerate(((26, PINE_DARK), (19, PINE), (11, mix(PINE, LEAF, 0.5)))):
        pts = star_points(32, 31, r, r * 0.62, 8, rot=-math.pi / 2 + k * 0.2)
        cv.shape(sd_poly(pts), col, bb_pts(pts), outline=2.0 if k == 0 else 1.2, shade=0.3, rim=0.08)
    cv.shape(sd_circle(32, 31, 3), WOOD_DARK, bb_circle(32, 31, 3), outline=1.0)
    return cv

def draw_bush():
    cv = Canvas(48, 48)
    rng = random.Random(7)
    shadow(cv, 26, 26, 16, 15, 0.25)
    crown(cv, 24, 23, 16, mix(LEAF, (1, 1, 0.8), 0.15), LEAF_DARK, rng, lobes=5)
    return cv

# ---------------------------------------------------------------------------------------------
# Icons: currencies and stats light and neutral (their colour is a tint); the rest in their own colours.

ICON_PPU = 100

def icon_canvas(size=96):
    return Canvas(size, size)

def coin_shape(cv, cx, cy, r):
    cv.shape(sd_circle(cx, cy + 3, r), STONE_SHADE, bb_circle(cx, cy + 3, r), outline=2.5)  # the edge below
    cv.shape(sd_circle(cx, cy, r), CLOTH, bb_circle(cx, cy, r), outline=2.5, shade=0.3)
    cv.shape(sd_ring(cx, cy, r * 0.76, 1.8), CLOTH_SHADE, bb_circle(cx, cy, r), outline=0.0, rim=0.0)
    cv.shape(sd_poly(star_points(cx, cy, r * 0.48, r * 0.21, 5)), CLOTH_SHADE, bb_circle(cx, cy, r * 0.5),
             outline=1.5, rim=0.0, ink=INK_SOFT)
    cv.flat(sd_ellipse(cx - r * 0.38, cy - r * 0.45, r * 0.22, r * 0.12), (1, 1, 1), bb_circle(cx - r * 0.38, cy - r * 0.45, r * 0.25))

def draw_coin():
    cv = icon_canvas()
    coin_shape(cv, 48, 45, 36)
    return cv

def loaf(cv, cx, cy, w, h):
    f = sd_box(cx, cy, w, h, h * 0.95)
    cv.shape(f, CLOTH, bb_box(cx, cy, w, h), outline=2.5, shade=0.35)
    for k in (-0.5, 0.0, 0.5):
        x = cx + k * w
        cv.shape(sd_segment(x - 5, cy - h * 0.55, x + 5, cy + h * 0.15, 2.0), CLOTH_SHADE,
                 (x - 9, cy - h, x + 9, cy + h), outline=1.2, rim=0.0, ink=INK_SOFT)

def draw_food():
    cv = icon_canvas()
    # a wheat ear behind a loaf
    cv.shape(sd_segment(62, 82, 76, 14, 1.8), CLOTH_SHADE, (56, 10, 80, 86), outline=1.6)
    for i in range(5):
        y = 20 + i * 10
        x = 76 - (y - 14) * 14 / 68.0
        for s in (-1, 1):
            cv.shape(sd_ellipse(x + s * 5, y + 2, 4, 6.5), CLOTH, (x + s * 5 - 6, y - 6, x + s * 5 + 6, y + 10), outline=1.4)
    loaf(cv, 42, 60, 32, 20)
    return cv

def bolt_points(cx, cy, s):
    return [(cx + s * x, cy + s * y) for x, y in
            [(0.10, -0.62), (-0.34, 0.08), (-0.04, 0.08), (-0.14, 0.62), (0.34, -0.10), (0.04, -0.10), (0.18, -0.62)]]

def draw_energy():
    cv = icon_canvas()
    pts = bolt_points(48, 48, 70)
    cv.shape(sd_poly(pts), CLOTH, bb_pts(pts), outline=2.8, shade=0.4)
    return cv

def draw_gem():
    cv = icon_canvas()
    outline = [(26, 22), (70, 22), (86, 40), (48, 84), (10, 40)]
    cv.shape(sd_poly(outline), CLOTH, bb_pts(outline), outline=2.8, shade=0.2)
    facets = [
        ([(26, 22), (48, 22), (36, 40), (10, 40)], 1.0),
        ([(48, 22), (70, 22), (60, 40), (36, 40)], 0.93),
        ([(70, 22), (86, 40), (60, 40)], 0.80),
        ([(10, 40), (36, 40), (48, 84)], 0.88),
        ([(36, 40), (60, 40), (48, 84)], 0.78),
        ([(60, 40), (86, 40), (48, 84)], 0.64),
    ]
    for pts, k in facets:
        cv.shape(sd_poly(pts), scale(CLOTH, k), bb_pts(pts), outline=0.8, shade=0.1, rim=0.0, ink=INK_SOFT)
    cv.flat(sd_poly([(30, 26), (42, 26), (34, 36)]), (1, 1, 1), (28, 24, 44, 38), alpha=0.8)
    return cv

def draw_xp():
    cv = icon_canvas()
    pts = star_points(48, 50, 42, 19, 5)
    cv.shape(sd_poly(pts), CLOTH, bb_pts(pts), outline=2.8, shade=0.35)
    inner = star_points(48, 50, 26, 12, 5)
    cv.shape(sd_poly(inner), CLOTH_SHADE, bb_pts(inner), outline=1.2, rim=0.0, ink=INK_SOFT)
    return cv

def draw_ad():
    """A rewarded advertisement: a screen with a play button, in its own colours."""
    cv = icon_canvas()
    cv.shape(sd_segment(36, 14, 46, 24, 1.6), INK_SOFT, (30, 8, 50, 28), outline=0.0)
    cv.shape(sd_segment(60, 14, 50, 24, 1.6), INK_SOFT, (46, 8, 66, 28), outline=0.0)
    cv.shape(sd_box(48, 52, 38, 28, 10), (0.98, 0.62, 0.28), bb_box(48, 52, 38, 28), outline=2.8, shade=0.3)
    cv.shape(sd_box(48, 52, 30, 20, 6), (1.0, 0.93, 0.80), bb_box(48, 52, 30, 20), outline=1.4, rim=0.1)
    tri = [(40, 39), (62, 52), (40, 65)]
    cv.shape(sd_poly(tri), (0.93, 0.35, 0.30), bb_pts(tri), outline=1.8)
    return cv

def draw_timer():
    cv = icon_canvas()
    cv.shape(sd_box(48, 12, 8, 4, 2), CLOTH_SHADE, bb_box(48, 12, 8, 4), outline=2.0)
    cv.shape(sd_circle(48, 54, 34), CLOTH, bb_circle(48, 54, 34), outline=2.8, shade=0.3)
    cv.shape(sd_circle(48, 54, 27), (1, 1, 1), bb_circle(48, 54, 27), outline=1.2, rim=0.06, ink=INK_SOFT)
    for i in range(12):
        a = i * math.pi / 6
        r0 = 22 if i % 3 else 19
        cv.flat(sd_segment(48 + r0 * math.cos(a), 54 + r0 * math.sin(a), 48 + 25 * math.cos(a), 54 + 25 * math.sin(a), 1.1),
                INK_SOFT, (20, 26, 76, 82))
    cv.shape(sd_segment(48, 54, 48, 35, 2.2), INK, (44, 32, 52, 58), outline=0.0)
    cv.shape(sd_segment(48, 54, 61, 60, 2.2), INK, (44, 50, 65, 64), outline=0.0)
    cv.shape(sd_circle(48, 54, 3.5), INK, bb_circle(48, 54, 4), outline=0.0)
    return cv

def draw_arrow(direction):
    def f():
        cv = icon_canvas(64)
        s = 1 if direction == "Right" else -1
        pts = [(32 - s * 14, 10), (32 + s * 16, 32), (32 - s * 14, 54), (32 - s * 14, 42), (32 + s * 1, 32),
               (32 - s * 14, 22)]
        cv.shape(sd_poly(pts), (1, 1, 1), bb_pts(pts), outline=0.0, shade=0.0, rim=0.0)
        return cv
    return f

def heart(cv, cx, cy, s, col):
    f = union(sd_circle(cx - s * 0.26, cy - s * 0.12, s * 0.3), sd_circle(cx + s * 0.26, cy - s * 0.12, s * 0.3),
              sd_poly([(cx - s * 0.53, cy - 0.02 * s), (cx + s * 0.53, cy - 0.02 * s), (cx, cy + s * 0.56)]))
    cv.shape(f, col, (cx - s * 0.6, cy - s * 0.5, cx + s * 0.6, cy + s * 0.6), outline=2.8, shade=0.35)
    cv.flat(sd_ellipse(cx - s * 0.3, cy - s * 0.2, s * 0.1, s * 0.07), (1, 1, 1), (cx - s * 0.45, cy - s * 0.32, cx - s * 0.15, cy - s * 0.1))

def stat_sword(cv, angle, cx=48, cy=48, length=70):
    ca, sa = math.cos(angle), math.sin(angle)
    def p(u, v):  # u along the blade from the hilt end, v across
        return (cx + (u - length / 2) * ca - v * sa, cy + (u - length / 2) * sa + v * ca)
    blade = [p(16, -5), p(length - 10, -5), p(length, 0), p(length - 10, 5), p(16, 5)]
    cv.shape(sd_poly(blade), CLOTH, bb_pts(blade), outline=2.5, shade=0.3)
    guard = [p(13, -13), p(18, -13), p(18, 13), p(13, 13)]
    cv.shape(sd_poly(guard), CLOTH_SHADE, bb_pts(guard), outline=2.0)
    a, b = p(2, 0), p(13, 0)
    cv.shape(sd_segment(a[0], a[1], b[0], b[1], 3.5), CLOTH_SHADE, bb_pts([a, b], 5), outline=2.0)

def draw_stat(kind):
    def f():
        cv = icon_canvas()
        if kind == "Health":
            heart(cv, 48, 46, 76, CLOTH)
        elif kind == "Damage":
            stat_sword(cv, -math.pi / 4)
        elif kind == "AttackSpeed":
            stat_sword(cv, -math.pi / 4, 44, 52, 62)
            for i, y in enumerate((22, 34, 46)):  # speed lines
                cv.shape(sd_segment(64, y, 86 - i * 4, y, 2.4), CLOTH_SHADE, (60, y - 4, 90, y + 4), outline=1.5)
        elif kind == "MoveSpeed":
            boot = [(30, 14), (56, 14), (56, 56), (82, 64), (84, 80), (26, 80)]
            cv.shape(sd_poly(boot), CLOTH, bb_pts(boot), outline=2.8, shade=0.3)
            cv.shape(sd_box(55, 80, 29, 4, 2), CLOTH_SHADE, bb_box(55, 80, 29, 4), outline=2.0)
            for y in (28, 40):
                cv.shape(sd_segment(8, y, 22, y, 2.2), CLOTH_SHADE, (4, y - 4, 26, y + 4), outline=1.4)
        elif kind in ("CoinConsumption", "FoodConsumption"):
            if kind == "CoinConsumption":
                coin_shape(cv, 40, 44, 30)
            else:
                loaf(cv, 40, 50, 28, 18)
            arrow = [(66, 52), (86, 52), (86, 68), (94, 68), (76, 90), (58, 68), (66, 68)]
            cv.shape(sd_poly(arrow), CLOTH_SHADE, bb_pts(arrow), outline=2.4)
        return cv
    return f

def draw_threat_campaign():
    """An army marching on the player, for the threat indicator: two crossed swords, light on its red."""
    cv = icon_canvas()
    stat_sword(cv, -math.pi / 4, 48, 48, 74)
    stat_sword(cv, -3 * math.pi / 4, 48, 48, 74)
    return cv

def draw_threat_siege():
    """A besieged settlement, for the threat indicator: a tower with a ladder against it, light on its red."""
    cv = icon_canvas()
    tower(cv, 40, 86, 40, 56, wall=CLOTH)
    cv.shape(sd_box(40, 78, 7, 8, 3), WINDOW, bb_box(40, 78, 7, 8), outline=1.2, rim=0.0)
    for x0, x1 in ((64, 78), (74, 88)):  # the rails, leaning on the tower's right side
        cv.shape(sd_segment(x0, 24, x1, 88, 2.2), WOOD, (x0 - 4, 20, x1 + 4, 92), outline=1.6)
    for i in range(5):
        t = 0.12 + i * 0.19
        y = 24 + 64 * t
        cv.shape(sd_segment(64 + 14 * t, y, 74 + 14 * t, y, 1.6), WOOD_DARK, (62, y - 3, 92, y + 3), outline=1.2)
    return cv

def draw_world_preview(seed, islands):
    """A world's card: a small map of sea and land in the map's own colours."""
    def f():
        w, h = 256, 160
        cv = Canvas(w, h)
        cv.shape(sd_box(w / 2, h / 2, w / 2 - 3, h / 2 - 3, 14), SEA, (0, 0, w, h), outline=3.0, shade=0.15, rim=0.0)
        rng = random.Random(seed)
        for cx, cy, r in islands:
            parts = []
            for _ in range(6):
                parts.append(sd_circle(cx + rng.uniform(-r, r) * 0.6, cy + rng.uniform(-r, r) * 0.4, r * rng.uniform(0.45, 0.7)))
            land = intersect(union(*parts), sd_box(w / 2, h / 2, w / 2 - 8, h / 2 - 8, 10))
            cv.shape(land, LAND, (cx - r * 1.4, cy - r * 1.2, cx + r * 1.4, cy + r * 1.2), outline=2.0, shade=0.2, rim=0.05,
                     ink=mix(INK, SEA, 0.4))
            for _ in range(3):
                tx, ty = cx + rng.uniform(-r, r) * 0.5, cy + rng.uniform(-r, r) * 0.3
                cv.shape(sd_circle(tx, ty, 3.2), LEAF_DARK, bb_circle(tx, ty, 3.2), outline=1.0, rim=0.0)
        for cx, cy, _ in islands[:3]:
            cv.shape(sd_poly([(cx - 5, cy + 4), (cx, cy - 6), (cx + 5, cy + 4)]), (0.95, 0.45, 0.35), (cx - 7, cy - 8, cx + 7, cy + 6),
                     outline=1.2)
        return cv
    return f

# ---------------------------------------------------------------------------------------------
# The UI skin: light neutral pieces, sliced (the border stays put while the middle stretches).

UI_PPU = 100

def panel(w, h, radius, rim=6):
    cv = Canvas(w, h)
    cv.shape(sd_box(w / 2, h / 2 + 1.5, w / 2 - 3, h / 2 - 3.5, radius), SHADOW, (0, 0, w, h), outline=0.0, shade=0.0, rim=0.0,
             alpha=0.25)
    body = sd_box(w / 2, h / 2, w / 2 - 4, h / 2 - 4, radius)
    cv.shape(body, (0.92, 0.92, 0.93), (0, 0, w, h), outline=2.5, shade=0.0, rim=0.0)
    cv.fill(sd_box(w / 2, h / 2, w / 2 - 4 - rim, h / 2 - 4 - rim, max(2, radius - rim)),
            lambda x, y, d: scale((1, 1, 1), 0.90 + 0.1 * min(1.0, d / 10.0)), (0, 0, w, h))
    # a thin highlight along the top of the rim
    cv.fill(sd_box(w / 2, 4 + rim / 2.0, w / 2 - 4 - radius, 1.0, 1.0), (1, 1, 1), (0, 0, w, h), 0.8)
    return cv

def draw_panel():
    return panel(96, 96, 18)

def draw_popup_frame():
    w = h = 128
    cv = panel(w, h, 24, rim=10)
    # double line inside the rim and studs at the corners
    inner = sd_box(w / 2, h / 2, w / 2 - 17, h / 2 - 17, 13)
    cv.fill(lambda x, y: abs(inner(x, y)) - 0.9, INK_SOFT, (0, 0, w, h), 0.6)
    for sx in (20, w - 20):
        for sy in (20, h - 20):
            cv.shape(sd_circle(sx, sy, 4.2), (0.98, 0.95, 0.85), bb_circle(sx, sy, 4.2), outline=1.4)
    return cv

def button(state):
    w, h = 96, 72
    cv = Canvas(w, h)
    lip = 0 if state == "Pressed" else 6
    top = 6 if state == "Pressed" else 3
    base = (0.93, 0.93, 0.94) if state != "Disabled" else (0.72, 0.72, 0.72)
    if state == "Highlighted":
        base = (1.0, 1.0, 1.0)
    cv.shape(sd_box(w / 2, h / 2 + 3, w / 2 - 3, h / 2 - 5, 18), SHADOW, (0, 0, w, h), outline=0.0, shade=0.0, rim=0.0, alpha=0.22)
    body_cy = top + (h - 6 - top) / 2.0
    body_hh = (h - 6 - top) / 2.0
    cv.shape(sd_box(w / 2, body_cy, w / 2 - 4, body_hh, 18), scale(base, 0.70), (0, 0, w, h), outline=2.5, shade=0.0, rim=0.0)
    face_hh = body_hh - lip / 2.0
    face_cy = body_cy - lip / 2.0
    face = sd_box(w / 2, face_cy, w / 2 - 4, face_hh, 18)
    cv.fill(face, lambda x, y, d: scale(base, 1.0 - 0.12 * (y - (face_cy - face_hh)) / (2 * face_hh)), (0, 0, w, h))
    if state != "Disabled":  # a gloss band over the upper half
        gloss = intersect(sd_box(w / 2, face_cy - face_hh * 0.45, w / 2 - 12, face_hh * 0.32, 10), face)
        cv.fill(gloss, (1, 1, 1), (0, 0, w, h), 0.45 if state != "Pressed" else 0.2)
    return cv

def draw_tab(selected):
    def f():
        w, h = 96, 64
        cv = Canvas(w, h)
        hh = h / 2 - 2 + 10
        body = intersect(sd_box(w / 2, h / 2 + 10, w / 2 - 4, hh, 16), sd_box(w / 2, h / 2, w / 2, h / 2 - 0.5))
        col = (1.0, 1.0, 1.0) if selected else (0.78, 0.78, 0.80)
        cv.shape(body, col, (0, 0, w, h), outline=2.5, shade=0.15, rim=0.05)
        if selected:
            cv.fill(intersect(sd_box(w / 2, 10, w / 2 - 18, 2, 2), body), ACCENT, (0, 0, w, h))
        return cv
    return f

def draw_slider_track():
    cv = Canvas(64, 32)
    cv.shape(sd_box(32, 16, 29, 13, 13), (0.62, 0.62, 0.65), (0, 0, 64, 32), outline=2.0, shade=-0.2, rim=-0.25)
    return cv

def draw_slider_fill():
    cv = Canvas(64, 32)
    cv.shape(sd_box(32, 16, 29, 13, 13), (1.0, 1.0, 1.0), (0, 0, 64, 32), outline=2.0, shade=0.25, rim=0.1)
    cv.fill(sd_box(32, 10, 20, 2.5, 2.5), (1, 1, 1), (0, 0, 64, 32), 0.6)
    return cv

def draw_slider_handle():
    cv = Canvas(56, 56)
    shadow(cv, 29, 31, 22, 22, 0.25)
    cv.shape(sd_circle(28, 27, 22), (1.0, 1.0, 1.0), bb_circle(28, 27, 22), outline=2.5, shade=0.3)
    cv.shape(sd_circle(28, 27, 12), (0.86, 0.86, 0.88), bb_circle(28, 27, 12), outline=1.2, rim=-0.1, ink=INK_SOFT)
    return cv

def draw_toggle_box():
    cv = Canvas(64, 64)
    cv.shape(sd_box(32, 33, 27, 27, 12), SHADOW, (0, 0, 64, 64), outline=0.0, shade=0.0, rim=0.0, alpha=0.2)
    cv.shape(sd_box(32, 31, 26, 26, 12), (1.0, 1.0, 1.0), (0, 0, 64, 64), outline=2.5, shade=-0.12, rim=0.2)
    return cv

def draw_toggle_check():
    cv = Canvas(64, 64)
    pts = [(12, 32), (20, 24), (28, 33), (48, 11), (56, 19), (28, 49)]
    cv.shape(sd_poly(pts), (1.0, 1.0, 1.0), bb_pts(pts), outline=2.5, shade=0.2, rim=0.05)
    return cv

def draw_input_field():
    cv = Canvas(96, 64)
    cv.shape(sd_box(48, 32, 44, 28, 12), (1.0, 1.0, 1.0), (0, 0, 96, 64), outline=2.5, shade=0.0, rim=0.0)
    # an inner shadow along the top edge: the field sits below the panel
    inner = sd_box(48, 32, 44, 28, 12)
    cv.fill(inner, lambda x, y, d: (0.55, 0.55, 0.6, 0.35 * math.exp(-(y - 4) / 5.0)), (0, 0, 96, 64))
    return cv

def draw_badge():
    cv = Canvas(48, 48)
    cv.shape(sd_circle(24, 24, 19), (1.0, 1.0, 1.0), bb_circle(24, 24, 19), outline=2.5, shade=0.35, rim=0.1)
    cv.fill(sd_ellipse(20, 15, 8, 4), (1, 1, 1), (10, 9, 30, 21), 0.6)
    return cv

def draw_threat_indicator():
    """The disc of a threat indicator: light, for the threat's colour to tint, with a ring inside the rim."""
    cv = Canvas(128, 128)
    shadow(cv, 64, 66, 44, 44, 0.3)
    cv.shape(sd_circle(64, 62, 54), (1.0, 1.0, 1.0), bb_circle(64, 62, 54), outline=3.0, shade=0.3, rim=0.12)
    cv.shape(sd_ring(64, 62, 45, 2.2), CLOTH_SHADE, bb_circle(64, 62, 48), outline=0.0, rim=0.0)
    cv.fill(sd_ellipse(48, 34, 18, 8), (1, 1, 1), (28, 24, 68, 44), 0.5)
    return cv

def draw_white():
    cv = Canvas(8, 8)
    cv.fill(lambda x, y: -10.0, (1, 1, 1))
    return cv

# ---------------------------------------------------------------------------------------------
# The sprite list: (name, draw, pivot, pixels per unit, border, tint group for the contact sheet)

UNIT_CLASSES = ["Warrior", "Knight", "Cavalry", "Archer", "Pikeman"]
BRANCHES = {
    "Warrior": ("Guard", "Berserker"), "Knight": ("Paladin", "Champion"), "Cavalry": ("Cuirassier", "Lancer"),
    "Archer": ("Longbow", "Volley"), "Pikeman": ("Phalanx", "Halberdier"),
}
LEVELS = range(2, 8)          # the displayed levels a stack reaches with its upgrade slots
BRANCH_LEVELS = (3, 5, 7)     # the levels that offer two branches

def sprite_list():
    atlases = {}

    def add(atlas, name, draw, pivot=(0.5, 0.5), ppu=100, border=(0, 0, 0, 0), tint=None):
        atlases.setdefault(atlas, []).append(dict(name=name, draw=draw, pivot=pivot, ppu=ppu, border=border, tint=tint))

    for cls in UNIT_CLASSES:
        draw, _, pivot = UNIT_DRAW[cls]
        add("Units", f"Sprites/Units/{cls}", lambda d=draw: d(Look(1)), pivot, UNIT_PPU, tint="side")
        for level in LEVELS:
            add("Units", f"Sprites/Units/{cls}_L{level}", lambda d=draw, l=level: d(Look(l)), pivot, UNIT_PPU, tint="side")
            if level in BRANCH_LEVELS:
                for b, branch in enumerate(BRANCHES[cls]):
                    add("Units", f"Sprites/Units/{cls}_L{level}_{branch}",
                        lambda d=draw, l=level, b=b: d(Look(l, b)), pivot, UNIT_PPU, tint="side")

    for kind, (draw, pivot) in SETTLEMENT_DRAW.items():
        add("Map", f"Sprites/Settlements/{kind}", draw, pivot, MAP_PPU, tint="owner")
    add("Map", "Sprites/Map/Party", draw_party, (0.5, 14 / 128), MAP_PPU, tint="owner")
    add("Map", "Sprites/Map/MarkerCircle", draw_marker_circle, (0.5, 0.5), MAP_PPU, tint=(0.17, 0.36, 0.37))
    add("Map", "Sprites/Map/MarkerFlag", draw_marker_flag, (34 / 96, 8 / 128), MAP_PPU, tint="owner")
    add("Map", "Sprites/Map/Squad", draw_squad, (0.5, 10 / 96), MAP_PPU, tint="owner")
    add("Map", "Sprites/Map/BattlePoint", draw_battle_point, (0.5, 0.5), MAP_PPU)
    add("Map", "Sprites/Map/Tree_Round", draw_tree_round(11), (0.5, 0.5), MAP_PPU)
    add("Map", "Sprites/Map/Tree_Round2", draw_tree_round(23), (0.5, 0.5), MAP_PPU)
    add("Map", "Sprites/Map/Tree_Pine", draw_tree_pine, (0.5, 0.5), MAP_PPU)
    add("Map", "Sprites/Map/Bush", draw_bush, (0.5, 0.5), MAP_PPU)

    currency_tints = {"IconCoin": (0.95, 0.76, 0.19), "IconFood": (0.88, 0.54, 0.24), "IconEnergy": (0.49, 0.86, 0.29),
                      "IconGem": (0.24, 0.78, 0.90), "IconXp": (0.61, 0.42, 0.87)}
    for name, draw in (("IconCoin", draw_coin), ("IconFood", draw_food), ("IconEnergy", draw_energy),
                       ("IconGem", draw_gem), ("IconXp", draw_xp)):
        add("Icons", f"Sprites/Icons/{name}", draw, (0.5, 0.5), ICON_PPU, tint=currency_tints[name])
    add("Icons", "Sprites/Icons/IconAd", draw_ad, (0.5, 0.5), ICON_PPU)
    # the name buy buttons use inline for an advertisement price
    add("Icons", "Sprites/Icons/IconWatchAd", draw_ad, (0.5, 0.5), ICON_PPU)
    add("Icons", "Sprites/Icons/IconTimer", draw_timer, (0.5, 0.5), ICON_PPU)
    add("Icons", "Sprites/Icons/IconThreatCampaign", draw_threat_campaign, (0.5, 0.5), ICON_PPU)
    add("Icons", "Sprites/Icons/IconThreatSiege", draw_threat_siege, (0.5, 0.5), ICON_PPU)
    # white, for rich text to colour (shown dark on the contact sheet)
    add("Icons", "Sprites/Icons/IconArrowLeft", draw_arrow("Left"), (0.5, 0.5), ICON_PPU, tint=INK_SOFT)
    add("Icons", "Sprites/Icons/IconArrowRight", draw_arrow("Right"), (0.5, 0.5), ICON_PPU, tint=INK_SOFT)
    for stat in ("Health", "Damage", "AttackSpeed", "MoveSpeed", "CoinConsumption", "FoodConsumption"):
        add("Icons", f"Sprites/Stats/{stat}", draw_stat(stat), (0.5, 0.5), ICON_PPU)
    # the upkeep stats again under the names unit cards use inline (<sprite name="StatCoinConsumption">)
    for stat in ("CoinConsumption", "FoodConsumption"):
        add("Icons", f"Sprites/Icons/Stat{stat}", draw_stat(stat), (0.5, 0.5), ICON_PPU)
    add("Icons", "Sprites/Worlds/default_preview",
        draw_world_preview(5, [(70, 70, 40), (150, 60, 46), (196, 110, 30), (100, 118, 30)]), (0.5, 0.5), ICON_PPU)
    add("Icons", "Sprites/Worlds/europe_preview",
        draw_world_preview(9, [(80, 90, 56), (170, 70, 54), (128, 128, 26), (40, 40, 20)]), (0.5, 0.5), ICON_PPU)

    ui = [
        ("Sprites/UI/Panel", draw_panel, (32, 32, 32, 32)),
        ("Sprites/UI/PopupFrame", draw_popup_frame, (40, 40, 40, 40)),
        ("Sprites/UI/Button", lambda: button("Normal"), (26, 28, 26, 26)),
        ("Sprites/UI/Button_Highlighted", lambda: button("Highlighted"), (26, 28, 26, 26)),
        ("Sprites/UI/Button_Pressed", lambda: button("Pressed"), (26, 28, 26, 26)),
        ("Sprites/UI/Button_Disabled", lambda: button("Disabled"), (26, 28, 26, 26)),
        ("Sprites/UI/Tab", draw_tab(False), (24, 8, 24, 24)),
        ("Sprites/UI/Tab_Selected", draw_tab(True), (24, 8, 24, 24)),
        ("Sprites/UI/SliderTrack", draw_slider_track, (15, 15, 15, 15)),
        ("Sprites/UI/SliderFill", draw_slider_fill, (15, 15, 15, 15)),
        ("Sprites/UI/SliderHandle", draw_slider_handle, (0, 0, 0, 0)),
        ("Sprites/UI/ToggleBox", draw_toggle_box, (20, 20, 20, 20)),
        ("Sprites/UI/ToggleCheck", draw_toggle_check, (0, 0, 0, 0)),
        ("Sprites/UI/InputField", draw_input_field, (20, 20, 20, 20)),
        ("Sprites/UI/Badge", draw_badge, (23, 23, 23, 23)),
        ("Sprites/UI/White", draw_white, (3, 3, 3, 3)),
        ("Sprites/UI/ThreatIndicator", draw_threat_indicator, (0, 0, 0, 0)),
    ]
    for name, draw, border in ui:
        add("UI", name, draw, (0.5, 0.5), UI_PPU, border)
    return atlases

# ---------------------------------------------------------------------------------------------
# Packing and writing

PAD = 2

def pack(items, width):
    """Shelf packing, tallest first (ties by name): returns the atlas height and top-left positions."""
    order = sorted(range(len(items)), key=lambda i: (-items[i]["h"], -items[i]["w"], items[i]["name"]))
    x = y = PAD
    shelf = 0
    pos = {}
    for i in order:
        w, h = items[i]["w"], items[i]["h"]
        if x + w + PAD > width:
            x = PAD
            y += shelf + PAD
            shelf = 0
        pos[i] = (x, y)
        x += w + PAD
        shelf = max(shelf, h)
    height = 1
    while height < y + shelf + PAD:
        height *= 2
    return height, pos

def png_bytes(w, h, rgba_top_first):
    raw = bytearray()
    stride = w * 4
    for j in range(h):
        raw.append(0)
        raw += rgba_top_first[j * stride:(j + 1) * stride]
    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))

def write_if_changed(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    if os.path.exists(path):
        with open(path, "rb") as f:
            if f.read() == data:
                return
    with open(path, "wb") as f:
        f.write(data)

def blit(dst, dw, src, sw, sh, ox, oy):
    for j in range(sh):
        d = ((oy + j) * dw + ox) * 4
        s = j * sw * 4
        dst[d:d + sw * 4] = src[s:s + sw * 4]

def render(items):
    for it in items:
        cv = it["draw"]()
        cv.bleed()
        it["w"], it["h"] = cv.w, cv.h
        it["pixels"] = cv.rgba_bytes()

def build_atlas(atlas, items, width=1024):
    height, pos = pack(items, width)
    pixels = bytearray(width * height * 4)
    sprites = {}
    for i, it in enumerate(items):
        x, y = pos[i]
        blit(pixels, width, it["pixels"], it["w"], it["h"], x, y)
        sprites[it["name"]] = {
            "rect": [x, height - (y + it["h"]), it["w"], it["h"]],
            "pivot": [round(it["pivot"][0], 4), round(it["pivot"][1], 4)],
            "pixelsPerUnit": it["ppu"],
            "border": list(it["border"]),
        }
    record = {"texture": f"Sprites/Atlases/{atlas}", "filter": "bilinear", "width": width, "height": height,
              "sprites": dict(sorted(sprites.items()))}
    return png_bytes(width, height, pixels), record

# ---------------------------------------------------------------------------------------------
# The contact sheet: every sprite on a checker with its name in a tiny built-in font; tinted
# sprites also show a tinted copy, since that is how the game draws them.

FONT = {  # 3 x 5 glyphs, rows top first, bits left to right
    "A": "010101111101101", "B": "110101110101110", "C": "011100100100011", "D": "110101101101110",
    "E": "111100110100111", "F": "111100110100100", "G": "011100101101011", "H": "101101111101101",
    "I": "111010010010111", "J": "001001001101010", "K": "101101110101101", "L": "100100100100111",
    "M": "101111111101101", "N": "110101101101101", "O": "010101101101010", "P": "110101110100100",
    "Q": "010101101110011", "R": "110101110101101", "S": "011100010001110", "T": "111010010010010",
    "U": "101101101101111", "V": "101101101101010", "W": "101101111111101", "X": "101101010101101",
    "Y": "101101010010010", "Z": "111001010100111", "0": "111101101101111", "1": "010110010010111",
    "2": "110001010100111", "3": "110001010001110", "4": "101101111001001", "5": "111100110001110",
    "6": "011100111101111", "7": "111001010010010", "8": "111101111101111", "9": "111101111001110",
    "_": "000000000000111", "/": "001001010100100", "-": "000000111000000", ".": "000000000000010",
    " ": "000000000000000",
}

def draw_text(buf, bw, bh, x, y, text, color, k=2):
    for ch in text.upper():
        glyph = FONT.get(ch, FONT[" "])
        for r in range(5):
            for c in range(3):
                if glyph[r * 3 + c] == "1":
                    for dy in range(k):
                        for dx in range(k):
                            px, py = x + c * k + dx, y + r * k + dy
                            if 0 <= px < bw and 0 <= py < bh:
                                o = (py * bw + px) * 4
                                buf[o:o + 4] = bytes(color)
        x += 4 * k

def contact_sheet(all_items):
    cell, label_h, cols = 176, 28, 12
    n = len(all_items)
    rows = (n + cols - 1) // cols
    w, h = cols * cell, rows * (cell + label_h)
    buf = bytearray(w * h * 4)
    for j in range(h):
        for i in range(w):
            o = (j * w + i) * 4
            c = 226 if ((i // 12) + (j // 12)) % 2 else 238
            buf[o:o + 4] = bytes((c, c, c - 4, 255))
    for idx, it in enumerate(all_items):
        cx, cy = (idx % cols) * cell, (idx // cols) * (cell + label_h)
        tint = it["tint"]
        tint_color = PREVIEW_TINTS.get(tint, tint) if tint else None
        views = [None, tint_color] if tint_color else [None]
        box = (cell - 8) // len(views) if len(views) > 1 and it["w"] <= it["h"] * 1.2 else cell - 8
        if len(views) > 1 and box == cell - 8:
            views = views[:1] + [tint_color]
            box = (cell - 8) // 2
        for v, tc in enumerate(views):
            s = min(1.0, box / float(max(it["w"], it["h"])))
            dw, dh = max(1, int(it["w"] * s)), max(1, int(it["h"] * s))
            ox = cx + 4 + v * box + (box - dw) // 2
            oy = cy + 4 + (cell - 8 - dh) // 2
            for j in range(dh):
                sj = min(it["h"] - 1, int(j / s))
                for i in range(dw):
                    si = min(it["w"] - 1, int(i / s))
                    so = (sj * it["w"] + si) * 4
                    a = it["pixels"][so + 3] / 255.0
                    if a <= 0:
                        continue
                    r, g, b = it["pixels"][so], it["pixels"][so + 1], it["pixels"][so + 2]
                    if tc:
                        r, g, b = r * tc[0], g * tc[1], b * tc[2]
                    o = ((oy + j) * w + ox + i) * 4
                    for q, val in enumerate((r, g, b)):
                        buf[o + q] = int(val * a + buf[o + q] * (1 - a) + 0.5)
        name = it["name"].replace("Sprites/", "")
        lines = [name[:21], name[21:42]] if len(name) > 21 else [name]
        for li, line in enumerate(lines):
            draw_text(buf, w, h, cx + 4, cy + cell + 1 + li * 12, line, (40, 32, 48, 255))
    return png_bytes(w, h, buf)

def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--out", default=os.path.join(here, "..", "data"))
    parser.add_argument("--sheet", default=os.path.join(here, "..", "review", "sprite_contact_sheet.png"))
    parser.add_argument("--only", default=None, help="draw one atlas and its own contact sheet only")
    args = parser.parse_args()
    root = os.path.normpath(args.out)

    atlases = sprite_list()
    names = sorted(atlases)
    everything = []
    for atlas in names:
        if args.only and atlas != args.only:
            continue
        items = atlases[atlas]
        render(items)
        png, record = build_atlas(atlas, items)
        write_if_changed(os.path.join(root, "Sprites", "Atlases", atlas + ".png"), png)
        write_if_changed(os.path.join(root, "Sprites", "Atlases", atlas + ".json"),
                         (json.dumps(record, indent=1) + "\n").encode("utf-8"))
        everything += items
    if not args.only:
        index = {"atlases": [f"Sprites/Atlases/{a}" for a in names]}
        write_if_changed(os.path.join(root, "Sprites", "Atlases", "Atlases.json"),
                         (json.dumps(index, indent=1) + "\n").encode("utf-8"))
    sheet = args.sheet if not args.only else os.path.splitext(args.sheet)[0] + "_" + args.only + ".png"
    write_if_changed(os.path.normpath(sheet), contact_sheet(everything))

if __name__ == "__main__":
    main()
