"""The main window's controls as the program's own layouts (res/*.layout) place them, so that the
end-to-end tests follow a control that is added, moved or reordered without a copy of their own.

Only what the tests use is read: the form's client size and each control's class, place and tab
order, with a derived layout applied over its base as the program applies it. The program's
loader checks the rest of the file; form_layout_test.py pins what this reader gives.
"""

import collections
import os
import re

RES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "res")

Control = collections.namedtuple("Control", "name kind rect tab_order")
Form = collections.namedtuple("Form", "client_size controls")

_HEADER = re.compile(r"form\s+\w+\s*:\s*(\w+)(?:\s+extends\s+(\w+))?\s*$")
_CONTROL = re.compile(r"control\s+(\w+)\s*:\s*(\w+)\s*$")
_PROPERTY = re.compile(r"([\w.]+)\s*=\s*(.*?)\s*$")


def _read(path):
    """(class, parent, form properties, [(control name, class, properties)]) of one file."""
    cls = parent = None
    form = {}
    controls = []
    current = form
    with open(path, encoding="utf-8-sig") as f:
        for raw in f:
            line = raw.strip()
            if not line or line.startswith("#"):
                continue
            if cls is None:
                m = _HEADER.match(line)
                if not m:
                    raise ValueError(f"{path}: no form header")
                cls, parent = m.groups()
                continue
            m = _CONTROL.match(line)
            if m:
                current = {}
                controls.append((m.group(1), m.group(2), current))
                continue
            m = _PROPERTY.match(line)
            if m:
                current[m.group(1)] = m.group(2)
    return cls, parent, form, controls


def _layouts():
    found = {}
    for name in sorted(os.listdir(RES)):
        if name.endswith(".layout"):
            cls, parent, form, controls = _read(os.path.join(RES, name))
            found[cls] = (parent, form, controls)
    return found


def load(form_class="TFrmMain"):
    """The form of that class, its layouts applied root first."""
    layouts = _layouts()
    chain = []
    cls = form_class
    while cls is not None:
        chain.append(layouts[cls])
        cls = layouts[cls][0]
    props = {}
    controls = {}  # name -> (class, properties), in creation order
    for _, form, own in reversed(chain):
        props.update(form)
        for name, kind, values in own:
            merged = dict(controls[name][1]) if name in controls else {}
            merged.update(values)
            controls[name] = (kind, merged)
    result = {}
    for name, (kind, values) in controls.items():
        rect = tuple(int(values.get(k, 0)) for k in ("Left", "Top", "Width", "Height"))
        result[name] = Control(name, kind, rect, int(values.get("TabOrder", -1)))
    return Form((int(props["ClientWidth"]), int(props["ClientHeight"])), result)


MAIN = load()
CLIENT_SIZE = MAIN.client_size


def rect(name):
    """A control's (x, y, width, height) at 96 dpi."""
    return MAIN.controls[name].rect


def tab_order(form=MAIN):
    """The names of the controls Tab moves through, in order."""
    ordered = sorted((c for c in form.controls.values() if c.tab_order >= 0),
                     key=lambda c: c.tab_order)
    return tuple(c.name for c in ordered)
