#!/usr/bin/python3
"""Generates the control layouts of the program's dialogs and panels (the classes whose names
begin with RC) from one description per window, and checks that the committed files are what
the descriptions give.

    scripts/gen_layouts.py [--check] [FILE.layout ...]

Without files every "*.layout" under src/ is read. Each description NAME.layout writes NAME.h
and NAME.cpp beside it. With --check nothing is written: the script lists every generated file
that differs from what it would write and exits with 1 (the test suite runs it so). Run it with
/usr/bin/python3 from anywhere; paths in the output are relative to the repository root.

The description
---------------
Lines starting with "#" are comments; blank lines are ignored. Sections start in column 0;
their entries are indented. Texts are in double quotes (backslash escapes " and \\).

    class RCChangeColor wxDialog        the class and its base: wxDialog, wxPanel or wxFrame
    about The controls of ...           the header comment (about lines join into one text)
    include toolui/kvui_number_ctrl.h   a further header of the class's header
    kind KVUIPercentCtrl wxTextCtrl toolui/kvui_number_ctrl.h
                                        a control class of the program, built with the
                                        arguments of the toolkit class it is like, from a header
                                        (like wxWindow: parent, id, position, size, style)
    defaults size=-1,-1 style=wxDEFAULT_DIALOG_STYLE title=""
                                        default constructor arguments (the owners pass theirs)
    sizehints -1,-1 -1,-1               SetSizeHints(minimum, maximum); default wxDefaultSize
    extrastyle wxWS_EX_BLOCK_EVENTS     added to the window's extra style
    fit no                              the window is not fitted to its sizer (default yes)
    fit least                           not fitted, but made at least as large as its sizer's
                                        minimum (a size given for another platform's controls)
    background wxSYS_COLOUR_WINDOW      the window's background, a system colour, set before
                                        its controls are made
    centre wxBOTH                       Centre(...) after the sizer is installed (default none)
    layout no                           the window's own sizer is installed without Layout()

    controls                            one line per member, in creation order (= tab order)
      m_name KIND [attributes]
        call Method(arguments)          further set-up: m_name->Method(arguments);

    tree                                the window's own sizer tree (see below)
    tree m_panel [fit]                  the sizer tree of a panel member (SetSizer, Layout and,
                                        with fit, Fit); panel trees come before the window's
    after                               C++ statements run after the panel trees, before the
      m_splitter->SplitHorizontally(m_upper, m_lower, -1);   window's own tree is installed
    handlers                            added virtual operations, in slot order; the default
      OnChar wxKeyEvent                 body only skips the event
    connect                             Connect(wxID_ANY, wxID_ANY, event type, handler, none,
      m_percentComponent1 wxEVT_CHAR OnChar      this); the destructor disconnects in the same
      this wxEVT_LEFT_DOWN OnLeftDown   order; "this" is the window itself, the event type
                                        "mouseevents" every mouse event kind one by one

Control attributes: id=NUMBER|wxID_... (default wxID_ANY), label="...", value="..." (a text
entry's text, a slider's value), range=N (gauge), min=N max=N (slider, spin control),
bitmap=EXPRESSION (default wxNullBitmap), style=FLAGS (default 0), name="..." (default: the
toolkit's name of the class), parent=m_member (default: the window), size=W,H, minsize=W,H,
fits="...", rows=N (lists, trees and grids: the rows shown at least, default 4), select=N (choices: SetSelection(N) after creation), default (a button becomes the
window's default button), hidden (Hide() after creation), wrap=N (a static text's wrap width,
default -1: no wrapping), bold (a static text in the bold face of the normal GUI font, set after
the wrap), on=EVENT:Handler[,EVENT:Handler...] (the control's own connections, see below).

Idioms. Two kinds stand for controls of a fixed make-up that many check pages share:

    severity      a read-only wxBitmapComboBox without items showing "Combo!", 44 wide, whose
                  wxEVT_COMBOBOX goes to OnCombo
    checklabel    a wxStaticText whose wxEVT_LEFT_DOWN and wxEVT_LEFT_UP go to OnLeftDown and
                  OnLeftUp

Attributes given with them are added (id=, a further on=). Connections. The lines of the
connect section come first, in their order; then every control's own connections (its idiom's,
then its on= list), control by control in creation order. A layout with such connections lists
its handlers in the order of their first connection, which the generator checks.

Sizes. size=W,H is the designer's size. It is a lower bound, never a cap: a control is never
smaller than what it shows, so a longer translation is never clipped (the Windows layouts the
sizes come from were measured in dialog units). For controls that show a label or items (static
texts, buttons, check boxes, choices, ...) the bound grows with the control's best size, also
after its texts change; for text entries and spin controls it grows with fits="TEXT", the
widest text the entry must show whole (an entry's best size says nothing about its content).
-1 leaves an axis to the control's best size. minsize=W,H sets the toolkit's minimum size
exactly (SetMinSize). Lists, trees and grids (wxListCtrl, wxListBox, wxTreeCtrl, wxGrid and kinds
like them) are never lower than the height that shows four of their rows at their font, below
their heading; rows=N asks N rows instead (rows=0: none). A panel split horizontally
from another is never lower than its sizer needs, so the sash keeps those rows shown. The rules live in
toolui/layout_support.h.

The tree. Each line is a sizer, a spacer or a member, followed by its sizer item (proportion,
flags, border); the root has none. Children are indented below their sizer.

    vbox | hbox                                   box sizers
    staticbox vertical|horizontal label="..."     a box sizer with a static box of the window
    flexgrid RxC [gaps=V/H] [growcols=I[:P],..] [growrows=I[:P],..] [flexdir=..] [growmode=..]
    grid RxC [gaps=V/H]
    gridbag [gaps=V/H] [growcols=..] [growrows=..] [growat=end] [flexdir=..] [growmode=..]
    spacer WxH (p, flags, b)
    m_member (p, flags, b)
    checkrow m_selector m_label [flags=F] [selflags=F] [labelflags=F] [labelprop=N] (p, flags, b)

A checkrow is a horizontal box holding a severity selector and its label, each with proportion 0,
wxALIGN_CENTER_VERTICAL|wxALL and border 5 unless flags= (both), selflags=, labelflags= or
labelprop= (the label's proportion) say otherwise; items indented below it follow the label in the
same box.

A gridbag sizer's growable rows and columns are declared before its items unless growat=end puts
them after the last item (a grid-bag sizer starts with one column and refuses a later one before
its cells are in). The items of a gridbag sizer give their cell instead of a proportion: (R:C, flags, b) or, spanning
rows and columns, (R:C/RSxCS, flags, b).

Flags are the toolkit's sizer flags joined with "|", or 0. In a box sizer the flags the box ignores
and the toolkit refuses (an alignment along the box, and one across it beside wxEXPAND) are left
out; the layout is the same. Sizers are added to their parent
once their own items are in. Generated files carry a comment naming this script and their
description; never edit them by hand.
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# Toolkit classes the layouts build: header, constructor parameters, how the designer size is
# bounded ("best": by the best size; "text": by the fits= text) and the default window name.
# Parameter names: parent id label value bitmap range slider spin pos size choices style
# validator name.
KINDS = {
    "wxStaticText": ("wx/stattext.h", "parent id label pos size style name", "best",
                     "wxStaticTextNameStr"),
    "wxButton": ("wx/button.h", "parent id label pos size style validator name", "best",
                 "wxButtonNameStr"),
    "wxBitmapButton": ("wx/bmpbuttn.h", "parent id bitmap pos size style validator name",
                       "best", "wxButtonNameStr"),
    "wxToggleButton": ("wx/tglbtn.h", "parent id label pos size style validator name", "best",
                       "wxCheckBoxNameStr"),
    "wxCheckBox": ("wx/checkbox.h", "parent id label pos size style validator name", "best",
                   "wxCheckBoxNameStr"),
    "wxRadioButton": ("wx/radiobut.h", "parent id label pos size style validator name", "best",
                      "wxRadioButtonNameStr"),
    "wxTextCtrl": ("wx/textctrl.h", "parent id value pos size style validator name", "text",
                   "wxTextCtrlNameStr"),
    "wxChoice": ("wx/choice.h", "parent id pos size choices style validator name", "best",
                 "wxChoiceNameStr"),
    "wxComboBox": ("wx/combobox.h", "parent id value pos size choices style validator name",
                   "best", "wxComboBoxNameStr"),
    "wxListBox": ("wx/listbox.h", "parent id pos size choices style validator name", "best",
                  "wxListBoxNameStr"),
    "wxStaticBitmap": ("wx/statbmp.h", "parent id bitmap pos size style name", "best",
                       "wxStaticBitmapNameStr"),
    "wxStaticLine": ("wx/statline.h", "parent id pos size style name", "best",
                     "wxStaticLineNameStr"),
    "wxStaticBox": ("wx/statbox.h", "parent id label pos size style name", "best",
                    "wxStaticBoxNameStr"),
    "wxGauge": ("wx/gauge.h", "parent id range pos size style validator name", "best",
                "wxGaugeNameStr"),
    "wxSlider": ("wx/slider.h", "parent id slider pos size style validator name", "best",
                 "wxSliderNameStr"),
    "wxSpinButton": ("wx/spinbutt.h", "parent id pos size style name", "best",
                     "wxSPIN_BUTTON_NAME"),
    "wxSpinCtrl": ("wx/spinctrl.h", "parent id value pos size style spin name", "text",
                   "\"wxSpinCtrl\""),
    "wxListCtrl": ("wx/listctrl.h", "parent id pos size style validator name", "best",
                   "wxListCtrlNameStr"),
    "wxTreeCtrl": ("wx/treectrl.h", "parent id pos size style validator name", "best",
                   "wxTreeCtrlNameStr"),
    "wxToolBar": ("wx/toolbar.h", "parent id pos size style name", "best", "wxToolBarNameStr"),
    "wxSplitterWindow": ("wx/splitter.h", "parent id pos size style name", "best",
                         "\"splitter\""),
    "wxPanel": ("wx/panel.h", "parent id pos size style name", "best", "wxPanelNameStr"),
    "wxScrolledWindow": ("wx/scrolwin.h", "parent id pos size style name", "best",
                         "wxPanelNameStr"),
    "wxNotebook": ("wx/notebook.h", "parent id pos size style name", "best",
                   "wxNotebookNameStr"),
    "wxGrid": ("wx/grid.h", "parent id pos size style name", "best", "wxGridNameStr"),
    "wxAuiNotebook": ("wx/aui/auibook.h", "parent id pos size style", "best", None),
    # A window of the program's own built from (parent, id, position, size, style), such as a
    # view: declare it with kind NAME wxWindow HEADER.
    "wxWindow": ("wx/window.h", "parent id pos size style", "best", None),
    "wxBitmapComboBox": ("wx/bmpcbox.h", "parent id value pos size choices style validator name",
                         "best", "wxBitmapComboBoxNameStr"),
}

# Controls that show rows: never lower than kLayoutLeastRows of them unless rows=N says.
ROWS_KINDS = ("wxGrid", "wxListCtrl", "wxListBox", "wxTreeCtrl")

# Controls of a fixed make-up: the toolkit class, the attributes they start with and their own
# connections.
IDIOMS = {
    "severity": ("wxBitmapComboBox",
                 [("value", '"Combo!"'), ("size", "44,-1"), ("style", "wxCB_READONLY")],
                 [("wxEVT_COMBOBOX", "OnCombo")]),
    "checklabel": ("wxStaticText", [],
                   [("wxEVT_LEFT_DOWN", "OnLeftDown"), ("wxEVT_LEFT_UP", "OnLeftUp")]),
}

# The mouse event kinds of one window, in the order they are connected one by one.
MOUSE_EVENTS = ["wxEVT_LEFT_DOWN", "wxEVT_LEFT_UP", "wxEVT_MIDDLE_DOWN", "wxEVT_MIDDLE_UP",
                "wxEVT_RIGHT_DOWN", "wxEVT_RIGHT_UP", "wxEVT_AUX1_DOWN", "wxEVT_AUX1_UP",
                "wxEVT_AUX2_DOWN", "wxEVT_AUX2_UP", "wxEVT_MOTION", "wxEVT_LEFT_DCLICK",
                "wxEVT_MIDDLE_DCLICK", "wxEVT_RIGHT_DCLICK", "wxEVT_AUX1_DCLICK",
                "wxEVT_AUX2_DCLICK", "wxEVT_LEAVE_WINDOW", "wxEVT_ENTER_WINDOW",
                "wxEVT_MOUSEWHEEL"]

BASES = {
    "wxDialog": ("wx/dialog.h", "wxDEFAULT_DIALOG_STYLE", True),
    "wxFrame": ("wx/frame.h", "wxDEFAULT_FRAME_STYLE", True),
    "wxPanel": ("wx/panel.h", "wxTAB_TRAVERSAL", False),
}

EVENT_CLASSES = {
    "wxKeyEvent": "wxKeyEventHandler", "wxFocusEvent": "wxFocusEventHandler",
    "wxCommandEvent": "wxCommandEventHandler", "wxMouseEvent": "wxMouseEventHandler",
    "wxSizeEvent": "wxSizeEventHandler", "wxPaintEvent": "wxPaintEventHandler",
    "wxCloseEvent": "wxCloseEventHandler", "wxScrollEvent": "wxScrollEventHandler",
    "wxGridEvent": "wxGridEventHandler", "wxListEvent": "wxListEventHandler",
    "wxSpinEvent": "wxSpinEventHandler", "wxSplitterEvent": "wxSplitterEventHandler",
    "wxNotebookEvent": "wxNotebookEventHandler", "wxTreeEvent": "wxTreeEventHandler",
    "wxGridSizeEvent": "wxGridSizeEventHandler", "wxInitDialogEvent": "wxInitDialogEventHandler",
    "wxIdleEvent": "wxIdleEventHandler",
    "wxAuiNotebookEvent": "wxAuiNotebookEventHandler",
}


class LayoutError(Exception):
    pass


def fail(where, message):
    raise LayoutError("%s: %s" % (where, message))


TOKEN = re.compile(r'\s*(?:([A-Za-z_][A-Za-z0-9_]*)=("(?:[^"\\]|\\.)*"|\S+)|("(?:[^"\\]|\\.)*")|(\S+))')


def tokens(text, where):
    """Splits attributes: key=value pairs (values quoted or bare), quoted texts and words."""
    out = []
    pos = 0
    text = text.rstrip()
    while pos < len(text):
        m = TOKEN.match(text, pos)
        if not m or m.end() == pos:
            fail(where, "cannot read %r" % text[pos:])
        pos = m.end()
        if m.group(1):
            out.append((m.group(1), m.group(2)))
        elif m.group(3):
            out.append((None, m.group(3)))
        elif m.group(4):
            out.append((None, m.group(4)))
    return out


def unquote(value, where):
    if len(value) < 2 or value[0] != '"' or value[-1] != '"':
        fail(where, "expected a quoted text, got %s" % value)
    return value[1:-1].replace('\\"', '"').replace("\\\\", "\\")


def cxx_string(text):
    """A C++ literal of the UTF-8 text, made into a toolkit string."""
    body = text.replace("\\", "\\\\").replace('"', '\\"')
    if all(32 <= ord(c) < 127 for c in text):
        return 'wxString("%s")' % body if text else "wxEmptyString"
    out = []
    for c in body:
        if 32 <= ord(c) < 127:
            # A hex digit right after a hex escape would be read as part of it.
            if out and out[-1].startswith("\\x") and c in "0123456789abcdefABCDEF":
                out.append('" "')
            out.append(c)
        else:
            out += ["\\x%02x" % b for b in c.encode("utf-8")]
    return 'wxString::FromUTF8("%s")' % "".join(out)


def size_expr(value, where):
    m = re.fullmatch(r"(-?\d+),(-?\d+)", value)
    if not m:
        fail(where, "expected a size W,H, got %s" % value)
    w, h = int(m.group(1)), int(m.group(2))
    if (w, h) == (-1, -1):
        return "wxDefaultSize"
    return "wxSize(%d, %d)" % (w, h)


CENTRE = ("wxALIGN_CENTER", "wxALIGN_CENTRE")
ALONG = {"h": ("wxALIGN_RIGHT", "wxALIGN_CENTER_HORIZONTAL", "wxALIGN_CENTRE_HORIZONTAL"),
         "v": ("wxALIGN_BOTTOM", "wxALIGN_CENTER_VERTICAL", "wxALIGN_CENTRE_VERTICAL")}


def box_flags(flags, direction):
    """The flags of an item of a box sizer without those the box ignores, which the toolkit
    refuses: an alignment along the box's direction, and with wxEXPAND an alignment across it.
    wxALIGN_CENTER there is the centring across the box alone. The layout stays the same."""
    if flags == "0":
        return flags
    parts = [f.strip() for f in flags.split("|")]
    across = ALONG["v" if direction == "h" else "h"]
    out = []
    for f in parts:
        if f in CENTRE:
            f = across[1]
        if f in ALONG[direction] or ("wxEXPAND" in parts and f in across):
            continue
        if f not in out:
            out.append(f)
    return "|".join(out) if out else "0"


class Control:
    def __init__(self, name, kind, attrs, where):
        self.name, self.kind, self.where = name, kind, where
        self.attrs = attrs
        self.calls = []
        self.connects = []  # (event type, handler) of the control itself
        if kind in IDIOMS:
            self.kind, start, self.connects = IDIOMS[kind][0], IDIOMS[kind][1], \
                list(IDIOMS[kind][2])
            given = {k for k, _ in attrs}
            self.attrs = [a for a in start if a[0] not in given] + attrs
        for key, value in self.attrs:
            if key == "on":
                for pair in value.split(","):
                    event, _, handler = pair.partition(":")
                    if not event or not handler:
                        fail(where, "on=EVENT:Handler[,EVENT:Handler...]")
                    self.connects.append((event, handler))


class Item:
    """A tree line: a sizer (with children), a spacer or a member, with its sizer item."""

    def __init__(self, head, args, item, where, indent):
        self.head, self.args, self.item, self.where, self.indent = head, args, item, where, indent
        self.children = []


class Layout:
    def __init__(self, path):
        self.path = path
        self.cls = None
        self.base = None
        self.about = []
        self.includes = []
        self.kinds = {}
        self.defaults = {}
        self.sizehints = ("wxDefaultSize", "wxDefaultSize")
        self.extrastyle = None
        self.fit = True
        self.fit_least = False
        self.background = None
        self.layout = True
        self.centre = None
        self.controls = []
        self.trees = []  # (panel member or None, fit, root Item)
        self.after = []
        self.handlers = []  # (name, event class)
        self.connects = []  # (member, event type, handler)


def parse(path):
    lay = Layout(path)
    rel = os.path.relpath(path, ROOT)
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    section = None
    tree_stack = None
    for number, raw in enumerate(lines, 1):
        where = "%s:%d" % (rel, number)
        if not raw.strip() or raw.lstrip().startswith("#"):
            continue
        if "\t" in raw:
            fail(where, "tabs are not allowed; indent with spaces")
        indent = len(raw) - len(raw.lstrip(" "))
        line = raw.strip()
        if indent == 0:
            word, _, rest = line.partition(" ")
            rest = rest.strip()
            section = None
            if word == "class":
                parts = rest.split()
                if len(parts) != 2 or parts[1] not in BASES:
                    fail(where, "class NAME BASE with BASE one of %s" % ", ".join(BASES))
                lay.cls, lay.base = parts
            elif word == "about":
                lay.about.append(rest)
            elif word == "include":
                lay.includes.append(rest)
            elif word == "kind":
                parts = rest.split()
                if len(parts) != 3 or parts[1] not in KINDS:
                    fail(where, "kind NAME TOOLKIT-CLASS HEADER")
                lay.kinds[parts[0]] = (parts[1], parts[2])
            elif word == "defaults":
                for key, value in tokens(rest, where):
                    if key not in ("size", "style", "title"):
                        fail(where, "defaults takes size=, style= and title=")
                    lay.defaults[key] = value
            elif word == "sizehints":
                parts = rest.split()
                if len(parts) != 2:
                    fail(where, "sizehints MIN MAX")
                lay.sizehints = (size_expr(parts[0], where), size_expr(parts[1], where))
            elif word == "extrastyle":
                lay.extrastyle = rest
            elif word == "fit" and rest == "least":
                lay.fit, lay.fit_least = False, True
            elif word in ("fit", "layout"):
                if rest not in ("yes", "no"):
                    fail(where, "%s yes|no" % word)
                setattr(lay, word, rest == "yes")
            elif word == "background":
                if not re.fullmatch(r"wxSYS_COLOUR_[A-Z0-9_]+", rest):
                    fail(where, "background wxSYS_COLOUR_...")
                lay.background = rest
            elif word == "centre":
                lay.centre = None if rest == "no" else rest
            elif word in ("controls", "after", "handlers", "connect"):
                section = word
            elif word == "tree":
                parts = rest.split()
                panel = parts[0] if parts else None
                fit = len(parts) > 1 and parts[1] == "fit"
                if len(parts) > 2 or (len(parts) == 2 and not fit):
                    fail(where, "tree [m_panel [fit]]")
                section = "tree"
                lay.trees.append([panel, fit, None])
                tree_stack = []
            else:
                fail(where, "unknown section %r" % word)
            continue
        if section == "controls":
            if lay.controls and indent > lay.controls[-1].indent:
                word, _, rest = line.partition(" ")
                if word != "call":
                    fail(where, "set-up lines of a control start with call")
                lay.controls[-1].calls.append(rest.strip())
                continue
            parts = line.split(None, 2)
            if len(parts) < 2:
                fail(where, "m_name KIND [attributes]")
            c = Control(parts[0], parts[1], tokens(parts[2] if len(parts) > 2 else "", where),
                        where)
            c.indent = indent
            lay.controls.append(c)
        elif section == "after":
            lay.after.append(line)
        elif section == "handlers":
            parts = line.split()
            if len(parts) != 2 or parts[1] not in EVENT_CLASSES:
                fail(where, "handler NAME EVENT-CLASS (one of %s)" % ", ".join(EVENT_CLASSES))
            lay.handlers.append((parts[0], parts[1]))
        elif section == "connect":
            parts = line.split()
            if len(parts) != 3:
                fail(where, "connect lines: m_member EVENT-TYPE HANDLER")
            lay.connects.append(tuple(parts))
        elif section == "tree":
            m = re.fullmatch(r"(\S+)(.*?)(?:\(([^()]*)\))?", line)
            head, args, item = m.group(1), m.group(2).strip(), m.group(3)
            node = Item(head, args, None, where, indent)
            if item is not None:
                fields = [x.strip() for x in item.split(",")]
                if len(fields) != 3:
                    fail(where, "a sizer item is (proportion, flags, border)")
                node.item = fields
            while tree_stack and tree_stack[-1].indent >= indent:
                tree_stack.pop()
            if not tree_stack:
                if lay.trees[-1][2] is not None:
                    fail(where, "a tree has one root")
                if node.item is not None:
                    fail(where, "the root sizer has no sizer item")
                lay.trees[-1][2] = node
            else:
                if node.item is None:
                    fail(where, "every item below the root needs (proportion, flags, border)")
                tree_stack[-1].children.append(node)
            tree_stack.append(node)
        else:
            fail(where, "indented line outside a section")
    if not lay.cls:
        fail(rel, "no class line")
    if not any(t[0] is None for t in lay.trees):
        fail(rel, "no tree for the window itself")
    if lay.trees[-1][0] is not None:
        fail(rel, "the window's own tree comes after the panel trees")
    return lay


class Generator:
    def __init__(self, lay):
        self.lay = lay
        self.members = {c.name: c for c in lay.controls}
        self.sizer_count = 0
        self.headers = set()
        self.needs_support = False

    def kind_of(self, kind, where):
        if kind in KINDS:
            return kind, KINDS[kind]
        if kind in self.lay.kinds:
            like, header = self.lay.kinds[kind]
            entry = KINDS[like]
            return like, (header,) + entry[1:]
        fail(where, "unknown control kind %s (declare it with kind)" % kind)

    def control_code(self, c):
        lay = self.lay
        like, (header, params, measure, default_name) = self.kind_of(c.kind, c.where)
        self.headers.add(header)
        known = {"id", "label", "value", "range", "min", "max", "bitmap", "style", "name",
                 "parent", "size", "minsize", "fits", "select", "default", "hidden", "wrap",
                 "on", "rows"}
        a = {}
        for key, value in c.attrs:
            if key is None:
                if value in ("default", "hidden", "bold"):
                    a[value] = True
                    continue
                fail(c.where, "unexpected %s" % value)
            if key not in known:
                fail(c.where, "unknown attribute %s" % key)
            a[key] = value
        parent = a.get("parent", "this")
        if parent != "this":
            if parent not in self.members or lay.controls.index(self.members[parent]) >= \
                    lay.controls.index(c):
                fail(c.where, "parent %s must be a member declared before" % parent)
        args = []
        for p in params.split():
            if p == "parent":
                args.append(parent)
            elif p == "id":
                args.append(a.get("id", "wxID_ANY"))
            elif p == "label":
                args.append(cxx_string(unquote(a["label"], c.where)) if "label" in a
                            else "wxEmptyString")
            elif p == "value":
                args.append(cxx_string(unquote(a["value"], c.where)) if "value" in a
                            else "wxEmptyString")
            elif p == "bitmap":
                args.append(a.get("bitmap", "wxNullBitmap"))
            elif p == "range":
                args.append(a.get("range", "100"))
            elif p == "slider":
                args += [a.get("value", "0"), a.get("min", "0"), a.get("max", "100")]
            elif p == "spin":
                args += [a.get("min", "0"), a.get("max", "100"), a.get("min", "0")]
            elif p == "pos":
                args.append("wxDefaultPosition")
            elif p == "size":
                args.append("wxDefaultSize")
            elif p == "choices":
                args += ["0", "nullptr"]
            elif p == "style":
                args.append(a.get("style", "0"))
            elif p == "validator":
                args.append("wxDefaultValidator")
            elif p == "name":
                args.append(cxx_string(unquote(a["name"], c.where)) if "name" in a
                            else default_name)
        lines = []
        rows = None
        if like in ROWS_KINDS:
            rows = a.get("rows", "kLayoutLeastRows")
            if rows != "kLayoutLeastRows" and not re.fullmatch(r"\d+", rows):
                fail(c.where, "rows=N")
        elif "rows" in a:
            fail(c.where, "rows= is for lists, trees and grids")
        if "size" in a or "fits" in a or rows not in (None, "0"):
            self.needs_support = True
            size = size_expr(a.get("size", "-1,-1"), c.where)
            fits = cxx_string(unquote(a["fits"], c.where)) if "fits" in a else "wxEmptyString"
            bound = "LayoutBound::Best" if measure == "best" else "LayoutBound::Text"
            least = ", %s" % rows if rows not in (None, "0") else ""
            lines.append("%s = new LayoutSized<%s>(LayoutSize{%s, %s, %s%s}, %s);" % (
                c.name, c.kind, size, bound, fits, least, ", ".join(args)))
        elif c.kind == "wxPanel" and any(
                re.search(r"\b%s->SplitHorizontally\([^)]*\b%s\b" % (parent, c.name), line)
                for line in lay.after):
            self.needs_support = True
            lines.append("%s = new LayoutPane<wxPanel>(%s);" % (c.name, ", ".join(args)))
        else:
            lines.append("%s = new %s(%s);" % (c.name, c.kind, ", ".join(args)))
        if like == "wxStaticText":
            wrap_width = a.get("wrap", "-1")
            if not re.fullmatch(r"-?\d+", wrap_width):
                fail(c.where, "wrap=N")
            lines.append("%s->Wrap(%s);" % (c.name, wrap_width))
        elif "wrap" in a:
            fail(c.where, "wrap= is for static texts")
        if a.get("bold"):
            if like != "wxStaticText":
                fail(c.where, "bold is for static texts")
            lines.append("%s->SetFont(wxFont(wxNORMAL_FONT->GetPointSize(), wxFONTFAMILY_DEFAULT, "
                         "wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD, false, wxEmptyString));" % c.name)
        if "minsize" in a:
            lines.append("%s->SetMinSize(%s);" % (c.name, size_expr(a["minsize"], c.where)))
        if "select" in a:
            lines.append("%s->SetSelection(%s);" % (c.name, a["select"]))
        if a.get("default"):
            lines.append("%s->SetDefault();" % c.name)
        for call in c.calls:
            lines.append("%s->%s;" % (c.name, call.rstrip(";")))
        if a.get("hidden"):
            lines.append("%s->Hide();" % c.name)
        return lines

    def sizer_code(self, node, owner, out, used):
        """Emits the sizer of node and its items; returns the sizer's variable name."""
        self.sizer_count += 1
        var = "sizer%d" % self.sizer_count
        head = node.head
        attrs = dict(tokens(node.args, node.where)) if node.args else {}
        words = [v for k, v in tokens(node.args, node.where) if k is None] if node.args else []
        late_grow = []
        if head in ("vbox", "hbox"):
            self.headers.add("wx/sizer.h")
            out.append("auto* %s = new wxBoxSizer(%s);" % (
                var, "wxVERTICAL" if head == "vbox" else "wxHORIZONTAL"))
        elif head == "staticbox":
            self.headers.add("wx/statbox.h")
            self.headers.add("wx/sizer.h")
            if not words or words[0] not in ("vertical", "horizontal"):
                fail(node.where, "staticbox vertical|horizontal label=\"...\"")
            label = cxx_string(unquote(attrs["label"], node.where)) if "label" in attrs \
                else "wxEmptyString"
            out.append("auto* %s = new wxStaticBoxSizer(%s, %s, %s);" % (
                var, "wxVERTICAL" if words[0] == "vertical" else "wxHORIZONTAL", owner, label))
        elif head == "checkrow":
            self.headers.add("wx/sizer.h")
            if len(words) != 2:
                fail(node.where, "checkrow m_selector m_label [flags=..] [selflags=..] "
                     "[labelflags=..] [labelprop=N]")
            for key in attrs:
                if key is not None and key not in ("flags", "selflags", "labelflags",
                                                   "labelprop"):
                    fail(node.where, "checkrow takes flags=, selflags=, labelflags=, labelprop=")
            both = attrs.get("flags", "wxALIGN_CENTER_VERTICAL|wxALL")
            out.append("auto* %s = new wxBoxSizer(wxHORIZONTAL);" % var)
            for member, prop, flags in (
                    (words[0], "0", attrs.get("selflags", both)),
                    (words[1], attrs.get("labelprop", "0"), attrs.get("labelflags", both))):
                if member not in self.members:
                    fail(node.where, "no control %s" % member)
                if member in used:
                    fail(node.where, "%s is in a sizer twice" % member)
                used.add(member)
                out.append("%s->Add(%s, %s, %s, 5);" % (var, member, prop, box_flags(flags, "h")))
        elif head == "gridbag":
            self.headers.add("wx/gbsizer.h")
            vgap, hgap = attrs.get("gaps", "0/0").split("/")
            out.append("auto* %s = new wxGridBagSizer(%s, %s);" % (var, vgap, hgap))
            if attrs.get("growat", "start") not in ("start", "end"):
                fail(node.where, "growat=start|end")
            # A grid-bag sizer starts with one column: a growable column beyond it is declared
            # once the cells are in (growat=end), or the toolkit refuses it.
            grow_lines = late_grow if attrs.get("growat") == "end" else out
            for key, call in (("growcols", "AddGrowableCol"), ("growrows", "AddGrowableRow")):
                if key in attrs:
                    for g in attrs[key].split(","):
                        index, _, prop = g.partition(":")
                        grow_lines.append("%s->%s(%s%s);" % (var, call, index,
                                                             ", " + prop if prop else ""))
            out.append("%s->SetFlexibleDirection(%s);" % (var, attrs.get("flexdir", "wxBOTH")))
            out.append("%s->SetNonFlexibleGrowMode(%s);" % (
                var, attrs.get("growmode", "wxFLEX_GROWMODE_SPECIFIED")))
        elif head in ("flexgrid", "grid"):
            self.headers.add("wx/sizer.h")
            if not words or not re.fullmatch(r"\d+x\d+", words[0]):
                fail(node.where, "%s RxC" % head)
            rows, cols = words[0].split("x")
            vgap, hgap = attrs.get("gaps", "0/0").split("/")
            cls = "wxFlexGridSizer" if head == "flexgrid" else "wxGridSizer"
            out.append("auto* %s = new %s(%s, %s, %s, %s);" % (var, cls, rows, cols, vgap, hgap))
            if head == "flexgrid":
                for key, call in (("growcols", "AddGrowableCol"), ("growrows", "AddGrowableRow")):
                    if key in attrs:
                        for g in attrs[key].split(","):
                            index, _, prop = g.partition(":")
                            out.append("%s->%s(%s%s);" % (var, call, index,
                                                          ", " + prop if prop else ""))
                out.append("%s->SetFlexibleDirection(%s);" % (var, attrs.get("flexdir", "wxBOTH")))
                out.append("%s->SetNonFlexibleGrowMode(%s);" % (
                    var, attrs.get("growmode", "wxFLEX_GROWMODE_SPECIFIED")))
        else:
            fail(node.where, "expected a sizer (vbox, hbox, staticbox, flexgrid, grid, gridbag, "
                 "checkrow)")
        direction = {"vbox": "v", "hbox": "h", "checkrow": "h"}.get(head)
        if head == "staticbox":
            direction = "v" if words[0] == "vertical" else "h"
        for child in node.children:
            prop, flags, border = child.item
            flags = "0" if flags in ("0", "no flags") else flags
            if direction:
                flags = box_flags(flags, direction)
            if head == "gridbag":
                m = re.fullmatch(r"(\d+):(\d+)(?:/(\d+)x(\d+))?", prop)
                if not m:
                    fail(child.where, "an item of a gridbag sizer is (R:C[/RSxCS], flags, border)")
                prop = "wxGBPosition(%s, %s), wxGBSpan(%s, %s)" % (
                    m.group(1), m.group(2), m.group(3) or "1", m.group(4) or "1")
            elif re.fullmatch(r"\d+:\d+.*", prop):
                fail(child.where, "a cell (R:C) is only for the items of a gridbag sizer")
            if child.head == "spacer":
                m = re.fullmatch(r"(\d+)x(\d+)", child.args)
                if not m:
                    fail(child.where, "spacer WxH")
                out.append("%s->Add(%s, %s, %s, %s, %s);" % (var, m.group(1), m.group(2), prop,
                                                             flags, border))
            elif child.head.startswith("m_"):
                if child.head not in self.members:
                    fail(child.where, "no control %s" % child.head)
                if child.head in used:
                    fail(child.where, "%s is in a sizer twice" % child.head)
                if child.args:
                    fail(child.where, "a member takes no arguments in the tree")
                used.add(child.head)
                out.append("%s->Add(%s, %s, %s, %s);" % (var, child.head, prop, flags, border))
            else:
                sub = self.sizer_code(child, owner, out, used)
                out.append("%s->Add(%s, %s, %s, %s);" % (var, sub, prop, flags, border))
        out.extend(late_grow)
        return var

    def generate(self):
        lay = self.lay
        stem = os.path.splitext(os.path.basename(lay.path))[0]
        folder = os.path.relpath(os.path.dirname(lay.path), os.path.join(ROOT, "src"))
        header_path = "%s/%s.h" % (folder, stem)
        base_header, base_style, top_level = BASES[lay.base]
        self.headers.add(base_header)

        body = []
        for c in lay.controls:
            body += self.control_code(c)
        used = set()
        panel_lines = []
        own_lines = []
        for panel, fit, root in lay.trees:
            if root is None:
                fail(os.path.relpath(lay.path, ROOT), "an empty tree")
            owner = panel if panel else "this"
            if panel and panel not in self.members:
                fail(root.where, "no panel %s" % panel)
            out = panel_lines if panel else own_lines
            var = self.sizer_code(root, owner, out, used)
            if panel:
                out.append("%s->SetSizer(%s);" % (panel, var))
                out.append("%s->Layout();" % panel)
                if fit:
                    out.append("%s->Fit(%s);" % (var, panel))
            else:
                out.append("SetSizer(%s);" % var)
                if lay.layout:
                    out.append("Layout();")
                if lay.fit:
                    out.append("%s->Fit(this);" % var)
                if lay.fit_least:
                    # Sizes chosen for another platform's controls never clip this one's.
                    out.append("wxSize least = GetClientSize();")
                    out.append("least.IncTo(%s->GetMinSize());" % var)
                    out.append("if (least != GetClientSize()) {")
                    out.append("    SetClientSize(least);")
                    out.append("    Layout();")
                    out.append("}")
                if lay.centre:
                    out.append("Centre(%s);" % lay.centre)
        for c in lay.controls:
            # Splitter panes, notebook pages and the like are placed by code of the after
            # section, not by a sizer.
            if c.name not in used and not any(re.search(r"\b%s\b" % c.name, line)
                                              for line in lay.after):
                fail(c.where, "%s is in no sizer and not placed in the after section" % c.name)
        connect_lines = []
        disconnect_lines = []
        handler_names = {h[0]: h[1] for h in lay.handlers}
        connections = list(lay.connects)
        own = [(c.name, event, handler) for c in lay.controls for event, handler in c.connects]
        connections += own
        first_use = []
        for member, event, handler in connections:
            if member != "this" and member not in self.members:
                fail(os.path.relpath(lay.path, ROOT), "connect: no control %s" % member)
            if handler not in handler_names:
                fail(os.path.relpath(lay.path, ROOT), "connect: no handler %s" % handler)
            if handler not in first_use:
                first_use.append(handler)
            macro = EVENT_CLASSES[handler_names[handler]]
            for kind in (MOUSE_EVENTS if event == "mouseevents" else [event]):
                call = "(wxID_ANY, wxID_ANY, %s, %s(%s::%s), nullptr, this);" % (
                    kind, macro, lay.cls, handler)
                prefix = "" if member == "this" else member + "->"
                connect_lines.append("%sConnect%s" % (prefix, call))
                disconnect_lines.append("%sDisconnect%s" % (prefix, call))
        if own and first_use != [h[0] for h in lay.handlers]:
            fail(os.path.relpath(lay.path, ROOT), "handlers are declared in the order of their "
                 "first connection: %s" % " ".join(first_use))

        gen_note = ("// Generated by scripts/gen_layouts.py from %s.layout; do not edit: change "
                    "the\n// description and run the generator.\n" % stem)
        about = " ".join(lay.about)
        about_lines = wrap("// ", about) if about else []

        # The toolkit's generic controls need the port's header of their kind first.
        includes = sorted(self.headers | set(lay.includes),
                          key=lambda i: (i.startswith("wx/generic/"), i))
        src_includes = []
        if lay.background:
            src_includes.append("wx/settings.h")
        if self.needs_support:
            src_includes.append("toolui/layout_support.h")
        h = [gen_note.rstrip("\n").split("\n")[0], gen_note.rstrip("\n").split("\n")[1]]
        if about_lines:
            h.append("//")
            h += about_lines
        h.append("// clang-format off")
        h.append("#pragma once")
        h.append("")
        for group in ([i for i in includes if i.startswith("wx/")],
                      [i for i in includes if not i.startswith("wx/")]):
            for inc in group:
                h.append("#include <%s>" % inc if inc.startswith("wx/") else '#include "%s"' % inc)
            if group:
                h.append("")
        title_default = cxx_string(unquote(lay.defaults["title"], lay.path)) \
            if "title" in lay.defaults else "wxEmptyString"
        size_default = size_expr(lay.defaults.get("size", "-1,-1"), lay.path)
        style_default = lay.defaults.get("style", base_style)
        h.append("class %s : public %s {" % (lay.cls, lay.base))
        h.append("public:")
        if top_level:
            h.append("    %s(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& title = %s,"
                     % (lay.cls, title_default))
            h.append("        const wxPoint& pos = wxDefaultPosition, const wxSize& size = %s,"
                     % size_default)
            h.append("        long style = %s);" % style_default)
        else:
            h.append("    %s(wxWindow* parent, wxWindowID id = wxID_ANY," % lay.cls)
            h.append("        const wxPoint& pos = wxDefaultPosition, const wxSize& size = %s,"
                     % size_default)
            h.append("        long style = %s, const wxString& name = wxPanelNameStr);"
                     % style_default)
        h.append("    ~%s() override;" % lay.cls)
        h.append("    %s(const %s&) = delete;" % (lay.cls, lay.cls))
        h.append("    %s& operator=(const %s&) = delete;" % (lay.cls, lay.cls))
        if lay.handlers:
            h.append("")
            for name, event in lay.handlers:
                h.append("    virtual void %s(%s& event) { event.Skip(); }" % (name, event))
        if lay.controls:
            h.append("")
            for c in lay.controls:
                like, _ = self.kind_of(c.kind, c.where)
                h.append("    %s* %s = nullptr;" % (c.kind, c.name))
        h.append("};")
        h.append("")

        cpp = [gen_note.rstrip("\n").split("\n")[0], gen_note.rstrip("\n").split("\n")[1]]
        cpp.append("// clang-format off")
        cpp.append('#include "%s"' % header_path)
        if src_includes:
            cpp.append("")
            for inc in src_includes:
                cpp.append("#include <%s>" % inc if inc.startswith("wx/") else
                           '#include "%s"' % inc)
        cpp.append("")
        if top_level:
            cpp.append("%s::%s(wxWindow* parent, wxWindowID id, const wxString& title, "
                       "const wxPoint& pos," % (lay.cls, lay.cls))
            cpp.append("    const wxSize& size, long style) {")
            cpp.append("    Create(parent, id, title, pos, size, style);")
        else:
            cpp.append("%s::%s(wxWindow* parent, wxWindowID id, const wxPoint& pos, "
                       "const wxSize& size," % (lay.cls, lay.cls))
            cpp.append("    long style, const wxString& name) {")
            cpp.append("    Create(parent, id, pos, size, style, name);")
        if lay.extrastyle:
            cpp.append("    SetExtraStyle(GetExtraStyle() | %s);" % lay.extrastyle)
        if top_level:
            cpp.append("    SetSizeHints(%s, %s);" % lay.sizehints)
        if lay.background:
            cpp.append("    SetBackgroundColour(wxSystemSettings::GetColour(%s));" % lay.background)
        for line in body + panel_lines:
            cpp.append("    " + line)
        for line in lay.after:
            cpp.append("    " + line)
        for line in own_lines + connect_lines:
            cpp.append("    " + line)
        cpp.append("}")
        cpp.append("")
        cpp.append("%s::~%s() {" % (lay.cls, lay.cls))
        for line in disconnect_lines:
            cpp.append("    " + line)
        cpp.append("}")
        cpp.append("")
        base = os.path.join(os.path.dirname(lay.path), stem)
        return {base + ".h": "\n".join(h), base + ".cpp": "\n".join(cpp)}


def wrap(prefix, text, width=100):
    words = text.split()
    lines, line = [], prefix.rstrip()
    for w in words:
        if len(line) + 1 + len(w) > width and line != prefix.rstrip():
            lines.append(line)
            line = prefix.rstrip()
        line += " " + w
    lines.append(line)
    return lines


def descriptions(args):
    if args:
        return [os.path.abspath(a) for a in args]
    found = []
    for folder, _, files in os.walk(os.path.join(ROOT, "src")):
        for name in files:
            if name.endswith(".layout"):
                found.append(os.path.join(folder, name))
    return sorted(found)


def main(argv):
    check = "--check" in argv
    files = [a for a in argv if a != "--check"]
    differing = []
    try:
        for path in descriptions(files):
            for out, text in Generator(parse(path)).generate().items():
                old = None
                if os.path.exists(out):
                    with open(out, encoding="utf-8") as f:
                        old = f.read()
                if old == text:
                    continue
                if check:
                    differing.append(os.path.relpath(out, ROOT))
                else:
                    with open(out, "w", encoding="utf-8") as f:
                        f.write(text)
                    print("wrote %s" % os.path.relpath(out, ROOT))
    except LayoutError as e:
        print("gen_layouts: %s" % e, file=sys.stderr)
        return 2
    if differing:
        print("generated layouts differ from their descriptions (run scripts/gen_layouts.py):")
        for d in differing:
            print("  " + d)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
