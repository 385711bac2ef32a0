#!/usr/bin/env python3
"""A lab day in minutes: one run of the program (and, for the steps that apply, Chromium in app
mode) driven from outside through a long mixed day of work, its memory, windows, file
descriptors and threads sampled as it goes. Not a test: no figure fails anything.

    bench/soak                     # the whole day (about 3,000 steps), program and Chromium
    bench/soak --scale 0.1         # a tenth of every step count
    bench/soak --only program      # one candidate

The day, in the order of a schedule that spreads each kind of step evenly over it:
2,000 navigations, 200 pop-up windows opened (by a click) and closed by their page, 100
downloads saved through the save dialog, 50 print previews opened and closed, 200 page dialogs
answered, 500 close requests answered no (the program only: Chromium closes without asking) and
20 renderer kills, each followed by a reload. Each step is a click, a key or a signal as a user or
the system would give it; a step whose effect does not come within its time is counted as missed
and the day goes on.

Every --sample-every steps: PSS of the whole process tree, the private memory (clean + dirty)
of the candidate's own first process, the process count, the candidate's open windows, its own
process's open file descriptors and threads. The goal: the last tenth of the samples at most
1.1 times the first tenth, and no growth in the program's own process.
"""

import argparse
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, urlparse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bench  # noqa: E402  (the benchmark's display, process-tree and memory helpers)

DAY = {"navigate": 2000, "popup": 200, "download": 100, "print": 50, "dialog": 200,
       "exit": 500, "kill": 20}
# Bands of the soak page, top to bottom; a click in a band does its action.
BANDS = ["navigate", "popup", "dialog", "download", "print"]
BAND_HEIGHT = 150
PAGE_TOP = 60  # below the window's caption; the bands are tall enough not to care

PAGE = """<!doctype html><html><head><meta charset="utf-8"><title>实验日 %(n)d</title>
<style>body{margin:0;font:24px sans-serif} div{height:%(band)dpx;border-bottom:1px solid #888;
display:flex;align-items:center;padding-left:40px;cursor:pointer}</style></head><body>
%(bands)s
<table>%(rows)s</table>
<script>
const act = {
  navigate: () => location.href = '/soak/page?n=%(next)d',
  popup: () => window.open('/soak/popup', '_blank', 'width=640,height=420'),
  dialog: () => alert('样品 S-%(n)04d 已保存'),
  download: () => location.href = '/soak/download?n=%(n)d',
  print: () => window.print(),
};
for (const d of document.querySelectorAll('[data-act]'))
  d.addEventListener('click', () => {
    fetch('/soak/event?ev=' + d.dataset.act).finally(() => act[d.dataset.act]());
  });
addEventListener('load', () => fetch('/soak/event?ev=load'));
</script></body></html>"""
POPUP = """<!doctype html><html><head><meta charset="utf-8"><title>弹出窗口</title></head>
<body><h1>样品详情</h1><p>%s</p><script>
addEventListener('load', () => { fetch('/soak/event?ev=popup-load');
  setTimeout(() => window.close(), 300); });
</script></body></html>"""


class Events:
    def __init__(self):
        self.cond = threading.Condition()
        self.counts = {}

    def add(self, name):
        with self.cond:
            self.counts[name] = self.counts.get(name, 0) + 1
            self.cond.notify_all()

    def count(self, name):
        with self.cond:
            return self.counts.get(name, 0)

    def wait_beyond(self, name, count, timeout):
        deadline = time.monotonic() + timeout
        with self.cond:
            while self.counts.get(name, 0) <= count:
                left = deadline - time.monotonic()
                if left <= 0:
                    return False
                self.cond.wait(left)
            return True


def make_server(port, events):
    class Handler(BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

        def send(self, body, ctype="text/html; charset=utf-8", headers=()):
            self.send_response(200)
            self.send_header("Content-Type", ctype)
            self.send_header("Content-Length", str(len(body)))
            self.send_header("Cache-Control", "no-store")
            for k, v in headers:
                self.send_header(k, v)
            self.end_headers()
            self.wfile.write(body)

        def do_GET(self):
            url = urlparse(self.path)
            query = parse_qs(url.query)
            n = int(query.get("n", ["0"])[0]) % 100000
            if url.path == "/soak/event":
                events.add(query.get("ev", [""])[0])
                self.send(b"", "text/plain")
            elif url.path in ("/DemoQuorLims", "/soak/page"):
                bands = "".join(f'<div data-act="{b}">{b}</div>' for b in BANDS)
                rows = "".join(f"<tr><td>S-{n:04d}-{i}</td><td>血清</td><td>{i * 7 % 13}</td></tr>"
                               for i in range(200))
                body = PAGE % {"n": n, "next": n + 1, "band": BAND_HEIGHT, "bands": bands,
                               "rows": rows}
                self.send(body.encode())
            elif url.path == "/soak/popup":
                self.send((POPUP % ("明细 " * 200)).encode())
            elif url.path == "/soak/download":
                self.send(bytes(i % 251 for i in range(200_000)), "application/octet-stream",
                          [("Content-Disposition", f'attachment; filename="day-{n}.bin"')])
            else:
                self.send_error(404)

    server = ThreadingHTTPServer(("127.0.0.1", port), Handler)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def schedule(scale, kinds):
    """Every kind's steps spread evenly over the day, in a fixed order."""
    steps = []
    for kind in kinds:
        count = max(1, round(DAY[kind] * scale))
        steps += [((i + 0.5) / count, kind) for i in range(count)]
    steps.sort()
    return [kind for _, kind in steps]


def own_memory(pid):
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            fields = dict(line.split(":", 1) for line in f if ":" in line)
        private = sum(int(fields.get(k, "0 kB").split()[0])
                      for k in ("Private_Clean", "Private_Dirty"))
        with open(f"/proc/{pid}/status") as f:
            threads = next(int(line.split()[1]) for line in f if line.startswith("Threads:"))
        fds = len(os.listdir(f"/proc/{pid}/fd"))
        anonymous = int(fields.get("Anonymous", "0 kB").split()[0])
        return private / 1024.0, threads, fds, anonymous / 1024.0
    except (OSError, StopIteration):
        return None, None, None, None


def client_windows(display, pid):
    """Windows the window manager shows for pid (the X client list, not inner native windows)."""
    out = display.run(["xprop", "-root", "_NET_CLIENT_LIST"])
    found = []
    for word in out.replace(",", " ").split():
        if word.startswith("0x"):
            owner = display.run(["xprop", "-id", word, "_NET_WM_PID"])
            if owner.split("=")[-1].strip() == str(pid):
                found.append(int(word, 16))
    return found


def renderer_pids(root):
    """Zygote children with no children of their own: the renderers (the web engine's keep the
    zygote's command line)."""
    tree = bench.process_tree(root)
    parent = {pid: (bench.read_stat(pid) or {}).get("ppid") for pid in tree}
    def args(pid):
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                return f.read().replace(b"\0", b" ").decode(errors="replace")
        except OSError:
            return ""
    zygotes = {pid for pid in tree if "--type=zygote" in args(pid)}
    has_children = {p for p in parent.values()}
    return [pid for pid in tree if parent.get(pid) in zygotes and pid not in has_children]


class Day:
    def __init__(self, kind, proc, display, events, downloads, main_window):
        self.kind, self.proc, self.display, self.events = kind, proc, display, events
        self.downloads, self.main = downloads, main_window
        self.missed = {}
        self.counter = 0
        self.print_peak = 0.0  # own private memory while a print preview is open

    def miss(self, step):
        self.missed[step] = self.missed.get(step, 0) + 1

    def others(self, base):
        return [w for w in client_windows(self.display, self.proc.pid) if w not in base]

    def click_band(self, band):
        geometry = self.display.run(["xdotool", "getwindowgeometry", str(self.main)])
        x, y = 0, 0
        for line in geometry.splitlines():
            if "Position:" in line:
                x, y = (int(v) for v in line.split()[1].split(","))
        self.display.xdotool("windowactivate", "--sync", str(self.main))
        self.display.xdotool("mousemove", str(x + 600),
                             str(y + PAGE_TOP + BAND_HEIGHT * BANDS.index(band) + BAND_HEIGHT // 2),
                             "click", "1")

    def wait_new_window(self, base, timeout=10):
        return bench.wait_until(lambda: self.others(base), timeout, 0.1) and self.others(base)

    def step(self, step):
        base = client_windows(self.display, self.proc.pid)
        load = self.events.count("load")
        if step == "navigate":
            before = self.events.count("navigate")
            self.click_band("navigate")
            if not (self.events.wait_beyond("navigate", before, 10)
                    and self.events.wait_beyond("load", load, 15)):
                self.miss(step)
        elif step == "popup":
            before = self.events.count("popup-load")
            self.click_band("popup")
            if not self.events.wait_beyond("popup-load", before, 15):
                self.miss(step)
            # The page closes its pop-up itself.
            if not bench.wait_until(lambda: not self.others(base), 10, 0.1):
                self.miss(step + " close")
        elif step == "dialog":
            self.click_band("dialog")
            if self.kind == "chromium":
                time.sleep(0.5)  # drawn inside the window
                self.display.xdotool("key", "Return")
            elif self.wait_new_window(base):
                self.display.xdotool("key", "Return")
                if not bench.wait_until(lambda: not self.others(base), 10, 0.1):
                    self.miss(step + " close")
            else:
                self.miss(step)
        elif step == "download":
            self.counter += 1
            files = set(os.listdir(self.downloads))
            self.click_band("download")
            if self.kind != "chromium":
                dialog = self.wait_new_window(base)
                if not dialog:
                    self.miss(step)
                    return
                target = os.path.join(self.downloads, f"saved-{self.counter}.bin")
                self.display.xdotool("key", "ctrl+a")
                self.display.xdotool("type", "--delay", "2", target)
                self.display.xdotool("key", "Return")
            done = bench.wait_until(
                lambda: any(not n.startswith(".") and not n.endswith(".crdownload")
                            for n in set(os.listdir(self.downloads)) - files), 20, 0.1)
            if not done:
                self.miss(step)
            time.sleep(0.3)
            for name in os.listdir(self.downloads):
                if name not in files and not name.startswith(".") and not name.endswith(".crdownload"):
                    os.unlink(os.path.join(self.downloads, name))
        elif step == "print":
            self.click_band("print")
            if self.kind == "chromium":
                # Chromium's preview is drawn inside the window and takes keys only once it
                # has rendered; extra Escapes fall on the page, which ignores them.
                for _ in range(3):
                    time.sleep(2)
                    self.display.xdotool("key", "Escape")
            elif self.wait_new_window(base, 60):
                # The preview renders every page before it takes keys.
                for _ in range(30):
                    time.sleep(1)
                    private = own_memory(self.proc.pid)[0] or 0
                    self.print_peak = max(self.print_peak, private)
                    self.display.xdotool("key", "Escape")
                    if not self.others(base):
                        break
                else:
                    self.miss(step + " close")
            else:
                self.miss(step)
        elif step == "exit":
            self.display.xdotool("windowactivate", "--sync", str(self.main))
            self.display.xdotool("key", "alt+F4")
            if self.wait_new_window(base):
                self.display.xdotool("key", "Escape")
                if not bench.wait_until(lambda: not self.others(base), 10, 0.1):
                    self.miss(step + " close")
            else:
                self.miss(step)
        elif step == "kill":
            victims = renderer_pids(self.proc.pid)
            for pid in victims:
                try:
                    os.kill(pid, signal.SIGKILL)
                except OSError:
                    pass
            # On a loaded machine the candidate may learn of the renderer's end only after a
            # first F5, and then show its "reload" notice: F5 again, as a user would.
            reloaded = False
            for _ in range(3):
                time.sleep(0.5)
                self.display.xdotool("windowactivate", "--sync", str(self.main))
                self.display.xdotool("key", "F5")
                if victims and self.events.wait_beyond("load", load, 5):
                    reloaded = True
                    break
            if not reloaded:
                self.miss(step)
        # Whatever the step left open (a notice, a leftover dialog) is not counted as a window of
        # the day's work, but a window left over is a miss of the step.


def sample(kind, proc, display, step_index):
    pss, dirty, processes, _ = bench.tree_memory_mb(proc.pid)
    private, threads, fds, anonymous = own_memory(proc.pid)
    return {"step": step_index, "pss_mb": round(pss, 1), "tree_private_dirty_mb": round(dirty, 1),
            "processes": processes, "own_private_mb": round(private or 0, 1),
            "own_anonymous_mb": round(anonymous or 0, 1),
            "threads": threads, "fds": fds,
            "windows": len(client_windows(display, proc.pid))}


def run_day(kind, args, display, events, logdir):
    home = tempfile.mkdtemp(prefix=f"soak-{kind}-")
    downloads = os.path.join(home, "Downloads")
    os.makedirs(downloads)
    env = bench.candidate_env(display, home)
    url = f"http://127.0.0.1:{args.port}/DemoQuorLims"
    if kind == "chromium":
        profile = os.path.join(home, "chromium-profile")
        command = [args.chromium, f"--app={url}", f"--user-data-dir={profile}", "--no-sandbox",
                   "--disable-gpu", "--no-first-run", "--no-default-browser-check",
                   "--disable-background-networking", "--disable-component-update",
                   "--disable-sync", "--disable-quic", "--password-store=basic",
                   "--start-maximized", "--disable-popup-blocking"]
    else:
        command = [args.program]
        env["LIMS_E2E_START_URL"] = url
        if os.geteuid() == 0:
            env["QTWEBENGINE_DISABLE_SANDBOX"] = "1"
    log = open(os.path.join(logdir, f"{kind}.log"), "w")
    load = events.count("load")
    proc = subprocess.Popen(command, env=env, stdout=log, stderr=subprocess.STDOUT,
                            start_new_session=True)
    samples, missed = [], {}
    try:
        if not events.wait_beyond("load", load, 60):
            raise RuntimeError(f"{kind}: the page did not load")
        main = bench.wait_until(lambda: client_windows(display, proc.pid), 30)
        if not main:
            raise RuntimeError(f"{kind}: no window")
        main = client_windows(display, proc.pid)[0]
        time.sleep(2)
        kinds = [k for k in DAY if not (kind == "chromium" and k == "exit")
                 and k not in args.leave_out.split(",")]
        steps = schedule(args.scale, kinds)
        day = Day(kind, proc, display, events, downloads, main)
        samples.append(sample(kind, proc, display, 0))
        started = time.monotonic()
        for i, step in enumerate(steps, 1):
            if proc.poll() is not None:
                raise RuntimeError(f"{kind} ended during step {i} ({step})")
            day.step(step)
            if i % args.sample_every == 0 or i == len(steps):
                samples.append(sample(kind, proc, display, i))
                print(f"{kind}: {i}/{len(steps)} {samples[-1]}", flush=True)
        missed = day.missed
        duration = time.monotonic() - started
        return {"kind": kind, "steps": len(steps), "print_peak_mb": round(day.print_peak),
                "counts": {k: steps.count(k) for k in kinds}, "missed": missed,
                "samples": samples, "seconds": round(duration)}
    finally:
        bench.stop_tree(proc, log)
        shutil.rmtree(home, ignore_errors=True)


def tenth_ratio(samples, key):
    values = [s[key] for s in samples[1:] if s[key] is not None]  # after the first load
    if len(values) < 2:
        return None
    n = max(1, len(values) // 10)
    first = sum(values[:n]) / n
    last = sum(values[-n:]) / n
    return last / first if first else None


def slope_kb_per_step(samples, key):
    """Least-squares growth of a figure in KB per step, over the samples after the first load."""
    points = [(s["step"], s[key]) for s in samples[1:] if s[key] is not None]
    if len(points) < 2:
        return None
    n = len(points)
    mean_x = sum(x for x, _ in points) / n
    mean_y = sum(y for _, y in points) / n
    spread = sum((x - mean_x) ** 2 for x, _ in points)
    if not spread:
        return None
    return 1024 * sum((x - mean_x) * (y - mean_y) for x, y in points) / spread


def report(results, args):
    lines = [f"Scale {args.scale:g} of the day (1 = 2,000 navigations, 200 pop-ups, 100 downloads, "
             "50 print previews, 200 page dialogs, 500 close requests answered no, 20 renderer "
             f"kills)" + (f", left out: {args.leave_out}" if args.leave_out else "")
             + f"; a sample every {args.sample_every} steps. {bench.machine_text()}", ""]
    lines += ["| candidate | steps | minutes | missed | PSS first → last (MB) | last/first tenth |"
              " own private first → last (MB) | last/first tenth | own private slope (KB/step) |"
              " own anonymous slope (KB/step) | windows | fds | threads | processes |",
              "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|"]
    for r in results:
        s = r["samples"]
        def span(key):
            return f"{s[1][key]} → {s[-1][key]}" if len(s) > 1 else "-"
        def ratio(key):
            value = tenth_ratio(s, key)
            return f"{value:.2f}" if value else "-"
        def slope(key):
            value = slope_kb_per_step(s, key)
            return f"{value:.1f}" if value is not None else "-"
        missed = ", ".join(f"{k} {v}" for k, v in sorted(r["missed"].items())) or "none"
        lines.append(f"| {r['kind']} | {r['steps']} | {r['seconds'] / 60:.1f} | {missed} | "
                     f"{span('pss_mb')} | {ratio('pss_mb')} | {span('own_private_mb')} | "
                     f"{ratio('own_private_mb')} | {slope('own_private_mb')} | "
                     f"{slope('own_anonymous_mb')} | {span('windows')} | {span('fds')} | "
                     f"{span('threads')} | {span('processes')} |")
    for r in results:
        if r.get("print_peak_mb"):
            lines += ["", f"{r['kind']}: own private memory while a print preview was open, at "
                      f"most {r['print_peak_mb']} MB (released when it closes)."]
    for r in results:
        lines += ["", f"{r['kind']}, every sample (step: PSS MB / own private MB / windows / fds /"
                  " threads / processes):", ""]
        lines.append("; ".join(f"{x['step']}: {x['pss_mb']} / {x['own_private_mb']} / "
                               f"{x['windows']} / {x['fds']} / {x['threads']} / {x['processes']}"
                               for x in r["samples"]))
    return "\n".join(lines)


def summary(results, args, machine):
    """Per candidate: the last tenth of the samples over the first, and the own process's growth
    per step, for the tree's PSS, the own private and the own anonymous memory."""
    keys = ("pss_mb", "own_private_mb", "own_anonymous_mb")
    return {"machine": machine, "load_at_end": [round(x, 2) for x in os.getloadavg()],
            "scale": args.scale, "leave_out": args.leave_out,
            "candidates": {r["kind"]: {
                "steps": r["steps"], "minutes": round(r["seconds"] / 60, 1),
                "missed": sum(r["missed"].values()),
                "first": {k: r["samples"][1][k] for k in keys if len(r["samples"]) > 1},
                "last": {k: r["samples"][-1][k] for k in keys},
                "tenth_ratio": {k: tenth_ratio(r["samples"], k) for k in keys},
                "slope_kb_per_step": {k: slope_kb_per_step(r["samples"], k) for k in keys}}
                for r in results}}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--chromium", default=shutil.which("chromium") or "chromium")
    parser.add_argument("--only", default="program,chromium")
    parser.add_argument("--scale", type=float, default=1.0)
    parser.add_argument("--sample-every", type=int, default=100)
    parser.add_argument("--leave-out", default="",
                        help="kinds of step left out of the day, e.g. print (to tell their share)")
    parser.add_argument("--port", type=int, default=18931)
    parser.add_argument("--out", default="build-bench/soak-results")
    parser.add_argument("--doc", default="")
    parser.add_argument("--displays", default="41-44")
    parser.add_argument("--summary", help="JSON file for the tenths and slopes (bench/both.py)")
    args = parser.parse_args()

    machine = bench.machine_text()
    logdir = os.path.join(args.out, time.strftime("%Y%m%d-%H%M%S"))
    os.makedirs(logdir, exist_ok=True)
    first, last = (int(v) for v in args.displays.split("-"))
    display = bench.Display(range(first, last + 1), logdir)
    events = Events()
    server = make_server(args.port, events)
    results = []
    try:
        for kind in args.only.split(","):
            if kind == "chromium" and not shutil.which(args.chromium):
                print("soak: no chromium; skipped", flush=True)
                continue
            results.append(run_day(kind, args, display, events, logdir))
    finally:
        server.shutdown()
        display.close()
    with open(os.path.join(logdir, "soak.json"), "w") as f:
        json.dump(results, f, indent=1)
    text = report(results, args)
    print(text)
    if args.summary:
        with open(args.summary, "w") as f:
            json.dump(summary(results, args, machine), f, indent=1)
    if args.doc:
        write_doc(args.doc, text)


def write_doc(path, body):
    """Puts body between the soak markers of path."""
    begin, end = "<!-- soak:begin -->", "<!-- soak:end -->"
    with open(path) as f:
        text = f.read()
    if begin in text and end in text:
        text = text[:text.index(begin) + len(begin)] + "\n" + body + "\n" + text[text.index(end):]
    else:
        text += f"\n{begin}\n{body}\n{end}\n"
    with open(path, "w") as f:
        f.write(text)


if __name__ == "__main__":
    main()
