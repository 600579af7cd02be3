#!/usr/bin/python3
"""Checks the declared layers of the source tree.

Every folder with a CMakeLists.txt that calls pc_subsystem_library() or
pc_declare_dependencies() declares the folders it depends on (DEPENDS) and the
Qt modules it uses (QT). This check fails when

  - a source file of a folder includes a header of another folder that the
    folder does not declare (its own sub-folders are other folders too);
  - a source file includes a Qt header of a module the folder does not declare;
  - a folder declares a folder that does not exist or that declares nothing;
  - the declared graph has a cycle;
  - a folder below the widgets (platform, core/*, the engines) declares
    QtWidgets, or any folder declares app/ (the top layer).

Usage: check-layers.py [--root DIR] [--qt-include DIR] [--graph]
Exit code 0 when every rule holds, 1 with one line per fault otherwise.
"""

import argparse
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^">]+)[">]', re.M)
CALL = re.compile(r'\b(pc_subsystem_library|pc_declare_dependencies)\s*\(([^)]*)\)', re.S)
KEYWORDS = {'DEPENDS', 'QT', 'EXTRA_SOURCES', 'LIBS', 'SIM'}
SOURCE_ENDINGS = ('.cpp', '.h', '.hpp', '.cc')
SKIPPED_ROOTS = ('build', 'tests', 'bench', 'fuzz', 'resources', 'scripts', 'cmake', '.git')

# Folders that make up the top and the bottom of the layers.
TOP = 'app'
# Folders that may use QtWidgets; everything else is a service or an engine.
WIDGET_FOLDERS = re.compile(r'^(app|widgets|page)(/|$)|(^|/)ui(/|$)')
# Stand-ins for the instrument and its libraries: beside everything, never a dependency of the program.
SIM = re.compile(r'^sim(/|$)')


def parse_declaration(text):
    match = CALL.search(re.sub(r'#[^\n]*', '', text))
    if not match:
        return None
    words = match.group(2).split()
    declared = {'DEPENDS': [], 'QT': []}
    current = None
    for word in words:
        if word in KEYWORDS:
            current = word
            continue
        if current in declared:
            declared[current].append(word)
    return declared


def find_folders(root):
    folders = {}
    for path, dirs, files in os.walk(root):
        rel = os.path.relpath(path, root).replace(os.sep, '/')
        if rel == '.':
            dirs[:] = [d for d in dirs if d not in SKIPPED_ROOTS and not d.startswith('build')]
            continue
        dirs.sort()
        if 'CMakeLists.txt' not in files:
            continue
        with open(os.path.join(path, 'CMakeLists.txt'), encoding='utf-8') as f:
            declared = parse_declaration(f.read())
        if declared is not None:
            folders[rel] = declared
    return folders


def qt_module_of(header, qt_include):
    if not qt_include or not header.startswith('Q') and not header.startswith('q'):
        return None
    first = header.split('/')[0]
    if first.startswith('Qt') and os.path.isdir(os.path.join(qt_include, first)):
        return first[2:]
    for module in sorted(os.listdir(qt_include)):
        if os.path.isfile(os.path.join(qt_include, module, header)):
            return module[2:]
    return None


def owner_of(rel_path, folders):
    """The declared folder a file (path relative to the root) belongs to: its own folder only."""
    folder = os.path.dirname(rel_path)
    return folder if folder in folders else None


def find_cycle(graph):
    state = {}
    stack = []

    def visit(node):
        state[node] = 1
        stack.append(node)
        for nxt in graph.get(node, []):
            if state.get(nxt) == 1:
                return stack[stack.index(nxt):] + [nxt]
            if nxt not in state:
                found = visit(nxt)
                if found:
                    return found
        stack.pop()
        state[node] = 2
        return None

    for node in sorted(graph):
        if node not in state:
            found = visit(node)
            if found:
                return found
    return None


def check(root, qt_include):
    folders = find_folders(root)
    faults = []
    qt_cache = {}
    for folder, declared in sorted(folders.items()):
        for dep in declared['DEPENDS']:
            if dep not in folders:
                faults.append(f'{folder}/CMakeLists.txt: declares "{dep}", which is no declared folder')
            if dep == TOP or dep.startswith(TOP + '/'):
                faults.append(f'{folder}/CMakeLists.txt: declares "{dep}"; nothing may depend on the top layer')
            if SIM.match(dep) and not SIM.match(folder):
                faults.append(f'{folder}/CMakeLists.txt: declares the stand-in "{dep}"; only tests link stand-ins')
        if 'Widgets' in declared['QT'] and not WIDGET_FOLDERS.search(folder) and not SIM.match(folder):
            faults.append(f'{folder}/CMakeLists.txt: declares QtWidgets below the widget layer')
        path = os.path.join(root, folder)
        for name in sorted(os.listdir(path)):
            if not name.endswith(SOURCE_ENDINGS):
                continue
            with open(os.path.join(path, name), encoding='utf-8', errors='replace') as f:
                text = f.read()
            for number, line in enumerate(text.splitlines(), 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                header = m.group(1)
                where = f'{folder}/{name}:{number}'
                if '/' in header and os.path.isfile(os.path.join(root, header)):
                    target = owner_of(header, folders)
                    if target is None:
                        faults.append(f'{where}: includes "{header}" of a folder that declares no dependencies')
                    elif target != folder and target not in declared['DEPENDS']:
                        faults.append(f'{where}: includes "{header}" but {folder} does not declare {target}')
                    continue
                if header not in qt_cache:
                    qt_cache[header] = qt_module_of(header, qt_include)
                module = qt_cache[header]
                if module and module not in declared['QT']:
                    faults.append(f'{where}: includes <{header}> but {folder} does not declare Qt module {module}')
    graph = {folder: [d for d in declared['DEPENDS'] if d in folders] for folder, declared in folders.items()}
    cycle = find_cycle(graph)
    if cycle:
        faults.append('declared dependencies form a cycle: ' + ' -> '.join(cycle))
    return folders, graph, faults


def main():
    parser = argparse.ArgumentParser(description='Checks the declared layers of the source tree.')
    parser.add_argument('--root', default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser.add_argument('--qt-include', default='/usr/include/x86_64-linux-gnu/qt5')
    parser.add_argument('--graph', action='store_true', help='print the declared graph')
    args = parser.parse_args()
    qt_include = args.qt_include if os.path.isdir(args.qt_include) else None
    folders, graph, faults = check(args.root, qt_include)
    if args.graph:
        for folder in sorted(graph):
            print(f'{folder}: {" ".join(graph[folder]) or "-"}  [Qt {" ".join(folders[folder]["QT"]) or "-"}]')
    for fault in faults:
        print('layers: ' + fault, file=sys.stderr)
    if faults:
        print(f'layers: {len(faults)} fault(s) in {len(folders)} folders', file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
