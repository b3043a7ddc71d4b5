"""DDJ-FLX4 map from the maker's List of MIDI messages (text form).

Usage: python3 ddj_flx4.py CHART.txt OUT.tarnmap
The chart gives every number; the table below is this program's reading
of what each charted control is and which action drives it.
"""
import sys
from pioneer_rows import read_rows
from tarnmap import Control, fail_on, read_pioneer, write_map

DECK = "1.DECK"; FX = "2.EFFECT"; MIX = "3.MIXER"; BRW = "4.BROWSE"; PAD = "5.PERFORMANCE PAD"

# The unit, the sheet and its SHIFT button, for the map's head.
CONTROLLER = {"vendor": "Pioneer DJ", "model": "DDJ-FLX4", "decks": 2, "port_names": ["DDJ-FLX4"]}
SOURCE = {"title": "DDJ-FLX4 List of MIDI messages", "url": "", "version": "Ver 1.0 (DDJ-FLX4_MIDI_message_List_E1)", "note": "MIDI channels 1 and 2 are decks 1 and 2; 5 and 6 the effects; 7 browser and mixer; 8 to 11 the performance pads; 16 the illumination."}
SHIFT = {"deck": 1, "midi": {"type": "note", "channel": 1, "number": 63, "status_hex": "90"}}

# (note, fig, label, action, shifted note, shifted action or None for the same)
DECK_NOTES = [
    (0x0B, "1-1", "PLAY/PAUSE", "deck.play", 0x0E, None),
    (0x0C, "1-2", "CUE", "deck.cue", 0x48, None),
    (0x10, "1-5", "IN", "deck.loop_in", 0x4C, None),
    (0x11, "1-6", "OUT", "deck.loop_out", 0x4E, None),
    (0x4D, "1-7", "4 BEAT / EXIT", "deck.loop_auto", 0x50, None),
    (0x51, "1-8", "CUE/LOOP CALL <", "unknown", 0x3E, None),
    (0x53, "1-9", "CUE/LOOP CALL >", "unknown", 0x3D, None),
    (0x58, "1-10", "BEAT SYNC", "deck.sync", 0x60, None),
    (0x54, "3-6", "CH CUE", "ch.cue", 0x68, None),
]
# Banks of 16 notes per pad mode: (first note, mode number, chart name, pad mode)
PAD_BANKS = [
    (0x00, 1, "HOT CUE", "hotcue"), (0x10, 2, "PAD FX 1", "fx"),
    (0x20, 3, "BEAT JUMP", "beatjump"), (0x30, 4, "SAMPLER", "sampler"),
    (0x40, 5, "KEYBOARD", "keyshift"), (0x50, 6, "PAD FX 2", "fx"),
    (0x60, 7, "BEAT LOOP", "loop"), (0x70, 8, "KEY SHIFT", "keyshift"),
]
# Mode buttons: (note, fig, label, mode number)
MODE_BUTTONS = [
    (0x1B, "5-1", "HOT CUE MODE", 1), (0x69, "5-1", "SHIFT+HOT CUE MODE (KEYBOARD)", 5),
    (0x1E, "5-2", "PAD FX 1 MODE", 2), (0x6B, "5-2", "SHIFT+PAD FX 1 MODE (PAD FX 2)", 6),
    (0x20, "5-3", "BEAT JUMP MODE", 3), (0x6D, "5-3", "SHIFT+BEAT JUMP MODE (BEAT LOOP)", 7),
    (0x22, "5-4", "SAMPLER MODE", 4), (0x6F, "5-4", "SHIFT+SAMPLER MODE (KEY SHIFT)", 8),
]
KNOBS_14 = [  # (status, msb, fig, label, action, deck)
    (0xB6, 0x08, "3-1", "MASTER LEVEL", "master.level", 0),
    (0xB6, 0x05, "3-9", "MIC LEVEL", "mic.level", 0),
    (0xB6, 0x0C, "3-11", "HEADPHONE MIX", "hp.mix", 0),
    (0xB6, 0x0D, "3-12", "HEADPHONE LEVEL", "hp.level", 0),
    (0xB6, 0x1F, "3-8", "CROSSFADER", "xfader", 0),
    (0xB6, 0x17, "3-5", "CFX (deck 1)", "ch.filter", 1),
    (0xB6, 0x18, "3-5", "CFX (deck 2)", "ch.filter", 2),
    (0xB4, 0x02, "2-5", "LEVEL/DEPTH", "fx.level", 0),
]
DECK_14 = [  # (msb, fig, section, label, action)
    (0x00, "1-11", DECK, "TEMPO", "deck.tempo"),
    (0x04, "3-3", MIX, "TRIM", "ch.trim"),
    (0x07, "3-4", MIX, "EQ HI", "ch.eq_hi"),
    (0x0B, "3-4", MIX, "EQ MID", "ch.eq_mid"),
    (0x0F, "3-4", MIX, "EQ LOW", "ch.eq_lo"),
    (0x13, "3-7", MIX, "CH FADER", "ch.fader"),
]


def hexs(status):
    return "%02X" % status


def controls():
    out = []
    add = lambda *a, **k: out.append(Control(*a, **k))
    for d in (1, 2):
        s = hexs(0x90 + d - 1); b = hexs(0xB0 + d - 1)
        for note, fig, label, action, shifted, shifted_action in DECK_NOTES:
            section = MIX if fig.startswith("3") else DECK
            add(("note", s, note), label, action, d, False, section, fig)
            add(("note", s, shifted), "SHIFT+" + label, shifted_action or action, d, True, section, fig)
        add(("note", s, 0x5C), "BEAT SYNC (long press)", "unknown", d, False, DECK, "1-10")
        add(("note", s, 0x3F), "SHIFT", "shift", d, False, DECK, "1-3")
        add(("cc", b, 0x22), "JOG DIAL (platter), vinyl on", "deck.jog_scratch", d, False, DECK, "1-4", encoding="relative_64")
        add(("cc", b, 0x23), "JOG DIAL (platter), vinyl off", "deck.jog_bend", d, False, DECK, "1-4", encoding="relative_64")
        add(("cc", b, 0x29), "SHIFT+JOG DIAL (platter)", "deck.jog_bend", d, True, DECK, "1-4", encoding="relative_64")
        add(("note", s, 0x36), "JOG DIAL touch", "deck.jog_touch", d, False, DECK, "1-4")
        add(("note", s, 0x67), "SHIFT+JOG DIAL touch", "deck.jog_touch", d, True, DECK, "1-4")
        add(("cc", b, 0x21), "JOG DIAL (wheel side), also with SHIFT", "deck.jog_bend", d, False, DECK, "1-4", encoding="relative_64")
        for msb, fig, section, label, action in DECK_14:
            add(("cc14", b, msb), label + (", also with SHIFT" if msb == 0 else ""), action, d, False, section, fig, lsb=msb + 32)
        add(("note", s, 0x66), "SHIFT+CH FADER / CROSSFADER start: PLAY", "unknown", d, True, MIX, "3-7 3-8")
        add(("note", s, 0x52), "SHIFT+CH FADER / CROSSFADER back: CUE", "unknown", d, True, MIX, "3-7 3-8")
        add(("cc", b, 0x02), "CH LEVEL METER", "ch.vu", d, False, MIX, "3-15", output=True)
        for note, fig, label, mode in MODE_BUTTONS:
            bank = next(x for x in PAD_BANKS if x[1] == mode)
            add(("note", s, note), label, "deck.pad_mode." + bank[3], d, label.startswith("SHIFT"), PAD, fig, mode=mode)
        for shifted in (False, True):
            ps = hexs(0x97 + 2 * (d - 1) + (1 if shifted else 0))
            for first, mode, name, _ in PAD_BANKS:
                for pad in range(1, 9):
                    add(("note", ps, first + pad - 1), ("SHIFT+" if shifted else "") + "PAD %d (%s)" % (pad, name),
                        "deck.pad.%d" % pad, d, shifted, PAD, "5-5", mode=mode)
    # The FX CH SELECT switch: each deck's note reports 0x7F while that channel is chosen.
    add(("note", "94", 0x10), "FX CH SELECT (CH1)", "fx.channel_select", 1, False, FX, "2-1")
    add(("note", "95", 0x11), "FX CH SELECT (CH2)", "fx.channel_select", 2, False, FX, "2-1")
    add(("note", "94", 0x11), "FX CH SELECT (note always 0x00)", "unknown", 0, False, FX, "2-1")
    add(("note", "95", 0x10), "FX CH SELECT (note always 0x00)", "unknown", 0, False, FX, "2-1")
    for note, shifted, fig, label, action in [
        (0x63, 0x64, "2-2", "FX SELECT", "fx.select"),
        (0x4A, 0x66, "2-3", "BEAT <", "fx.beat_left"),
        (0x4B, 0x6B, "2-4", "BEAT >", "fx.beat_right"),
    ]:
        add(("note", "94", note), label, action, 0, False, FX, fig)
        add(("note", "94", shifted), "SHIFT+" + label, action, 0, True, FX, fig)
    add(("note", "94", 0x47), "FX ON/OFF (CH1, CH1&CH2)", "fx.on", 0, False, FX, "2-6")
    add(("note", "95", 0x47), "FX ON/OFF (CH2)", "fx.on", 0, False, FX, "2-6")
    add(("note", "94", 0x43), "SHIFT+FX ON/OFF (CH1, CH1&CH2)", "fx.on", 0, True, FX, "2-6")
    add(("note", "95", 0x43), "SHIFT+FX ON/OFF (CH2)", "fx.on", 0, True, FX, "2-6")
    for status, msb, fig, label, action, deck in KNOBS_14:
        add(("cc14", hexs(status), msb), label, action, deck, False, FX if status == 0xB4 else MIX, fig, lsb=msb + 32)
    for note, shifted, fig, label, action in [
        (0x63, 0x78, "3-2", "MASTER CUE", "unknown"),
        (0x00, 0x08, "3-10", "SMART CFX", "smart_cfx"),
        (0x01, 0x09, "3-13", "SMART FADER", "smart_fader"),
    ]:
        add(("note", "96", note), label, action, 0, False, MIX, fig)
        add(("note", "96", shifted), "SHIFT+" + label, action, 0, True, MIX, fig)
    add(("note", "96", 0x6D), "Android MONO/STEREO", "unknown", 0, False, MIX, "3-14")
    add(("cc", "B6", 0x40), "BROWSE rotate", "browse.turn", 0, False, BRW, "4-1", encoding="relative_2c")
    add(("cc", "B6", 0x64), "SHIFT+BROWSE rotate", "browse.turn", 0, True, BRW, "4-1", encoding="relative_2c")
    add(("note", "96", 0x41), "BROWSE press", "browse.press", 0, False, BRW, "4-1")
    add(("note", "96", 0x42), "SHIFT+BROWSE press", "browse.back", 0, True, BRW, "4-1")
    add(("note", "96", 0x46), "LOAD (deck 1)", "deck.load", 1, False, BRW, "4-2")
    add(("note", "96", 0x68), "SHIFT+LOAD (deck 1)", "deck.load", 1, True, BRW, "4-2")
    add(("note", "96", 0x47), "LOAD (deck 2)", "deck.load", 2, False, BRW, "4-3")
    add(("note", "96", 0x7A), "SHIFT+LOAD (deck 2)", "deck.load", 2, True, BRW, "4-3")
    return out


# MIDI-OUT only rows that light no control of the map.
LEDS_WITHOUT_CONTROL = {("note", "9F", 0x00), ("note", "9F", 0x01), ("note", "90", 0x17), ("note", "91", 0x17)}

NOTES = [
    "Transcribed from the maker's List of MIDI messages (DDJ-FLX4_MIDI_message_List_E1, Ver 1.0); not yet confirmed on a real unit.",
    "One control per charted MIDI key: where the chart lists a key on several rows (JOG DIAL wheel side and TEMPO with and without SHIFT, FX ON/OFF for CH1 and CH1&CH2, fader start of a channel fader and of the crossfader) the control is listed once.",
    "Misprints resolved by the hex status bytes: CH LEVEL METER is typed NOTE but its MIDI-OUT status is B0/B1 02, so it is a control change; LEVEL/DEPTH is printed on channel 6 but its status is B4, channel 5.",
    "SHIFT is a per-deck button: note 63 (0x3F) on the channel of its deck.",
    "Pads send on channels 8 to 11 (deck 1, deck 1 +SHIFT, deck 2, deck 2 +SHIFT), one bank of 16 notes per pad mode; the mode buttons carry the number of their bank.",
    "Nearest actions where the chart names no function in this program: the SHIFT layers of PLAY/PAUSE, CUE, IN, OUT, 4 BEAT/EXIT, BEAT SYNC, CH CUE, FX SELECT, BEAT, FX ON/OFF, SMART CFX, SMART FADER and LOAD are the same action with SHIFT held; SHIFT+BROWSE press goes back; CFX drives the channel filter; KEYBOARD and KEY SHIFT pads are the keyshift pads, PAD FX 1 and PAD FX 2 the fx pads, BEAT LOOP the loop pads.",
    "CUE/LOOP CALL, MASTER CUE, BEAT SYNC long press, Android MONO/STEREO and the fader-start notes have no function in this program (action unknown); bind them with LEARN if wanted.",
    "FX CH SELECT is a switch: note 0x10 on channel 5 is 0x7F while CH1 (or CH1&CH2) is chosen, note 0x11 on channel 6 while CH2 (or CH1&CH2) is chosen; the two other charted notes always send 0x00.",
    "Not carried: the LOADED illumination (9F 00 / 9F 01) and the VINYL MODE setting (90 17 / 91 17, set only from the computer) are MIDI-OUT messages without a control on the unit.",
    "FX ON/OFF blinks on NOTE ON and lights on NOTE OFF, and its MIDI-OUT column is empty, so it carries no LED here.",
]


def main(chart, target):
    rows = read_rows(chart)
    problems = []
    for r in rows:
        for p in r.problems:
            if not p.startswith("type column NOTE, status B"):
                problems.append("line %d: %s" % (r.line, p))
    rows = [r for r in rows if (r.kind, r.status, r.number) not in LEDS_WITHOUT_CONTROL]
    cs = controls()
    read_pioneer(cs, rows, problems)
    fail_on(problems)
    write_map(target, CONTROLLER, SOURCE, SHIFT, NOTES, cs)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
