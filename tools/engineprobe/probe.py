#!/usr/bin/env python3
"""Which modern web features a web engine has: runs features.html in the program's own browser
view (engineprobe) and/or in a Chromium, and prints one table with a column per engine.

  probe.py --viewer build/tools/engineprobe/engineprobe --chromium
  probe.py --viewer ... --save qt68.json        # keep the results, e.g. from another machine
  probe.py qt64.json qt68.json --chromium       # one table of saved and fresh results
  probe.py --viewer ... --check                 # exit 1 unless each feature is present exactly
                                                # when the engine's Chrome version has shipped it
"""
import argparse
import html
import json
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile

PAGE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "features.html")
TIMEOUT = 90


def as_root():
    return hasattr(os, "geteuid") and os.geteuid() == 0


def child_env():
    env = dict(os.environ)
    # Chromium inside Qt WebEngine refuses to run as root with its sandbox on.
    if as_root():
        env["QTWEBENGINE_DISABLE_SANDBOX"] = "1"
    return env


def chrome_version(report):
    match = re.search(r"Chrome/([\d.]+)", report["userAgent"])
    return match.group(1) if match else "?"


def run_viewer(viewer):
    out = subprocess.run([viewer, PAGE], capture_output=True, text=True, timeout=TIMEOUT, env=child_env())
    line = next((l for l in out.stdout.splitlines() if l.startswith("{")), None)
    if out.returncode != 0 or line is None:
        sys.exit(f"{viewer} gave no result (exit {out.returncode}):\n{out.stderr}")
    report = json.loads(line)
    report["engine"] = f"Qt {report['qt']} (Chrome {chrome_version(report).split('.')[0]})"
    report["detail"] = (f"Qt WebEngine on Chromium {report['chromium']}, "
                        f"security patches of {report['securityPatch']}")
    return report


def run_chromium(command):
    with tempfile.TemporaryDirectory() as profile:
        args = [command, "--headless", "--disable-gpu", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                f"--user-data-dir={profile}", "--dump-dom", pathlib.Path(PAGE).as_uri()]
        if as_root():
            args.insert(1, "--no-sandbox")
        out = subprocess.run(args, capture_output=True, text=True, timeout=TIMEOUT)
    match = re.search(r'<pre id="probe-result">([^<]*)</pre>', out.stdout)
    if not match or not match.group(1).strip():
        sys.exit(f"{command} gave no result (exit {out.returncode}):\n{out.stderr[-2000:]}")
    report = json.loads(html.unescape(match.group(1)))
    # The user agent string gives only the major version; the program gives all of it.
    version = subprocess.run([command, "--version"], capture_output=True, text=True, timeout=TIMEOUT).stdout
    match = re.search(r"Chromium ([\d.]+)", version)
    report["engine"] = f"Chromium {chrome_version(report).split('.')[0]}"
    report["detail"] = match.group(0) if match else report["userAgent"]
    return report


def table(reports):
    features = reports[0]["features"]
    lines = ["| feature | since Chrome | " + " | ".join(r["engine"] for r in reports) + " |",
             "|---|---|" + "---|" * len(reports)]
    # By id: results saved by another version of the page may list other features.
    has = [{f["id"]: f["has"] for f in r["features"]} for r in reports]
    for feature in features:
        cells = [{True: "yes", False: "**no**"}.get(h.get(feature["id"]), "?") for h in has]
        lines.append(f"| {feature['label']} | {feature['since']} | " + " | ".join(cells) + " |")
    counts = [f"{sum(f['has'] for f in r['features'])} of {len(features)}" for r in reports]
    lines.append("| features present | | " + " | ".join(counts) + " |")
    return "\n".join(lines)


def mismatches(report):
    """Features whose presence does not follow from the engine's Chrome major version."""
    major = int(chrome_version(report).split(".")[0])
    return [f"{report['engine']}: {f['label']} (since Chrome {f['since']}) is "
            + ("present" if f["has"] else "missing")
            for f in report["features"] if f["has"] != (f["since"] <= major)]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("saved", nargs="*", help="results kept with --save")
    parser.add_argument("--viewer", help="the engineprobe program (the program's browser view)")
    parser.add_argument("--chromium", nargs="?", const="chromium", help="a Chromium to run headless")
    parser.add_argument("--save", help="write the results of this run as JSON")
    parser.add_argument("--check", action="store_true",
                        help="fail unless each engine has exactly the features its Chrome version shipped")
    opts = parser.parse_args()

    reports = []
    for path in opts.saved:
        with open(path) as f:
            reports.extend(json.load(f))
    fresh = []
    if opts.viewer:
        fresh.append(run_viewer(opts.viewer))
    if opts.chromium:
        if not shutil.which(opts.chromium):
            sys.exit(f"no {opts.chromium} here (Debian: apt-get install chromium)")
        fresh.append(run_chromium(opts.chromium))
    if opts.save:
        with open(opts.save, "w") as f:
            json.dump(fresh, f, indent=1)
    reports.extend(fresh)
    if not reports:
        parser.error("nothing to probe: give --viewer, --chromium or saved results")
    for r in reports:
        print(f"{r['engine']}: {r.get('detail', r['userAgent'])}")
    print()
    print(table(reports))
    if opts.check:
        wrong = [m for r in reports for m in mismatches(r)]
        for m in wrong:
            print("MISMATCH " + m, file=sys.stderr)
        return 1 if wrong else 0
    return 0


if __name__ == "__main__":
    sys.exit(main())
