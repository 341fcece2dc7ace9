#!/usr/bin/python3
# Writes the .xlsx fixtures of the list tests with openpyxl (Debian's python3-openpyxl), a real
# spreadsheet writer, so that they are what users' programs make. Run it from this folder after
# changing it; the files it writes are committed.
import datetime

import openpyxl


def accounts_text():
    """The account column holds text; a second sheet holds another list."""
    book = openpyxl.Workbook()
    sheet = book.active
    sheet.title = "名单"
    sheet.append(["姓名", "用户编号", "金额"])
    for name, account, amount in [("张三", "0308001", 12.5), ("李四", "0308003", 30),
                                  ("王五", "0308777", 8)]:
        sheet.append([name, account, amount])
    other = book.create_sheet("第二页")
    other.append(["账号"])
    other.append(["0308002"])
    book.save("accounts-text.xlsx")


def accounts_numbers():
    """The accounts stored as numbers, shown with a leading zero by the format 0000000; beside
    them a date, a decimal and a number with thousands separators, none of them an account."""
    book = openpyxl.Workbook()
    sheet = book.active
    sheet.title = "Sheet1"
    sheet.append(["户号", "日期", "读数", "金额"])
    for account in [308001, 308003]:
        sheet.append([account, datetime.date(2026, 3, 8), 308.5, 3080001])
        row = sheet.max_row
        sheet.cell(row=row, column=1).number_format = "0000000"
        sheet.cell(row=row, column=3).number_format = "0.0"
        sheet.cell(row=row, column=4).number_format = "#,##0"
    book.save("accounts-numbers.xlsx")


accounts_text()
accounts_numbers()
