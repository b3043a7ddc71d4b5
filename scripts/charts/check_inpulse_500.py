"""Second, independent reading of the Inpulse 500 sheet against its map.

Usage: python3 check_inpulse_500.py CHART.txt MAP.tarnmap
Reads the sheet's printed columns token by token - the zero-based channel,
the decimal data 1, the MIDI IN and MIDI OUT hex - and lists every
disagreement with the map: messages on one side only, a printed channel
that does not match the status, SHIFT marks, LEDs and figure numbers.
"""
import json
import re
import sys

HEX = re.compile(r"^[0-9A-F]{2}$")
STATUS = re.compile(r"^[9B][0-9A-F]$")
FIG = re.compile(r"^(D[12]-\d+|P[12]-\d+|M-?\d+|B\d)$")


def sheet(path):
    lines = open(path, encoding="utf-8").read().split("\n")
    figs = [(i, t) for i, l in enumerate(lines) for t in l[:40].split() if FIG.match(t)]
    found = []
    for i, line in enumerate(lines):
        toks = line.split()
        first = True
        for k in range(len(toks) - 1):
            if not (STATUS.match(toks[k]) and HEX.match(toks[k + 1])):
                continue
            if toks[k + 1] == "04" and k + 2 < len(toks) and HEX.match(toks[k + 2]):
                continue  # a colour table row: value, 90 04, value
            prev = [t for t in toks[:k] if t not in ("0/127", "00/7F")]
            dec = prev[-1] if prev else ""
            is_in = first and dec.isdigit() and int(dec) == int(toks[k + 1], 16)
            first = False
            chan = prev[-2] if is_in and len(prev) > 1 and prev[-2].isdigit() else None
            near = sorted(figs, key=lambda f: abs(f[0] - i))[:3]
            found.append(dict(line=i + 1, status=toks[k], number=int(toks[k + 1], 16), input=is_in,
                              chan=chan, shift="+Shift" in line, text=line, figs=[f[1] for f in near],
                              msb="MSB" in toks, lsb="LSB" in toks))
    return found


def main(chart, mappath):
    rows = sheet(chart)
    document = json.load(open(mappath, encoding="utf-8"))
    controls = document["controls"]
    notes = " ".join(document["notes"])
    count = 0

    def say(text):
        nonlocal count
        count += 1
        print(text)

    # Inputs by (status, number); the out pair of an input row is its LED.
    inputs, outs = {}, {}
    for r in rows:
        if r["input"]:
            inputs.setdefault((r["status"], r["number"]), []).append(r)
        else:
            outs.setdefault((r["status"], r["number"]), []).append(r)
    for r in rows:
        if r["input"] and r["chan"] is not None and int(r["chan"]) != int(r["status"][1], 16):
            say("printed channel %s, status %s (line %d)" % (r["chan"], r["status"], r["line"]))
    seen_in, seen_out = set(), set()
    for c in controls:
        m = c["midi"]
        number = m["msb"] if m["type"] == "cc14" else m["number"]
        key = (m["status_hex"], number)
        name = "%s %s %02X" % (c["label"], key[0], number)
        if c.get("direction") == "out":
            seen_out.add(key)
            if key not in outs:
                say("output in the map, not in the sheet: " + name)
            continue
        seen_in.add(key)
        rs = inputs.get(key)
        if not rs:
            say("input in the map, not in the sheet: " + name)
            continue
        if m["type"] == "cc14":
            lsb = inputs.get((key[0], m["lsb"]), [])
            if not any(r["lsb"] for r in lsb):
                say("LSB %02X of %s not printed as an LSB row" % (m["lsb"], name))
            if not any(r["msb"] for r in rs):
                say("MSB of %s not printed as an MSB row" % name)
        shifts = {r["shift"] for r in rs}
        if len(shifts) == 1 and shifts != {c["shifted"]}:
            say("SHIFT mark: %s map %s (line %d)" % (name, c["shifted"], rs[0]["line"]))
        lit = any(len(re.findall(r"(?<!\S)[9B][0-9A-F]\s+[0-9A-F]{2}(?!\S)", r["text"])) > 1 for r in rs)
        if lit != ("led" in c):
            say("LED: %s map %s sheet %s (line %d)" % (name, "led" in c, lit, rs[0]["line"]))
        fig = c["source"].split()[-1]
        if not any(fig in r["figs"] for r in rs):
            say("figure: %s map %s sheet near %s (line %d)" % (name, fig, rs[0]["figs"], rs[0]["line"]))
    for key, rs in inputs.items():
        if key not in seen_in:
            lsb_only = all(r["lsb"] for r in rs)
            if not lsb_only:
                say("input in the sheet only: %s %02X (line %d): %s" % (key[0], key[1], rs[0]["line"], " ".join(rs[0]["text"].split())[:80]))
    for key, rs in outs.items():
        if key not in seen_out and key not in seen_in:
            say("output in the sheet only: %s %02X (line %d): %s" % (key[0], key[1], rs[0]["line"], " ".join(rs[0]["text"].split())[:80]))
    print("%d sheet pairs, %d map controls, %d disagreements" % (len(rows), len(controls), count))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
