#!/usr/bin/python3
"""Tempo and first-beat accuracy on a generated rhythm corpus.

Renders drum patterns with a known tempo and downbeat (straight, 3-3-2,
dotted hats, breakbeats, shuffle and swing, half-time, sparse kicks, boom bap
with ghost notes, hand drums without a kick on every beat, trip-hop, son and
rumba clave, half-time drum and bass), some with synthetic tones and most with
sampled drums (Hydrogen's freely licensed kits from Debian), humanised and
looped; runs `corandel --analyse`, `bpm -m 60 -x 200` (bpm-tools) and
`aubio tempo` over every file, and prints the results side by side.

    scripts/rhythm_corpus.py [--corandel build/bin/corandel] [--keep DIR] [--seconds 90] [--only WORD] [--jobs 4]

A tempo is exact within 4 % of the true one; "octave" also accepts half and
double. A miss at a simple non-octave ratio of the true tempo (3/4, 4/3, 2/3,
3/2, 4/5, 5/4, 5/8, 8/5, ...) is a level error, the kind that makes SYNC put
beats between beats; it is counted on its own. The first-beat error is the
distance, within one beat, between corandel's first beat and the true
downbeat. Needs python3-numpy, python3-soundfile, bpm-tools, aubio-tools,
hydrogen-data and hydrogen-drumkits, which it installs with apt-get when they
are missing.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import wave
import glob
import xml.etree.ElementTree as ET
from concurrent.futures import ThreadPoolExecutor

RATE = 44100
DRUMKITS = "/usr/share/hydrogen/data/drumkits"


def ensure_tools():
    missing = []
    try:
        import numpy  # noqa: F401
    except ImportError:
        missing.append("python3-numpy")
    if shutil.which("bpm") is None:
        missing.append("bpm-tools")
    if shutil.which("aubio") is None:
        missing.append("aubio-tools")
    try:
        import soundfile  # noqa: F401
    except ImportError:
        missing.append("python3-soundfile")
    for package, folder in (("hydrogen-data", "GMRockKit"), ("hydrogen-drumkits", "TR808EmulationKit")):
        if not os.path.isdir(os.path.join(DRUMKITS, folder)):
            missing.append(package)
    if not missing:
        return
    sudo = [] if os.geteuid() == 0 else ["sudo"]
    print("installing " + " ".join(missing), file=sys.stderr)
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    subprocess.run(sudo + ["apt-get", "install", "-y", "-qq", "--no-install-recommends"] + missing,
                   check=True, env=env)
    if "python3-numpy" in missing or "python3-soundfile" in missing:
        os.execv(sys.executable, [sys.executable] + sys.argv)


ensure_tools()
import numpy as np  # noqa: E402
import soundfile  # noqa: E402

rng = np.random.default_rng(7)


# ---- instruments ------------------------------------------------------------

def env(seconds, decay):
    t = np.arange(int(seconds * RATE)) / RATE
    return t, np.exp(-t * decay)


def kick():
    t, e = env(0.35, 11.0)
    freq = 48.0 + 110.0 * np.exp(-t * 28.0)
    return 0.9 * np.sin(2 * np.pi * np.cumsum(freq) / RATE) * e


def highpass(x, a=0.85):
    y = np.empty_like(x)
    prev_x = prev_y = 0.0
    for i, v in enumerate(x):
        prev_y = a * (prev_y + v - prev_x)
        prev_x = v
        y[i] = prev_y
    return y


def snare():
    t, e = env(0.2, 22.0)
    noise = highpass(rng.uniform(-1, 1, len(t)), 0.7)
    return 0.45 * noise * e + 0.3 * np.sin(2 * np.pi * 185.0 * t) * np.exp(-t * 30.0)


def clap():
    t, e = env(0.18, 30.0)
    noise = highpass(rng.uniform(-1, 1, len(t)), 0.6)
    bursts = np.ones_like(t)
    for start in (0.0, 0.011, 0.022):
        bursts += np.where((t > start) & (t < start + 0.004), 1.5, 0.0)
    return 0.35 * noise * e * bursts


def hat(open_hat=False):
    t, e = env(0.25 if open_hat else 0.05, 12.0 if open_hat else 90.0)
    return 0.18 * highpass(highpass(rng.uniform(-1, 1, len(t)), 0.5), 0.5) * e


def rim():
    t, e = env(0.06, 70.0)
    return 0.4 * np.sin(2 * np.pi * 1700.0 * t) * e


def bass_note(semitone, seconds):
    t, e = env(seconds, 4.0)
    f = 55.0 * 2 ** (semitone / 12.0)
    saw = 2 * ((t * f) % 1.0) - 1
    return 0.25 * (0.6 * np.sin(2 * np.pi * f * t) + 0.4 * saw) * e * np.minimum(1, t * 200)


SOUNDS = {"K": kick, "S": snare, "C": clap, "H": hat, "O": lambda: hat(True), "R": rim}


# ---- sampled kits ----------------------------------------------------------------
# Letters: K kick, S snare, H closed hat, O open hat, R rim or side stick, C clap,
# T low drum (floor tom, conga, djembe bass, cajon thump), N slap, P high tone,
# L bell, clave or woodblock, M shaker. Several files for a letter are played in
# turn, as a drummer's hits differ; a kit without a letter falls back (FALLBACK).

KITS = {
    "rock": dict(K=["GMRockKit/Kick-Hard.wav", "GMRockKit/Kick-Med.wav"],
                 S=["GMRockKit/Snare-Hard.wav", "GMRockKit/Snare-Med.wav"],
                 H=["GMRockKit/HatClosed-Med.wav", "GMRockKit/HatClosed-Soft.wav"],
                 O=["GMRockKit/HatOpen-Med.wav"], R=["GMRockKit/SideStick-Med.wav"],
                 C=["GMRockKit/HandClap.wav"], T=["GMRockKit/TomFloor-Med.wav"], L=["GMRockKit/Cowbell-Med.wav"]),
    "pearl": dict(K=["The Black Pearl 1.0/PearlKick-Hard.wav", "The Black Pearl 1.0/PearlKick-Med.wav"],
                  S=["The Black Pearl 1.0/PearlSnare-Hard.wav", "The Black Pearl 1.0/PearlSnare-Med.wav"],
                  H=["The Black Pearl 1.0/SabianHatClosed-Med.wav", "The Black Pearl 1.0/SabianHatClosed-Soft.wav"],
                  O=["The Black Pearl 1.0/SabianHatOpen-Med.wav"], R=["The Black Pearl 1.0/PearlSideStick-Med.wav"],
                  C=["The Black Pearl 1.0/HandClap.wav"], T=["The Black Pearl 1.0/PearlTomFloor-Med.wav"]),
    "colombo": dict(K=["ColomboAcousticDrumkit/bassdrum-4mics-br-stereo-normal3.flac",
                       "ColomboAcousticDrumkit/bassdrum-4mics-br-stereo-soft2.flac"],
                    S=["ColomboAcousticDrumkit/snare-opaque-normal-mic-normal_shot2.flac",
                       "ColomboAcousticDrumkit/snare-opaque-normal-mic-normal_shot3.flac"],
                    H=["ColomboAcousticDrumkit/hihat-closed-1.flac", "ColomboAcousticDrumkit/hihat-closed-4.flac"],
                    O=["ColomboAcousticDrumkit/hihat-open-1.flac"], R=["ColomboAcousticDrumkit/stick-rim-9.flac"],
                    T=["ColomboAcousticDrumkit/tom-low-1.flac"]),
    "808": dict(K=["TR808EmulationKit/808_Kick_Long.flac"], S=["TR808EmulationKit/808_Snare_1.flac"],
                H=["TR808EmulationKit/808_Hat_Closed.flac"], O=["TR808EmulationKit/808_Hat_Open.flac"],
                R=["TR808EmulationKit/808_Clave.flac"], C=["TR808EmulationKit/808_Clap.flac"],
                T=["TR808EmulationKit/808_Conga.flac"], L=["TR808EmulationKit/808_Cowbell.flac"],
                M=["TR808EmulationKit/808_Shaker.flac"]),
    "empire": dict(K=["ElectricEmpireKit/EE_Kick_Hard_1.flac", "ElectricEmpireKit/EE_Kick_Low_1.flac"],
                   S=["ElectricEmpireKit/EE_Snare_1.flac"], H=["ElectricEmpireKit/EE_Hat_Cl_Dirty.flac"],
                   O=["ElectricEmpireKit/EE_Hat_Op_Dirty.flac"], R=["ElectricEmpireKit/EE_Click.flac"],
                   C=["ElectricEmpireKit/EE_Clap.flac"], T=["ElectricEmpireKit/EE_Conga_1.flac"]),
    "breaks": dict(K=["VariBreaks/VP Kick 1.flac", "VariBreaks/VP Kick 2.flac"],
                   S=["VariBreaks/VP Snare 1.flac", "VariBreaks/VP Snare 2.flac"],
                   H=["VariBreaks/VP Hat 1 Cl.flac", "VariBreaks/VP Hat 2 Cl.flac"], O=["VariBreaks/VP Hat 1 Op.flac"],
                   R=["VariBreaks/VP Click.flac"], T=["VariBreaks/VP Tom Low.flac"]),
    "djembe": dict(T=["circAfrique v4/Djembe1 Bass.wav", "circAfrique v4/Djembe2 Bass.wav"],
                   N=["circAfrique v4/Djembe1 Slap.wav", "circAfrique v4/Djembe3 Slap.wav"],
                   P=["circAfrique v4/Djembe1 Tone.wav", "circAfrique v4/Djembe2 Tone.wav"],
                   K=["circAfrique v4/Dununba1 Head Hit.wav"], L=["circAfrique v4/Kenkeni1 Bell Hit.wav"]),
    "hand": dict(T=["Gimme A Hand 1.0/CajonThumps-Hard.wav", "Gimme A Hand 1.0/CajonThumps-Med.wav"],
                 N=["Gimme A Hand 1.0/CajonSlaps-Hard.wav", "Gimme A Hand 1.0/CajonSlaps-Med.wav"],
                 P=["Gimme A Hand 1.0/BongoHi-Hard.wav", "Gimme A Hand 1.0/BongoHi-Med.wav"],
                 K=["Gimme A Hand 1.0/BongoLo-Hard.wav"], L=["Gimme A Hand 1.0/Clave-Hard.wav"],
                 M=["Gimme A Hand 1.0/Maraca-Med.wav"], C=["Gimme A Hand 1.0/HandClap-Med.wav"]),
}
FALLBACK = {"C": "S", "R": "S", "L": "R", "M": "H", "T": "K", "N": "S", "P": "R", "O": "H", "H": "R", "K": "T"}
ACOUSTIC = {"rock", "pearl", "colombo", "breaks", "djembe", "hand"}
loaded = {}


def sample(path):
    if path not in loaded:
        data, rate = soundfile.read(os.path.join(DRUMKITS, path), dtype="float32", always_2d=True)
        mono = data.mean(axis=1)
        if rate != RATE:
            grid = np.arange(int(len(mono) * RATE / rate)) * (rate / RATE)
            mono = np.interp(grid, np.arange(len(mono)), mono).astype(np.float32)
        mono = mono[: int(1.5 * RATE)]
        loaded[path] = mono / max(1e-9, float(np.max(np.abs(mono))))
    return loaded[path]


def kit_files(kit, letter):
    seen = set()
    while letter not in kit and letter not in seen:
        seen.add(letter)
        letter = FALLBACK.get(letter, "S")
    return kit.get(letter, kit[next(iter(kit))])


# ---- patterns -----------------------------------------------------------------
# Each line: instrument letter, then one character a step: "x" hit, "X" accent,
# "g" ghost note, "." rest; 16 steps a bar unless `steps` says otherwise (12 for
# triplet feels), and a line of two bars plays them in turn. "B" lines give bass
# notes as semitone letters a-l (a = A1) on their steps. `swing` is the place of
# the second sixteenth of each pair in percent of the pair (50 straight, 66 a
# triplet feel).

FOUR = "x...x...x...x..."
PATTERNS = {
    "house":        dict(K=FOUR, H="..x...x...x...x.", C="....x.......x..."),
    "house bass":   dict(K=FOUR, H="..x...x...x...x.", C="....x.......x...", B="..a...a...c...a."),
    "techno 16th":  dict(K=FOUR, H="xxxxxxxxxxxxxxxx", C="....x.......x..."),
    "disco":        dict(K=FOUR, O="..x...x...x...x.", H="x.x.x.x.x.x.x.x.", S="....x.......x...", B="a.a.e.e.a.a.g.g."),
    "3-3-2":        dict(K=FOUR, R="x..x..x.x..x..x."),
    "3-3-2 bass":   dict(K=FOUR, R="x..x..x.x..x..x.", B="a..a..a.c..c..c."),
    "dotted hats":  dict(K="x...............", H="x..x..x..x..x..x"),
    "dotted snare": dict(K="x.......x.......", S="...x.....x....x.", H="x.x.x.x.x.x.x.x."),
    "breakbeat":    dict(K="x.x.......xx....", S="....x..x.x..x..x", H="x.x.x.x.x.x.x.x."),
    "breakbeat 2":  dict(K="x..x..x...x.....", S="....x.......x...", H="x.x.x.x.x.x.x.x."),
    "boom bap":     dict(K="x......x.x......", S="....x.......x...", H="x.x.x.x.x.x.x.x.", swing=58),
    "half-time":    dict(K="x.........x.....", S="........x.......", H="x.x.x.x.x.x.x.x."),
    "trap":         dict(K="x......x..x.....", S="........x.......", H="xxxxxxxxxxxxxxxx", B="a.........a....."),
    "two-step dnb": dict(K="x.........x.....", S="....x.......x...", H="x.x.x.x.x.x.x.x.", B="a.........e....."),
    "uk garage":    dict(K="x.........x..x..", S="....x.......x...", H="..x...x...x...x.", swing=60),
    "dembow":       dict(K=FOUR, S="...x..x....x..x.", H="x.x.x.x.x.x.x.x."),
    "clave":        dict(K=FOUR, R="x..x..x...x.x...", H="..x...x...x...x."),
    "electro":      dict(K="x.....x...x.....", S="....x.......x...", H="x.x.x.x.x.x.x.x."),
    "sparse kick":  dict(K="x...............", B="a...a...a...a...", H="..x...x...x...x."),
    "sparse no bass": dict(K="x.......x.......", C="....x.......x..."),
    "shuffle":      dict(steps=12, K="x.....x.....", S="...x.....x..", H="x.xx.xx.xx.x"),
    "swing ride":   dict(steps=12, K="x.....x.....", H="x..x.xx..x.x", C="...x.....x.."),
    "downtempo":    dict(K="x......x..x.....", S="....x.......x...", H="x.x.x.x.x.x.x.x.", B="a.....a...c....."),
    # Hip-hop and boom bap: kicks off the beat, ghost snares, swung sixteenths.
    "boom bap 2":   dict(K="x.....x...x.....x.x...x...x..x..", S="....X..g.g..X..g....X.g.g...X.g.",
                         H="x.x.x.x.x.x.x.x."),
    "boom bap 3":   dict(K="x..x......x.x...x..x.....xx.....", S="....X.......X.......X.......X..g",
                         H="xgxgxgxgxgxgxgxg", O="..............x."),
    "boom bap 4":   dict(K="x......x.x.....x..x....x.x......", S="....X..g....X.g.....X..g....X...",
                         H="x.x.x.x.x.x.x.x."),
    "lazy hip-hop": dict(K="x.........x.x...x......x..x.....", S="....X.......X...", H="x.xgx.xgx.xgx.xg"),
    "dotted boom bap": dict(K="x..x..x...x.....x..x......x.x...", S="....X.......X...", H="x..x..x..x..x..x",
                            R=".g.....g.g....g."),
    # Hand drums with no kick on every beat: a tabla-like eight-stroke cycle
    # (bass strokes on one, two and the seventh eighth), djembe and cajon.
    "tabla-like":   dict(T="X.x.........x...", P="x...x.x.x...x.xg", N="......g.......x."),
    "djembe":       dict(T="x......x..x.....", N="...X..X....X..X.", P="x.x.....x.x.x...", K="x.....x.x......."),
    "cajon":        dict(T="x.....x...x.....x.....x..x......", N="....X.......X..g....X.......X...",
                         P="..g...g...g...g."),
    "bongo tumbao": dict(P="XxxxXxxxXxxxXxxx", T="......x.....x.x.", L="x..x...x..x.x..."),
    # Downtempo and trip-hop.
    "trip-hop":     dict(K="x......x..x.....x.......x.x.....", S="....X.......X...", H="x.x.x.x.x.x.x.x.",
                         O="..............x.", B="a.........a....."),
    "downtempo 2":  dict(K="x.....x.......x.", S="....X.......X...", H="x...x...x.x.x...", R="..g.......g....."),
    # Son and rumba clave, 3-3-2 over no four-on-the-floor kick.
    "son clave":    dict(L="x..x..x...x.x...", T="......x.....x.x.", K="x..x.......x....", M="xxxxxxxxxxxxxxxx"),
    "rumba clave":  dict(L="x..x...x..x.x...", T="......x.....x.x.", P="x.x.x.x.x.x.x.x.", K="x.........x....."),
    "tresillo":     dict(K="x..x..x.x..x..x.", S="....X.......X...", H="x.x.x.x.x.x.x.x.", B="a..a..a.c..c..c."),
    "3-3-2 hands":  dict(T="x..x..x.x..x..x.", N="....X.......X...", M="xxxxxxxxxxxxxxxx"),
    # Half-time drum and bass: the snare on three, read at either tempo.
    "half-time dnb": dict(K="x.........x.....", S="........X.......", H="x.x.x.x.x.x.x.x.", B="a.........a....."),
    "half-time dnb 2": dict(K="x......x..x.....x.........x.....", S="........X...............X.....g.",
                            H="xxxxxxxxxxxxxxxx"),
}

# (pattern, tempo, kit, swing in percent or None for the pattern's own): 70 to 180 BPM.
CORPUS = [
    ("house", 124, "synth", None), ("house", 120, "808", None), ("house bass", 126, "synth", None),
    ("techno 16th", 132, "synth", None), ("techno 16th", 140, "empire", None), ("disco", 116, "synth", None),
    ("disco", 110, "rock", None), ("3-3-2", 97, "synth", None), ("3-3-2", 110, "808", None),
    ("3-3-2 bass", 104, "synth", None), ("3-3-2", 125, "synth", None), ("dotted hats", 120, "synth", None),
    ("dotted hats", 100, "synth", None), ("dotted hats", 100, "pearl", None), ("dotted snare", 128, "synth", None),
    ("dotted snare", 90, "rock", None), ("breakbeat", 140, "synth", None), ("breakbeat", 170, "breaks", None),
    ("breakbeat", 96, "synth", None), ("breakbeat 2", 130, "synth", None), ("breakbeat 2", 160, "breaks", None),
    ("boom bap", 88, "synth", None), ("boom bap", 94, "rock", None), ("half-time", 140, "synth", None),
    ("half-time", 150, "808", None), ("trap", 145, "808", None), ("two-step dnb", 174, "synth", None),
    ("two-step dnb", 172, "breaks", None), ("two-step dnb", 180, "synth", None), ("uk garage", 132, "synth", None),
    ("uk garage", 136, "empire", None), ("dembow", 96, "synth", None), ("dembow", 100, "808", None),
    ("clave", 118, "synth", None), ("clave", 122, "synth", None), ("electro", 125, "synth", None),
    ("electro", 110, "empire", None), ("sparse kick", 122, "synth", None), ("sparse kick", 126, "synth", None),
    ("sparse no bass", 124, "synth", None), ("shuffle", 80, "synth", None), ("shuffle", 100, "pearl", None),
    ("swing ride", 70, "synth", None), ("swing ride", 92, "synth", None), ("downtempo", 75, "synth", None),
    ("downtempo", 85, "colombo", None), ("house", 70, "synth", None),
    ("boom bap 2", 86, "rock", 58), ("boom bap 2", 93, "808", 62), ("boom bap 2", 97, "colombo", 55),
    ("boom bap 3", 85, "pearl", 66), ("boom bap 3", 90, "empire", 60), ("boom bap 3", 97, "breaks", 57),
    ("boom bap 4", 89, "breaks", 62), ("boom bap 4", 95, "rock", 55), ("boom bap 4", 100, "808", 64),
    ("lazy hip-hop", 87, "colombo", 60), ("lazy hip-hop", 92, "pearl", 66), ("lazy hip-hop", 98, "empire", 56),
    ("tabla-like", 84, "djembe", 50), ("tabla-like", 96, "hand", 56), ("tabla-like", 108, "djembe", 60),
    ("djembe", 90, "djembe", 50), ("djembe", 102, "djembe", 58), ("djembe", 115, "hand", 54),
    ("cajon", 88, "hand", 55), ("cajon", 95, "hand", 62), ("cajon", 104, "djembe", 50),
    ("bongo tumbao", 92, "hand", 50), ("bongo tumbao", 100, "hand", 54), ("bongo tumbao", 108, "djembe", 50),
    ("trip-hop", 80, "rock", 54), ("trip-hop", 90, "breaks", 60), ("trip-hop", 97, "pearl", 56),
    ("downtempo 2", 84, "808", 50), ("downtempo 2", 93, "colombo", 58), ("downtempo 2", 100, "empire", 64),
    ("son clave", 92, "hand", 50), ("son clave", 100, "808", 50), ("son clave", 108, "hand", 55),
    ("rumba clave", 90, "djembe", 50), ("rumba clave", 104, "hand", 50), ("rumba clave", 110, "808", 54),
    ("tresillo", 94, "rock", 50), ("tresillo", 106, "empire", 56), ("3-3-2 hands", 98, "hand", 50),
    ("3-3-2 hands", 109, "djembe", 52), ("dotted boom bap", 90, "rock", 58), ("dotted boom bap", 97, "pearl", 62),
    ("dotted hats", 92, "colombo", None), ("dotted hats", 97, "808", None),
    ("half-time dnb", 164, "breaks", 50), ("half-time dnb", 172, "808", 54), ("half-time dnb", 178, "rock", 50),
    ("half-time dnb 2", 160, "empire", 50), ("half-time dnb 2", 170, "breaks", 56), ("half-time dnb 2", 175, "pearl", 50),
]

GAINS = {"X": 1.0, "x": 0.8, "g": 0.25}
# The samples are normalised; a mix has the kick and snare on top and the
# cymbals and shakers well below them.
MIX = {"K": 1.0, "S": 0.9, "C": 0.8, "T": 0.9, "N": 0.8, "P": 0.7, "L": 0.55, "R": 0.5, "O": 0.4, "H": 0.35, "M": 0.3}
FILL = "..........xgxxgx"  # snare (or slap) sixteenths over the last beats of a phrase


def played(letter, c, bar, i, steps, human):
    """Whether a hit sounds in this bar: a drummer's ghost notes come and go,
    a hat is sometimes left out, and the last bar of every four ends in a fill
    in place of the hats and snares."""
    if not human:
        return c
    fill = bar % 4 == 3 and steps == 16 and i >= 10
    if fill and letter in "SNHOM":
        return FILL[i] if letter in "SN" else "."
    if c == "g" and rng.uniform() < 0.35:
        return "."
    if letter in "HM" and rng.uniform() < 0.06:
        return "."
    return c


def render(name, bpm, kit_name, swing, seconds, lead):
    pattern = dict(PATTERNS[name])
    steps = pattern.pop("steps", 16)
    own_swing = pattern.pop("swing", 50)
    swing = own_swing if swing is None else swing
    beat = 60.0 / bpm
    step = beat * 4 / steps
    delay = (swing / 50.0 - 1.0) * step
    out = np.zeros(int((seconds + 2) * RATE))
    bars = int((seconds - lead) / (beat * 4)) + 1
    human = 0.004 if kit_name in ACOUSTIC else 0.0
    cache, turns = {}, {}
    for bar in range(bars):
        for letter, line in pattern.items():
            count = len(line) // steps
            part = line[(bar % count) * steps:(bar % count + 1) * steps]
            for i, c in enumerate(part):
                c = played(letter, c, bar, i, steps, human)
                if c == ".":
                    continue
                t = lead + (bar * steps + i) * step
                if steps == 16 and i % 2 == 1:
                    t += delay
                if human:
                    t += float(rng.normal(0.0, human))
                if t >= seconds or t < 0:
                    continue
                if human and bar % 8 == 0 and i == 0 and letter == "K":
                    crash = kit_files(KITS[kit_name], "O")
                    at = int(t * RATE)
                    end = min(len(out), at + len(sample(crash[0])))
                    out[at:end] += 0.6 * MIX["O"] * sample(crash[0])[: end - at]
                gain = GAINS.get(c, 0.8) * (float(rng.uniform(0.85, 1.1)) if human else 1.0)
                if letter == "B":
                    sound, gain = bass_note(ord(c) - ord("a"), step * 2), 1.0
                elif kit_name == "synth":
                    if letter not in cache:
                        cache[letter] = SOUNDS[letter]()
                    sound = cache[letter]
                else:
                    files = kit_files(KITS[kit_name], letter)
                    turn = turns.get(letter, 0)
                    turns[letter] = turn + 1
                    sound = 0.8 * MIX[letter] * sample(files[turn % len(files)])
                at = int(t * RATE)
                end = min(len(out), at + len(sound))
                out[at:end] += gain * sound[: end - at]
    out = out[: int(seconds * RATE)]
    return (0.8 * out / max(1e-9, np.max(np.abs(out)))).astype(np.float32)


# ---- Hydrogen's demo songs -------------------------------------------------------
# Drum parts written by people, with fills and variations: each song is played
# through its pattern sequence with its own kit, looped, at its own tempo and at
# a slow tempo of its own. Hydrogen counts 48 ticks a beat; its swing delays the
# off-beat sixteenths by up to a thirty-second note.

SONG_FILES = sorted(glob.glob("/usr/share/hydrogen/data/demo_songs/*.h2song")
                    + glob.glob(os.path.join(DRUMKITS, "*", "*.h2song")))
SLOW = (86, 88, 90, 92, 94, 95, 96, 97)


def text(node, tag, default=""):
    found = node.find(tag)
    return found.text if found is not None and found.text is not None else default


def song_parts(path):
    root = ET.parse(path).getroot()
    instruments = {}
    for inst in root.find("instrumentList"):
        kit = text(inst, "drumkit")
        volume = float(text(inst, "volume", "1")) * float(text(inst, "gain", "1"))
        layers = []
        for layer in inst.iter("layer"):
            file = os.path.join(kit, text(layer, "filename"))
            if os.path.exists(os.path.join(DRUMKITS, file)):
                layers.append((float(text(layer, "min", "0")), float(text(layer, "max", "1")),
                               float(text(layer, "gain", "1")), file))
        if layers and text(inst, "isMuted") != "true":
            instruments[text(inst, "id")] = (volume, layers)
    patterns = {}
    for pattern in root.find("patternList"):
        notes = [(int(text(n, "position")), float(text(n, "velocity", "0.8")), text(n, "instrument"))
                 for n in pattern.iter("note")]
        patterns[text(pattern, "name")] = (int(text(pattern, "size", "192")), notes)
    sequence = [[text(group, ".") for group in g.findall("patternID")] for g in root.find("patternSequence")]
    sequence = [[name for name in g if name in patterns] for g in sequence]
    sequence = [g for g in sequence if g]
    return float(text(root, "bpm")), float(text(root, "swing_factor", "0")), instruments, patterns, sequence


def render_song(path, bpm, seconds, lead):
    _, swing, instruments, patterns, sequence = song_parts(path)
    tick = 60.0 / (bpm * 48)
    out = np.zeros(int((seconds + 2) * RATE))
    start, g = 0, 0
    while sequence and lead + start * tick < seconds:
        group = sequence[g % len(sequence)]
        for name in group:
            for position, velocity, inst in patterns[name][1]:
                if inst not in instruments:
                    continue
                volume, layers = instruments[inst]
                layer = next((l for l in layers if l[0] <= velocity <= l[1]), layers[-1])
                late = swing * 6 if position % 12 == 0 and position % 24 != 0 else 0
                t = lead + (start + position + late) * tick + float(rng.normal(0.0, 0.003))
                if t < 0 or t >= seconds:
                    continue
                sound = sample(layer[3])
                at = int(t * RATE)
                end = min(len(out), at + len(sound))
                out[at:end] += velocity * volume * layer[2] * sound[: end - at]
        start += max(patterns[name][0] for name in group)
        g += 1
    out = out[: int(seconds * RATE)]
    return (0.8 * out / max(1e-9, np.max(np.abs(out)))).astype(np.float32)


def song_corpus():
    rows = []
    for index, path in enumerate(SONG_FILES):
        name = "song " + os.path.splitext(os.path.basename(path))[0].replace("GM_kit_", "").replace("_", " ")[:11]
        own = song_parts(path)[0]
        for bpm in (int(round(own)), SLOW[index % len(SLOW)]):
            rows.append((name, bpm, path))
    return rows


def write_wav(path, mono):
    pcm = (np.clip(mono, -1, 1) * 32767).astype("<i2")
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(pcm.tobytes())


# ---- the three analysers --------------------------------------------------------

def corandel(binary, path):
    out = subprocess.run([binary, "--analyse", path], capture_output=True, text=True).stdout
    m = re.search(r"([0-9.]+) BPM\s+first beat ([0-9.]+) s", out)
    return (float(m.group(1)), float(m.group(2))) if m else (0.0, 0.0)


def bpm_tools(mono):
    out = subprocess.run(["bpm", "-m", "60", "-x", "200"], input=mono.astype("<f4").tobytes(),
                         capture_output=True).stdout.decode()
    try:
        return float(out.strip().split()[-1])
    except (ValueError, IndexError):
        return 0.0


def aubio(path):
    out = subprocess.run(["aubio", "tempo", path], capture_output=True, text=True).stdout
    m = re.search(r"([0-9.]+) bpm", out)
    return float(m.group(1)) if m else 0.0


def exact(found, true):
    return abs(found - true) <= 0.04 * true


def octave(found, true):
    return any(exact(found, true * k) for k in (0.5, 1.0, 2.0))


# Simple ratios other than octaves: a tempo there puts beats between beats.
LEVELS = (3 / 4, 4 / 3, 2 / 3, 3 / 2, 4 / 5, 5 / 4, 5 / 8, 8 / 5, 3 / 8, 8 / 3, 5 / 6, 6 / 5, 3 / 5, 5 / 3)


def level_error(found, true):
    return not octave(found, true) and any(abs(found - true * k) <= 0.02 * true * k for k in LEVELS)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--corandel", default=os.path.join(os.path.dirname(__file__), "..", "build", "bin", "corandel"))
    parser.add_argument("--keep", help="write the corpus into this folder and keep it")
    parser.add_argument("--seconds", type=float, default=90.0)
    parser.add_argument("--only", help="only the patterns whose name holds this word")
    parser.add_argument("--jobs", type=int, default=4, help="files analysed at once")
    args = parser.parse_args()

    folder = args.keep or tempfile.mkdtemp(prefix="corandel-rhythms-")
    os.makedirs(folder, exist_ok=True)
    # Rendering draws on one random stream, so it runs in order; the three
    # analysers then run on several files at once.
    jobs = []
    for index, (name, bpm, kit_name, swing) in enumerate(CORPUS):
        lead = float(rng.uniform(0.05, 0.45))
        mono = render(name, bpm, kit_name, swing, args.seconds, lead)
        if args.only and args.only not in name:
            continue
        path = os.path.join(folder, f"{index:02d} {name} {bpm}.wav")
        write_wav(path, mono)
        jobs.append((name, bpm, kit_name, swing, lead, path))
    for index, (name, bpm, song) in enumerate(song_corpus(), start=len(CORPUS)):
        lead = float(rng.uniform(0.05, 0.45))
        mono = render_song(song, bpm, args.seconds, lead)
        if args.only and args.only not in name:
            continue
        path = os.path.join(folder, f"{index:02d} {name} {bpm}.wav")
        write_wav(path, mono)
        jobs.append((name, bpm, "own kit", int(round(50 + 25 * song_parts(song)[1])), lead, path))

    def analyse(job):
        path = job[5]
        with wave.open(path, "rb") as w:
            mono = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2").astype(np.float32) / 32768.0
        return corandel(args.corandel, path), bpm_tools(mono), aubio(path)

    rows = []
    print(f"{'pattern':16} {'kit':8} {'bpm':>4} {'sw':>3} | {'corandel':>8} {'1st ms':>6} | {'bpm':>6} | {'aubio':>6}")
    with ThreadPoolExecutor(max_workers=args.jobs) as pool:
        for (name, bpm, kit_name, swing, lead, path), ((ours, first), theirs, aubios) in zip(jobs, pool.map(analyse, jobs)):
            beat = 60.0 / bpm
            error = abs(((first - lead) + beat / 2) % beat - beat / 2) * 1000.0 if ours > 0 else float("nan")
            rows.append((name, bpm, ours, error, theirs, aubios))
            mark = lambda v: "" if exact(v, bpm) else ("~" if octave(v, bpm) else ("/" if level_error(v, bpm) else "x"))
            shown = swing if swing is not None else PATTERNS[name].get("swing", 50)
            print(f"{name:16} {kit_name:8} {bpm:4d} {shown:3d} | {ours:7.2f}{mark(ours):1} {error:6.1f} | "
                  f"{theirs:5.1f}{mark(theirs):1} | {aubios:5.1f}{mark(aubios):1}", flush=True)

    n = len(rows)
    if n == 0:
        return
    def share(column, rule):
        return 100.0 * sum(rule(r[column], r[1]) for r in rows) / n
    def count(column, rule):
        return sum(rule(r[column], r[1]) for r in rows)
    print(f"\n{n} tracks, {args.seconds:.0f} s each   (x wrong, / at a non-octave level, ~ right but for an octave)")
    print(f"exact within 4 %:     corandel {share(2, exact):5.1f} %   bpm {share(4, exact):5.1f} %   aubio {share(5, exact):5.1f} %")
    print(f"allowing octaves:     corandel {share(2, octave):5.1f} %   bpm {share(4, octave):5.1f} %   aubio {share(5, octave):5.1f} %")
    print(f"non-octave levels:    corandel {count(2, level_error):5d}     bpm {count(4, level_error):5d}     aubio {count(5, level_error):5d}")
    errors = sorted(r[3] for r in rows if exact(r[2], r[1]))
    if errors:
        within = 100.0 * sum(e <= 20.0 for e in errors) / len(errors)
        print(f"corandel first beat (exact tempi): median error {errors[len(errors) // 2]:.1f} ms, "
              f"{within:.0f} % within 20 ms, worst {errors[-1]:.1f} ms")
    if not args.keep:
        shutil.rmtree(folder)


if __name__ == "__main__":
    main()
