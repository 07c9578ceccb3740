#!/usr/bin/env python3
"""Writes the campaign's authored records under data/: unit stats and classes, the owner colour
palette, the settlement registry's record, the settlement definitions of the worlds "default" and "europe", their layouts, world
definitions and start configurations, the currency records, the settlement templates' map sprites and the
profile's start configuration. The sprites these records name are drawn by tools/gen_sprites.py.

The output is deterministic; run it after changing a value here and commit the result:

    tools/gen_campaign_data.py            # writes into data/ beside this folder
    tools/gen_campaign_data.py --out DIR  # writes into DIR instead

Balance in short: the player starts with a small army and no settlement next to the weak
Centeral village Beliza; every computer faction holds ten settlements (a capital, two towns, two
forts and five villages) whose garrisons are larger than the player's army but spread thin, and
forts and capitals are the hard, upgraded targets.
"""
import argparse
import json
import os
import random

# ---------------------------------------------------------------------------------------------
# Stats and unit classes

STATS = [
    # record, statName, maxValue
    ("Health", "Health", 250),
    ("Damage", "Damage", 50),
    ("AttackSpeed", "Attack Speed", 3),
    ("MoveSpeed", "Move Speed", 3),
    ("CoinConsumption", "Coin Consumption", 4),
    ("FoodConsumption", "Food Consumption", 2),
]

def stat(name):
    return "Stats/" + name

# Class number, base price, base stats (health, damage, seconds between hits, move speed, coin and
# food upkeep per soldier per day), XP scale, and the names of the two branches of the levels that
# offer a choice (a defensive and an offensive one).
CLASSES = {
    "Warrior": dict(value=1, price=10, hp=60, dmg=12, atk=1.0, move=1.0, coin=0.5, food=0.5, xp=1.0,
                    branches=("Guard", "Berserker")),
    "Knight": dict(value=2, price=40, hp=120, dmg=18, atk=1.2, move=0.85, coin=1.5, food=0.8, xp=1.5,
                   branches=("Paladin", "Champion")),
    "Cavalry": dict(value=3, price=45, hp=95, dmg=16, atk=1.1, move=1.8, coin=1.6, food=1.0, xp=1.5,
                    branches=("Cuirassier", "Lancer")),
    "Archer": dict(value=4, price=18, hp=40, dmg=11, atk=1.6, move=0.95, coin=0.8, food=0.5, xp=1.2,
                   branches=("Longbow", "Volley")),
    "Pikeman": dict(value=5, price=14, hp=75, dmg=14, atk=1.3, move=0.9, coin=0.6, food=0.5, xp=1.2,
                    branches=("Phalanx", "Halberdier")),
}
CLASS_VALUE = {name: c["value"] for name, c in CLASSES.items()}

# Coins per soldier for each level, as a share of the class price, and the XP each level needs.
LEVEL_COST_SHARE = [0.5, 1.0, 1.8, 2.8, 4.0, 5.5]
LEVEL_XP = [5, 12, 25, 45, 75, 120]

def add(stat_name, value):
    return {"upgradeType": 0, "upgradeStat": stat(stat_name), "upgradeAdditiveValue": value}

def mul(stat_name, value):
    return {"upgradeType": 1, "upgradeStat": stat(stat_name), "upgradeMultiplicativeValue": value}

def absolute(stat_name, value):
    return {"upgradeType": 2, "upgradeStat": stat(stat_name), "upgradeAbsoluteValue": value}

def level_values(name, level, branch):
    """The stat changes of one branch. Levels 1, 3 and 5 offer two branches; the others one."""
    if level == 0:
        return [mul("Health", 1.1), add("Damage", 1)]
    if level == 2:
        return [mul("Health", 1.1), mul("Damage", 1.1), add("CoinConsumption", 0.1)]
    if level == 4:
        return [mul("Health", 1.15), mul("Damage", 1.15), mul("AttackSpeed", 0.95), add("CoinConsumption", 0.2)]
    strength = {1: 1.15, 3: 1.2, 5: 1.25}[level]
    upkeep = {1: 0.1, 3: 0.2, 5: 0.3}[level]
    if branch == 0:  # the defensive branch: more health, a little slower
        values = [mul("Health", strength), mul("MoveSpeed", 0.97)]
    else:  # the offensive branch: more damage, faster strikes
        values = [mul("Damage", strength), mul("AttackSpeed", 0.94)]
    if name == "Cavalry" and level == 5 and branch == 1:
        values.append(absolute("MoveSpeed", 2.2))  # lancers charge at a fixed top speed
    values.append(add("CoinConsumption", upkeep))
    return values

def unit_class(name):
    c = CLASSES[name]
    levels = []
    for level in range(len(LEVEL_COST_SHARE)):
        cost = max(1, int(round(c["price"] * LEVEL_COST_SHARE[level])))
        shown = level + 2  # the displayed level a stack reaches with this slot
        branches = []
        choices = 2 if level in (1, 3, 5) else 1
        for b in range(choices):
            branch = {
                "upgradeCost": cost,
                "branchSprite": f"Sprites/Units/{name}_L{shown}_{c['branches'][b]}" if choices > 1 else "",
                "levelUpgradeValues": level_values(name, level, b),
            }
            branches.append(branch)
        levels.append({
            "requiredExp": int(round(LEVEL_XP[level] * c["xp"])),
            "classLevelSprite": f"Sprites/Units/{name}_L{shown}",
            "levelUpgrades": branches,
        })
    return {
        "_className": {"table": "Main UI", "key": f"UnitClass_{name}"},
        "classNameText": name,
        "classDefaultIcon": f"Sprites/Units/{name}",
        "classDefaultPrice": c["price"],
        "recruitUpgradeMarkup": 3,
        "baseStats": {
            stat("Health"): c["hp"],
            stat("Damage"): c["dmg"],
            stat("AttackSpeed"): c["atk"],
            stat("MoveSpeed"): c["move"],
            stat("CoinConsumption"): c["coin"],
            stat("FoodConsumption"): c["food"],
        },
        "classLevels": levels,
        "statHealth": stat("Health"),
        "statDamage": stat("Damage"),
        "statAttackSpeed": stat("AttackSpeed"),
        "statMoveSpeed": stat("MoveSpeed"),
        "statCoinsConsumption": stat("CoinConsumption"),
        "statFoodConsumption": stat("FoodConsumption"),
    }

# ---------------------------------------------------------------------------------------------
# Owner colour palette

OWNER = {"Centerals": 1, "Leftens": 2, "Rightins": 3, "Sands": 4, "Tundras": 5, "Player": 99, "None": 100}
RELATION = {"Neutral": 0, "Enemy": 1, "Ally": 2, "Player": 3, "Trade": 4, "None": 99}
OWNER_COLORS = {
    "Centerals": "#D9A93B", "Leftens": "#7A4FBF", "Rightins": "#3FA34D", "Sands": "#E07B39",
    "Tundras": "#8FC7D9", "Player": "#2E86DE", "None": "#9A9A9A",
}
RELATION_COLORS = {
    "Neutral": "#D8D8D8", "Enemy": "#D6453D", "Ally": "#4CAF50", "Player": "#2E86DE", "Trade": "#E8C547",
    "None": "#808080",
}
OWNER_WEIGHT = 0.6

def rgba(hex_text):
    h = hex_text.lstrip("#")
    return [int(h[i:i + 2], 16) / 255.0 for i in (0, 2, 4)] + [1.0]

def color_obj(values):
    return {"r": round(values[0], 6), "g": round(values[1], 6), "b": round(values[2], 6), "a": round(values[3], 6)}

def palette():
    pairs = []
    for owner in OWNER:
        for relation in RELATION:
            o, r = rgba(OWNER_COLORS[owner]), rgba(RELATION_COLORS[relation])
            blend = [r[i] + (o[i] - r[i]) * OWNER_WEIGHT for i in range(3)] + [1.0]
            manual = owner == "Player"  # the player's own settlements always show the player's colour
            manual_color = rgba(OWNER_COLORS["Player"]) if manual else [1.0, 1.0, 1.0, 1.0]
            pairs.append({
                "ownerType": OWNER[owner], "relationshipType": RELATION[relation], "isAutomatic": not manual,
                "manualColor": color_obj(manual_color), "previewColor": color_obj(manual_color if manual else blend),
            })
    return {
        "_ownerColors": [{"ownerType": OWNER[o], "mainColor": OWNER_COLORS[o]} for o in OWNER],
        "_relationshipColors": [{"relationshipType": RELATION[r], "mainColor": RELATION_COLORS[r]} for r in RELATION],
        "_pairColors": pairs,
        "_ownerWeight": OWNER_WEIGHT,
    }

# ---------------------------------------------------------------------------------------------
# Settlements

TYPE = {"Capital": 0, "Town": 1, "Fort": 2, "Village": 3}
BASE_GARRISON = {"Capital": 80, "Town": 28, "Fort": 45, "Village": 10}
BASE_INCOME = {"Capital": 70, "Town": 35, "Fort": 12, "Village": 15}

# How many soldiers a faction fields relative to the base sizes, and its army mix.
FACTIONS = {
    "Centerals": dict(strength=0.8, mix=[("Warrior", 0.5), ("Archer", 0.25), ("Pikeman", 0.25)], elite="Knight"),
    "Leftens": dict(strength=1.1, mix=[("Warrior", 0.35), ("Knight", 0.35), ("Archer", 0.3)], elite="Knight"),
    "Rightins": dict(strength=1.0, mix=[("Archer", 0.45), ("Warrior", 0.3), ("Pikeman", 0.25)], elite="Cavalry"),
    "Sands": dict(strength=1.05, mix=[("Cavalry", 0.4), ("Archer", 0.3), ("Warrior", 0.3)], elite="Cavalry"),
    "Tundras": dict(strength=1.2, mix=[("Warrior", 0.4), ("Pikeman", 0.4), ("Knight", 0.2)], elite="Knight"),
}

# Upgrade tiers by settlement kind: the branch taken at class levels 0..3 (-1 none). Levels 1 and 3
# offer two branches, which alternate between stacks so garrisons are mixed.
def tiers(kind, stack_index):
    alt = stack_index % 2
    return {
        "Village": [-1, -1, -1, -1],
        "Town": [0, -1, -1, -1],
        "Fort": [0, alt, -1, -1],
        "Capital": [0, alt, 0, -1],
    }[kind]

def defence_seeds(faction, kind, total, rng):
    mix = list(FACTIONS[faction]["mix"])
    if kind in ("Capital", "Fort", "Town"):
        # Larger places keep a few elite soldiers on top of the faction mix.
        elite_share = {"Capital": 0.2, "Fort": 0.12, "Town": 0.08}[kind]
        mix = [(cls, share * (1 - elite_share)) for cls, share in mix] + [(FACTIONS[faction]["elite"], elite_share)]
    merged = {}
    for cls, share in mix:
        merged[cls] = merged.get(cls, 0) + share
    seeds = []
    for i, (cls, share) in enumerate(merged.items()):
        count = int(round(total * share * rng.uniform(0.9, 1.1)))
        if count < 1:
            continue
        t = tiers(kind, i)
        seeds.append({"unitCount": count, "stackUnitClass": CLASS_VALUE[cls], "tier0Choice": t[0],
                      "tier1Choice": t[1], "tier2Choice": t[2], "tier3Choice": t[3]})
    return seeds

def settlement(sid, display, legacy_value, faction, kind, rng, garrison=None, income=None, seeds=None):
    strength = FACTIONS[faction]["strength"]
    total = garrison if garrison is not None else int(round(BASE_GARRISON[kind] * strength * rng.uniform(0.9, 1.1)))
    return {
        "settlementId": sid,
        "defaultDisplayName": display,
        "SettlementName": legacy_value,
        "SettlementType": TYPE[kind],
        "OwnerType": OWNER[faction],
        "Garrison": total,
        "baseIncome": income if income is not None else int(round(BASE_INCOME[kind] * rng.uniform(0.9, 1.15))),
        "incomeVariance": 0.14,
        "garrisonVariance": 0.18,
        "defenseStackVariance": 0.08,
        "defenseStackSeeds": seeds if seeds is not None else defence_seeds(faction, kind, total, rng),
        "mercDailyRefillFraction": 0.25,
    }

# The fifty settlements of the world "default": legacy member name, kind and the spot in the
# faction's region (column, row of a small 4 x 3 grid). Values are the legacy enumeration's.
DEFAULT_WORLD = {
    "Sands": ("San", 1, [
        ("Conquest", "Fort", (1, 2)), ("Molaton", "Town", (0, 1)), ("Mans", "Village", (2, 0)),
        ("Spiranzo", "Village", (3, 1)), ("Pacito", "Village", (1, 0)), ("Vii", "Village", (0, 2)),
        ("Colomna", "Capital", (2, 1)), ("Segeza", "Town", (3, 2)), ("Cultera", "Village", (3, 0)),
        ("Olba", "Fort", (2, 2))]),
    "Tundras": ("Tun", 11, [
        ("Skaly", "Fort", (1, 0)), ("Hrinbjuthveit", "Capital", (2, 1)), ("Orrefthorp", "Town", (0, 1)),
        ("Skoliholm", "Town", (3, 1)), ("Avefell", "Village", (0, 0)), ("Horik", "Village", (1, 2)),
        ("Grimfield", "Fort", (2, 0)), ("Ascari", "Village", (3, 2)), ("Kellaff", "Village", (2, 2)),
        ("Ridiska", "Village", (3, 0))]),
    "Rightins": ("Rgt", 21, [
        ("Valle", "Town", (0, 1)), ("Male", "Village", (0, 2)), ("Gousse", "Town", (2, 2)),
        ("Bourge", "Capital", (2, 1)), ("Settlement", "Village", (1, 0)), ("Apple", "Village", (0, 0)),
        ("Teaseur", "Fort", (3, 0)), ("Belfort", "Fort", (3, 2)), ("Vinnie", "Village", (1, 2)),
        ("Anna", "Village", (3, 1))]),
    "Centerals": ("Ctr", 31, [
        ("Lirica", "Town", (2, 2)), ("Sabansky", "Village", (3, 1)), ("Vice", "Fort", (3, 0)),
        ("Pinacolada", "Village", (1, 2)), ("Nice", "Town", (3, 2)), ("Prokofievka", "Village", (0, 2)),
        ("Sofia", "Capital", (2, 1)), ("Tiise", "Fort", (1, 0)), ("Beliza", "Village", (0, 0)),
        ("Kyrenaika", "Village", (0, 1))]),
    "Leftens": ("Lft", 41, [
        ("Gudenberg", "Capital", (1, 1)), ("Daidai", "Village", (3, 1)), ("Pfildestadt", "Town", (2, 0)),
        ("Melthousen", "Fort", (0, 0)), ("Weltkrig", "Fort", (0, 2)), ("Welzelltruck", "Village", (3, 2)),
        ("Geneuwald", "Village", (3, 0)), ("Reichebach", "Town", (2, 2)), ("Heimaiheim", "Village", (1, 2)),
        ("Ingenhofen", "Village", (1, 0))]),
}

# Each faction's region on the map (lower-left corner and size of its 4 x 3 grid); the
# world map generator (tools/gen_world_maps.py) keeps land under every settlement. Map extent is
# about x -48..48, y -27..27.
REGIONS = {
    "Centerals": ((-12, -8), (24, 16)),
    "Leftens": ((-46, -10), (22, 20)),
    "Rightins": ((24, -10), (22, 20)),
    "Sands": ((-20, -26), (40, 12)),
    "Tundras": ((-20, 14), (40, 12)),
}

# Beliza is the tutorial's first conquest: a handful of plain warriors that the start army beats.
BELIZA_ID = "main.ctr_beliza"

def grid_position(faction, cell, rng):
    (x0, y0), (w, h) = REGIONS[faction]
    cx = x0 + (cell[0] + 0.5) * w / 4 + rng.uniform(-1.2, 1.2)
    cy = y0 + (cell[1] + 0.5) * h / 3 + rng.uniform(-1.0, 1.0)
    return {"x": round(cx, 2), "y": round(cy, 2), "z": 0.0}

def default_world(rng):
    definitions, entries = [], []
    for faction, (prefix, first_value, places) in DEFAULT_WORLD.items():
        for i, (rest, kind, cell) in enumerate(places):
            sid = "main." + prefix.lower() + "_" + rest.lower()
            if sid == BELIZA_ID:
                d = settlement(sid, rest, first_value + i, faction, kind, rng, garrison=6, income=14,
                               seeds=[{"unitCount": 6, "stackUnitClass": 1, "tier0Choice": -1, "tier1Choice": -1,
                                       "tier2Choice": -1, "tier3Choice": -1}])
            else:
                d = settlement(sid, rest, first_value + i, faction, kind, rng)
            name = "Settlements/default/" + sid
            definitions.append((name, d))
            entries.append({
                "settlementData": name,
                "settlementTemplate": "Settlement_" + kind,
                "position": grid_position(faction, cell, rng),
                "rotation": {"x": 0.0, "y": 0.0, "z": 0.0},
                "scale": {"x": 1.0, "y": 1.0, "z": 1.0},
            })
    return definitions, entries

# The world "europe": six settlements per faction at rough geographic spots (longitude, latitude).
EUROPE = {
    "Centerals": [("Praha", "Capital", 14.4, 50.1), ("Wien", "Town", 16.4, 48.2), ("Salzburg", "Fort", 13.0, 47.8),
                  ("Brno", "Village", 16.6, 49.2), ("Linz", "Village", 14.3, 48.3), ("Graz", "Village", 15.4, 47.1)],
    "Leftens": [("Paris", "Capital", 2.35, 48.9), ("Lyon", "Town", 4.8, 45.8), ("Brest", "Fort", -4.5, 48.4),
                ("Nantes", "Village", -1.6, 47.2), ("Rouen", "Village", 1.1, 49.4), ("Tours", "Village", 0.7, 47.4)],
    "Rightins": [("Kyiv", "Capital", 30.5, 50.5), ("Lviv", "Town", 24.0, 49.8), ("Minsk", "Fort", 27.6, 53.9),
                 ("Odesa", "Village", 30.7, 46.5), ("Vilnius", "Village", 25.3, 54.7), ("Riga", "Village", 24.1, 56.9)],
    "Sands": [("Roma", "Capital", 12.5, 41.9), ("Napoli", "Town", 14.3, 40.9), ("Palermo", "Fort", 13.4, 38.1),
              ("Sevilla", "Village", -6.0, 37.4), ("Valencia", "Village", -0.4, 39.5), ("Porto", "Village", -8.6, 41.2)],
    "Tundras": [("Stockholm", "Capital", 18.1, 59.3), ("Oslo", "Town", 10.8, 59.9), ("Bergen", "Fort", 5.3, 60.4),
                ("Turku", "Village", 22.3, 60.5), ("Uppsala", "Village", 17.6, 59.9), ("Tromso", "Village", 19.0, 69.6)],
}
EUROPE_STRENGTH = 1.3  # the second world is harder

def europe_world(rng):
    definitions, entries = [], []
    for faction, places in EUROPE.items():
        for name, kind, lon, lat in places:
            sid = "europe." + name.lower()
            total = int(round(BASE_GARRISON[kind] * FACTIONS[faction]["strength"] * EUROPE_STRENGTH
                              * rng.uniform(0.9, 1.1)))
            d = settlement(sid, name, 0, faction, kind, rng, garrison=total)
            record = "Settlements/europe/" + sid
            definitions.append((record, d))
            entries.append({
                "settlementData": record,
                "settlementTemplate": "Settlement_" + kind,
                "position": {"x": round((lon - 12.0) * 1.5, 2), "y": round((lat - 52.0) * 2.0, 2), "z": 0.0},
                "rotation": {"x": 0.0, "y": 0.0, "z": 0.0},
                "scale": {"x": 1.0, "y": 1.0, "z": 1.0},
            })
    return definitions, entries

def start_config(coin, food, xp, army):
    return {
        "startingCoin": coin,
        "startingFood": food,
        "startingExperience": xp,
        "playerGarrisonUnits": [
            {"unitCount": n, "unitClass": CLASS_VALUE[cls], "unitUpgrades": [-1, -1, -1, -1], "unitExp": 0}
            for cls, n in army],
    }

# The currencies' display records: icon (a sprite under Sprites/Icons, also its name inside rich
# text) and tint.
CURRENCIES = [
    # id, icon, colour
    ("COIN", "IconCoin", "#F2C230"),
    ("FOOD", "IconFood", "#E08A3C"),
    ("XP", "IconXp", "#9C6ADE"),
    ("GEM", "IconGem", "#3CC8E6"),
    ("ENERGY", "IconEnergy", "#7CDB4A"),
]

def currency(currency_id, icon, color):
    return {
        "currencyId": currency_id,
        "currencyTextSpriteName": icon,
        "currencySprite": "Sprites/Icons/" + icon,
        "currencyColor": color,
    }

# A new profile's gems and energy; the energy cap is also the refill's.
PROFILE_START = {"startingGem": 30, "startingEnergy": 7, "maxEnergy": 7}

def world_definition(world_id, display, description, sort, layout, spawn, start, unlocked, gem_cost, ad_unlock):
    return {
        "worldId": world_id,
        "displayName": display,
        "description": description,
        "localizedDisplayName": {"table": "Main UI", "key": f"World_{world_id}_Name"},
        "localizedDescription": {"table": "Main UI", "key": f"World_{world_id}_Description"},
        "sortOrder": sort,
        "mapFileName": "world_map",
        "previewSprite": f"Sprites/Worlds/{world_id}_preview",
        "settlementLayout": layout,
        "playerSpawnPosition": spawn,
        "worldStartConfig": start,
        "unlockedByDefault": unlocked,
        "gemUnlockCost": gem_cost,
        "rewardedAdUnlockEnabled": ad_unlock,
    }

# ---------------------------------------------------------------------------------------------

def write(root, name, record):
    path = os.path.join(root, name + ".json")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        json.dump(record, f, indent=2, ensure_ascii=False)
        f.write("\n")

def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--out", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data"))
    root = os.path.normpath(parser.parse_args().out)

    for record, name, max_value in STATS:
        write(root, stat(record), {"statName": name, "maxValue": max_value, "statIcon": f"Sprites/Stats/{record}"})
    for name in CLASSES:
        write(root, f"Units/UnitClass_{name}", unit_class(name))
    write(root, "RelationShipData", palette())
    for currency_id, icon, color in CURRENCIES:
        write(root, "Currencies/Currency_" + currency_id, currency(currency_id, icon, color))
    write(root, "ProfileStartConfig", PROFILE_START)
    # The settlement object templates the layouts name: each kind's map sprite (drawn by gen_sprites.py).
    for kind in TYPE:
        write(root, f"SettlementTemplates/Settlement_{kind}",
              {"settlementType": TYPE[kind], "settlementVisual": f"Sprites/Settlements/{kind}"})

    rng = random.Random(20240611)
    default_defs, default_entries = default_world(rng)
    europe_defs, europe_entries = europe_world(rng)
    for name, d in default_defs + europe_defs:
        write(root, name, d)
    write(root, "worlds/default/SettlementLayout", {"entries": default_entries})
    # The settlement registry's authored record: the definitions in use until a world is loaded,
    # which are those of the world "default".
    write(root, "SettlementsData", {"_defaultSettlements": [name for name, _ in default_defs]})
    write(root, "worlds/europe/SettlementLayout", {"entries": europe_entries})

    beliza = next(e["position"] for e in default_entries if e["settlementData"].endswith(BELIZA_ID))
    spawn = {"x": round(beliza["x"] - 3.0, 2), "y": round(beliza["y"] - 2.0, 2), "z": 0.0}
    write(root, "worlds/default/WorldStartConfig",
          start_config(200, 80, 0, [("Warrior", 12), ("Archer", 4)]))
    write(root, "worlds/europe/WorldStartConfig",
          start_config(400, 150, 40, [("Warrior", 16), ("Archer", 8), ("Pikeman", 6)]))
    write(root, "worlds/default", world_definition(
        "default", "The Five Realms", "Five rival realms share the land. Start with a small band near Beliza.",
        0, "worlds/default/SettlementLayout", spawn, "worlds/default/WorldStartConfig", True, 0, False))
    write(root, "worlds/europe", world_definition(
        "europe", "Europe", "Five powers hold the old continent, and every city is well defended.",
        1, "worlds/europe/SettlementLayout", {"x": -3.0, "y": -6.0, "z": 0.0}, "worlds/europe/WorldStartConfig",
        False, 250, True))

if __name__ == "__main__":
    main()
