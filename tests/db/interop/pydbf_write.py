#!/usr/bin/python3
"""Writes a dBASE III joke table with python3-dbf, appends to one, or reads one.

  pydbf_write.py create TABLE ROWS
  pydbf_write.py append TABLE ROWS
  pydbf_write.py read TABLE       -> flag TAB field hex ... per record
ROWS: NUMB TAB TYPE TAB TITL TAB TEXT TAB MEMO, the last three in hex.
"""
import sys
import dbf

mode, name = sys.argv[1], sys.argv[2]
if mode == "create":
    table = dbf.Table(name, "NUMB N(10,0); TYPE N(4,0); SUBJ N(4,0); TITL C(254); TEXT M; MEMO M",
                      dbf_type="db3", codepage="cp1252")
else:
    table = dbf.Table(name)
table.open(mode=dbf.READ_WRITE)
if mode == "read":
    for record in table:
        values = []
        for field in ("numb", "type", "subj", "titl", "text", "memo"):
            v = record[field]
            if v is None:
                values.append("-")
            elif isinstance(v, str):
                values.append(v.encode("cp1252").hex())
            else:
                values.append(str(v).encode().hex())
        print("\t".join(["1" if dbf.is_deleted(record) else "0"] + values))
else:
    with open(sys.argv[3]) as rows:
        for line in rows:
            numb, typ, titl, text, memo = line.rstrip("\n").split("\t")
            table.append((int(numb), int(typ), 0, bytes.fromhex(titl).decode("cp1252"),
                          bytes.fromhex(text).decode("cp1252"), bytes.fromhex(memo).decode("cp1252")))
table.close()
