#!/usr/bin/env python3
"""Checks, in the system calls a program made (strace -f -y -e trace=fsync,fdatasync,rename,...),
that each picture in FOLDER was made durable in the store's order: the data of the temporary it
was renamed from synced (fsync or fdatasync) before the rename, and FOLDER synced after it.

    check-durable-order.py STRACE-LOG FOLDER

Prints each picture out of order and exits 1 when there is one. Under Wine a FlushFileBuffers is
an fsync of the file (of a folder's handle, of the folder), and the Wine server renames: the log
must cover the server too (strace -f of the first program of a prefix whose server had ended)."""
import os
import re
import sys

SYNC = re.compile(r'^(fsync|fdatasync)\(\d+<(.*)>\)\s*=\s*0')
RENAME = re.compile(r'^rename(?:at2?)?\([^"]*"(.*?)",[^"]*"(.*?)"[^)]*\)\s*=\s*0')
UNFINISHED = re.compile(r'^(\d+)\s+(.*) <unfinished \.\.\.>$')
RESUMED = re.compile(r'^(\d+)\s+<\.\.\. \w+ resumed>(.*)$')
CALL = re.compile(r'^(\d+)\s+(.*)$')


def joined(lines):
    """The calls of the log, a call that another thread's interrupted joined again with its end,
    without the process ids."""
    started = {}
    for line in lines:
        line = line.rstrip('\n')
        if m := UNFINISHED.match(line):
            started[m.group(1)] = m.group(2)
        elif m := RESUMED.match(line):
            yield started.pop(m.group(1), '') + m.group(2)
        elif m := CALL.match(line):
            yield m.group(2)


def main(log, folder):
    folder = os.path.realpath(folder)
    calls = []
    with open(log, encoding='utf-8', errors='replace') as lines:
        for line in joined(lines):
            if m := SYNC.match(line):
                calls.append(('sync', m.group(2), None))
            elif m := RENAME.match(line):
                calls.append(('rename', os.path.basename(m.group(1)), os.path.basename(m.group(2))))
    faults = []
    pictures = sorted(name for name in os.listdir(folder) if name.endswith('.jpg'))
    if not pictures:
        faults.append('no picture in ' + folder)
    for picture in pictures:
        renames = [i for i, c in enumerate(calls) if c[0] == 'rename' and c[2] == picture]
        if not renames:
            faults.append(picture + ': no rename into place')
            continue
        at = renames[-1]
        temporary = calls[at][1]
        if not any(c[0] == 'sync' and os.path.basename(c[1]) == temporary for c in calls[:at]):
            faults.append(picture + ': renamed before its data was synced')
        if not any(c[0] == 'sync' and os.path.realpath(c[1]) == folder for c in calls[at + 1:]):
            faults.append(picture + ': its folder was not synced after its rename')
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == '__main__':
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1], sys.argv[2]))
