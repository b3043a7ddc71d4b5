"""Rows of the Hercules DJControl Inpulse 500 "MIDI COMMANDS" sheet (text form).

Reads only the chart text. A message is a hex status byte and data 1 pair;
it is a MIDI-IN message when the decimal data 1 printed before it equals
its hex data 1, otherwise a MIDI-OUT (LED or meter) message. A line's
second pair is the MIDI-OUT column of its row. 14-bit controls are an MSB
row and the LSB row after it. The printed channel column counts from zero
and is not used: the hex status byte gives the channel.
"""
import re
from dataclasses import dataclass, field

PAGE = re.compile(r"^===== PDF page (\d+) of \d+ =====")
PAIR = re.compile(r"(?<!\S)([9B][0-9A-F])\s+([0-9A-F]{2})(?!\S)")
TABLE = re.compile(r"(?<!\S)([0-9A-F]{2})\s+(96|97|90|09)\s+(XX|04)\s+([0-9A-F]{2})?")


@dataclass
class Row:
    page: int
    line: int
    kind: str
    status: str
    number: int
    lsb: int = -1
    out: tuple = None
    output_only: bool = False
    shift: bool = False
    text: str = ""
    problems: list = field(default_factory=list)


def _is_input(line, start, number):
    before = line[:start].split()
    if before and re.fullmatch(r"\d+/\d+|00/7F", before[-1]):
        before = before[:-1]
    return bool(before) and before[-1].isdigit() and int(before[-1]) == number


def read_rows(path):
    lines = open(path, encoding="utf-8").read().split("\n")
    rows, page, msb = [], 0, None
    for i, line in enumerate(lines, 1):
        m = PAGE.match(line)
        if m:
            page = int(m.group(1))
            continue
        if TABLE.search(line):
            continue
        pairs = list(PAIR.finditer(line))
        if not pairs:
            continue
        first = pairs[0]
        status, number = first.group(1), int(first.group(2), 16)
        text = re.sub(r"\s+", " ", line[:first.start()]).strip()
        shift = "+Shift" in line
        if not _is_input(line, first.start(), number):
            rows.append(Row(page, i, "note" if status[0] == "9" else "cc", status, number,
                            out=(status, number), output_only=True, text=text))
            continue
        words = line[:first.start()].split()
        if "MSB" in words:
            msb = Row(page, i, "cc14", status, number, shift=shift, text=text)
            continue
        if "LSB" in words:
            if msb is None or msb.status != status:
                r = Row(page, i, "cc14", status, -1, lsb=number, text=text)
                r.problems.append("LSB without its MSB")
                rows.append(r)
            else:
                msb.lsb = number
                rows.append(msb)
            msb = None
            continue
        r = Row(page, i, "note" if status[0] == "9" else "cc", status, number, shift=shift, text=text)
        if len(pairs) > 1:
            r.out = (pairs[1].group(1), int(pairs[1].group(2), 16))
        rows.append(r)
    return rows


def colour_tables(path):
    """The colour tables: (first line, [(name words, value hex, status printed)])."""
    lines = open(path, encoding="utf-8").read().split("\n")
    entries = []
    for i, line in enumerate(lines, 1):
        m = TABLE.search(line)
        if m:
            name = re.sub(r"\s+", " ", line[:m.start()]).strip()
            entries.append((i, name, m.group(1), m.group(2), m.group(4)))
    return entries
