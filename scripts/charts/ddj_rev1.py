"""DDJ-REV1 map from the maker's List of MIDI message (text form).

Usage: python3 ddj_rev1.py CHART.txt OUT.tarnmap
The chart gives every number; the table below is this program's reading
of what each charted control is and which action drives it.
"""
import sys
from pioneer_rows import expand, read_rows
from tarnmap import Control, fail_on, read_pioneer, write_map

BRW = "BROWSER"; DECK = "DECK"; MIX = "MIXER"; FX = "EFFECT"; PAD = "PAD"

# The unit, the sheet and its SHIFT button, for the map's head.
CONTROLLER = {"vendor": "Pioneer DJ", "model": "DDJ-REV1", "decks": 4, "port_names": ["DDJ-REV1"]}
SOURCE = {"title": "DDJ-REV1 List of MIDI message", "url": "", "version": "E1 (DDJ-REV1_MIDI_Message_List_E1)", "note": "MIDI channels 1 to 4 are decks 1 to 4; 5 and 6 the FX units; 7 browser and mixer; 8 to 15 the performance pads (odd channels with SHIFT)."}
SHIFT = {"deck": 0, "midi": {"type": "note", "channel": 7, "number": 63, "status_hex": "96"}}

# (note, fig, label, action, shifted note)
DECK_NOTES = [
    (0x0B, "D1", "PLAY/PAUSE", "deck.play", 0x47),
    (0x0C, "D2", "CUE", "deck.cue", 0x48),
    (0x14, "D6", "AUTO LOOP", "deck.loop_auto", 0x50),
    (0x12, "D7", "1/2X", "deck.loop_half", 0x10),
    (0x13, "D8", "2X", "deck.loop_double", 0x11),
    (0x58, "D9", "SYNC", "deck.sync", 0x5C),
    (0x54, "M7", "CUE (Headphone)", "ch.cue", 0x68),
]
DECK_14 = [  # (msb, fig, section, label, action)
    (0x00, "D4", DECK, "Tempo", "deck.tempo"),
    (0x13, "M2", MIX, "CH FADER", "ch.fader"),
    (0x04, "M3", MIX, "GAIN (TRIM)", "ch.trim"),
    (0x07, "M4", MIX, "EQ HI", "ch.eq_hi"),
    (0x0B, "M5", MIX, "EQ MID", "ch.eq_mid"),
    (0x0F, "M6", MIX, "EQ LOW", "ch.eq_lo"),
]
# Banks of 16 notes per pad mode: (first note, mode number, chart name, pad mode)
PAD_BANKS = [
    (0x00, 1, "HOT CUE", "hotcue"), (0x10, 2, "AUTO LOOP", "loop"),
    (0x20, 3, "TRACKING SCRATCH", "pad_scratch"), (0x30, 4, "SAMPLER", "sampler"),
    (0x40, 5, "BEAT JUMP", "beatjump"), (0x50, 6, "ROLL", "roll"),
    (0x60, 7, "TRANS", "trans"), (0x70, 8, "SCRATCH BANK", "pad_scratch"),
]
# Mode buttons (P9-P12): (note, fig, label, mode number); the SHIFT layer
# selects the second four banks in the same order.
MODE_BUTTONS = [
    (0x1B, "P9", "HOT CUE", 1), (0x69, "P9", "SHIFT+HOT CUE (BEAT JUMP)", 5),
    (0x1E, "P10", "AUTO LOOP", 2), (0x6B, "P10", "SHIFT+AUTO LOOP (ROLL)", 6),
    (0x20, "P11", "TRACKING", 3), (0x6D, "P11", "SHIFT+TRACKING (TRANS)", 7),
    (0x22, "P12", "SAMPLER", 4), (0x6F, "P12", "SHIFT+SAMPLER (SCRATCH BANK)", 8),
]


def hexs(status):
    return "%02X" % status


def controls():
    out = []
    add = lambda *a, **k: out.append(Control(*a, **k))
    # Browser and global, channel 7
    add(("cc", "B6", 0x40), "Rotary Selector rotate", "browse.turn", 0, False, BRW, "B1", encoding="relative_2c")
    add(("cc", "B6", 0x64), "SHIFT+Rotary Selector rotate", "browse.turn", 0, True, BRW, "B1", encoding="relative_2c")
    for unit, status, first in ((1, "B4", 0x50), (2, "B5", 0x53)):
        for slot in (1, 2, 3):
            add(("cc", status, first + slot - 1), "Rotary Selector rotate +FX %d SLOT %d SELECT" % (unit, slot),
                "fx.select", 0, False, BRW, "B1", encoding="relative_2c")
    add(("note", "96", 0x41), "Rotary Selector press", "browse.press", 0, False, BRW, "B1")
    add(("note", "96", 0x42), "SHIFT+Rotary Selector press", "browse.back", 0, True, BRW, "B1")
    for deck, note, shifted, fig in ((1, 0x46, 0x58, "B2-L"), (2, 0x47, 0x59, "B2-R"), (3, 0x48, 0x60, "B2-L"), (4, 0x49, 0x61, "B2-R")):
        add(("note", "96", note), "LOAD (deck %d)" % deck, "deck.load", deck, False, BRW, fig)
        add(("note", "96", shifted), "SHIFT+LOAD (deck %d)" % deck, "deck.load", deck, True, BRW, fig)
    for d in (1, 2, 3, 4):
        s = hexs(0x90 + d - 1); b = hexs(0xB0 + d - 1)
        # Mixer figures name the left strip (decks 1/3) -1, the right one (2/4) -2.
        strip = lambda fig: fig + ("-1" if d in (1, 3) else "-2") if fig[0] == "M" else fig
        for note, fig, label, action, shifted in DECK_NOTES:
            section = MIX if fig.startswith("M") else DECK
            add(("note", s, note), label, action, d, False, section, strip(fig))
            add(("note", s, shifted), "SHIFT+" + label, action, d, True, section, strip(fig))
        add(("cc", b, 0x22), "JOG (Platter), vinyl on", "deck.jog_scratch", d, False, DECK, "D3", encoding="relative_64")
        add(("cc", b, 0x23), "JOG (Platter), vinyl off", "deck.jog_bend", d, False, DECK, "D3", encoding="relative_64")
        add(("cc", b, 0x1F), "SHIFT+JOG (Platter)", "deck.jog_bend", d, True, DECK, "D3", encoding="relative_64")
        add(("note", s, 0x36), "JOG touch", "deck.jog_touch", d, False, DECK, "D3")
        add(("note", s, 0x67), "SHIFT+JOG touch", "deck.jog_touch", d, True, DECK, "D3")
        add(("cc", b, 0x21), "JOG (Wheel Side)", "deck.jog_bend", d, False, DECK, "D3", encoding="relative_64")
        add(("cc", b, 0x26), "SHIFT+JOG (Wheel Side)", "deck.jog_bend", d, True, DECK, "D3", encoding="relative_64")
        for msb, fig, section, label, action in DECK_14:
            add(("cc14", b, msb), label, action, d, False, section, strip(fig), lsb=msb + 32)
        add(("cc14", b, 0x05), "SHIFT+Tempo", "deck.tempo", d, True, DECK, "D4", lsb=0x25)
        add(("note", s, 0x66), "SHIFT+CROSSFADER / CH FADER start: PLAY", "unknown", d, True, MIX, "M1 " + strip("M2"))
        add(("note", s, 0x51), "SHIFT+CROSSFADER / CH FADER start: SYNC", "unknown", d, True, MIX, "M1 " + strip("M2"))
        add(("note", s, 0x52), "SHIFT+CROSSFADER / CH FADER back to zero: CUE", "unknown", d, True, MIX, "M1 " + strip("M2"))
        side = "1/3" if d in (1, 3) else "2/4"
        fig = "D5-L" if d in (1, 3) else "D5-R"
        if d >= 3:
            add(("note", s, 0x72), "DECK SELECT " + side, "deck.select", d, False, DECK, fig)
        add(("note", s, 0x3C), "DECK SELECT %s: deck %d control on/off" % (side, d), "deck.select", d, False, DECK, fig)
        add(("note", s, 0x17), "SHIFT+DECK SELECT %s (deck %d)" % (side, d), "deck.select", d, True, DECK, fig)
        add(("note", s, 0x60), "DECK SELECT %s long press (deck %d)" % (side, d), "deck.select", d, False, DECK, fig)
        for note, fig, label, mode in MODE_BUTTONS:
            bank = next(x for x in PAD_BANKS if x[1] == mode)
            add(("note", s, note), label + " mode", "deck.pad_mode." + bank[3], d, label.startswith("SHIFT"), PAD, fig, mode=mode)
        for shifted in (False, True):
            ps = hexs(0x97 + 2 * (d - 1) + (1 if shifted else 0))
            for first, mode, name, _ in PAD_BANKS:
                for pad in range(1, 9):
                    add(("note", ps, first + pad - 1), ("SHIFT+" if shifted else "") + "PAD %d (%s)" % (pad, name),
                        "deck.pad.%d" % pad, d, shifted, PAD, "P%d" % pad, mode=mode)
    add(("cc14", "B6", 0x1F), "CROSSFADER", "xfader", 0, False, MIX, "M1", lsb=0x3F)
    add(("note", "96", 0x63), "MASTER CUE", "unknown", 0, False, MIX, "M8")
    add(("note", "96", 0x62), "SHIFT+MASTER CUE", "unknown", 0, True, MIX, "M8")
    add(("cc14", "B6", 0x08), "MASTER LEVEL", "master.level", 0, False, MIX, "M9", lsb=0x28)
    add(("cc14", "B6", 0x0D), "HEADPHONES LEVEL", "hp.level", 0, False, MIX, "M10", lsb=0x2D)
    add(("note", "96", 0x3F), "SHIFT", "shift", 0, False, MIX, "M11")
    for ch in (1, 2, 3, 4):
        add(("cc14", "B6", 0x16 + ch), "FILTER (CH%d)" % ch, "ch.filter", ch, False, FX, "F1-1" if ch in (1, 3) else "F1-2", lsb=0x36 + ch)
    for unit, s, b, fig in ((1, "94", "B4", "-1"), (2, "95", "B5", "-2")):
        add(("note", s, 0x50), "FX %d ON/OFF" % unit, "fx.on", 0, False, FX, "F2" + fig)
        add(("note", s, 0x66), "SHIFT+FX %d ON/OFF" % unit, "fx.on", 0, True, FX, "F2" + fig)
        for slot, note, select, shifted in ((1, 0x47, 0x70, 0x63), (2, 0x48, 0x71, 0x06), (3, 0x49, 0x72, 0x07)):
            add(("note", s, note), "FX %d ON/OFF +FX %d SLOT %d ON" % (unit, unit, slot), "fx.on", 0, False, FX, "F2" + fig)
            add(("note", s, select), "FX %d SLOT %d SELECT" % (unit, slot), "fx.button.%d" % slot, 0, False, FX, "F%d%s" % (slot + 2, fig))
            add(("note", s, shifted), "SHIFT+FX %d SLOT %d SELECT" % (unit, slot), "fx.button.%d" % slot, 0, True, FX, "F%d%s" % (slot + 2, fig))
            add(("cc14", b, 2 * slot), "LEVEL/DEPTH +FX %d SLOT %d ON" % (unit, slot), "fx.knob.%d" % slot, 0, False, FX, "F6", lsb=2 * slot + 32)
    return out


NOTES = [
    "Transcribed from the maker's List of MIDI message (DDJ-REV1_MIDI_Message_List_E1); not yet confirmed on a real unit.",
    "MIDI channels 1 to 4 are decks 1 to 4, 5 and 6 the FX units, 7 the browser and mixer; the pads send on 8 to 15, deck by deck, the odd channels with SHIFT.",
    "SHIFT is one button for the whole unit: note 63 (0x3F) on channel 7.",
    "The DECK SELECT buttons switch the unit between decks 1/3 and 2/4 itself; the deck-control notes (0x3C) report which deck a side now drives. They have no action here.",
    "Pads: one bank of 16 notes per pad mode. The mode buttons P9 to P12 select the first four banks in the chart's order; with SHIFT they select the second four in the same order (BEAT JUMP, ROLL, TRANS, SCRATCH BANK): the chart lists both layers without naming the SHIFTed mode.",
    "TRACKING SCRATCH, SCRATCH BANK and TRANS are pad modes this program lacks: their pads do nothing.",
    "Nearest actions where the chart names no function in this program: the SHIFT layers of PLAY/PAUSE, CUE, AUTO LOOP, 1/2X, 2X, SYNC, Tempo, headphone CUE, FX ON/OFF and LOAD are the same action with SHIFT held; SHIFT+Rotary Selector press goes back; the Rotary Selector turned with an FX SLOT SELECT held steps the effect; FX ON/OFF with a slot on toggles the effect.",
    "The LEVEL/DEPTH knob sends one control change per FX slot; this program's effect level has no slot, so they are carried as FX knobs without an action (bind the effect level with LEARN if wanted).",
    "MASTER CUE and the fader-start notes have no function in this program (action unknown).",
    "The chart spells P12 SAMPER; it is the SAMPLER mode button.",
]


def main(chart, target):
    rows = expand(read_rows(chart))
    problems = ["line %d: %s" % (r.line, p) for r in rows for p in r.problems]
    cs = controls()
    read_pioneer(cs, rows, problems)
    fail_on(problems)
    write_map(target, CONTROLLER, SOURCE, SHIFT, NOTES, cs)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
