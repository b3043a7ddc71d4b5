"""DJControl Inpulse 500 map from the maker's "MIDI COMMANDS" sheet (text form).

Usage: python3 djcontrol_inpulse_500.py CHART.txt OUT.tarnmap
The chart gives every number; the table below is this program's reading
of what each charted control is and which action drives it.
"""
import re
import sys
from inpulse_rows import colour_tables, read_rows
from tarnmap import Control, bind_rows, fail_on, led_object, write_map

DECK = "DECK"; PADS = "PADS DECK"; MIX = "MIXER"; BRW = "BROWSER"

# The unit, the sheet and its SHIFT button, for the map's head.
CONTROLLER = {"vendor": "Hercules", "model": "DJControl Inpulse 500", "decks": 2, "port_names": ["DJControl Inpulse 500"]}
SOURCE = {"title": "DJControl Inpulse 500 MIDI COMMANDS", "url": "", "version": "DJControlInpulse500_MIDI_Commands (2022, no version printed)", "note": "Status bytes 91/92 decks 1 and 2 (94/95 with SHIFT), 90 mixer and browser (93 with SHIFT), 96/97 the pads; the printed channel column counts from zero."}
SHIFT = {"deck": 1, "midi": {"type": "note", "channel": 2, "number": 4, "status_hex": "91"}}

# Deck notes on 91/92, SHIFT on 94/95: (note, fig, label, action, shifted action)
DECK_NOTES = [
    (0x07, "1", "Play", "deck.play", "deck.play"),
    (0x06, "2", "Cue", "deck.cue", "deck.cue"),
    (0x09, "4", "In", "deck.loop_in", "deck.loop_in"),
    (0x0A, "5", "Out", "deck.loop_out", "deck.loop_out"),
    (0x2C, "6", "Autoloop (push)", "deck.loop_auto", "deck.loop_auto"),
    (0x05, "10", "Sync", "deck.sync", "deck.sync"),
    (0x03, "17", "Vinyl", "deck.vinyl_mode", "deck.vinyl_mode"),
    (0x01, "18", "Slip", "deck.slip", "deck.slip"),
    (0x02, "19", "Quant", "unknown", "unknown"),
]
DECK_14 = [  # (msb, fig, section, label, action)
    (0x08, "D%d-15", DECK, "Tempo Fader", "deck.tempo"),
    (0x00, "M-%d", MIX, "Deck %d vol", "ch.fader"),
    (0x01, "M-%d", MIX, "Deck%d Filter", "ch.filter"),
    (0x02, "M-%d", MIX, "Deck%d low", "ch.eq_lo"),
    (0x03, "M-%d", MIX, "Deck%d mid", "ch.eq_mid"),
    (0x04, "M-%d", MIX, "Deck%d hi", "ch.eq_hi"),
    (0x05, "M-%d", MIX, "Deck%d gain", "ch.trim"),
]
# Mixer figure numbers of deck 1's 14-bit controls (deck 2 is one higher)
MIX_FIG = {0x00: 3, 0x01: 8, 0x02: 14, 0x03: 16, 0x04: 18, 0x05: 20}
MIXER_14 = [  # (msb, fig, label, action)
    (0x00, "M-1", "Xfader", "xfader"),
    (0x06, "M-23", "Mic vol", "mic.level"),
    (0x07, "M-24", "Mic hi", "unknown"),
    (0x08, "M-25", "Mic low", "unknown"),
    (0x09, "M-26", "Aux vol", "unknown"),
    (0x0A, "M-27", "Aux Filter", "unknown"),
    (0x03, "M-28", "Master vol", "master.level"),
    (0x05, "M31", "Cue-Master", "hp.mix"),
    (0x04, "M32", "Headphones vol", "hp.level"),
]

# Misprinted rows resolved by the sheet's own logic: chart key -> key meant.
# Deck 2's Mode 4A long press is printed with deck 1's status 91 (its three
# neighbours are 92 40..42); deck 1's +Shift volume prints 0x20 for the MSB
# as for the LSB (every other pair, deck 2's included, is n / n + 0x20).
RESOLVED = {
    ("note", "91", 0x43, 11): ("note", "92", 0x43),
    ("cc14", "B4", 0x20, 5): ("cc14", "B4", 0x00),
}
# Deck 1's volume prints its LSB as B1 00, the same as its MSB: it is 0x20 as
# in deck 2's row and every other pair.
LSB_RESOLVED = {("cc14", "B1", 0x00): 0x20, ("cc14", "B4", 0x00): 0x20}
# Rows left out: still ambiguous after the rules above.
LEFT_OUT = {
    ("cc", "B1", 0x08), ("cc", "B4", 0x08), ("cc", "B2", 0x08), ("cc", "B5", 0x08),  # jog-wheel touch
    ("note", "90", 0x01),  # Guides and Assistant
}


def controls():
    out = []
    add = lambda *a, **k: out.append(Control(*a, **k))
    for d in (1, 2):
        s = "%02X" % (0x90 + d); sh = "%02X" % (0x93 + d)
        b = "B%d" % d; bsh = "B%d" % (d + 3)
        fig = lambda n: "D%d-%s" % (d, n)
        for note, n, label, action, shifted_action in DECK_NOTES:
            add(("note", s, note), label, action, d, False, DECK, fig(n))
            add(("note", sh, note), "SHIFT+" + label, shifted_action, d, True, DECK, fig(n))
        add(("note", s, 0x04), "Shift", "shift", d, False, DECK, fig("3"))
        add(("note", s, 0x0B), "In (long press)", "unknown", d, False, DECK, fig("4"))
        add(("cc", b, 0x0E), "Autoloop (rotate)", "unknown", d, False, DECK, fig("6"), encoding="relative_2c")
        add(("cc", bsh, 0x0E), "SHIFT+Autoloop (rotate)", "unknown", d, True, DECK, fig("6"), encoding="relative_2c")
        add(("cc", b, 0x09), "Jog-wheel", "deck.jog_bend", d, False, DECK, fig("16"), encoding="relative_2c")
        add(("cc", bsh, 0x09), "SHIFT+Jog-wheel", "deck.jog_bend", d, True, DECK, fig("16"), encoding="relative_2c")
        add(("cc", b, 0x0A), "Jog-wheel (Vinyl)", "deck.jog_scratch", d, False, DECK, fig("16"), encoding="relative_2c")
        add(("cc", bsh, 0x0A), "SHIFT+Jog-wheel (Vinyl)", "deck.jog_scratch", d, True, DECK, fig("16"), encoding="relative_2c")
        for msb, f, section, label, action in DECK_14:
            figure = f % d if section == DECK else f % (MIX_FIG[msb] + d - 1)
            name = label % d if "%d" in label else label
            add(("cc14", b, msb), name, action, d, False, section, figure, lsb=msb + 0x20)
            add(("cc14", bsh, msb), "SHIFT+" + name, action, d, True, section, figure, lsb=msb + 0x20)
        pfl = "M-%d" % (5 if d == 1 else 7)
        add(("note", s, 0x0C), "Deck %d pfl" % d, "ch.cue", d, False, MIX, pfl)
        add(("note", sh, 0x0C), "SHIFT+Deck %d pfl" % d, "ch.cue", d, True, MIX, pfl)
        add(("note", s, 0x0D), "Load %d" % d, "deck.load", d, False, BRW, "B%d" % d)
        add(("note", sh, 0x0D), "SHIFT+Load %d" % d, "deck.load", d, True, BRW, "B%d" % d)
        add(("note", s, 0x0E), "Load %d (long press)" % d, "unknown", d, False, BRW, "B%d" % d)
        # Pad-mode buttons: the sheet numbers the modes without naming them.
        pfig = lambda n: "P%d-%d" % (d, n)
        for m in range(1, 9):
            add(("note", s, 0x0F + m - 1), "Mode %d" % m, "unknown", d, m > 4, PADS, pfig((m - 1) % 4 + 1), mode=m)
        for m in range(1, 5):
            add(("note", s, 0x40 + m - 1), "Mode %dA (long press)" % m, "unknown", d, False, PADS, pfig(m))
        pads = "%02X" % (0x95 + d)
        for m in range(1, 9):
            for shifted in (False, True):
                for pad in range(1, 9):
                    add(("note", pads, (m - 1) * 16 + (8 if shifted else 0) + pad - 1),
                        ("SHIFT+" if shifted else "") + "Pad %d (Mode %d)" % (pad, m),
                        "deck.pad.%d" % pad, d, shifted, PADS, pfig(pad + 4), mode=m)
        # Lights and meters the computer drives
        for note, f, label in [(0x1C, "7", "Fwd backlight (Guide On)"), (0x21, "7", "Fwd backlight (Guide Off)"),
                               (0x1D, "8", "Rev backlight (Guide On)"), (0x22, "8", "Rev backlight (Guide Off)"),
                               (0x2D, "9", "Beat-Align backlight (Guide On)"), (0x2F, "9", "Beat-Align backlight (Guide Off)"),
                               (0x2C, "11", "Tempo backlight (Guide On)"), (0x2E, "11", "Tempo backlight (Guide Off)"),
                               (0x1E, "12", "Up backlight (Guide On)"), (0x23, "12", "Up backlight (Guide Off)"),
                               (0x1F, "14", "Down backlight (Guide On)"), (0x24, "14", "Down backlight (Guide Off)"),
                               (0x30, "20", "Big %d backlight" % d)]:
            add(("note", s, note), label, "unknown", d, False, DECK, fig(f), output=True)
        add(("cc", b, 0x40), "Deck %d vumeter" % d, "ch.vu", d, False, MIX, "M-22", output=True)
        for led in range(1, 10):
            add(("note", s, 0x30 + led), "Deck %d vumeter LED %d" % (d, led), "unknown", d, False, MIX, "M-22", output=True)
    for msb, f, label, action in MIXER_14:
        add(("cc14", "B0", msb), label, action, 0, False, MIX, f, lsb=msb + 0x20)
    add(("note", "90", 0x18), "Xfader curve on/off", "unknown", 0, False, MIX, "M-2")
    add(("cc", "B0", 0x0B), "Xfader curve", "unknown", 0, False, MIX, "M-2")
    for fx in range(1, 5):
        add(("note", "90", 0x13 + fx), "Fx%d" % fx, "fx.on", 0, False, MIX, "M-%d" % (9 + fx))
        add(("note", "93", 0x13 + fx), "SHIFT+Fx%d" % fx, "fx.on", 0, True, MIX, "M-%d" % (9 + fx))
    add(("note", "90", 0x02), "Master pfl", "unknown", 0, False, MIX, "M-30")
    add(("note", "93", 0x02), "SHIFT+Master pfl", "unknown", 0, True, MIX, "M-30")
    for note, f, label in [(0x10, "M-23", "Mic Ring green light"), (0x11, "M-23", "Mic Ring red light"),
                           (0x12, "M-26", "Aux Ring green light"), (0x13, "M-26", "Aux Ring red light")]:
        add(("note", "90", note), label, "unknown", 0, False, MIX, f, output=True)
    add(("cc", "B0", 0x40), "Master vumeter (left)", "master.vu_l", 0, False, MIX, "M-29", output=True)
    add(("cc", "B0", 0x41), "Master vumeter (right)", "master.vu_r", 0, False, MIX, "M-29", output=True)
    for led in range(1, 11):
        side, n = (1, led) if led <= 5 else (2, led - 5)
        add(("note", "90", 0x05 + led), "Master vumeter deck %d LED %d" % (side, n), "unknown", 0, False, MIX, "M-29", output=True)
    add(("cc", "B0", 0x01), "Browse (rotate)", "browse.turn", 0, False, BRW, "B3", encoding="relative_2c")
    add(("cc", "B3", 0x01), "SHIFT+Browse (rotate)", "browse.turn", 0, True, BRW, "B3", encoding="relative_2c")
    add(("cc", "B0", 0x02), "Browse (rotate) +Assistant", "browse.turn", 0, False, BRW, "B3", encoding="relative_2c")
    add(("note", "90", 0x00), "Browse (push)", "browse.press", 0, False, BRW, "B3")
    add(("note", "93", 0x00), "SHIFT+Browse (push)", "browse.back", 0, True, BRW, "B3")
    add(("note", "90", 0x04), "Energy LED", "unknown", 0, False, BRW, "B3", output=True)
    return out


def pad_palette(entries, first_status):
    return {name: int(value, 16) for _, name, value, status, _ in entries if status == first_status and name}


BRIGHTNESS = re.compile(r"^(?P<colour>.*?)\s+(?P<b>Full bright fade|Half bright fade|Blink fade|Breath fade|"
                        r"Full bright|Half bright|Blink|Breath)$")
NOISE = {"B3", "Energy", "D1-1", "Play", "Toggle"}  # figure and page-header words in the table's column


def energy_palette(chart, problems):
    """The Energy LED table: colour and brightness to the value sent on 90 04.

    A row whose value landed on the next line takes it from there."""
    lines = open(chart, encoding="utf-8").read().split("\n")
    first = next(i for i, l in enumerate(lines) if "No backlight" in l)
    colours, pending, previous = {"No backlight": 0}, None, 0
    for i in range(first + 1, len(lines)):
        line = lines[i]
        if re.search(r"\b9[0-9A-F]\s+0[0-9A-F]\s+00/7F", line):
            break  # the deck 2 rows after the table
        value = re.search(r"(?<!\S)([0-9A-F]{2})\s+(?:90|09)\s+04\s+([0-9A-F]{2})\s*$", line)
        words = [w for w in line[:value.start() if value else len(line)].split() if w not in NOISE]
        named = BRIGHTNESS.match(" ".join(words))
        if named:
            pending = named.group("colour") + " " + named.group("b")
        if value and pending:
            v = int(value.group(1), 16)
            if v == previous:
                v = previous + 1  # a repeated value: the rows count up by one
                problems.append("resolved: line %d repeats 0x%02X, read 0x%02X" % (i + 1, previous, v))
            colours[pending] = v
            previous, pending = v, None
    return colours


NOTES = [
    "Transcribed from the maker's MIDI COMMANDS sheet (DJControlInpulse500_MIDI_Commands); not yet confirmed on a real unit.",
    "The sheet's Channel column counts from zero; the channels here are those of the hex status bytes: decks on 2 and 3 (SHIFT on 5 and 6), mixer and browser on 1 (SHIFT on 4), pads on 7 and 8.",
    "SHIFT is a per-deck button: note 4 on the channel of its deck.",
    "Pads: one bank of 16 notes per pad mode (8 pads, then the 8 SHIFTed pads). The sheet numbers the modes 1 to 8 without naming them, so the mode buttons have no action here and the pads follow the deck's pad mode chosen in the program.",
    "Misprints resolved by the sheet's own logic: deck 2's Mode 4A is printed with status 91 (deck 1's) and is 92 43 like its neighbours; deck 1's volume prints its LSB as B1 00 and its +Shift MSB as B4 20, read as B1 00/20 and B4 00/20 like deck 2's volume and every other pair; the PFL +Shift MIDI OUT cells (\"4 94 0C\", \"5 95 0C\") are 94 0C and 95 0C; Load 2 +Shift is printed on channel 4 with status 95 (deck 2's SHIFT channel); the Energy LED table's status 09 is 90, and its repeated 37 for Navy Blue / Full bright fade is 38.",
    "Left out as ambiguous (add them with CHECK or LEARN on a real unit): the jog-wheel touch (D1-16 / D2-16, printed B1 08 / B4 08 and B2 08 / B5 08, the messages of the tempo faders' MSB); Guides (M-6) and Assistant (B4), both printed as input 90 01; the Centre backlights (D1-13 / D2-13), printed without data 1.",
    "Nearest actions where the sheet names no function in this program: the SHIFT layers of Play, Cue, In, Out, Autoloop, Sync, Vinyl, Slip, the faders and knobs, PFL, Fx and Load are the same action with SHIFT held; SHIFT+Browse push goes back; Browse turned with Assistant browses; Fx1 to Fx4 switch the mixer effect on and off.",
    "Quant, In and Load long presses, the Autoloop encoder, the crossfader curve, Master pfl, Mic hi/low and the Aux controls have no function in this program (action unknown).",
    "The guide backlights, vumeter LEDs, mic and aux rings and the Energy LED are output-only controls without an action here; the deck and master vumeters (B1/B2 40, B0 40/41) follow the channel and master peaks.",
    "Pad LEDs take the colour values of the palette \"pads\" (on 0x7F white, off 0x00); the Energy LED's colours are the palette \"energy\".",
]


def main(chart, target):
    rows = read_rows(chart)
    problems = ["line %d: %s" % (r.line, p) for r in rows for p in r.problems]
    kept = []
    for r in rows:
        k = (r.kind, r.status, r.number)
        resolved = RESOLVED.get(k + (r.page,))
        if resolved and r.line > 0:
            r.kind, r.status, r.number = resolved
            k = resolved
        if k in LEFT_OUT:
            continue
        kept.append(r)
    cs = controls()
    # Output-only controls and input controls may share a message (D1-11's
    # backlight and D1-6's push are both 91 2C); they are read apart.
    by_in = bind_rows([c for c in cs if not c.output], [r for r in kept if not r.output_only],
                      lambda r: (r.kind, r.status, r.number), problems)
    bind_rows([c for c in cs if c.output], [r for r in kept if r.output_only],
              lambda r: (r.kind, r.status, r.number), problems)
    for c in cs:
        if c.output:
            continue
        for r in by_in.get(c.key, []):
            if r.out:
                c.led = led_object(c.key[1], c.key[2], palette="pads" if c.key[1] in ("96", "97") else None)
                if r.out != (c.key[1], c.key[2]):
                    problems.append("LED of %s is %s" % (c.label, r.out))
            lsb = LSB_RESOLVED.get(c.key, r.lsb)
            if c.lsb >= 0 and lsb != c.lsb:
                problems.append("LSB of %s: chart %d" % (c.label, r.lsb))
    entries = colour_tables(chart)
    notes = []
    # Deck 1's table splits its Blue row over two lines; deck 2's is whole.
    palettes = {"pads": pad_palette(entries, "97"), "energy": energy_palette(chart, notes)}
    if any(palettes["pads"].get(name) != v for name, v in pad_palette(entries, "96").items()):
        problems.append("the two decks' pad colour tables differ")
    fail_on(problems)
    write_map(target, CONTROLLER, SOURCE, SHIFT, NOTES, cs, palettes=palettes)
    for n in notes:
        print(n)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
