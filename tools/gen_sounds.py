#!/usr/bin/env python3
"""Synthesises the game's sounds into data/audio/ as 16-bit mono WAV files.

Everything is made from sine, square, triangle and noise voices with simple envelopes, from a
fixed random seed, so every run writes the same bytes. Only the Python standard library is used.

    tools/gen_sounds.py            # writes data/audio/*.wav beside this repository's data/
    tools/gen_sounds.py OUT_DIR    # writes somewhere else

The sound ids and groups live in data/audio/SoundCatalogue.json; the file names here match it.
"""

import math
import os
import random
import struct
import sys
import wave

RATE = 22050


# ---- voices --------------------------------------------------------------------------------

def note_freq(name):
    """'A4' -> 440 Hz; sharps as 'C#4'."""
    steps = {"C": -9, "D": -7, "E": -5, "F": -4, "G": -2, "A": 0, "B": 2}
    n = steps[name[0]]
    rest = name[1:]
    if rest.startswith("#"):
        n += 1
        rest = rest[1:]
    elif rest.startswith("b"):
        n -= 1
        rest = rest[1:]
    octave = int(rest)
    return 440.0 * 2 ** ((n + (octave - 4) * 12) / 12)


def wave_value(kind, phase, rng):
    if kind == "sine":
        return math.sin(2 * math.pi * phase)
    if kind == "square":
        return 1.0 if (phase % 1.0) < 0.5 else -1.0
    if kind == "triangle":
        p = phase % 1.0
        return 4 * p - 1 if p < 0.5 else 3 - 4 * p
    if kind == "saw":
        return 2 * (phase % 1.0) - 1
    return rng.uniform(-1, 1)  # noise


def envelope(t, length, attack, release):
    if t < attack:
        return t / attack if attack > 0 else 1.0
    if t > length - release:
        return max(0.0, (length - t) / release) if release > 0 else 0.0
    return 1.0


def render(buf, start, length, freq, kind="sine", gain=0.3, attack=0.005, release=0.05, slide=0.0, decay=0.0,
           vibrato=0.0, rng=None, wrap=False):
    """Adds one voice into buf from start (seconds). slide: Hz per second; decay: exponential rate."""
    rng = rng or random.Random(1)
    n = int(length * RATE)
    first = int(start * RATE)
    phase = 0.0
    for i in range(n):
        t = i / RATE
        f = freq + slide * t
        if vibrato:
            f *= 1 + 0.01 * math.sin(2 * math.pi * vibrato * t)
        phase += max(f, 1.0) / RATE
        v = wave_value(kind, phase, rng) * gain * envelope(t, length, attack, release)
        if decay:
            v *= math.exp(-decay * t)
        j = first + i
        if wrap:
            j %= len(buf)
        elif j >= len(buf):
            break
        buf[j] += v


def silence(seconds):
    return [0.0] * int(seconds * RATE)


def write(path, buf):
    peak = max(1e-9, max(abs(v) for v in buf))
    scale = 0.89 / peak if peak > 0.89 else 1.0  # keep headroom, never clip
    frames = b"".join(struct.pack("<h", int(round(max(-1.0, min(1.0, v * scale)) * 32767))) for v in buf)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(frames)


# ---- effects ---------------------------------------------------------------------------------

def click(pitch):
    buf = silence(0.06)
    render(buf, 0, 0.05, pitch, "triangle", 0.5, 0.001, 0.04, decay=60)
    render(buf, 0, 0.01, 0, "noise", 0.15, 0.0005, 0.008, rng=random.Random(int(pitch)))
    return buf


def text_click(pitch):
    buf = silence(0.035)
    render(buf, 0, 0.03, pitch, "square", 0.12, 0.001, 0.02, decay=90)
    return buf


def arpeggio(notes, step, kind="square", gain=0.22, hold=0.18, tail=0.3):
    buf = silence(step * len(notes) + hold + tail)
    for i, name in enumerate(notes):
        render(buf, i * step, hold + (tail if i == len(notes) - 1 else 0), note_freq(name), kind, gain, 0.004, 0.1,
               decay=3)
    return buf


def coins():
    buf = silence(0.55)
    for i, name in enumerate(["B5", "E6", "B5", "E6", "G#6"]):
        render(buf, i * 0.07, 0.16, note_freq(name), "square", 0.14, 0.002, 0.1, decay=12)
    return buf


def settlement_enter():
    buf = silence(0.7)
    for name in ["C4", "G4", "C5"]:
        render(buf, 0, 0.6, note_freq(name), "triangle", 0.22, 0.02, 0.35, decay=2.5)
    render(buf, 0.12, 0.5, note_freq("E5"), "sine", 0.15, 0.02, 0.3, decay=3)
    return buf


def purchase():
    buf = silence(0.45)
    render(buf, 0, 0.12, note_freq("E5"), "square", 0.16, 0.002, 0.06, decay=10)
    render(buf, 0.1, 0.3, note_freq("A5"), "square", 0.16, 0.002, 0.2, decay=8)
    render(buf, 0.1, 0.3, note_freq("C#6"), "sine", 0.12, 0.002, 0.2, decay=8)
    return buf


def collision():
    buf = silence(0.35)
    render(buf, 0, 0.3, 140, "sine", 0.6, 0.001, 0.2, slide=-250, decay=12)
    render(buf, 0, 0.12, 0, "noise", 0.3, 0.001, 0.1, decay=25, rng=random.Random(7))
    return buf


def enemy_hit():
    buf = silence(0.2)
    render(buf, 0, 0.15, 420, "square", 0.2, 0.001, 0.1, slide=-1500, decay=20)
    render(buf, 0, 0.06, 0, "noise", 0.25, 0.001, 0.05, decay=40, rng=random.Random(11))
    return buf


def enemy_crush():
    buf = silence(0.45)
    render(buf, 0, 0.4, 220, "saw", 0.25, 0.001, 0.25, slide=-450, decay=8)
    render(buf, 0, 0.25, 0, "noise", 0.35, 0.001, 0.2, decay=14, rng=random.Random(13))
    render(buf, 0.02, 0.3, 70, "sine", 0.5, 0.001, 0.2, decay=10)
    return buf


def battle_sting():
    buf = silence(1.6)
    for t, name in [(0, "D3"), (0.18, "D3"), (0.36, "F3"), (0.54, "A3")]:
        render(buf, t, 0.16, note_freq(name), "saw", 0.18, 0.005, 0.05)
    for name in ["D4", "F4", "A4", "D5"]:
        render(buf, 0.72, 0.85, note_freq(name), "square", 0.1, 0.01, 0.5, decay=1.5)
    for t in (0, 0.36, 0.72):
        render(buf, t, 0.3, 60, "sine", 0.6, 0.001, 0.2, slide=-60, decay=10)
    return buf


def victory_sting():
    return arpeggio(["C5", "E5", "G5", "C6"], 0.11, "square", 0.2, 0.2, 0.6)


def defeat_sting():
    buf = silence(1.8)
    for i, name in enumerate(["G4", "F#4", "F4", "E4"]):
        length = 0.35 if i < 3 else 1.1
        render(buf, i * 0.35, length, note_freq(name), "triangle", 0.3, 0.01, 0.2, vibrato=5)
    return buf


# ---- music loops -----------------------------------------------------------------------------

def ambient_loop():
    """A calm 8-bar loop for the campaign map: pads, a soft bass and a sparse bell melody."""
    bpm, bars = 90, 8
    beat = 60 / bpm
    length = bars * 4 * beat
    buf = silence(length)
    chords = [["C3", "G3", "E4"], ["A2", "E3", "C4"], ["F2", "C3", "A3"], ["G2", "D3", "B3"]]
    for bar in range(bars):
        chord = chords[bar % 4]
        start = bar * 4 * beat
        for name in chord:
            render(buf, start, 4 * beat + 0.4, note_freq(name), "triangle", 0.09, 0.6, 0.8, vibrato=0.3, wrap=True)
        render(buf, start, 2 * beat, note_freq(chord[0]) / 2, "sine", 0.22, 0.05, 0.4, wrap=True)
        render(buf, start + 2 * beat, 2 * beat, note_freq(chord[1]) / 2, "sine", 0.18, 0.05, 0.4, wrap=True)
    rng = random.Random(84)
    scale = ["C5", "D5", "E5", "G5", "A5", "C6"]
    for bar in range(bars):
        for step in range(4):
            if rng.random() < 0.45:
                t = bar * 4 * beat + step * beat + (beat / 2 if rng.random() < 0.3 else 0)
                render(buf, t, 1.2, note_freq(rng.choice(scale)), "sine", 0.07, 0.005, 0.9, decay=2.5, wrap=True)
    return buf


def battle_loop():
    """A driving 8-bar loop for battles: drums, a pulsing bass and a minor riff."""
    bpm, bars = 132, 8
    beat = 60 / bpm
    length = bars * 4 * beat
    buf = silence(length)
    rng = random.Random(132)
    roots = ["D2", "D2", "A#1", "C2", "D2", "D2", "F2", "C2"]
    riff = ["D4", "F4", "A4", "F4", "G4", "A4", "C5", "A4"]
    for bar in range(bars):
        start = bar * 4 * beat
        for step in range(8):  # eighth-note bass
            render(buf, start + step * beat / 2, beat / 2 * 0.9, note_freq(roots[bar]), "saw", 0.14, 0.003, 0.05,
                   wrap=True)
        for b in range(4):
            t = start + b * beat
            render(buf, t, 0.25, 55, "sine", 0.55, 0.001, 0.15, slide=-80, decay=12, wrap=True)  # kick
            if b % 2 == 1:
                render(buf, t, 0.18, 0, "noise", 0.28, 0.001, 0.12, decay=18, rng=rng, wrap=True)  # snare
            for half in range(2):
                render(buf, t + half * beat / 2, 0.04, 0, "noise", 0.06, 0.001, 0.03, decay=60, rng=rng, wrap=True)
        if bar % 2 == 1:
            for i, name in enumerate(riff):
                render(buf, start + i * beat / 2, beat / 2 * 0.8, note_freq(name), "square", 0.07, 0.004, 0.04,
                       wrap=True)
    return buf


SOUNDS = {
    "ui_click_1.wav": lambda: click(1500),
    "ui_click_2.wav": lambda: click(1320),
    "ui_click_3.wav": lambda: click(1700),
    "text_click_1.wav": lambda: text_click(900),
    "text_click_2.wav": lambda: text_click(1000),
    "text_click_3.wav": lambda: text_click(1120),
    "coins_reward.wav": coins,
    "settlement_enter.wav": settlement_enter,
    "purchase.wav": purchase,
    "collision.wav": collision,
    "enemy_tap_hit.wav": enemy_hit,
    "enemy_tap_crush.wav": enemy_crush,
    "sting_battle.wav": battle_sting,
    "sting_victory.wav": victory_sting,
    "sting_defeat.wav": defeat_sting,
    "music_ambient.wav": ambient_loop,
    "music_battle.wav": battle_loop,
}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "data", "audio")
    os.makedirs(out, exist_ok=True)
    for name, make in SOUNDS.items():
        path = os.path.join(out, name)
        write(path, make())
        print(f"wrote {os.path.relpath(path)}")


if __name__ == "__main__":
    main()
