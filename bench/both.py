#!/usr/bin/env python3
"""One table of the benchmark's ratios per Qt generation, from what bench/both left in each
generation's build-bench/both folder (bench.json, soak.json, preview-dpr1.md, preview-dpr2.md,
load-start, load-end), written between the both:begin/both:end markers of a markdown file."""

import argparse
import json
import os
import sys

BEGIN, END = "<!-- both:begin -->", "<!-- both:end -->"

# key in bench.json's medians, label, goal kind, goal value, goal text, digits
BENCH_ROWS = [
    ("load_ms", "start → page load event (ms)", "ratio", 0.6, "≤ 0.6×", 0),
    ("pss_mb", "process-tree PSS 3 s after load (MB)", "ratio", 0.6, "≤ 0.6×", 0),
    ("focus_cpu_sched_ms", "idle, focused field with a blinking caret (CPU ms / 10 s)", "ratio",
     1.2, "≤ 1.2×", 1),
    ("idle_cpu_sched_ms", "idle, nothing focused (CPU ms / 10 s)", "abs", 10, "≤ 10 ms", 1),
    ("close_ms", "close request → confirmation dialog mapped (ms)", "abs", 50, "≤ 50 ms", 0),
    ("chars_lost", "scanner keystrokes lost of 1,000", "abs", 0, "0", 0),
]
SOAK_ROWS = [
    ("pss_mb", "soak: tree PSS, last ÷ first tenth"),
    ("own_private_mb", "soak: own private memory, last ÷ first tenth"),
    ("own_anonymous_mb", "soak: own anonymous memory (heap), last ÷ first tenth"),
]


def load(folder, name):
    path = os.path.join(folder, name)
    if not os.path.exists(path):
        return None
    with open(path, encoding="utf-8") as f:
        return json.load(f) if name.endswith(".json") else f.read()


def number(value, digits):
    return "—" if value is None else f"{value:.{digits}f}"


def met(kind, goal, program, ratio):
    if kind == "ratio":
        return "—" if ratio is None else ("yes" if ratio <= goal else "no")
    return "—" if program is None else ("yes" if program <= goal else "no")


def preview_rows(text):
    """(pages, zoom, peak rise MB) from the preview bench's markdown table."""
    rows = []
    for line in (text or "").splitlines():
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if len(cells) >= 3 and cells[0].isdigit():
            rows.append((cells[0], cells[1], cells[2]))
    return rows


def uptime_load(text):
    """The three load averages of an uptime line."""
    if not text or "load average:" not in text:
        return "?"
    return text.split("load average:", 1)[1].strip()


def build(generations):
    names = [name for name, _ in generations]
    data = [{"bench": load(d, "bench.json"), "soak": load(d, "soak.json"),
             "preview": {dpr: load(d, f"preview-dpr{dpr}.md") for dpr in ("1", "2")},
             "start": load(d, "load-start"),
             "end": load(d, "load-end")} for _, d in generations]
    lines = []
    first_label = (data[0]["bench"] or {}).get("label", "?")
    for name, d in zip(names, data):
        b = d["bench"] or {}
        if b.get("label", "").startswith("unknown"):
            # A copy of the tree without its history (the Debian 13 root's) cannot name its
            # commit; it was copied from the first generation's tree.
            b["label"] = f"{first_label}, the same tree copied"
        s = d["soak"] or {}
        soak_text = ""
        if s:
            soak_text = (f" Soak: scale {s['scale']:g} of the day"
                         + (f", left out {s['leave_out']}" if s.get("leave_out") else "")
                         + ", " + "; ".join(f"{k} {c['steps']} steps in {c['minutes']} min, "
                                            f"{c['missed']} missed"
                                            for k, c in s["candidates"].items()) + ".")
        lines.append(f"- **{name}**: {b.get('system', '?')}; program {b.get('label', '?')}; "
                     f"{b.get('chromium', '?')}. Run of {b.get('started', '?')}, "
                     f"{b.get('runs', '?')} counted runs per candidate (medians). "
                     f"Machine: {b.get('machine', '?').split('; load average')[0]}; load average "
                     "(1, 5, 15 min) at the start "
                     f"{uptime_load(d['start'])}, at the end {uptime_load(d['end'])}."
                     + soak_text
                     + (f" Problems: {'; '.join(b['errors'])}." if b.get("errors") else ""))
    lines.append("")
    header = ["figure", "goal"]
    for name in names:
        header += [f"{name}: program", "Chromium", "ratio", "met"]
    lines += ["| " + " | ".join(header) + " |", "|" + "---|" * len(header)]
    for key, label, kind, goal, goal_text, digits in BENCH_ROWS:
        row = [label, goal_text + (" Chromium" if kind == "ratio" else "")]
        for d in data:
            medians = (d["bench"] or {}).get("medians", {})
            program = medians.get("program", {}).get(key)
            chromium = medians.get("chromium", {}).get(key)
            ratio = program / chromium if program is not None and chromium else None
            row += [number(program, digits), number(chromium, digits),
                    number(ratio, 2) if kind == "ratio" else "—", met(kind, goal, program, ratio)]
        lines.append("| " + " | ".join(row) + " |")
    for key, label in SOAK_ROWS:
        row = [label, "≤ 1.05" if key != "own_anonymous_mb" else ""]
        for d in data:
            candidates = (d["soak"] or {}).get("candidates", {})
            program = candidates.get("program", {})
            ratio = program.get("tenth_ratio", {}).get(key)
            chromium = candidates.get("chromium", {}).get("tenth_ratio", {}).get(key)
            first, last = program.get("first", {}).get(key), program.get("last", {}).get(key)
            shown = number(ratio, 2)
            if first is not None and last is not None:
                shown += f" ({first:.0f} → {last:.0f} MB, first → last sample)"
            row += [shown, number(chromium, 2), "—",
                    met("abs", 1.05, ratio, None) if key != "own_anonymous_mb" else ""]
        lines.append("| " + " | ".join(row) + " |")
    previews = [dict(((p, z, dpr), mb) for dpr, text in d["preview"].items()
                     for p, z, mb in preview_rows(text)) for d in data]
    for pages, zoom, dpr in sorted({k for p in previews for k in p},
                                   key=lambda k: (int(k[0]), k[2], k[1])):
        row = [f"print preview, {pages} pages at {zoom}, device pixel ratio {dpr}: "
               "peak memory rise (MB)", ""]
        for p in previews:
            row += [p.get((pages, zoom, dpr), "—"), "—", "—", ""]
        lines.append("| " + " | ".join(row) + " |")
    return "\n".join(lines) + "\n"


def write_doc(path, body):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    if BEGIN in text and END in text:
        text = text[:text.index(BEGIN) + len(BEGIN)] + "\n" + body + text[text.index(END):]
    else:
        text = text.rstrip() + f"\n\n{BEGIN}\n{body}{END}\n"
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--generation", nargs=2, action="append", metavar=("NAME", "FOLDER"),
                        required=True)
    parser.add_argument("--doc", help="markdown file to write the table into")
    args = parser.parse_args()
    missing = [folder for _, folder in args.generation
               if not os.path.exists(os.path.join(folder, "bench.json"))]
    if missing:
        sys.exit(f"bench/both.py: no bench.json in {', '.join(missing)}")
    body = build(args.generation)
    print(body)
    if args.doc:
        write_doc(args.doc, body)
        print(f"bench/both.py: table written to {args.doc}")


if __name__ == "__main__":
    main()
