#!/usr/bin/python3
"""Writes large variants of a program sheet template, for the tests of the
workbook-file route's limits and its hosts short of memory:
    large_templates.py TEMPLATE.xlsx OUTDIR [NAME...]
Each variant is TEMPLATE with rows added below its own (from row 100) to its
first worksheet, xl/worksheets/sheet1.xml; the other parts are copied. The
parts are written in pieces (zlib level 1), so that no variant is ever held
whole in memory; the XML sizes are printed. Names (all when none is given):
  rows_8_shared   1,000,000 rows of 8 styled shared-string cells (about 380 MB)
  rows_5_texts    1,000,000 rows of 5 inline-string cells (about 260 MB)
  rows_8_numbers  1,000,000 rows of 8 numbers (about 250 MB)
  sheet_4mb    a 4 MB first sheet
  sheet_40mb   a 40 MB first sheet
  at_limits    a first sheet of just under 64 MB of XML in a file of just
               under 64 MB (the rest an incompressible picture)"""
import os
import sys
import zipfile

MB = 1 << 20
SHEET = 'xl/worksheets/sheet1.xml'


def number_row(r):
    cells = ''.join(f'<c r="{c}{r}"><v>{r % 9973}</v></c>' for c in 'ABCDEFGH')
    return f'<row r="{r}">{cells}</row>'


def inline_row(r):
    cells = ''.join(f'<c r="{c}{r}" t="inlineStr"><is><t>T{r % 997}</t></is></c>' for c in 'ABCDE')
    return f'<row r="{r}">{cells}</row>'


def shared_row(r):
    cells = ''.join(f'<c r="{c}{r}" s="1" t="s"><v>{r % 7}</v></c>' for c in 'ABCDEFGH')
    return f'<row r="{r}" spans="1:8">{cells}</row>'


def rows_to_size(make_row, size):
    """Rows from 100 on until their text reaches size bytes."""
    def rows():
        total, r = 0, 100
        while True:
            row = make_row(r)
            if total + len(row) > size:
                return
            total += len(row)
            yield row
            r += 1
    return rows


def rows_by_count(make_row, count):
    def rows():
        for r in range(100, 100 + count):
            yield make_row(r)
    return rows


# name: (rows, incompressible padding up to this file size or None)
VARIANTS = {
    'rows_8_shared': (rows_by_count(shared_row, 1000000), None),
    'rows_5_texts': (rows_by_count(inline_row, 1000000), None),
    'rows_8_numbers': (rows_by_count(number_row, 1000000), None),
    'sheet_4mb': (rows_to_size(number_row, 4 * MB), None),
    'sheet_40mb': (rows_to_size(number_row, 40 * MB), None),
    'at_limits': (rows_to_size(number_row, 64 * MB - 64 * 1024), 64 * MB - 64 * 1024),
}


def write_variant(template, out, rows, file_size):
    with zipfile.ZipFile(template) as source, \
            zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED, compresslevel=1) as target:
        sheet = source.read(SHEET).decode('utf-8')
        end = sheet.index('</sheetData>')
        written = 0
        info = zipfile.ZipInfo(SHEET, (2024, 1, 1, 0, 0, 0))
        info.compress_type = zipfile.ZIP_DEFLATED
        info._compresslevel = 1
        with target.open(info, 'w') as part:
            def put(text):
                nonlocal written
                data = text.encode('utf-8')
                written += len(data)
                part.write(data)
            put(sheet[:end])
            batch = []
            for row in rows():
                batch.append(row)
                if len(batch) == 4096:
                    put(''.join(batch))
                    batch = []
            put(''.join(batch) + sheet[end:])
        for item in source.infolist():
            if item.filename != SHEET:
                target.writestr(item, source.read(item.filename), compress_type=item.compress_type)
        if file_size:
            target.fp.flush()
            room = file_size - target.fp.tell() - 4096
            info = zipfile.ZipInfo('xl/media/padding.bin', (2024, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_STORED
            with target.open(info, 'w') as part:
                while room > 0:
                    chunk = os.urandom(min(room, 4 * MB))
                    part.write(chunk)
                    room -= len(chunk)
    return written


def main(template, outdir, names):
    os.makedirs(outdir, exist_ok=True)
    for name in names or VARIANTS:
        rows, file_size = VARIANTS[name]
        out = os.path.join(outdir, name + '.xlsx')
        written = write_variant(template, out, rows, file_size)
        print(f'{name}: first sheet {written / MB:.1f} MB of XML, file {os.path.getsize(out) / MB:.1f} MB')


if __name__ == '__main__':
    main(sys.argv[1], sys.argv[2], sys.argv[3:])
