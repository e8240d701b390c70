#!/usr/bin/python3
"""Prints every record of a table as dbfread reads it.

  L|D <TAB> field ... : s:<hex of the bytes> for text, n:<value>, - for None
"""
import sys
import dbfread


def show(value):
    if value is None:
        return "-"
    if isinstance(value, str):
        return "s:" + value.encode("latin-1").hex()
    if isinstance(value, bytes):
        return "s:" + value.hex()
    return "n:" + repr(value)


table = dbfread.DBF(sys.argv[1], encoding="latin-1", load=True)
for tag, records in (("L", table.records), ("D", table.deleted)):
    for record in records:
        print("\t".join([tag] + [show(v) for v in record.values()]))
