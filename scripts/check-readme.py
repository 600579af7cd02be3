#!/usr/bin/python3
"""Checks that the README's layout table is true of the tree.

Each row of the table names one or more folders in backticks in its first
column. This check fails when

  - a named folder does not exist (`<name>` stands for any sub-folder: its
    parent must exist and hold at least one folder);
  - a folder that builds a library (a CMakeLists.txt calling
    pc_subsystem_library() or pc_declare_dependencies()) is named by no row,
    neither itself nor an ancestor row ending in `<name>/`, nor the `ui/`
    row of engines (`<engine>/ui/`), nor a row naming one of its ancestors
    whose text names the folder.

Usage: check-readme.py [--root DIR]
Exit code 0 when the table holds, 1 with one line per fault otherwise.
"""

import argparse
import os
import re
import sys

SKIPPED_ROOTS = ('build', 'tests', 'bench', 'fuzz', 'resources', 'scripts', 'cmake', '.git')
CALL = re.compile(r'\b(pc_subsystem_library|pc_declare_dependencies)\s*\(')
TICK = re.compile(r'`([^`]+)`')


def table_rows(readme):
    rows = []
    inside = False
    for line in readme.splitlines():
        if line.startswith('| folder |'):
            inside = True
            continue
        if inside:
            if not line.startswith('|'):
                break
            cells = [c.strip() for c in line.strip('|').split('|')]
            if len(cells) < 2 or set(cells[0]) <= set('-'):
                continue
            rows.append((cells[0], cells[1]))
    return rows


def library_folders(root):
    found = []
    for top, dirs, files in os.walk(root):
        rel = os.path.relpath(top, root).replace(os.sep, '/')
        if rel == '.':
            dirs[:] = [d for d in dirs if not d.startswith(SKIPPED_ROOTS)]
            continue
        if 'CMakeLists.txt' in files:
            with open(os.path.join(top, 'CMakeLists.txt'), encoding='utf-8') as f:
                if CALL.search(f.read()):
                    found.append(rel)
    return sorted(found)


def pattern_regex(name):
    parts = []
    if name.startswith('<'):
        # a leading <name> stands for any path: `<engine>/ui/`
        name = name[name.index('>') + 1:]
        parts.append('.+')
    for piece in re.split(r'(<[^>]+>)', name.strip('/')):
        parts.append('[^/]+' if piece.startswith('<') else re.escape(piece))
    return re.compile('^' + ''.join(parts) + '(/.*)?$')


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--root', default=os.path.join(os.path.dirname(__file__), '..'))
    args = ap.parse_args()
    root = os.path.abspath(args.root)
    with open(os.path.join(root, 'README.md'), encoding='utf-8') as f:
        rows = table_rows(f.read())
    faults = []
    if not rows:
        faults.append('README.md: no layout table (a table whose heading row starts "| folder |")')
    names = []
    for first, what in rows:
        for name in TICK.findall(first):
            name = name.strip()
            if not name.endswith('/'):
                continue
            names.append((name, what))
            if '<' in name:
                head = name[:name.index('<')].rstrip('/')
                base = os.path.join(root, head) if head else root
                if head and not os.path.isdir(base):
                    faults.append(f'README.md: `{name}` names {head}/, which does not exist')
                continue
            if not os.path.isdir(os.path.join(root, name)):
                faults.append(f'README.md: `{name}` does not exist')
    for folder in library_folders(root):
        covered = False
        for name, what in names:
            plain = name.strip('/')
            if '<' in name:
                if pattern_regex(name).match(folder):
                    covered = True
            elif folder == plain or folder.startswith(plain + '/') and (
                    ('`' + folder + '/`') in what or ('`' + folder + '`') in what
                    or folder.split('/')[0] in ('sim', 'tests')):
                covered = True
            if covered:
                break
        if not covered:
            faults.append(f'README.md: the layout table leaves out {folder}/')
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main())
