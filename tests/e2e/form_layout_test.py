#!/usr/bin/env python3
"""What the end-to-end tests read from the program's layouts, pinned value by value: a change to
a layout shows here first, and a reader that misreads one fails before any window is driven."""

import sys
import unittest

sys.dont_write_bytecode = True  # nothing written into the source tree
import form_layout  # noqa: E402


class MainWindowLayout(unittest.TestCase):
    def test_client_size(self):
        self.assertEqual(form_layout.CLIENT_SIZE, (350, 325))

    def test_each_control_its_class_and_place(self):
        got = {c.name: (c.kind, c.rect) for c in form_layout.MAIN.controls.values()}
        self.assertEqual(got, {
            "memMsg": ("TMemo", (8, 128, 334, 193)),
            "btnCount": ("TButton", (200, 40, 75, 25)),
            "edtNum": ("TEdit", (24, 24, 121, 21)),
        })

    def test_tab_order(self):
        self.assertEqual(form_layout.tab_order(), ("memMsg", "btnCount", "edtNum"))

    def test_base_form_alone(self):
        base = form_layout.load("TFrmBase")
        self.assertEqual(base.client_size, (350, 325))
        self.assertEqual(list(base.controls), ["memMsg"])


if __name__ == "__main__":
    unittest.main()
