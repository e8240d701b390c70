#!/usr/bin/python3
"""Writes joke tables in other code pages with python3-dbf, as another
dBASE tool leaves them, for the tests of how the program shows and edits
their text.

    codepage_tables.py FOLDER

FOLDER/cp437.dbf, cp850.dbf and cp1251.dbf (with their .dbt), each with two
jokes: number 1 in characters Windows-1252 has too, number 2 with one it
lacks.
"""
import os
import sys

import dbf

JOKES = {
    "cp437": [(1, "\u00dcber na\u00efve caf\u00e9", "Gr\u00fc\u00dfe", "\u00a3 5"),
              (2, "Shade \u2591 here", "\u03b1 and \u00df", "")],
    "cp850": [(1, "Caf\u00e9 \u00f1and\u00fa \u00e0", "\u00d3 and \u00f3", "\u00d8re"),
              (2, "Box \u2524", "plain", "")],
    "cp1251": [(1, "Hello", "plain text", "notes"),
               (2, "\u041f\u0440\u0438\u0432\u0435\u0442, \u043c\u0438\u0440! \u0401\u0436\u0438\u043a",
                "\u0447\u0430\u0439", "")],
}

folder = sys.argv[1]
os.makedirs(folder, exist_ok=True)
for codepage, jokes in JOKES.items():
    path = os.path.join(folder, codepage + ".dbf")
    for old in (path, path[:-3] + "dbt"):
        if os.path.exists(old):
            os.remove(old)
    table = dbf.Table(path, "NUMB N(10,0); TYPE N(4,0); SUBJ N(4,0); TITL C(254); TEXT M; MEMO M",
                      dbf_type="db3", codepage=codepage)
    table.open(mode=dbf.READ_WRITE)
    for number, title, text, memo in jokes:
        table.append((number, 4, 0, title, text, memo))
    table.close()
