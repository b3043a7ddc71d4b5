#!/usr/bin/python3
"""Build the two embedded faces under resources/ from the @fontsource packages.

Each package ships one face split by script into WOFF subsets (latin,
latin-ext, and for Saira Condensed vietnamese). This merges a face's subsets
back into one TrueType file with fonttools, so every letter of Latin
Extended-A and -B the family draws is in the file the program embeds.
Run by hand when the fonts change; it is not part of the build.

usage: make_fonts.py <saira-condensed package folder> <syncopate package folder> <resources folder>
  (the folders `npm pack @fontsource/saira-condensed` and
   `npm pack @fontsource/syncopate` unpack to; fonttools is the Debian
   package python3-fonttools: scripts/setup.sh fonts)
"""
import os
import sys
import tempfile

from fontTools.merge import Merger
from fontTools.ttLib import TTFont

FACES = [
    ("saira-condensed", 600, ["latin", "latin-ext", "vietnamese"], "SairaCondensed-SemiBold.ttf"),
    ("syncopate", 700, ["latin", "latin-ext"], "Syncopate-Bold.ttf"),
]


def subset_files(package, family, weight, subsets, scratch):
    """Each subset's WOFF as a plain TrueType file (the merger reads sfnt)."""
    files = []
    for subset in subsets:
        woff = os.path.join(package, "files", "%s-%s-%d-normal.woff" % (family, subset, weight))
        font = TTFont(woff)
        font.flavor = None
        ttf = os.path.join(scratch, "%s-%s.ttf" % (family, subset))
        font.save(ttf)
        files.append(ttf)
    return files


def merge(files, target):
    merged = Merger().merge(files)
    # The first subset's names stay: the family and style the program asks for.
    merged.save(target)
    return len(merged.getBestCmap())


def coverage(target, first, last):
    cmap = TTFont(target).getBestCmap()
    return sum(1 for c in range(first, last + 1) if c in cmap), last - first + 1


def main():
    if len(sys.argv) != 4:
        print(__doc__.strip().splitlines()[-4])
        return 1
    packages = {"saira-condensed": sys.argv[1], "syncopate": sys.argv[2]}
    with tempfile.TemporaryDirectory() as scratch:
        for family, weight, subsets, name in FACES:
            target = os.path.join(sys.argv[3], name)
            count = merge(subset_files(packages[family], family, weight, subsets, scratch), target)
            a = coverage(target, 0x100, 0x17F)
            b = coverage(target, 0x180, 0x24F)
            print("%s: %d characters; Latin Extended-A %d of %d, -B %d of %d" % (name, count, a[0], a[1], b[0], b[1]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
