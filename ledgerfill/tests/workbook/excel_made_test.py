#!/usr/bin/python3
"""The workbook-file route's package editor on workbooks saved by Excel
itself (excel-made/): each is filled, then every part it did not change must
be stored as it was, every part it changed or added must be valid against the
Office Open XML schemas (ooxml-xsd/, through xmllint), and openpyxl must read
back what was written.  excel_made_test.py FILL_TOOL WORK_DIR"""
import os
import shutil
import subprocess
import sys
import unittest
import xml.etree.ElementTree as ET
import zipfile

import openpyxl
from PIL import Image

import readers_test
from readers_test import fill, stored_entries

HERE = os.path.dirname(os.path.abspath(__file__))
EXCEL_MADE = os.path.join(HERE, 'excel-made')
SCHEMAS = os.path.join(HERE, 'ooxml-xsd')
WORK = None

MAIN = 'http://schemas.openxmlformats.org/spreadsheetml/2006/main'
S = '{%s}' % MAIN
REL = '{http://schemas.openxmlformats.org/officeDocument/2006/relationships}'
PKG_REL = '{http://schemas.openxmlformats.org/package/2006/relationships}'
SCHEMA_OF = {
    MAIN: 'sml.xsd',
    'http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing': 'dml-spreadsheetDrawing.xsd',
    'http://schemas.openxmlformats.org/drawingml/2006/chart': 'dml-chart.xsd',
    'http://schemas.openxmlformats.org/package/2006/relationships': 'opc-relationships.xsd',
    'http://schemas.openxmlformats.org/package/2006/content-types': 'opc-contentTypes.xsd',
}
# The schemas type SpreadsheetML's <t> as a plain string, though Excel itself
# writes xml:space on it.
KNOWN_SCHEMA_GAP = "attribute '{http://www.w3.org/XML/1998/namespace}space': The attribute"


def resolve(source, target):
    if target.startswith('/'):
        return target[1:]
    parts = source.split('/')[:-1] + target.split('/')
    out = []
    for p in parts:
        if p == '..':
            out.pop()
        elif p not in ('', '.'):
            out.append(p)
    return '/'.join(out)


def rels_of(z, part):
    directory, name = part.rsplit('/', 1) if '/' in part else ('', part)
    rels = (directory + '/' if directory else '') + '_rels/' + name + '.rels'
    if rels not in z.namelist():
        return {}
    root = ET.fromstring(z.read(rels))
    return {r.get('Id'): (r.get('Type').rsplit('/', 1)[1], resolve(part, r.get('Target')))
            for r in root.iter(PKG_REL + 'Relationship') if r.get('TargetMode') != 'External'}


def first_worksheet(z):
    book = [t for t, (kind, _) in rels_of(z, '').items() if kind == 'officeDocument']
    book_part = rels_of(z, '')[book[0]][1]
    rels = rels_of(z, book_part)
    for sheet in ET.fromstring(z.read(book_part)).iter(S + 'sheet'):
        kind, part = rels[sheet.get(REL + 'id')]
        if kind == 'worksheet':
            return sheet.get('name'), part
    return None, None


def schema_faults(name, data):
    """xmllint's complaints about a part, but the known gap; None when the
    part has no schema here (VML, binary)."""
    if not name.endswith(('.xml', '.rels')):
        return None
    try:
        root = ET.fromstring(data)
    except ET.ParseError as e:
        return ['not well-formed: %s' % e]
    namespace = root.tag[1:].split('}')[0] if root.tag.startswith('{') else ''
    schema = SCHEMA_OF.get(namespace)
    if not schema:
        return None
    path = os.path.join(WORK, 'part.xml')
    with open(path, 'wb') as f:
        f.write(data)
    result = subprocess.run(['xmllint', '--noout', '--schema', os.path.join(SCHEMAS, schema), path],
                            capture_output=True, text=True)
    return [line for line in result.stderr.splitlines()
            if 'validates' not in line and 'fails to validate' not in line and KNOWN_SCHEMA_GAP not in line]


class SheetFormats:
    """Where the template keeps formats: cells' s, rows' s with customFormat,
    columns' style, and the cell formats' font, fill and number format."""

    def __init__(self, z, sheet_part):
        root = ET.fromstring(z.read(sheet_part))
        self.cells, self.rows, self.columns = {}, {}, []
        for row in root.iter(S + 'row'):
            r = int(row.get('r'))
            if row.get('customFormat') in ('1', 'true'):
                self.rows[r] = int(row.get('s', '0'))
            for c in row.iter(S + 'c'):
                self.cells[c.get('r')] = int(c.get('s', '0'))
        for col in root.iter(S + 'col'):
            self.columns.append((int(col.get('min')), int(col.get('max')), int(col.get('style', '0'))))

    def of_new_cell(self, row, column):
        if row in self.rows:
            return self.rows[row]
        for low, high, style in self.columns:
            if low <= column <= high:
                return style
        return 0


def format_traits(z):
    """Each cell format's font, fill and number format."""
    styles = [p for p in z.namelist() if p.endswith('styles.xml')]
    if not styles:
        return [('0', '0', '0')]
    root = ET.fromstring(z.read(styles[0]))
    return [(xf.get('fontId', '0'), xf.get('fillId', '0'), xf.get('numFmtId', '0'))
            for xf in root.find(S + 'cellXfs').iter(S + 'xf')]


def cell_name(row, column):
    letters = ''
    while column:
        column, rest = divmod(column - 1, 26)
        letters = chr(65 + rest) + letters
    return '%s%d' % (letters, row)


class ExcelMadeWorkbooks(unittest.TestCase):
    # A spread of cells: headings and data of the tables (C3:F13), formatted
    # columns and rows, merged and commented cells, and one far away.
    texts = [(r, c) for r in (1, 2, 3, 4, 13, 14) for c in (1, 3, 4, 6)] + [(40, 9)]
    frames = [('B6', 'G8', 2), ('C12', 'F14', -4138)]

    @classmethod
    def setUpClass(cls):
        cls.png = os.path.join(WORK, 'picture.png')
        Image.new('RGB', (40, 30), (200, 30, 30)).save(cls.png)

    def operations(self):
        ops = ['text %d %d 程序 %s' % (r, c, cell_name(r, c)) for r, c in self.texts]
        ops += ['frame %s %s %d' % f for f in self.frames]
        ops += ['picture %s 30 40 60 45' % self.png]
        return ops

    def check_workbook(self, name):
        template = os.path.join(EXCEL_MADE, name)
        with zipfile.ZipFile(template) as z:
            _, sheet_part = first_worksheet(z)
            protected = ET.fromstring(z.read(sheet_part)).find(S + 'sheetProtection') is not None
        if not protected:  # ProtectedSheets fills these within what the protection allows
            self.check_fill(name, self.operations(), self.texts, self.framed_cells())

    def check_fill(self, name, operations, texts, framed=()):
        """Fills the workbook; checks the parts, the texts written ((row,
        column) -> 程序 A1), the new cells' formats, and the tables' column
        names against their heading cells. The filled file's path."""
        template = os.path.join(EXCEL_MADE, name)
        with zipfile.ZipFile(template) as z:
            sheet_name, sheet_part = first_worksheet(z)
            formats = SheetFormats(z, sheet_part)
        result, out = fill(template, operations, os.path.splitext(name)[0])
        self.assertEqual(0, result.returncode, result.stdout)

        before, after = stored_entries(template), stored_entries(out)
        with zipfile.ZipFile(template) as zin, zipfile.ZipFile(out) as zout:
            self.assertIsNone(zout.testzip())
            changed = [p for p in after if p not in before or zin.read(p) != zout.read(p)]
            removed = [p for p in before if p not in after]
            self.assertTrue(set(removed) <= {'xl/calcChain.xml'}, removed)
            for part in set(before) & set(after) - set(changed):
                self.assertEqual(before[part], after[part], part)
            for part in changed:
                faults = schema_faults(part, zout.read(part))
                self.assertFalse(faults, '%s: %s' % (part, faults))
            traits_before, traits_after = format_traits(zin), format_traits(zout)
            sheet_after = ET.fromstring(zout.read(sheet_part))

        book = openpyxl.load_workbook(out)
        sheet = book[sheet_name]
        stored = {c.get('r'): int(c.get('s', '0')) for c in sheet_after.iter(S + 'c')}
        for r, c in texts:
            ref = cell_name(r, c)
            if not isinstance(sheet.cell(r, c), openpyxl.cell.cell.MergedCell):  # openpyxl shows no value there
                self.assertEqual('程序 %s' % ref, sheet.cell(r, c).value, ref)
        for ref in {cell_name(r, c) for r, c in texts} | set(framed):
            if ref in formats.cells:
                continue
            r, c = openpyxl.utils.cell.coordinate_to_tuple(ref)
            expected = formats.of_new_cell(r, c)
            if ref in framed:
                self.assertEqual(traits_before[expected], traits_after[stored[ref]], ref)
            else:
                self.assertEqual(expected, stored[ref], ref)
        for table in sheet.tables.values():
            heading = openpyxl.utils.cell.range_boundaries(table.ref)
            names = [sheet.cell(heading[1], c).value for c in range(heading[0], heading[2] + 1)]
            self.assertEqual(names, [t.name for t in table.tableColumns], table.name)
        return out

    def framed_cells(self):
        cells = set()
        for first, last, _ in self.frames:
            c0, r0, c1, r1 = openpyxl.utils.cell.range_boundaries(first + ':' + last)
            for r in range(r0, r1 + 1):
                for c in range(c0, c1 + 1):
                    if r in (r0, r1) or c in (c0, c1):
                        cells.add(cell_name(r, c))
        return cells

    def test_every_workbook_is_filled_as_excel_would_read_it(self):
        for name in sorted(os.listdir(EXCEL_MADE)):
            if name.endswith(('.xlsx', '.xlsm')):
                with self.subTest(workbook=name):
                    self.check_workbook(name)

    def test_a_protected_sheet_takes_texts_where_the_protection_allows_them(self):
        # A2 and A3 are unlocked; A1, C1:C3 and G4:I6 are ranges without a
        # password, which anyone may edit.
        allowed = [(2, 1), (3, 1), (1, 1), (2, 3), (5, 8)]
        self.check_fill('protect05.xlsx', ['text %d %d 程序 %s' % (r, c, cell_name(r, c)) for r, c in allowed],
                        allowed)
        self.check_fill('protect01.xlsx', ['text 1 1 程序 A1', 'text 9 9 程序 I9'], [(1, 1), (9, 9)])

    def test_a_text_into_a_locked_cell_of_a_protected_sheet_is_refused(self):
        # A4, B2 and J10 are new cells, locked as every cell is by default.
        for op, cell in (('text 4 1 x', 'Cells.Item(4, 1): 单元格 A4'), ('text 2 2 ', 'Cells.Item(2, 2): 单元格 B2'),
                         ('text 10 10 x', 'Cells.Item(10, 10): 单元格 J10')):
            result, out = fill(os.path.join(EXCEL_MADE, 'protect05.xlsx'), ['text 2 1 ok', op], 'locked')
            self.assertEqual(1, result.returncode, op)
            self.assertEqual('failed: %s 已锁定, 工作表受保护\n' % cell, result.stdout)
            self.assertFalse(os.path.exists(out))

    def test_headings_written_into_a_table_rename_its_columns_as_excel_does(self):
        out = self.check_fill('table03.xlsx', ['text 3 3 Part', 'text 3 4 part', 'text 3 5 ', 'text 3 6 Tool #1',
                                               'text 5 4 程序 D5', 'text 13 6 程序 F13'], [(5, 4), (13, 6)])
        table = openpyxl.load_workbook(out).active.tables['Table1']
        self.assertEqual(['Part', 'part2', 'Column3', 'Tool #1'], [c.name for c in table.tableColumns])
        self.assertEqual('C3:F13', table.ref)


if __name__ == '__main__':
    WORK = os.path.abspath(sys.argv[2])
    readers_test.FILL_TOOL, readers_test.WORK = os.path.abspath(sys.argv[1]), WORK  # where fill() runs
    shutil.rmtree(WORK, ignore_errors=True)
    os.makedirs(WORK)
    unittest.main(argv=sys.argv[:1], verbosity=1)
