"""Shared writing of tarnmap controls from chart rows and a reading table."""
import json
import sys


def key_of(kind, status, number):
    return (kind, status.upper(), number)


def midi_object(kind, status, number, lsb=-1, encoding=None):
    channel = int(status[1], 16) + 1
    if kind == "cc14":
        m = {"type": "cc14", "channel": channel, "msb": number, "lsb": lsb, "status_hex": status}
    else:
        m = {"type": kind, "channel": channel, "number": number, "status_hex": status}
    if encoding:
        m["encoding"] = encoding
    return m


def led_object(status, number, on=127, off=0, palette=None):
    kind = "note" if status[0] == "9" else "cc"
    led = {"type": kind, "channel": int(status[1], 16) + 1, "number": number, "on": on, "off": off}
    if palette:
        led["palette"] = palette
    return led


class Control:
    """One control as read from the chart: what it is and does."""

    def __init__(self, key, label, action, deck=0, shifted=False, section="", fig="",
                 mode=0, encoding=None, lsb=-1, output=False):
        self.key, self.label, self.action, self.deck = key, label, action, deck
        self.shifted, self.section, self.fig, self.mode = shifted, section, fig, mode
        self.encoding, self.lsb, self.output = encoding, lsb, output
        self.led = None
        self.page = 0
        self.values = None

    def json(self):
        kind, status, number = self.key
        c = {"action": self.action, "deck": self.deck, "label": self.label}
        if self.mode:
            c["mode"] = self.mode
        c["shifted"] = self.shifted
        if self.output:
            c["direction"] = "out"
        c["midi"] = midi_object(kind, status, number, self.lsb, self.encoding)
        if self.led:
            c["led"] = self.led
        c["page"] = self.page
        c["source"] = (self.section + " " + self.fig).strip()
        if self.values:
            c["values"] = self.values
        return c


def bind_rows(controls, rows, row_key, problems):
    """Gives every control its page (and LSB) from the chart rows of its key.

    Every chart key must be read by exactly one control and every control
    must find its key in the chart; anything else is a transcription fault.
    """
    by_key = {}
    for r in rows:
        by_key.setdefault(row_key(r), []).append(r)
    seen = set()
    for c in controls:
        if c.key in seen:
            problems.append("key read twice: %s (%s)" % (c.key, c.label))
        seen.add(c.key)
        found = by_key.get(c.key)
        if not found:
            problems.append("key not in the chart: %s (%s)" % (c.key, c.label))
            continue
        c.page = found[0].page
    for k, rs in by_key.items():
        if k not in seen:
            problems.append("chart key not read: %s (line %d)" % (k, rs[0].line))
    return by_key


def read_pioneer(cs, rows, problems):
    """Binds a Pioneer chart's rows to the controls: pages, LEDs from the
    MIDI-OUT column, and the LSB of every 14-bit control checked."""
    by_key = bind_rows(cs, rows, lambda r: (r.kind, r.status, r.number), problems)
    for c in cs:
        for r in by_key.get(c.key, []):
            if r.out and not c.output:
                c.led = led_object(r.out[0], r.out[1])
            if c.lsb >= 0 and r.lsb != c.lsb:
                problems.append("LSB of %s: chart %d" % (c.label, r.lsb))


def write_map(path, controller, source, shift, notes, controls, palettes=None):
    """Writes a "spec" map in the built-in maps' key order and says its size."""
    document = {"format": "tarnmap/1", "status": "spec", "controller": controller,
                "sources": [source], "shift": shift}
    if palettes is not None:
        document["palettes"] = palettes
    document.update({"init": [], "notes": notes, "controls": [c.json() for c in controls]})
    text = json.dumps(document, indent=2, ensure_ascii=False) + "\n"
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    print("%d controls, %d output only, %d with an LED"
          % (len(controls), sum(c.output for c in controls), sum(bool(c.led) for c in controls)))


def fail_on(problems):
    for p in problems:
        print("problem:", p, file=sys.stderr)
    if problems:
        sys.exit(1)
