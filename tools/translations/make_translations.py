#!/usr/bin/env python3
"""Writes dist/QuilvestaBR.xml, QuilvestaEN.xml and QuilvestaES.xml from texts.py.

One table holds every window's texts in the three languages, so the three files
always translate the same windows, components and variables.
Run: python3 tools/translations/make_translations.py
"""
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


def main():
    root = os.path.join(os.path.dirname(__file__), "..", "..", "dist")
    for suffix, lang in LANGS.items():
        out = ['<?xml version="1.0" encoding="iso-8859-1"?>', "<translation>"]
        for name, node in WINDOWS.items():
            write_node(out, name, node, lang, 1)
        out.append("</translation>")
        text = "\n".join(out) + "\n"
        data = text.encode("iso-8859-1", "xmlcharrefreplace")
        with open(os.path.join(root, "Quilvesta%s.xml" % suffix), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
