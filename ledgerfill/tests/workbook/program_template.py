#!/usr/bin/python3
"""Writes a program sheet template with openpyxl:
    program_template.py OUTPUT.xlsx LOGO.png [--demo]
The Windows tests' template: a title over the columns, a column-heading row
(row 9), the checked column of code r (S10:S30), a logo in the sheet's
drawing, a print area of one landscape page, and a second sheet. Column B is
20.5 characters wide (143 pixels, 107.25 points), row 9 is 30 points high;
everything else has the default size.
--demo: the demo's sheet instead: title, part and programmer labels, the
headings of codes "abdsl" in row 5 (the table starts in row 6), room for the
part picture in G1:J12, and a print area of one page."""
import sys

import openpyxl
from openpyxl.drawing.image import Image as SheetImage
from openpyxl.styles import Alignment, Border, Font, PatternFill, Side
from PIL import Image

HEADINGS = ['序号', '程序名', '刀具', '直径', 'R角', '加工方式', '时间', '余量', '深度', '转速', '进给',
            '步距', '层深', '刀号', '刀长', '备注', '策略', '检查', '检', '说明']


DEMO_HEADINGS = ['序号', '程序名', '刀号', '刀具', '加工时间']


def demo_sheet(out):
    book = openpyxl.Workbook()
    sheet = book.active
    sheet.title = '程序单'
    sheet['A1'] = '数控程序单'
    sheet['A1'].font = Font(bold=True, size=16)
    sheet['A1'].alignment = Alignment(horizontal='center', vertical='center')
    sheet.merge_cells('A1:E1')
    sheet.row_dimensions[1].height = 30
    sheet['A2'] = '零件:'
    sheet['A3'] = '编程:'
    thin = Side(style='thin')
    for column, heading in enumerate(DEMO_HEADINGS, start=1):
        cell = sheet.cell(5, column, heading)
        cell.font = Font(bold=True)
        cell.fill = PatternFill('solid', fgColor='FFDDEBF7')
        cell.alignment = Alignment(horizontal='center')
        cell.border = Border(left=thin, right=thin, top=thin, bottom=thin)
    sheet.column_dimensions['B'].width = 18
    sheet.column_dimensions['D'].width = 14
    sheet.column_dimensions['E'].width = 10
    sheet.print_area = 'A1:J14'
    sheet.page_setup.orientation = 'landscape'
    sheet.page_setup.fitToWidth = 1
    sheet.page_setup.fitToHeight = 1
    sheet.sheet_properties.pageSetUpPr.fitToPage = True
    book.save(out)


def main(out, logo, demo=False):
    if demo:
        demo_sheet(out)
        return
    picture = Image.new('RGB', (120, 40), (255, 255, 255))
    for x in range(8, 112):
        for y in range(8, 32):
            picture.putpixel((x, y), (20, 70, 140))
    picture.save(logo)

    book = openpyxl.Workbook()
    sheet = book.active
    sheet.title = '程序单'
    sheet['A1'] = '数控程序单'
    sheet['A1'].font = Font(bold=True, size=16)
    sheet['A1'].alignment = Alignment(horizontal='center')
    sheet.merge_cells('A1:H1')
    thin = Side(style='thin')
    for column, heading in enumerate(HEADINGS, start=1):
        cell = sheet.cell(9, column, heading)
        cell.font = Font(bold=True)
        cell.fill = PatternFill('solid', fgColor='FFDDEBF7')
        cell.border = Border(bottom=thin)
    for row in range(10, 31):
        sheet.cell(row, 19, '检')
    sheet.column_dimensions['B'].width = 20.5
    sheet.row_dimensions[9].height = 30
    sheet.add_image(SheetImage(logo), 'J1')
    sheet.print_area = 'A1:T40'
    sheet.page_setup.orientation = 'landscape'
    sheet.page_setup.fitToWidth = 1
    sheet.page_setup.fitToHeight = 1
    sheet.sheet_properties.pageSetUpPr.fitToPage = True
    notes = book.create_sheet('说明')
    notes['A1'] = '本页不由程序填写'
    book.save(out)


if __name__ == '__main__':
    main(sys.argv[1], sys.argv[2], '--demo' in sys.argv[3:])
