#!/usr/bin/env python3
"""Collects the Rust items of the test suite as fuzzing seeds.

seeds/items: one item per file, each with the `#[derive]` of ours it was
written for: the items of e2e/tests and examples, and the Rust snippets of
the C++ tests (their string literals that hold a struct, enum or union).
The zelk-expand target also reads the UI tests and the example in place
(scripts/fuzz.sh names their directories), so they are not copied here.

Rerun after adding tests:
  python3 tests/fuzz/extract_snippets.py [build-fuzz/fuzz_expand]
With a built fuzz target, only the items that add coverage are kept
(libFuzzer's -merge), which keeps the committed seeds few.
"""
import hashlib
import pathlib
import re
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parents[2]
OUT = ROOT / "tests" / "fuzz" / "seeds"
OURS = ("FromRequestParts", "FromRequest", "TypedPath", "FromRef")
MAX_ITEM = 1500


def cpp_literals(text):
    """The string literals of a C++ file, adjacent ones joined, decoded."""
    out, i, n = [], 0, len(text)
    current, last_end = None, -1
    escapes = {"n": "\n", "t": "\t", "r": "\r", "0": "\0", "\\": "\\", '"': '"', "'": "'"}
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            i = text.find("\n", i)
            i = n if i < 0 else i
            continue
        if text.startswith("/*", i):
            i = text.find("*/", i + 2)
            i = n if i < 0 else i + 2
            continue
        if c == "'" and not text[i - 1].isalnum():  # char literal
            j = i + 1
            while j < n and text[j] != "'":
                j += 2 if text[j] == "\\" else 1
            i = j + 1
            continue
        raw = re.match(r'R"([^()\\ ]{0,16})\(', text[i:i + 20])
        if raw or c == '"':
            if raw:
                close = ")" + raw.group(1) + '"'
                start = i + raw.end()
                end = text.find(close, start)
                value, i = text[start:end], end + len(close)
            else:
                j, value = i + 1, []
                while j < n and text[j] != '"':
                    if text[j] == "\\":
                        nxt = text[j + 1]
                        if nxt == "x":
                            m = re.match(r"[0-9a-fA-F]+", text[j + 2:])
                            value.append(chr(int(m.group(0), 16)))
                            j += 2 + len(m.group(0))
                            continue
                        value.append(escapes.get(nxt, nxt))
                        j += 2
                    else:
                        value.append(text[j])
                        j += 1
                value, i = "".join(value), j + 1
            gap = text[last_end:i - len(value)] if current is not None else None
            if current is not None and re.fullmatch(r'\s*(R"[^(]*\()?"?', gap or "x"):
                current += value
            else:
                if current is not None:
                    out.append(current)
                current = value
            last_end = i
            continue
        if current is not None and not c.isspace():
            out.append(current)
            current = None
        i += 1
    if current is not None:
        out.append(current)
    return out


def rust_items(text):
    """The items of a Rust file that derive one of ours, attributes included."""
    items = []
    for m in re.finditer(r"#\[derive\(([^)]*)\)\]", text):
        if not any(d in m.group(1) for d in OURS):
            continue
        start = m.start()
        # Step back over the attributes and doc comments right above.
        line_start = text.rfind("\n", 0, start) + 1
        while line_start > 0:
            prev = text.rfind("\n", 0, line_start - 1) + 1
            line = text[prev:line_start].strip()
            if line.startswith("#[") or line.startswith("///"):
                line_start = prev
            else:
                break
        depth, i, end = 0, m.end(), None
        while i < len(text):
            c = text[i]
            if c == '"':
                i += 1
                while i < len(text) and text[i] != '"':
                    i += 2 if text[i] == "\\" else 1
            elif c in "([{":
                depth += 1
            elif c in ")]}":
                depth -= 1
                if depth == 0 and c == "}":
                    end = i + 1
                    break
            elif c == ";" and depth == 0:
                end = i + 1
                break
            i += 1
        if end:
            items.append(text[line_start:end].strip() + "\n")
    return items


def derive_for(cpp_name, snippet):
    if "typed_path" in snippet or "typed_path" in cpp_name:
        return "TypedPath"
    if "from_ref" in snippet or "from_ref" in cpp_name:
        return "FromRef"
    if "_parts" in cpp_name:
        return "FromRequestParts"
    return "FromRequest"


def main():
    items = []
    for path in sorted((ROOT / "e2e" / "tests").rglob("*.rs")) + sorted(
            (ROOT / "examples").glob("*.rs")):
        items += rust_items(path.read_text())
    for path in sorted((ROOT / "tests" / "cpp").glob("*.cpp")):
        for lit in cpp_literals(path.read_text()):
            if not re.search(r"\b(struct|enum|union)\s+\w", lit) or len(lit) > MAX_ITEM:
                continue
            if not any(d in lit for d in OURS) or "#[derive(" not in lit:
                lit = "#[derive(%s)]\n%s" % (derive_for(path.name, lit), lit)
            items.append(lit if lit.endswith("\n") else lit + "\n")
    target = sys.argv[1] if len(sys.argv) > 1 else None
    for sub, texts, limit in (("items", items, MAX_ITEM),):
        texts = sorted({t for t in texts if len(t) <= limit})
        if target:
            texts = minimize(target, texts)
        d = OUT / sub
        d.mkdir(parents=True, exist_ok=True)
        for old in d.iterdir():
            old.unlink()
        for t in texts:
            name = hashlib.sha1(t.encode()).hexdigest()[:12] + ".rs"
            (d / name).write_text(t)
        print(f"{sub}: {len(texts)}")


def minimize(target, texts):
    with tempfile.TemporaryDirectory() as tmp:
        src, kept = pathlib.Path(tmp, "all"), pathlib.Path(tmp, "kept")
        src.mkdir()
        kept.mkdir()
        for k, t in enumerate(texts):
            (src / str(k)).write_text(t)
        subprocess.run([target, "-merge=1", str(kept), str(src)], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return sorted(p.read_text() for p in kept.iterdir())


if __name__ == "__main__":
    main()
