"""Writes the rows of a JSON file (a list of nine-cell lists, then the three
summary rows) to an XLSX workbook with openpyxl, the same sheet, rows and cell
types as the program's export, and prints the seconds the writing took (the
JSON reading is not timed). An ordinary workbook, as a program writes one;
with --write-only, openpyxl's streaming mode."""
import json
import sys
import time

import openpyxl

write_only = "--write-only" in sys.argv
source, target = [a for a in sys.argv[1:] if a != "--write-only"]
rows = json.load(open(source, encoding="utf-8"))
start = time.perf_counter()
book = openpyxl.Workbook(write_only=write_only)
if write_only:
    sheet = book.create_sheet("Transactions")
else:
    sheet = book.active
    sheet.title = "Transactions"
for row in rows:
    sheet.append(row)
book.save(target)
print(f"{time.perf_counter() - start:.6f}")
