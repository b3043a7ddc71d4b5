"""Second, independent reading of a Pioneer DJ MIDI chart against a map.

Usage: python3 check_pioneer.py CHART.txt MAP.tarnmap
Reads the chart token by token (not with the generator's row parser) and
lists every disagreement with the map: messages missing on either side,
note/CC/14-bit kind, LSB, LED, SHIFT flag and the figure the row sits at.
"""
import json
import re
import sys

STATUS = re.compile(r"^[89B][0-9A-Fnp]$")
HEX2 = re.compile(r"^[0-9A-F]{2}$")
FIG = re.compile(r"^(\d-\d{1,2}|[DMFBP]\d{1,2}(-[LR12])?)$")


def chart_entries(path):
    lines = open(path, encoding="utf-8").read().split("\n")
    figs = []  # (line, fig)
    for i, line in enumerate(lines):
        for t in line[:30].split():
            if FIG.match(t):
                figs.append((i, t))
    entries = []
    for i, line in enumerate(lines):
        toks = line.split()
        kinds = [j for j, t in enumerate(toks) if t in ("NOTE", "CC")]
        if not kinds:
            continue
        j = kinds[0]
        chans = toks[j - 1].split("/") if j > 0 and re.match(r"^\d+(/\d+)*$", toks[j - 1]) else None
        # NOTE rows: channel NOTE dec scale status data1; CC rows print "-" for the scale
        k = j + 1
        if k < len(toks) and toks[k].isdigit():
            k += 1
        if toks[j] == "NOTE" or (k < len(toks) and toks[k] in ("-", "\uff0d")):
            k += 1
        if k >= len(toks):
            continue
        output_only = toks[k:k + 3] == ["-", "-", "-"]
        if not output_only and not STATUS.match(toks[k]):
            if toks[j + 1][0].isdigit():
                print("chart line %d: no status where expected" % (i + 1))
            continue
        data1 = toks[k + 1] if k + 1 < len(toks) and HEX2.match(toks[k + 1]) and not output_only else None
        if "MSB" in toks:
            data1 = None
        lsb = None
        if data1 is None and not output_only:
            # 14-bit: the MSB and LSB numbers stand on the lines around this one
            above = lines[max(0, i - 2):i + 1][::-1]
            below = lines[i:i + 3]
            msb = [m.group(1) for l in above for m in [re.search(r"\b([0-9A-F]{2})\s+MSB\b", l)] if m]
            lsbs = [m.group(1) for l in below for m in [re.search(r"\b([0-9A-F]{2})\s+LSB\b", l)] if m]
            if not msb or not lsbs:
                print("chart line %d: 14-bit row without MSB/LSB" % (i + 1))
                continue
            data1, lsb = msb[0], int(lsbs[0], 16)
        elif not output_only:
            dec = toks[j + 1]
            if dec.isdigit() and int(dec) != int(data1, 16):
                print("chart line %d: decimal %s but hex %s" % (i + 1, dec, data1))
        rest = toks[k + 3:] if output_only else toks[k + 2:]
        out = None
        if "Same" in rest:
            out = "same"
        else:
            o = [m for m in range(len(rest) - 1) if STATUS.match(rest[m]) and HEX2.match(rest[m + 1])]
            if o:
                out = (rest[o[0]], int(rest[o[0] + 1], 16))
        status = toks[k]
        if output_only:
            status, data1 = out[0], "%02X" % out[1]
        fig = min(figs, key=lambda f: abs(f[0] - i))[1] if figs else ""
        # the shift layer shows as +SHIFT on the line, or as the odd pad channel
        shift = "+SHIFT" in line
        for ch in (chans if status[1] in "np" else [None]):
            s = status if ch is None else status[0] + "%X" % (int(ch) - 1)
            kind = "cc14" if lsb is not None else ("note" if s[0] == "9" else "cc")
            o = out
            if out == "same":
                o = (s, int(data1, 16))
            entries.append(dict(line=i + 1, kind=kind, status=s, number=int(data1, 16), lsb=lsb, out=o,
                                output=output_only, shift=shift, fig=fig))
    return entries


def main(chart, mappath):
    entries = chart_entries(chart)
    controls = json.load(open(mappath, encoding="utf-8"))["controls"]
    bykey = {}
    for e in entries:
        bykey.setdefault((e["status"], e["number"]), []).append(e)
    disagreements = 0

    def say(text):
        nonlocal disagreements
        disagreements += 1
        print(text)

    seen = set()
    for c in controls:
        m = c["midi"]
        number = m["msb"] if m["type"] == "cc14" else m["number"]
        key = (m["status_hex"], number)
        seen.add(key)
        es = bykey.get(key)
        name = "%s %s %02X" % (c["label"], key[0], number)
        if not es:
            say("map only: " + name)
            continue
        if m["type"] != es[0]["kind"]:
            say("kind: %s map %s chart %s (line %d)" % (name, m["type"], es[0]["kind"], es[0]["line"]))
        if m["type"] == "cc14" and m["lsb"] != es[0]["lsb"]:
            say("lsb: %s map %d chart %s" % (name, m["lsb"], es[0]["lsb"]))
        if int(m["status_hex"][1], 16) + 1 != m["channel"]:
            say("channel: %s" % name)
        outs = {e["out"] for e in es if e["out"]}
        led = c.get("led")
        if c.get("direction") == "out":
            if not all(e["output"] for e in es):
                say("output only in the map, not in the chart: " + name)
        elif led is None and outs:
            say("LED in the chart, none in the map: %s %s" % (name, outs))
        elif led is not None:
            status = "%X%X" % ((0x9 if led["type"] == "note" else 0xB), led["channel"] - 1)
            if (status, led["number"]) not in outs:
                say("LED in the map, not in the chart: %s" % name)
        shifts = {e["shift"] for e in es}
        pad_channel = int(key[0][1], 16) >= 7 and key[0][0] == "9"
        if not pad_channel and len(shifts) == 1 and c["shifted"] != shifts.pop():
            say("SHIFT: %s map %s (line %d)" % (name, c["shifted"], es[0]["line"]))
        figs = {e["fig"] for e in es}
        if not any(f in c["source"].split() for f in figs):
            say("figure: %s map '%s' chart near %s (line %d)" % (name, c["source"], sorted(figs), es[0]["line"]))
    for key, es in bykey.items():
        if key not in seen:
            say("chart only: %s %02X (line %d)" % (key[0], key[1], es[0]["line"]))
    print("%d chart rows, %d messages, %d map controls, %d disagreements" % (len(entries), len(bykey), len(controls), disagreements))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
