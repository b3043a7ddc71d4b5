#!/usr/bin/python3
"""Tempo and first-beat accuracy on a generated rhythm corpus.

Synthesises drum patterns with a known tempo and downbeat (straight, 3-3-2,
dotted hats, breakbeats, shuffle and swing, half-time, sparse kicks, with and
without bass lines), runs `corandel --analyse`, `bpm` (bpm-tools) and
`aubio tempo` over every file, and prints the results side by side.

    scripts/rhythm_corpus.py [--corandel build/bin/corandel] [--keep DIR] [--seconds 30]

A tempo is exact within 4 % of the true one; "octave" also accepts half and
double. The first-beat error is the distance, within one beat, between
corandel's first beat and the true downbeat. Needs python3-numpy, bpm-tools
and aubio-tools, which it installs with apt-get when they are missing.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import wave

RATE = 44100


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
    if not missing:
        return
    sudo = [] if os.geteuid() == 0 else ["sudo"]
    print("installing " + " ".join(missing), file=sys.stderr)
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    subprocess.run(sudo + ["apt-get", "install", "-y", "-qq", "--no-install-recommends"] + missing,
                   check=True, env=env)
    if "python3-numpy" in missing:
        os.execv(sys.executable, [sys.executable] + sys.argv)


ensure_tools()
import numpy as np  # noqa: E402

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


# ---- patterns -----------------------------------------------------------------
# Each line: instrument letter, then one character a step ("x" hit, "." rest);
# 16 steps a bar unless `steps` says otherwise (12 for triplet feels). "B" lines
# give bass notes as semitone letters a-l (a = A1) on their steps.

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
    "boom bap":     dict(K="x......x.x......", S="....x.......x...", H="x.x.x.x.x.x.x.x.", swing=0.16),
    "half-time":    dict(K="x.........x.....", S="........x.......", H="x.x.x.x.x.x.x.x."),
    "trap":         dict(K="x......x..x.....", S="........x.......", H="xxxxxxxxxxxxxxxx", B="a.........a....."),
    "two-step dnb": dict(K="x.........x.....", S="....x.......x...", H="x.x.x.x.x.x.x.x.", B="a.........e....."),
    "uk garage":    dict(K="x.........x..x..", S="....x.......x...", H="..x...x...x...x.", swing=0.2),
    "dembow":       dict(K=FOUR, S="...x..x....x..x.", H="x.x.x.x.x.x.x.x."),
    "clave":        dict(K=FOUR, R="x..x..x...x.x...", H="..x...x...x...x."),
    "electro":      dict(K="x.....x...x.....", S="....x.......x...", H="x.x.x.x.x.x.x.x."),
    "sparse kick":  dict(K="x...............", B="a...a...a...a...", H="..x...x...x...x."),
    "sparse no bass": dict(K="x.......x.......", C="....x.......x..."),
    "shuffle":      dict(steps=12, K="x.....x.....", S="...x.....x..", H="x.xx.xx.xx.x"),
    "swing ride":   dict(steps=12, K="x.....x.....", H="x..x.xx..x.x", C="...x.....x.."),
    "downtempo":    dict(K="x......x..x.....", S="....x.......x...", H="x.x.x.x.x.x.x.x.", B="a.....a...c....."),
}

# (pattern, tempo) pairs: 70 to 180 BPM.
CORPUS = [
    ("house", 124), ("house", 120), ("house bass", 126), ("techno 16th", 132), ("techno 16th", 140),
    ("disco", 116), ("disco", 110), ("3-3-2", 97), ("3-3-2", 110), ("3-3-2 bass", 104), ("3-3-2", 125),
    ("dotted hats", 120), ("dotted hats", 100), ("dotted snare", 128), ("dotted snare", 90),
    ("breakbeat", 140), ("breakbeat", 170), ("breakbeat", 96), ("breakbeat 2", 130), ("breakbeat 2", 160),
    ("boom bap", 88), ("boom bap", 94), ("half-time", 140), ("half-time", 150), ("trap", 145),
    ("two-step dnb", 174), ("two-step dnb", 172), ("two-step dnb", 180), ("uk garage", 132), ("uk garage", 136),
    ("dembow", 96), ("dembow", 100), ("clave", 118), ("clave", 122), ("electro", 125), ("electro", 110),
    ("sparse kick", 122), ("sparse kick", 126), ("sparse no bass", 124), ("shuffle", 80), ("shuffle", 100),
    ("swing ride", 70), ("swing ride", 92), ("downtempo", 75), ("downtempo", 85), ("house", 70),
]


def render(name, bpm, seconds, lead):
    pattern = dict(PATTERNS[name])
    steps = pattern.pop("steps", 16)
    swing = pattern.pop("swing", 0.0)
    beat = 60.0 / bpm
    step = beat * 4 / steps
    out = np.zeros(int((seconds + 1) * RATE))
    bars = int((seconds - lead) / (beat * 4)) + 1
    cache = {}
    for bar in range(bars):
        for letter, line in pattern.items():
            for i, c in enumerate(line):
                if c == ".":
                    continue
                t = lead + (bar * steps + i) * step
                if steps == 16 and i % 2 == 1:
                    t += swing * step
                if t >= seconds:
                    continue
                if letter == "B":
                    sound = bass_note(ord(c) - ord("a"), step * 2)
                else:
                    if letter not in cache:
                        cache[letter] = SOUNDS[letter]()
                    sound = cache[letter]
                at = int(t * RATE)
                end = min(len(out), at + len(sound))
                out[at:end] += sound[: end - at]
    out = out[: int(seconds * RATE)]
    return (0.8 * out / max(1e-9, np.max(np.abs(out)))).astype(np.float32)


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


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--corandel", default=os.path.join(os.path.dirname(__file__), "..", "build", "bin", "corandel"))
    parser.add_argument("--keep", help="write the corpus into this folder and keep it")
    parser.add_argument("--seconds", type=float, default=30.0)
    args = parser.parse_args()

    folder = args.keep or tempfile.mkdtemp(prefix="corandel-rhythms-")
    os.makedirs(folder, exist_ok=True)
    rows = []
    print(f"{'pattern':16} {'bpm':>5} | {'corandel':>8} {'1st ms':>6} | {'bpm':>6} | {'aubio':>6}")
    for index, (name, bpm) in enumerate(CORPUS):
        lead = float(rng.uniform(0.05, 0.45))
        mono = render(name, bpm, args.seconds, lead)
        path = os.path.join(folder, f"{index:02d} {name} {bpm}.wav")
        write_wav(path, mono)
        ours, first = corandel(args.corandel, path)
        theirs, aubios = bpm_tools(mono), aubio(path)
        beat = 60.0 / bpm
        error = abs(((first - lead) + beat / 2) % beat - beat / 2) * 1000.0 if ours > 0 else float("nan")
        rows.append((name, bpm, ours, error, theirs, aubios))
        mark = lambda v: "" if exact(v, bpm) else ("~" if octave(v, bpm) else "x")
        print(f"{name:16} {bpm:5d} | {ours:7.2f}{mark(ours):1} {error:6.1f} | {theirs:5.1f}{mark(theirs):1} | {aubios:5.1f}{mark(aubios):1}")

    n = len(rows)
    def share(column, rule):
        return 100.0 * sum(rule(r[column], r[1]) for r in rows) / n
    print(f"\n{n} tracks, {args.seconds:.0f} s each   (x wrong, ~ right but for an octave)")
    print(f"exact within 4 %:     corandel {share(2, exact):5.1f} %   bpm {share(4, exact):5.1f} %   aubio {share(5, exact):5.1f} %")
    print(f"allowing octaves:     corandel {share(2, octave):5.1f} %   bpm {share(4, octave):5.1f} %   aubio {share(5, octave):5.1f} %")
    errors = sorted(r[3] for r in rows if exact(r[2], r[1]))
    if errors:
        within = 100.0 * sum(e <= 20.0 for e in errors) / len(errors)
        print(f"corandel first beat (exact tempi): median error {errors[len(errors) // 2]:.1f} ms, "
              f"{within:.0f} % within 20 ms, worst {errors[-1]:.1f} ms")
    if not args.keep:
        shutil.rmtree(folder)


if __name__ == "__main__":
    main()
