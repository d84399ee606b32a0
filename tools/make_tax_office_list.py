#!/usr/bin/env python3
"""Writes data/cdsKodyUST.xml, the tax-office list shipped in SYSTEM, from the
official list of tax offices (code and name, one per line, tab-separated).

Usage: tools/make_tax_office_list.py [SOURCE.tsv] [OUTPUT.xml]
Defaults: ../shared/xsd/common/tax-offices.tsv and data/cdsKodyUST.xml beside this
repository. The output is an XML data packet with the fields Kodus (the office's
four-digit code) and Nazwaurzskarb (its name), one ROW per office in code order.
"""
import os
import sys
from xml.sax.saxutils import quoteattr

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
NAME_WIDTH = 50


def main():
    src = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "..", "shared", "xsd", "common", "tax-offices.tsv")
    out = sys.argv[2] if len(sys.argv) > 2 else os.path.join(ROOT, "data", "cdsKodyUST.xml")
    offices = []
    with open(src, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\r\n")
            if not line.strip():
                continue
            code, name = line.split("\t", 1)
            code, name = code.strip(), name.strip()
            if len(code) != 4 or not code.isdigit():
                raise SystemExit(f"bad office code: {code!r}")
            if len(name) > NAME_WIDTH:
                raise SystemExit(f"name longer than {NAME_WIDTH}: {name!r}")
            offices.append((code, name))
    offices.sort()
    rows = "".join(f"<ROW Kodus={quoteattr(c)} Nazwaurzskarb={quoteattr(n)}/>" for c, n in offices)
    packet = (
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
        '<DATAPACKET Version="2.0"><METADATA><FIELDS>'
        '<FIELD attrname="Kodus" fieldtype="string" WIDTH="4"/>'
        f'<FIELD attrname="Nazwaurzskarb" fieldtype="string" WIDTH="{NAME_WIDTH}"/>'
        '</FIELDS><PARAMS/></METADATA><ROWDATA>' + rows + "</ROWDATA></DATAPACKET>\n"
    )
    with open(out, "w", encoding="utf-8", newline="") as f:
        f.write(packet)
    print(f"{out}: {len(offices)} offices")


if __name__ == "__main__":
    main()
