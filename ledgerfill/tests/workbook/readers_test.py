#!/usr/bin/python3
"""The workbook-file route's package editor against templates written by
openpyxl and by LibreOffice, its results read back by openpyxl and
LibreOffice:  readers_test.py FILL_TOOL WORK_DIR"""
import csv
import io
import os
import shutil
import struct
import subprocess
import sys
import unittest
import xml.etree.ElementTree as ET
import zipfile

import openpyxl
from openpyxl.drawing.image import Image as SheetImage
from PIL import Image

FILL_TOOL = WORK = None
EMU_PER_POINT = 12700
XDR = '{http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing}'
A = '{http://schemas.openxmlformats.org/drawingml/2006/main}'


def soffice():
    return shutil.which('soffice')


def convert(path, to, out_dir):
    """LibreOffice's own reading and writing of a file, in a profile of its own."""
    os.makedirs(out_dir, exist_ok=True)
    profile = 'file://' + os.path.join(WORK, 'lo-profile')
    subprocess.run([soffice(), '-env:UserInstallation=' + profile, '--headless', '--convert-to', to,
                    '--outdir', out_dir, path], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    name = os.path.splitext(os.path.basename(path))[0] + '.' + to.split(':')[0]
    return os.path.join(out_dir, name)


def make_png(path, width, height):
    picture = Image.new('RGB', (width, height), (255, 255, 255))
    for x in range(width):
        for y in range(height // 3, 2 * height // 3):
            picture.putpixel((x, y), (200, 30, 30))
    picture.save(path)


def rich_template(path):
    """A program sheet as a user keeps one: shared strings, merged title,
    a formula, a number, styled cells, widths and heights, a logo, print
    settings, and a second sheet."""
    book = openpyxl.Workbook()
    sheet = book.active
    sheet.title = 'Program'
    sheet['A1'] = 'NC program sheet'
    sheet.merge_cells('A1:F1')
    sheet['A1'].font = openpyxl.styles.Font(bold=True, size=14)
    sheet['B3'] = 'to be replaced'
    sheet['C3'] = 42
    sheet['D3'] = '=C3*2'
    sheet['E3'] = '=SUM(C3:D3)'
    sheet['B5'] = 'styled'
    sheet['B5'].font = openpyxl.styles.Font(italic=True, color='FF0000FF')
    sheet['B5'].fill = openpyxl.styles.PatternFill('solid', fgColor='FFFFFF00')
    sheet['B5'].number_format = '0.00'
    sheet.column_dimensions['A'].width = 6
    sheet.column_dimensions['B'].width = 20.5
    sheet.column_dimensions['D'].width = 12
    sheet.row_dimensions[2].height = 30
    sheet.row_dimensions[7].height = 40
    logo_png = os.path.join(WORK, 'logo.png')
    make_png(logo_png, 60, 30)
    sheet.add_image(SheetImage(logo_png), 'G1')
    sheet.print_area = 'A1:H40'
    sheet.page_setup.orientation = 'landscape'
    other = book.create_sheet('Data')
    other['A1'] = 'kept'
    other['B2'] = '=Program!C3'
    book.save(path)


def reordered_template(source, path):
    """The rich template with its two sheets swapped in the workbook's order:
    'Data' (sheet2.xml) comes first, while its part is second in the zip."""
    with zipfile.ZipFile(source) as zin, zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as zout:
        for info in zin.infolist():
            data = zin.read(info.filename)
            if info.filename == 'xl/workbook.xml':
                text = data.decode()
                start, end = text.index('<sheet '), text.index('</sheets>')
                first_end = text.index('/>', start) + 2
                text = text[:start] + text[first_end:end] + text[start:first_end] + text[end:]
                data = text.encode()
            zout.writestr(info, data)


def stored_entries(path):
    """Each entry's stored bytes (compressed as they are), method and CRC."""
    entries = {}
    with zipfile.ZipFile(path) as z, open(path, 'rb') as raw:
        for info in z.infolist():
            raw.seek(info.header_offset)
            header = raw.read(30)
            name_length, extra_length = struct.unpack('<HH', header[26:30])
            raw.seek(info.header_offset + 30 + name_length + extra_length)
            entries[info.filename] = (info.compress_type, info.CRC, raw.read(info.compress_size))
    return entries


def fill(template, operations, name):
    out = os.path.join(WORK, name + '.xlsx')
    ops = os.path.join(WORK, name + '.ops')
    with open(ops, 'w', encoding='utf-8') as f:
        f.write('\n'.join(operations) + '\n')
    result = subprocess.run([FILL_TOOL, template, out, ops], capture_output=True, text=True)
    return result, out


class FilledTemplate:
    """One fill of a template: texts, frames of every weight, a picture."""
    texts = [(3, 2, '程序单 T01'), (3, 3, 'replaces a number'), (3, 4, 'replaces a formula'),
             (5, 2, 'keeps its style'), (12, 1, 'first row'), (12, 30, 'far column'),
             (14, 2, '  two\nlines  '), (20000, 3, 'far row')]
    frames = [('B12', 'B12', 1, 'hair'), ('$C$12', '$C$12', 2, 'thin'), ('D12', 'D12', -4138, 'medium'),
              ('E12', 'E12', 4, 'thick')]
    block = ('B15', 'D17', 2)
    picture_range = ('B8', 'D10')

    @classmethod
    def run(cls, template, name):
        png = os.path.join(WORK, 'part.png')
        make_png(png, 400, 300)
        ops = ['text %d %d %s' % (r, c, t.replace('\n', '\\n')) for r, c, t in cls.texts]
        ops += ['frame %s %s %d' % (a, b, w) for a, b, w, _ in cls.frames]
        ops += ['frame %s %s %d' % cls.block]
        ops += ['frame B5 B5 2', 'geometry %s %s' % cls.picture_range]
        result, out = fill(template, ops, name + '-geometry')
        assert result.returncode == 0, result.stdout
        geometry = [float(v) for v in result.stdout.split()[2:]]
        left, top, width, height = geometry
        place = (left + 4, top + 4, width - 8, height - 8)
        ops.append('picture %s %.4f %.4f %.4f %.4f' % ((png,) + place))
        result, out = fill(template, ops, name)
        assert result.returncode == 0, result.stdout
        return out, geometry, place


class ReaderChecks:
    """What openpyxl and LibreOffice must find in a filled template."""
    template = None  # set by the concrete cases

    @classmethod
    def setUpClass(cls):
        cls.filled, cls.geometry, cls.place = FilledTemplate.run(cls.template, cls.__name__)
        cls.book = openpyxl.load_workbook(cls.filled)
        cls.sheet = cls.book.worksheets[0]

    def test_texts_are_in_their_cells_as_text(self):
        for row, column, text in FilledTemplate.texts:
            cell = self.sheet.cell(row, column)
            self.assertEqual(text, cell.value, (row, column))
            self.assertEqual('s', cell.data_type)

    def test_frames_have_the_weights_line_style(self):
        for first, _, _, style in FilledTemplate.frames:
            border = self.sheet[first.replace('$', '')].border
            for edge in (border.left, border.right, border.top, border.bottom):
                self.assertEqual(style, edge.style, first)
                self.assertEqual('FF000000', edge.color.rgb)

    def test_a_frame_around_a_block_draws_only_its_outline(self):
        expected = {  # cell: (left, right, top, bottom)
            'B15': ('thin', None, 'thin', None), 'C15': (None, None, 'thin', None),
            'D15': (None, 'thin', 'thin', None), 'B16': ('thin', None, None, None),
            'C16': (None, None, None, None), 'D16': (None, 'thin', None, None),
            'B17': ('thin', None, None, 'thin'), 'D17': (None, 'thin', None, 'thin'),
        }
        for ref, edges in expected.items():
            b = self.sheet[ref].border
            self.assertEqual(edges, (b.left.style, b.right.style, b.top.style, b.bottom.style), ref)

    def test_a_framed_cell_keeps_font_fill_and_number_format(self):
        cell = self.sheet['B5']
        self.assertTrue(cell.font.italic)
        self.assertEqual('FF0000FF', cell.font.color.rgb)
        self.assertEqual('FFFFFF00', cell.fill.fgColor.rgb)
        self.assertEqual('0.00', cell.number_format)
        self.assertEqual('thin', cell.border.left.style)

    def test_the_picture_joins_the_logo_at_its_place_and_size(self):
        images = self.sheet._images
        self.assertEqual(2, len(images))
        anchor = images[-1].anchor
        left, top, width, height = self.place
        # B8: column index 1, row index 7, offsets of 4 points.
        self.assertEqual((1, 7), (anchor._from.col, anchor._from.row))
        self.assertAlmostEqual(4 * EMU_PER_POINT, anchor._from.colOff, delta=2)
        self.assertAlmostEqual(4 * EMU_PER_POINT, anchor._from.rowOff, delta=2)
        with zipfile.ZipFile(self.filled) as z:
            drawing = ET.fromstring(z.read('xl/drawings/drawing1.xml'))
        ext = drawing.findall('.//' + XDR + 'pic')[-1].find('.//' + A + 'ext')
        self.assertAlmostEqual(width * EMU_PER_POINT, int(ext.get('cx')), delta=2)
        self.assertAlmostEqual(height * EMU_PER_POINT, int(ext.get('cy')), delta=2)

    def test_what_the_fill_does_not_touch_is_kept(self):
        self.assertIn('A1:F1', [str(r) for r in self.sheet.merged_cells.ranges])
        self.assertTrue(self.sheet['A1'].font.bold)
        self.assertEqual('landscape', self.sheet.page_setup.orientation)
        self.assertIn('$A$1:$H$40', str(self.sheet.print_area))
        self.assertEqual('=SUM(C3:D3)', self.sheet['E3'].value)
        other = self.book['Data']
        self.assertEqual(('kept', '=Program!C3'), (other['A1'].value, other['B2'].value))

    def test_unchanged_parts_are_stored_byte_for_byte(self):
        before, after = stored_entries(self.template), stored_entries(self.filled)
        changed = {'[Content_Types].xml', 'xl/workbook.xml', 'xl/styles.xml', self.sheet_part,
                   'xl/drawings/drawing1.xml', 'xl/drawings/_rels/drawing1.xml.rels'}
        for name, stored in before.items():
            if name not in changed:
                self.assertEqual(stored, after.get(name), name)
        added = set(after) - set(before)
        self.assertEqual(set(), set(before) - set(after))
        self.assertEqual(1, len(added))
        self.assertTrue(added.pop().startswith('xl/media/'))

    @unittest.skipUnless(soffice(), 'LibreOffice is not installed')
    def test_libreoffice_reads_the_texts(self):
        out = convert(self.filled, 'csv:Text - txt - csv (StarCalc):44,34,76,1', os.path.join(WORK, self.__class__.__name__ + '-csv'))
        with open(out, encoding='utf-8') as f:
            rows = list(csv.reader(f))
        for row, column, text in FilledTemplate.texts:
            self.assertEqual(text, rows[row - 1][column - 1], (row, column))

    @unittest.skipUnless(soffice(), 'LibreOffice is not installed')
    def test_libreoffice_lays_the_picture_where_the_geometry_says(self):
        out = convert(self.filled, 'xlsx', os.path.join(WORK, self.__class__.__name__ + '-lo'))
        with zipfile.ZipFile(out) as z:
            drawings = [n for n in z.namelist() if n.startswith('xl/drawings/drawing') and n.endswith('.xml')]
            offsets = []
            for name in drawings:
                root = ET.fromstring(z.read(name))
                for pic in root.iter(XDR + 'pic'):
                    xfrm = pic.find('.//' + A + 'xfrm')
                    off, ext = xfrm.find(A + 'off'), xfrm.find(A + 'ext')
                    offsets.append(tuple(int(v) / EMU_PER_POINT for v in
                                         (off.get('x'), off.get('y'), ext.get('cx'), ext.get('cy'))))
        ours = min(offsets, key=lambda o: abs(o[1] - self.place[1]) + abs(o[3] - self.place[3]))
        # Rows: both applications take the heights in points as stored.
        # Columns: the application turns widths into whole pixels of the
        # default font's digit width, LibreOffice into points of it, so
        # widths differ by a few percent there.
        self.assertAlmostEqual(self.place[1], ours[1], delta=1.0, msg=(ours, self.place))
        self.assertAlmostEqual(self.place[3], ours[3], delta=1.0, msg=(ours, self.place))
        self.assertAlmostEqual(self.place[0], ours[0], delta=0.06 * self.place[0] + 1, msg=(ours, self.place))
        self.assertAlmostEqual(self.place[2], ours[2], delta=0.06 * self.place[2] + 1, msg=(ours, self.place))


class OpenpyxlTemplate(ReaderChecks, unittest.TestCase):
    sheet_part = 'xl/worksheets/sheet1.xml'

    @classmethod
    def setUpClass(cls):
        cls.template = os.path.join(WORK, 'openpyxl-template.xlsx')
        rich_template(cls.template)
        super().setUpClass()


@unittest.skipUnless(soffice(), 'LibreOffice is not installed')
class LibreOfficeTemplate(ReaderChecks, unittest.TestCase):
    sheet_part = 'xl/worksheets/sheet1.xml'

    @classmethod
    def setUpClass(cls):
        source = os.path.join(WORK, 'lo-source.xlsx')
        rich_template(source)
        cls.template = convert(source, 'xlsx', os.path.join(WORK, 'lo-template'))
        super().setUpClass()


class SheetOrder(unittest.TestCase):
    def test_the_first_sheet_in_the_workbooks_order_is_filled(self):
        rich = os.path.join(WORK, 'order-source.xlsx')
        rich_template(rich)
        template = os.path.join(WORK, 'order-template.xlsx')
        reordered_template(rich, template)
        result, out = fill(template, ['text 1 1 first in order'], 'order')
        self.assertEqual(0, result.returncode, result.stdout)
        book = openpyxl.load_workbook(out)
        self.assertEqual('Data', book.worksheets[0].title)
        self.assertEqual('first in order', book['Data']['A1'].value)
        self.assertEqual('NC program sheet', book['Program']['A1'].value)


class MacroWorkbook(unittest.TestCase):
    def test_an_xlsm_keeps_its_macro_part_byte_for_byte(self):
        rich = os.path.join(WORK, 'macro-source.xlsx')
        rich_template(rich)
        template = os.path.join(WORK, 'macro-template.xlsm')
        macros = bytes(range(256)) * 40  # stands for the compound file of a VBA project
        with zipfile.ZipFile(rich) as zin, zipfile.ZipFile(template, 'w', zipfile.ZIP_DEFLATED) as zout:
            for info in zin.infolist():
                data = zin.read(info.filename)
                if info.filename == '[Content_Types].xml':
                    data = data.replace(
                        b'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml',
                        b'application/vnd.ms-excel.sheet.macroEnabled.main+xml').replace(
                        b'</Types>', b'<Default Extension="bin" ContentType="application/vnd.ms-office.vbaProject"/></Types>')
                elif info.filename == 'xl/_rels/workbook.xml.rels':
                    data = data.replace(b'</Relationships>', b'<Relationship Id="rIdVba" Type="http://schemas.'
                                        b'microsoft.com/office/2006/relationships/vbaProject" Target="vbaProject.bin"/>'
                                        b'</Relationships>')
                zout.writestr(info, data)
            zout.writestr('xl/vbaProject.bin', macros)
        result, out = fill(template, ['text 3 2 with macros'], 'macro')
        self.assertEqual(0, result.returncode, result.stdout)
        self.assertEqual(stored_entries(template)['xl/vbaProject.bin'], stored_entries(out)['xl/vbaProject.bin'])
        book = openpyxl.load_workbook(out, keep_vba=True)
        self.assertEqual('with macros', book.worksheets[0]['B3'].value)
        self.assertEqual(macros, zipfile.ZipFile(out).read('xl/vbaProject.bin'))


class Refusals(unittest.TestCase):
    def test_cells_outside_the_sheet_are_refused_and_nothing_is_written(self):
        template = os.path.join(WORK, 'refusal-template.xlsx')
        rich_template(template)
        for op in ('text 0 1 x', 'text 1 0 x', 'text 1048577 1 x', 'text 1 16385 x',
                   'frame A0 A1 2', 'frame XFE1 XFE1 2', 'geometry A1 $@$7'):
            result, out = fill(template, ['text 2 2 before', op], 'refused')
            self.assertEqual(1, result.returncode, op)
            self.assertIn('failed:', result.stdout)
            self.assertFalse(os.path.exists(out), op)

    def test_files_that_are_not_workbook_packages_are_refused(self):
        cases = {'legacy.xls': b'\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1' + bytes(504),
                 'empty.xlsx': b'', 'text.xlsx': b'PK\x03\x04 not really a zip'}
        with zipfile.ZipFile(os.path.join(WORK, 'no-sheet.xlsx'), 'w') as z:
            z.writestr('[Content_Types].xml', '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>')
        for name, data in cases.items():
            with open(os.path.join(WORK, name), 'wb') as f:
                f.write(data)
        for name in list(cases) + ['no-sheet.xlsx']:
            result, _ = fill(os.path.join(WORK, name), ['text 1 1 x'], 'not-a-package')
            self.assertEqual(2, result.returncode, name)


if __name__ == '__main__':
    FILL_TOOL, WORK = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    shutil.rmtree(WORK, ignore_errors=True)
    os.makedirs(WORK)
    unittest.main(argv=sys.argv[:1], verbosity=1)
