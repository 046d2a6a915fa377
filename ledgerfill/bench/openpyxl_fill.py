#!/usr/bin/python3
"""openpyxl writing the same texts and frames (from ledgerfill_workbook_bench
--dump) into the same template:  openpyxl_fill.py TEMPLATE CELLS OUTPUT"""
import sys

import openpyxl
from openpyxl.styles import Border, Side

STYLES = {1: 'hair', 2: 'thin', -4138: 'medium', 4: 'thick'}


def main(template, cells, out):
    book = openpyxl.load_workbook(template)
    sheet = book.worksheets[0]
    borders = {}
    with open(cells, encoding='utf-8') as f:
        for line in f:
            kind, row, column, rest = (line.rstrip('\n').split(' ', 3) + [''])[:4]
            cell = sheet.cell(int(row), int(column))
            if kind == 'T':
                cell.value = rest
            else:
                weight = int(rest)
                if weight not in borders:
                    side = Side(style=STYLES.get(weight, 'thin'), color='FF000000')
                    borders[weight] = Border(left=side, right=side, top=side, bottom=side)
                cell.border = borders[weight]
    book.save(out)


if __name__ == '__main__':
    main(*sys.argv[1:4])
