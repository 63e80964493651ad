#!/usr/bin/python3
"""Prints dBase files as dbfread reads them, as JSON: for each file its
encoding, its fields (name, type, length), its records decoded and as raw
bytes (latin-1, so that every byte shows)."""
import datetime
import json
import sys

import dbfread


def plain(value):
    if isinstance(value, (datetime.date, datetime.datetime)):
        return value.isoformat()
    if isinstance(value, bytes):
        return value.decode("latin-1")
    return value


out = {}
for path in sys.argv[1:]:
    table = dbfread.DBF(path, char_decode_errors="strict")
    raw = dbfread.DBF(path, raw=True)
    out[path] = {
        "encoding": table.encoding,
        "language_driver": table.header.language_driver,
        "fields": [[f.name, f.type, f.length] for f in table.fields],
        "records": [{k: plain(v) for k, v in r.items()} for r in table],
        "raw": [{k: plain(v) for k, v in r.items()} for r in raw],
    }
json.dump(out, sys.stdout, ensure_ascii=False)
