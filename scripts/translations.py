#!/usr/bin/env python3
"""The English translation of the program's texts (translations/urbis_en.ts).

  translations.py update [--lupdate PATH]   bring the .ts up to the sources: new texts are
                                            added unfinished, vanished ones dropped, and every
                                            context and message sorted, so that branches merge
  translations.py check [--lupdate PATH]    fail, naming them, when a text of the sources has
                                            no finished translation, a translation loses a
                                            placeholder (%1, %2 ...) of its text, a Russian
                                            literal in src/ carries no translation mark, or
                                            lupdate cannot tell a tr() call's context

Texts are read from src/ and tools/ (the map editor and the command-line tools) by Qt's lupdate: tr(), QCoreApplication::translate() and the
QT_TRANSLATE_NOOP marks.
"""
import argparse
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TS = os.path.join(ROOT, "translations", "urbis_en.ts")
# The folders whose texts people see: the program, and the map editor when it is there.
SHOWN = [folder for folder in ("src", "tools/mapedit") if os.path.isdir(os.path.join(ROOT, folder))]
# The command-line tools' messages are translated too; their Russian literals
# are mostly data (the builder's category names, the pictures' labels), so
# they are not held to carrying a mark.
TRANSLATED = SHOWN + [folder for folder in ("tools/cli", "tools/citybuild", "tools/mvt2osm", "tools/report-server",
                                            "tools/screenshot", "tools/samplephotos")
                      if os.path.isdir(os.path.join(ROOT, folder))]


def find_lupdate(given):
    for candidate in ([given] if given else []) + ["/usr/lib/qt6/bin/lupdate", shutil.which("lupdate6"),
                                                   shutil.which("lupdate")]:
        if candidate and os.access(candidate, os.X_OK):
            return candidate
    sys.exit("translations: no lupdate (Debian package qt6-l10n-tools)")


def run_lupdate(lupdate, ts):
    """Runs lupdate into `ts`; returns its complaints about tr() calls whose
    context it cannot tell (the program would look their texts up elsewhere)."""
    # No source locations: line numbers would change the file on every edit of the code.
    done = subprocess.run([lupdate, "-silent", "-no-obsolete", "-locations", "none", "-source-language", "ru",
                           "-target-language", "en"] + [os.path.join(ROOT, folder) for folder in TRANSLATED] + ["-ts", ts],
                          check=True, capture_output=True, text=True)
    sys.stdout.write(done.stdout)
    complaints = [line.replace(ROOT + os.sep, "") for line in done.stderr.splitlines()
                  if "lacks Q_OBJECT" in line or "Cannot invoke tr()" in line]
    for line in done.stderr.splitlines():
        print(line, file=sys.stderr)
    return ["%s (use QCoreApplication::translate with the context)" % line for line in complaints]


def sort_ts(ts):
    """Contexts by name, messages by text within each: lupdate's own layout otherwise."""
    with open(ts, encoding="utf-8") as f:
        text = f.read()
    head, rest = text.split("<context>", 1)
    body, tail = ("<context>" + rest).rsplit("</context>", 1)
    contexts = re.findall(r"<context>.*?</context>", body + "</context>", flags=re.S)

    def sorted_context(block):
        name = re.search(r"<name>(.*?)</name>", block, flags=re.S).group(1)
        messages = re.findall(r"    <message.*?</message>\n", block, flags=re.S)
        messages.sort(key=lambda m: (re.search(r"<source>(.*?)</source>", m, flags=re.S).group(1),
                                     re.search(r"<comment>(.*?)</comment>", m, flags=re.S).group(1)
                                     if "<comment>" in m else ""))
        return name, "<context>\n    <name>%s</name>\n%s</context>" % (name, "".join(messages))

    ordered = sorted((sorted_context(c) for c in contexts), key=lambda pair: pair[0])
    with open(ts, "w", encoding="utf-8") as f:
        f.write(head + "\n".join(block for _, block in ordered) + tail)


# Plain C++ below Qt: these layers show nothing themselves.
UNSHOWN_FOLDERS = ("src/map/model", "src/map/view")
LITERALS = re.compile(r'"(?:[^"\\\n]|\\.)*"(?:\s*"(?:[^"\\\n]|\\.)*")*')
COMMENT = re.compile(r'//[^\n]*|/\*.*?\*/', flags=re.S)
MARKED = re.compile(r'(?:\btr|QT_TR_NOOP)\(\s*$|(?:\btranslate|QT_TRANSLATE_NOOP)\(\s*"[^"]*"\s*,\s*$')


def unmarked_texts():
    """Russian literals in the sources that no translation mark carries. A literal
    that is data, not a text shown (a word matched in the data, a message printed
    before the program has its translation), says so on its line or the line
    before: `// untranslated: why`."""
    found = []
    paths = [path for folder in SHOWN for path in glob.glob(os.path.join(ROOT, folder, "**", "*.*"), recursive=True)]
    for path in sorted(paths):
        relative = os.path.relpath(path, ROOT)
        if not path.endswith((".cpp", ".h")) or relative.startswith(UNSHOWN_FOLDERS):
            continue
        with open(path, encoding="utf-8") as f:
            text = f.read()
        lines = text.split("\n")
        # Comments blanked out, keeping every offset.
        code = COMMENT.sub(lambda m: re.sub(r"[^\n]", " ", m.group(0)), text)
        for m in LITERALS.finditer(code):
            if not re.search("[\u0400-\u04FF]", m.group(0)) or MARKED.search(code[max(0, m.start() - 200):m.start()]):
                continue
            line = code.count("\n", 0, m.start())
            if any("untranslated:" in lines[i] for i in (line, line - 1) if i >= 0):
                continue
            found.append("%s:%d: a Russian text without tr() or translate(): %s" % (relative, line + 1, m.group(0)[:80]))
    return found


def placeholders(text):
    return sorted(set(re.findall(r"%\d", text or "")))


def problems(ts):
    found = []
    for context in ET.parse(ts).getroot().iter("context"):
        name = context.findtext("name")
        for message in context.iter("message"):
            source = message.findtext("source")
            translation = message.find("translation")
            value = translation.text if translation is not None else None
            kind = translation.get("type") if translation is not None else None
            if kind in ("unfinished", "vanished", "obsolete") or not (value or "").strip():
                found.append("%s: no translation of «%s»" % (name, source))
            elif placeholders(source) != placeholders(value):
                found.append("%s: «%s» -> «%s» changes the placeholders" % (name, source, value))
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("command", choices=["update", "check"])
    parser.add_argument("--lupdate")
    args = parser.parse_args()
    lupdate = find_lupdate(args.lupdate)
    if args.command == "update":
        complaints = run_lupdate(lupdate, TS)
        sort_ts(TS)
        left = complaints + problems(TS)
        print("translations: %s updated; %d text(s) to translate" % (os.path.relpath(TS, ROOT), len(left)))
        for line in left:
            print("  " + line)
        return 0
    with tempfile.TemporaryDirectory() as folder:
        copy = os.path.join(folder, "urbis_en.ts")
        shutil.copyfile(TS, copy)
        complaints = run_lupdate(lupdate, copy)
        left = complaints + problems(copy) + unmarked_texts()
    for line in left:
        print(line)
    if left:
        print("translations: %d problem(s). Wrap a shown text in tr() or QCoreApplication::translate() (or mark "
              "a literal that is data with `// untranslated: why`), run `python3 scripts/translations.py update` "
              "(or the update_translations target) and translate what it lists in translations/urbis_en.ts"
              % len(left))
        return 1
    print("translations: every text has its English translation")
    return 0


if __name__ == "__main__":
    sys.exit(main())
