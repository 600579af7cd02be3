#!/usr/bin/python3
"""Tests of scripts/check-layers.py on small source trees, and the real tree."""

import os
import subprocess
import sys
import tempfile
import unittest

SOURCE = os.environ.get('PELLUCAST_SOURCE_DIR') or os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCRIPT = os.path.join(SOURCE, 'scripts', 'check-layers.py')
QT = '/usr/include/x86_64-linux-gnu/qt5'


def run(root, qt=QT):
    done = subprocess.run([sys.executable, SCRIPT, '--root', root, '--qt-include', qt],
                          capture_output=True, text=True)
    return done.returncode, done.stderr


class Tree:
    def __init__(self):
        self.dir = tempfile.TemporaryDirectory()
        self.root = self.dir.name

    def write(self, path, text):
        full = os.path.join(self.root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, 'w', encoding='utf-8') as f:
            f.write(text)

    def folder(self, path, declaration, sources):
        self.write(path + '/CMakeLists.txt', declaration + '\n')
        for name, text in sources.items():
            self.write(path + '/' + name, text)


def good_tree():
    t = Tree()
    t.folder('core/base', 'pc_subsystem_library(QT Core)',
             {'Text.h': '#pragma once\n#include <QString>\n', 'Text.cpp': '#include "core/base/Text.h"\n'})
    t.folder('la/store', 'pc_subsystem_library(DEPENDS core/base QT Core)',
             {'Store.h': '#pragma once\n#include "core/base/Text.h"\n'})
    t.folder('widgets', '# the common widgets\npc_subsystem_library(DEPENDS core/base la/store\n  QT Core Gui Widgets)',
             {'View.cpp': '#include "la/store/Store.h"\n#include <QWidget>\n#include "ui_View.h"\n'})
    t.folder('app', 'pc_subsystem_library(DEPENDS widgets core/base la/store QT Core Gui Widgets)',
             {'Main.cpp': '#include "widgets/View.cpp"\n#include <QApplication>\n'})
    return t


class CheckLayers(unittest.TestCase):
    def test_a_declared_tree_passes(self):
        t = good_tree()
        code, err = run(t.root)
        self.assertEqual(code, 0, err)

    def test_undeclared_include_fails(self):
        t = good_tree()
        # la/store reaches up into the widgets it does not declare.
        t.write('la/store/Wrong.cpp', '#include "la/store/Store.h"\n#include "widgets/View.cpp"\n')
        code, err = run(t.root)
        self.assertEqual(code, 1)
        self.assertIn('la/store/Wrong.cpp:2: includes "widgets/View.cpp" but la/store does not declare widgets', err)

    def test_undeclared_qt_module_fails(self):
        t = good_tree()
        t.write('la/store/Box.cpp', '#include <QMessageBox>\n')
        code, err = run(t.root)
        self.assertEqual(code, 1)
        self.assertIn('la/store/Box.cpp:1: includes <QMessageBox> but la/store does not declare Qt module Widgets', err)

    def test_engine_declaring_widgets_fails(self):
        t = good_tree()
        t.write('la/store/CMakeLists.txt', 'pc_subsystem_library(DEPENDS core/base QT Core Widgets)\n')
        code, err = run(t.root)
        self.assertEqual(code, 1)
        self.assertIn('la/store/CMakeLists.txt: declares QtWidgets below the widget layer', err)

    def test_cycle_fails(self):
        t = good_tree()
        t.write('core/base/CMakeLists.txt', 'pc_subsystem_library(DEPENDS la/store QT Core)\n')
        code, err = run(t.root)
        self.assertEqual(code, 1)
        self.assertIn('declared dependencies form a cycle: core/base -> la/store -> core/base', err)

    def test_depending_on_the_top_or_an_unknown_folder_fails(self):
        t = good_tree()
        t.write('widgets/CMakeLists.txt', 'pc_subsystem_library(DEPENDS core/base la/store app la/nowhere QT Core Gui Widgets)\n')
        code, err = run(t.root)
        self.assertEqual(code, 1)
        self.assertIn('widgets/CMakeLists.txt: declares "app"; nothing may depend on the top layer', err)
        self.assertIn('widgets/CMakeLists.txt: declares "la/nowhere", which is no declared folder', err)

    def test_sub_folder_is_a_folder_of_its_own(self):
        t = good_tree()
        t.folder('la/store/ui', 'pc_subsystem_library(DEPENDS widgets QT Core Gui Widgets)', {'Dlg.h': '#include <QDialog>\n'})
        t.write('la/store/UsesUi.cpp', '#include "la/store/ui/Dlg.h"\n')
        code, err = run(t.root)
        self.assertEqual(code, 1)
        self.assertIn('includes "la/store/ui/Dlg.h" but la/store does not declare la/store/ui', err)

    def test_the_source_tree_passes(self):
        code, err = run(SOURCE)
        self.assertEqual(code, 0, err)


if __name__ == '__main__':
    unittest.main()
