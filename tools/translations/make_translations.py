#!/usr/bin/env python3
"""Writes dist/QuilvestaBR.xml, QuilvestaEN.xml and QuilvestaES.xml from texts.py.

One table holds every window's texts in the three languages, so the three files
always translate the same windows, components and variables.
Run: python3 tools/translations/make_translations.py
With --check nothing is written: it exits 1 and names the files that differ from
what it would write, and any other dist/Quilvesta*.xml (CI runs it so).
"""
import glob
import os
import sys
from xml.sax.saxutils import quoteattr

sys.path.insert(0, os.path.dirname(__file__))
from texts import WINDOWS  # noqa: E402

LANGS = {"BR": 0, "EN": 1, "ES": 2}


def attr_text(value):
    return quoteattr(value)


def write_node(out, name, node, lang, indent):
    pad = "  " * indent
    attrs = "".join(" %s=%s" % (k, attr_text(v[lang])) for k, v in node.get("attrs", {}).items())
    children = node.get("children", {})
    variables = node.get("variables", [])
    lists = node.get("lists", {})
    if not children and not variables and not lists:
        out.append("%s<%s%s/>" % (pad, name, attrs))
        return
    out.append("%s<%s%s>" % (pad, name, attrs))
    for child, sub in children.items():
        write_node(out, child, sub, lang, indent + 1)
    for prop, items in lists.items():
        out.append("%s  <%s>" % (pad, prop))
        for i, item in enumerate(items):
            out.append("%s    <Item Index=\"%d\" Value=%s/>" % (pad, i, attr_text(item[lang])))
        out.append("%s  </%s>" % (pad, prop))
    for var, texts in variables:
        out.append("%s  <Item Name=\"%s\" Value=%s/>" % (pad, var, attr_text(texts[lang])))
    out.append("%s</%s>" % (pad, name))


def render(lang):
    out = ['<?xml version="1.0" encoding="iso-8859-1"?>', "<translation>"]
    for name, node in WINDOWS.items():
        write_node(out, name, node, lang, 1)
    out.append("</translation>")
    text = "\n".join(out) + "\n"
    return text.encode("iso-8859-1", "xmlcharrefreplace")


def main(argv):
    check = "--check" in argv[1:]
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "dist")
    stale = []
    for suffix, lang in LANGS.items():
        data = render(lang)
        path = os.path.join(root, "Quilvesta%s.xml" % suffix)
        if check:
            try:
                with open(path, "rb") as f:
                    same = f.read() == data
            except OSError:
                same = False
            if not same:
                stale.append(os.path.normpath(path))
        else:
            with open(path, "wb") as f:
                f.write(data)
    if check:
        # A translation file in dist/ that the table does not make is stale as well.
        made = set(os.path.normpath(os.path.join(root, "Quilvesta%s.xml" % s)) for s in LANGS)
        stale += sorted(p for p in map(os.path.normpath, glob.glob(os.path.join(root, "Quilvesta*.xml")))
                        if p not in made)
    for path in stale:
        print("%s is not what texts.py makes; regenerate with "
              "python3 tools/translations/make_translations.py" % path, file=sys.stderr)
    return 1 if stale else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
