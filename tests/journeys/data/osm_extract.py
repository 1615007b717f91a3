"""The journeys' OpenStreetMap extract as the editing scripts of this folder
take it: the compressed extract and the plain output file on the command line
(SCRIPT IN.osm.bz2 OUT.osm)."""
import bz2
import sys


def read_extract(usage):
    """The extract's text and the output path; None, with the usage printed,
    when the command line is not IN OUT."""
    if len(sys.argv) != 3:
        print(usage, file=sys.stderr)
        return None
    with bz2.open(sys.argv[1], "rt", encoding="utf-8") as f:
        return f.read(), sys.argv[2]
