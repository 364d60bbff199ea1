#!/usr/bin/env python3
"""Writes the SQL texts the sources hold as C++ string literals (and the
queries of the shipped report templates) into a C++ file, so the tests can
tell a statement the program wrote from one assembled at run time.

usage: fixedsql.py OUTPUT SOURCE_ROOT
"""
import html
import os
import re
import sys
import xml.etree.ElementTree as ET

SQL_START = re.compile(
    r"^\s*(SELECT|UPDATE|INSERT|DELETE|EXECUTE|MERGE|WITH|SET|SAVEPOINT|RELEASE|ROLLBACK|COMMIT|"
    r"ALTER|CREATE|RECREATE|DROP|GRANT|REVOKE|COMMENT|DECLARE)\b", re.I)
# Folders whose literals are not the program's own.
NOT_PROGRAM = {"tests", "fuzz", "bench", "scripts", "db", ".git", ".ci"}
ESCAPES = {"n": "\n", "t": "\t", "r": "\r", "0": "\0", "\\": "\\", '"': '"', "'": "'",
           "?": "?", "a": "\a", "b": "\b", "f": "\f", "v": "\v"}


def decode(body):
    out, i = [], 0
    while i < len(body):
        c = body[i]
        if c != "\\":
            out.append(c)
            i += 1
            continue
        n = body[i + 1]
        if n == "x":
            m = re.match(r"[0-9a-fA-F]+", body[i + 2:])
            out.append(chr(int(m.group(0), 16)))
            i += 2 + len(m.group(0))
        elif n in "uU":
            width = 4 if n == "u" else 8
            out.append(chr(int(body[i + 2:i + 2 + width], 16)))
            i += 2 + width
        elif n in "01234567":
            m = re.match(r"[0-7]{1,3}", body[i + 1:])
            out.append(chr(int(m.group(0), 8)))
            i += 1 + len(m.group(0))
        else:
            out.append(ESCAPES.get(n, n))
            i += 2
    return "".join(out)


def literals(text):
    """Every run of adjacent string literals, joined as the compiler joins them."""
    runs, current, i, n = [], None, 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            i = text.find("\n", i)
            i = n if i < 0 else i
            continue
        if text.startswith("/*", i):
            j = text.find("*/", i + 2)
            i = n if j < 0 else j + 2
            continue
        if c.isspace():
            i += 1
            continue
        m = re.match(r'(?:u8|u|U|L)?R"([^()\\\s]{0,16})\(', text[i:])
        if m and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            end = text.find(")" + m.group(1) + '"', i + m.end())
            value = text[i + m.end():end]
            current = (current or "") + value
            i = end + len(m.group(1)) + 2
            continue
        m = re.match(r'(?:u8|u|U|L)?"', text[i:])
        if m and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            j = i + m.end()
            while text[j] != '"':
                j += 2 if text[j] == "\\" else 1
            current = (current or "") + decode(text[i + m.end():j])
            i = j + 1
            continue
        if c == "'":
            j = i + 1
            while j < n and text[j] != "'":
                j += 2 if text[j] == "\\" else 1
            i = j + 1
        else:
            i += 1
        if current is not None:
            runs.append(current)
            current = None
    if current is not None:
        runs.append(current)
    return runs


def sources(root, program):
    for top in sorted(os.listdir(root)):
        path = os.path.join(root, top)
        if not os.path.isdir(path) or top.startswith("build"):
            continue
        if (top not in NOT_PROGRAM) != program:
            continue
        for folder, dirs, files in os.walk(path):
            dirs[:] = sorted(d for d in dirs if not d.startswith("build"))
            for f in sorted(files):
                yield os.path.join(folder, f)


def collect(root, program):
    texts = set()
    for path in sources(root, program):
        if path.endswith((".cpp", ".h")):
            with open(path, encoding="utf-8") as fh:
                for t in literals(fh.read()):
                    if SQL_START.match(t):
                        texts.add(t)
                    # Report templates the tests write hold their queries in XML.
                    if not program:
                        texts.update(html.unescape(q) for q in re.findall(r"<sql>(.*?)</sql>", t, re.S))
        elif path.endswith(".fr3"):
            try:
                for sql in ET.parse(path).iter("sql"):
                    if sql.text:
                        texts.add(sql.text)
            except ET.ParseError:
                pass
    return sorted(texts)


def c_string(text):
    out = []
    for b in text.encode("utf-8"):
        ch = chr(b)
        if ch in '"\\?' or b < 0x20 or b >= 0x7f:
            out.append("\\%03o" % b)
        else:
            out.append(ch)
    return '"' + "".join(out) + '"'


def main():
    output, root = sys.argv[1], sys.argv[2]
    parts = ["// Written by fixedsql.py from the sources; not edited by hand.\n",
             '#include "sqlrecorder.h"\n\nnamespace vx::test {\n']
    for name, program in (("programSqlTexts", True), ("testSqlTexts", False)):
        parts.append("const std::vector<const char*>& %s()\n{\n    static const std::vector<const char*> texts{\n" % name)
        for t in collect(root, program):
            parts.append("        %s,\n" % c_string(t))
        parts.append("    };\n    return texts;\n}\n")
    parts.append("} // namespace vx::test\n")
    text = "".join(parts)
    try:
        with open(output, encoding="utf-8") as fh:
            if fh.read() == text:
                return
    except OSError:
        pass
    with open(output, "w", encoding="utf-8") as fh:
        fh.write(text)


if __name__ == "__main__":
    main()
