"""Rows of a Pioneer DJ "List of MIDI messages" in pdftotext -layout form.

Reads only the chart text. Every MIDI-IN (or MIDI-OUT-only) message row
becomes one Row; a 14-bit control, printed over an MSB line, a status line
and an LSB line, becomes one Row of kind "cc14". The channel is taken from
the hex status byte, never from the printed decimal column.
"""
import copy
import re
from dataclasses import dataclass, field

HEX = r"[0-9A-F]{2}"
PAGE = re.compile(r"^===== PDF page (\d+) of \d+ =====")
SINGLE = re.compile(
    r"(?P<ch>\d+(?:/\d+)*)\s+(?P<t>NOTE|CC)\s+(?P<dec>\d+)\s+(?P<scale>\S+)\s+"
    r"(?P<st>[89AB][0-9A-Fnp]|-)\s+(?P<d1>" + HEX + r"|-)\s+(?P<d2>\S+)(?P<rest>.*)$")
OUT = re.compile(r"^\s*(?P<st>[89AB][0-9A-F])\s+(?P<d1>" + HEX + r")\s+(?P<d2>\S+)")
HALF = re.compile(r"(?<!\S)(?P<dec>\d+)\s+(?:B[0-9A-Fn]\s+)?(?P<hex>" + HEX + r")\s+(?P<half>MSB|LSB)\b")
CCSTATUS = re.compile(r"(?P<ch>\d+(?:/\d+)*)\s+CC\s+(?:\d+\s+)?\S+\s+(?P<st>B[0-9A-Fn])\b")


@dataclass
class Row:
    page: int
    line: int            # 1-based line of the chart text
    kind: str            # note, cc, cc14
    status: str          # MIDI-IN status as printed ("9n" for every deck), or the MIDI-OUT one
    number: int          # note, cc or the MSB controller
    lsb: int = -1
    out: tuple = None    # (status, data1) of the MIDI-OUT column, or None
    same_as_in: bool = False
    output_only: bool = False
    shift: bool = False
    text: str = ""       # the line's words left of the channel column
    printed_channel: str = ""
    problems: list = field(default_factory=list)


def _left(line, start):
    return re.sub(r"\s+", " ", line[:start]).strip()


def read_rows(path):
    lines = open(path, encoding="utf-8").read().split("\n")
    rows, page, pending = [], 0, None
    for i, line in enumerate(lines, 1):
        m = PAGE.match(line)
        if m:
            page = int(m.group(1))
            continue
        half = HALF.search(line)
        if half and pending is None and half.group("half") == "MSB":
            pending = {"msb": half, "line": i, "text": "", "shift": False, "st": None, "ch": ""}
        if pending is not None:
            if "+SHIFT" in line:
                pending["shift"] = True
            s = CCSTATUS.search(line)
            if s:
                pending["st"], pending["ch"] = s.group("st"), s.group("ch")
                pending["text"] = _left(line, s.start())
            if half and half.group("half") == "LSB":
                msb = pending["msb"]
                r = Row(page, pending["line"], "cc14", pending["st"] or "?", int(msb.group("hex"), 16),
                        lsb=int(half.group("hex"), 16), shift=pending["shift"], text=pending["text"],
                        printed_channel=pending["ch"])
                if int(msb.group("dec")) != r.number or int(half.group("dec")) != r.lsb:
                    r.problems.append("decimal and hex data 1 differ")
                if pending["st"] is None:
                    r.problems.append("no status byte")
                rows.append(r)
                pending = None
            continue
        m = SINGLE.search(line)
        if not m:
            continue
        rest = m.group("rest")
        out = OUT.match(rest)
        kind = "note" if m.group("t") == "NOTE" else "cc"
        if m.group("st") == "-":
            if not out:
                continue
            r = Row(page, i, kind, out.group("st"), int(out.group("d1"), 16), output_only=True,
                    out=(out.group("st"), int(out.group("d1"), 16)))
        else:
            r = Row(page, i, kind, m.group("st"), int(m.group("d1"), 16))
            if out:
                r.out = (out.group("st"), int(out.group("d1"), 16))
            r.same_as_in = "Same as MIDI-IN" in rest
            if r.same_as_in:
                r.out = (r.status, r.number)
        r.shift = "+SHIFT" in line[:m.start()]
        r.text = _left(line, m.start())
        r.printed_channel = m.group("ch")
        if int(m.group("dec")) != r.number:
            r.problems.append("decimal and hex data 1 differ")
        kind_of_status = "note" if r.status[0] == "9" else "cc"
        if kind_of_status != kind:
            r.problems.append("type column %s, status %s" % (m.group("t"), r.status))
            r.kind = kind_of_status
        rows.append(r)
    return rows


def expand(rows):
    """One row per MIDI channel: a row printed for several channels ("9n" with
    1/2/3/4, "9p" with 8/10/12/14) stands for one message on each of them."""
    out = []
    for r in rows:
        if r.status[1] not in "np":
            out.append(r)
            continue
        for ch in r.printed_channel.split("/"):
            c = copy.copy(r)
            c.status = "%X%X" % (int(r.status[0], 16), int(ch) - 1)
            if r.same_as_in:
                c.out = (c.status, r.number)
            out.append(c)
    return out
