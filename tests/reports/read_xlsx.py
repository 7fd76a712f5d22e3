"""Prints every sheet of a workbook as JSON: for each sheet its name and rows,
each cell as [data type, value] or null when the cell is absent."""
import json
import sys

import openpyxl

book = openpyxl.load_workbook(sys.argv[1], read_only=True)
out = []
for ws in book.worksheets:
    rows = []
    for row in ws.iter_rows():
        rows.append([None if c.value is None else [c.data_type, c.value] for c in row])
    out.append({"name": ws.title, "rows": rows})
json.dump(out, sys.stdout, ensure_ascii=False)
