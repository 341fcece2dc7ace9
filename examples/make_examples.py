#!/usr/bin/env python3
"""Writes the demo record file Velmora.txt (code page 936, CR LF) and the pasted account list
accounts.txt (UTF-8, CR LF) beside this script. Everything in them is invented.

Run again after changing it: python3 examples/make_examples.py
"""
import random
from pathlib import Path

HERE = Path(__file__).resolve().parent
rng = random.Random(20261103)

STREETS = ["青禾路", "澄川大道", "松岭街", "梧桐巷", "临溪路", "白鹭湾路", "望山街", "柳荫巷"]
OFFICES = {
    "water": "【青禾水务】",
    "power": "【澄川供电】",
    "gas": "【松岭燃气】",
}


def address():
    return f"{rng.choice(STREETS)}{rng.randint(1, 99)}号{rng.randint(1, 12)}栋{rng.randint(1, 6)}0{rng.randint(1, 4)}室"


def bill(kind, account, addr, month):
    if kind == "water":
        used, unit, price = rng.randint(6, 30), "吨", 3.2
        what = "水费"
    elif kind == "power":
        used, unit, price = rng.randint(80, 420), "度", 0.56
        what = "电费"
    else:
        used, unit, price = rng.randint(10, 60), "立方米", 2.9
        what = "燃气费"
    return (f"尊敬的用户，您{month}月的{what}账单已出。用户编号：{account} 地址：{addr}，"
            f"本期用量{used}{unit}，应缴金额{used * price:.2f}元，请于{month + 1}月20日前缴纳。"
            f"{OFFICES[kind]}")


def reminder(kind, account, addr, month):
    what = {"water": "水费", "power": "电费", "gas": "燃气费"}[kind]
    return (f"温馨提示：用户编号：{account} 地址：{addr}的{month}月{what}尚未缴纳，"
            f"为避免影响正常使用，请尽快通过营业厅或网上营业厅缴费。如已缴纳请忽略本短信。"
            f"{OFFICES[kind]}")


def paid(kind, account, addr, month):
    return (f"您好！用户编号：{account} 地址：{addr}，您{month}月的账单已缴清，感谢您的支持。"
            f"{OFFICES[kind]}")


def outage(kind, account, addr, month):
    return (f"停水通知：因管网检修，{month}月15日8:00至18:00暂停供水。用户编号：{account} 地址：{addr}，"
            f"请提前储水，给您带来不便敬请谅解。{OFFICES['water']}")


# Accounts of eight characters, all holding "0308"; none is part of another.
accounts = sorted({f"0308{rng.randint(1000, 9999)}" for _ in range(52)})[:50]
kinds = {a: rng.choice(list(OFFICES)) for a in accounts}
addresses = {a: address() for a in accounts}

notices = [(a, bill) for a in accounts]
# A few accounts get several notices, so the batch finds them on several lines.
for a in accounts[3:6]:
    notices += [(a, reminder), (a, paid)]
for a in accounts[10:14]:
    notices.append((a, outage))
rng.shuffle(notices)

records = []
for i, (account, make) in enumerate(notices):
    month = rng.randint(1, 10)
    message = make(kinds[account], account, addresses[account], month)
    record_id = 1701 + i
    number = f"1380000{rng.randint(0, 9999):04d}"  # reserved test range, never a real phone
    time = f"2026-11-{rng.randint(1, 28):02d} {rng.randint(8, 20):02d}:{rng.randint(0, 59):02d}:{rng.randint(0, 59):02d}"
    state = "发送失败" if rng.random() < 0.06 else "发送成功"
    assert '"' not in message
    line = (f'{{"RecordID":{record_id},"Number":"{number}","Message":"{message}",'
            f'"Time":"{time}","SendState":"{state}"}}')
    # Only the account itself may hold "0308", so every match is the intended one.
    assert line.replace(account, "").find("0308") < 0, line
    records.append(line)

# Two empty lines inside, as exports sometimes have them.
records.insert(20, "")
records.insert(41, "")

(HERE / "Velmora.txt").write_bytes(("\r\n".join(records) + "\r\n").encode("gbk"))

# A spreadsheet column as it pastes: the heading, cells, one account that has no record.
column = ["用户编号"] + accounts[2:8] + ["03089999"] + accounts[10:12]
assert "03089999" not in accounts
(HERE / "accounts.txt").write_bytes(("\r\n".join(column) + "\r\n").encode("utf-8"))

print(f"{len(notices)} records, {len(column) - 1} accounts in the list")
