#!/usr/bin/python3
"""Checks MCTP detail pages: each file must parse with html.parser as
well-formed HTML (every element closed in order, nothing left open), hold
only the elements and attributes the detail view writes, no raw "<" or "&"
in its text, and no link but "mctp:toggle?row=N".

Usage: check_detail_html.py FILE... ; prints one line per fault, exit 1 on any.
"""
import re
import sys
from html.parser import HTMLParser

ALLOWED = {
    "table": {"border", "width", "cellspacing", "cellpadding", "style"},
    "tr": {"style"},
    "th": {"width"},
    "td": {"rowspan", "colspan", "width", "align", "style"},
    "b": {"style"},
    "span": {"style"},
    "pre": set(),
    "div": {"style"},
    "a": {"href", "style"},
    "br": set(),
}
VOID = {"br"}
LINK = re.compile(r"^mctp:toggle\?row=[0-9]+$")
# Style values are our own fixed texts: no quotes, angle brackets or url().
STYLE = re.compile(r"^[A-Za-z0-9#:;,.%' \-]*$")


class PageChecker(HTMLParser):
    def __init__(self, name):
        super().__init__(convert_charrefs=False)
        self.name = name
        self.stack = []
        self.faults = []

    def fault(self, text):
        line, col = self.getpos()
        self.faults.append("%s:%d:%d: %s" % (self.name, line, col, text))

    def handle_starttag(self, tag, attrs):
        if tag not in ALLOWED:
            self.fault("element <%s> not written by the detail view" % tag)
        else:
            for key, value in attrs:
                if key not in ALLOWED[tag]:
                    self.fault("attribute %s on <%s>" % (key, tag))
                elif key == "href" and not LINK.match(value or ""):
                    self.fault("link %r" % value)
                elif key == "style" and not STYLE.match(value or ""):
                    self.fault("style %r" % value)
        if tag not in VOID:
            self.stack.append(tag)

    def handle_startendtag(self, tag, attrs):
        if tag not in VOID:
            self.fault("self-closed <%s/>" % tag)
        self.handle_starttag(tag, attrs)

    def handle_endtag(self, tag):
        if tag in VOID:
            self.fault("end tag </%s>" % tag)
            return
        if not self.stack or self.stack[-1] != tag:
            self.fault("</%s> closes %s" % (tag, self.stack[-1] if self.stack else "nothing"))
            if tag in self.stack:
                while self.stack and self.stack.pop() != tag:
                    pass
            return
        self.stack.pop()

    def handle_data(self, data):
        for ch in "<&":
            if ch in data:
                self.fault("raw %r in text %r" % (ch, data[:40]))

    def handle_entityref(self, name):
        if name not in {"nbsp", "middot", "lt", "gt", "amp", "quot", "#39"}:
            self.fault("entity &%s;" % name)

    def handle_comment(self, data):
        self.fault("comment")

    def handle_decl(self, decl):
        self.fault("declaration")

    def handle_pi(self, data):
        self.fault("processing instruction")

    def unknown_decl(self, data):
        self.fault("unknown declaration")

    def finish(self):
        self.close()
        if self.rawdata:
            self.fault("unparsed rest %r" % self.rawdata[:40])
        if self.stack:
            self.fault("left open: %s" % " ".join(self.stack))


def check(path):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    p = PageChecker(path)
    p.feed(text)
    p.finish()
    return p.faults


def main(argv):
    if len(argv) < 2:
        print(__doc__.strip())
        return 2
    faults = []
    for path in argv[1:]:
        faults += check(path)
    for f in faults:
        print(f)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
