#!/usr/bin/python3
"""Other tools' side of the qwdbf code page tests.

    qwdbf_peer.py write PATH CODEPAGE TEXT   python3-dbf writes a dBASE III
                                             table (TITL C(40), TEXT M) in
                                             that code page, one record with
                                             TEXT in both fields
    qwdbf_peer.py read PATH                  dbfread prints each record as a
                                             JSON line
"""
import json
import sys


def main():
    if sys.argv[1] == "write":
        import dbf
        path, codepage, text = sys.argv[2], sys.argv[3], sys.argv[4]
        t = dbf.Table(path, "TITL C(40); TEXT M", dbf_type="db3", codepage=codepage)
        t.open(dbf.READ_WRITE)
        t.append((text, text))
        t.close()
    else:
        import dbfread
        for r in dbfread.DBF(sys.argv[2]):
            print(json.dumps(dict(r), ensure_ascii=False))


main()
