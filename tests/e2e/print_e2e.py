#!/usr/bin/env python3
"""Printing from the whole program into a print system of the test's own: the built program on
the test X server, driven only by keys, prints pages this test serves, and the test reads what
the queues received (the document each queue's filter kept, and the job's arguments).

Needs root (the print system's daemon runs its jobs as user lp), DISPLAY with a window manager,
LIMS_E2E_PROGRAM and LIMS_TEST_PRINTSYSTEM (the program that runs the print system: "office",
A4 and the default printer, and "label", 50 x 25 mm; each keeps every document it receives).
"""

import http.server
import os
import re
import select
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e import PROGRAM, Program, key, run, wait_for, window_name  # noqa: E402

PRINT_SYSTEM = os.environ.get("LIMS_TEST_PRINTSYSTEM", "")
PREVIEW_TITLE = "打印预览"


def html(title, body, head=""):
    """A page that tells the server when it has loaded."""
    return ("<!doctype html><html><head><meta charset=\"utf-8\"><title>%s</title>%s</head>"
            "<body>%s<script>addEventListener('load', () => fetch('loaded'));</script></body></html>"
            % (title, head, body)).encode()


# A result report of several A4 pages, all text.
REPORT_ROWS = 150
REPORT_PAGE = html("Result report", "<h1>Result report R-2041</h1><table>%s</table>" % "".join(
    "<tr><td>SAMPLE-%04d</td><td>serum</td><td>cholesterol</td><td>%d.%d mmol/L</td></tr>"
    % (i, 3 + i % 4, i % 10) for i in range(1, REPORT_ROWS + 1)))
# A sample label: the page fixes its paper.
LABEL_PAGE = html("Label", "<p>LABEL S-0042</p>", head=(
    "<style>@page { size: 50mm 25mm; margin: 2mm } body { margin: 0; font: 10pt sans-serif }</style>"))
# The usual way a web LIMS prints a report: a new window that prints and closes itself.
OPENER_PAGE = html("Samples", """<input id="field" size="40"><script>
const field = document.getElementById('field');
field.focus();
let opened = false;
field.addEventListener('keydown', (e) => {
  if (e.key === 'Enter' && !opened) {
    opened = true;
    window.open('popup-report', 'report', 'width=640,height=480');
  }
});
</script>""")
POPUP_REPORT_PAGE = html("Popup report", "<p>POPUP REPORT R-7</p>"
                         "<script>window.print(); window.close();</script>")
# A page that calls print() again and again: 20 times at once, then every 50 ms for three seconds,
# telling the server each time.
LOOP_PAGE = html("Print loop", """<p>PRINT LOOP</p><script>
for (let i = 0; i < 20; i++)
  print();
let n = 0;
const timer = setInterval(() => {
  print();
  fetch('tick?' + (++n));
  if (n === 60) {
    clearInterval(timer);
    fetch('loop-done');
  }
}, 50);
</script>""")


def text_pdf(pages):
    """A PDF whose pages (A4) each hold one line of Helvetica text, as a report server sends it."""
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>", None,
               b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"]
    kids = []
    for text in pages:
        stream = b"BT /F1 24 Tf 72 760 Td (%s) Tj ET" % text.encode("ascii")
        objects.append(b"<< /Length %d >>\nstream\n%s\nendstream" % (len(stream), stream))
        objects.append(b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] "
                       b"/Resources << /Font << /F1 3 0 R >> >> /Contents %d 0 R >>"
                       % len(objects))
        kids.append(b"%d 0 R" % len(objects))
    objects[1] = b"<< /Type /Pages /Kids [%s] /Count %d >>" % (b" ".join(kids), len(kids))
    out = bytearray(b"%PDF-1.4\n")
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n%s\nendobj\n" % (number, body)
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    out += b"".join(b"%010d 00000 n \n" % offset for offset in offsets)
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return bytes(out)


SERVED_PDF = text_pdf(["SERVED PDF REPORT page one", "SERVED PDF REPORT page two"])

PAGES = {
    "/lims/report": ("text/html; charset=utf-8", REPORT_PAGE),
    "/lims/label": ("text/html; charset=utf-8", LABEL_PAGE),
    "/lims/opener": ("text/html; charset=utf-8", OPENER_PAGE),
    "/lims/popup-report": ("text/html; charset=utf-8", POPUP_REPORT_PAGE),
    "/lims/loop": ("text/html; charset=utf-8", LOOP_PAGE),
    "/lims/report.pdf": ("application/pdf", SERVED_PDF),
}


class Server:
    """The pages above on 127.0.0.1, and a log of what was asked for."""

    def __init__(self):
        self.requests = []
        self.lock = threading.Lock()
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_GET(self):
                path = self.path.split("?")[0]
                with server.lock:
                    server.requests.append(path)
                if path not in PAGES:
                    self.send_response(204)
                    self.end_headers()
                    return
                content_type, body = PAGES[path]
                self.send_response(200)
                self.send_header("Content-Type", content_type)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                try:
                    self.wfile.write(body)
                except (BrokenPipeError, ConnectionResetError):
                    pass

        self.http = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.http.daemon_threads = True
        threading.Thread(target=self.http.serve_forever, daemon=True).start()

    def url(self, path):
        return "http://127.0.0.1:%d/lims/%s" % (self.http.server_address[1], path)

    def count(self, path):
        with self.lock:
            return self.requests.count("/lims/" + path)

    def close(self):
        self.http.shutdown()
        self.http.server_close()


class PrintSystem:
    """The tests' own CUPS daemon, run by LIMS_TEST_PRINTSYSTEM; it ends when this object stops
    it, and also when this process dies (its stdin closes)."""

    def __init__(self):
        self.process = subprocess.Popen([PRINT_SYSTEM], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE)
        self.values = {}
        answer = b""
        deadline = time.monotonic() + 60
        while b"\nFOLDER=" not in answer and not answer.startswith(b"FAILED="):
            wait = deadline - time.monotonic()
            if wait <= 0 or not select.select([self.process.stdout], [], [], wait)[0]:
                break
            chunk = os.read(self.process.stdout.fileno(), 4096)
            if not chunk:
                break
            answer += chunk
        for line in answer.decode("utf-8", "replace").splitlines():
            name, _, value = line.partition("=")
            self.values[name] = value
        if "FOLDER" not in self.values:
            self.stop()
            raise AssertionError("the print system did not start: %s"
                                 % self.values.get("FAILED", "no answer"))
        self.server = self.values["CUPS_SERVER"]
        self.out = os.path.join(self.values["FOLDER"], "out")

    def received(self, queue):
        """The documents the queue has received, one per job, oldest first."""
        return sorted(os.path.join(self.out, name) for name in os.listdir(self.out)
                      if name.startswith(queue + "-") and name.endswith(".pdf"))

    def job_arguments(self, document):
        """The copies, the options and the job's name the queue was given with the document."""
        with open(document[:-len(".pdf")] + ".args", encoding="utf-8") as f:
            copies, options, name = (f.read().split("\n") + ["", ""])[:3]
        return int(copies), options, name

    def stop(self):
        if self.process.poll() is None:
            self.process.stdin.close()
            try:
                self.process.wait(20)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait(10)
        self.process.stdout.close()


def pdf_text(path):
    return run("pdftotext", path, "-")


def pdf_page_sizes(path):
    """Each page's size in points, (width, height)."""
    info = run("pdfinfo", "-f", "1", "-l", "1000", path)
    return [(float(w), float(h))
            for w, h in re.findall(r"Page\s+\d+\s+size:\s+([\d.]+) x ([\d.]+) pts", info)]


def same_size(size, expected):
    """Within 1 pt each way: the engines round A4's 841.89 pt differently (842 on Qt 6.4, 841
    on Qt 6.8)."""
    return all(abs(a - b) <= 1 for a, b in zip(size, expected))


def pdf_image_count(path):
    return sum(1 for line in run("pdfimages", "-list", path).splitlines()[2:] if " image " in line)


class Printing(unittest.TestCase):
    def setUp(self):
        if os.geteuid() != 0:
            self.skipTest("the tests' own print system needs root (its daemon runs jobs as user lp)")
        if not PRINT_SYSTEM:
            self.skipTest("LIMS_TEST_PRINTSYSTEM is not set")
        self.server = Server()
        self.addCleanup(self.server.close)
        self.printing = PrintSystem()
        self.addCleanup(self.printing.stop)
        self.program = None

    def start(self, page):
        """The program on one of the pages; what it writes to stderr is shown when a test fails."""
        log = tempfile.NamedTemporaryFile(prefix="lims-e2e-print-", suffix=".txt")
        self.logs.append(log)
        self.program = Program(self.server.url(page), {"CUPS_SERVER": self.printing.server},
                               stderr=log)
        self.addCleanup(self.program.stop)
        return self.program

    def run(self, result=None):
        self.logs = []
        failures = len(result.failures) + len(result.errors) if result else 0
        try:
            return super().run(result)
        finally:
            failed = result and len(result.failures) + len(result.errors) > failures
            for log in self.logs:
                if failed:
                    print("--- the program's output:\n" + self.output(log)[-4000:], file=sys.stderr)
                log.close()

    @staticmethod
    def output(log):
        with open(log.name, encoding="utf-8", errors="replace") as f:
            return f.read()

    def previews(self):
        return [w for w in self.program.other_windows()
                if window_name(w).startswith(PREVIEW_TITLE)]

    def open_preview(self):
        """Ctrl+P on the main window until the page takes it (a renderer still starting may drop
        the keys), then the preview's window, which has the keyboard."""
        def preview_after_ctrl_p():
            self.program.activate()
            key("ctrl+p")
            return wait_for(self.previews, timeout=5)
        previews = wait_for(preview_after_ctrl_p, timeout=40, interval=0)
        self.assertTrue(previews, "no print preview")
        self.assertEqual(len(previews), 1)
        return previews[0]

    def print_from(self, preview, copies=1):
        """Print in the preview with the keyboard: the copies field, then Enter (the default
        button)."""
        run("xdotool", "windowactivate", "--sync", str(preview), check=False)
        if copies != 1:
            key("alt+c")
            key("ctrl+a")
            run("xdotool", "type", str(copies))
        key("Return")

    def await_document(self, queue, before=0):
        """The document the queue received after the `before` it had."""
        documents = wait_for(lambda: self.printing.received(queue)[before:], timeout=60)
        self.assertTrue(documents, "the queue %r received nothing" % queue)
        self.assertEqual(len(documents), 1, documents)
        return documents[0]

    def close_program(self):
        """The program stays closable: Alt+F4 asks, Tab Enter confirms, status 0."""
        self.assertTrue(wait_for(lambda: not self.program.other_windows(), timeout=15),
                        "a window is left: %r" % [window_name(w) for w in self.program.other_windows()])
        self.program.request_close()
        key("Tab", "Return")
        self.assertEqual(self.program.exit_status(), 0)

    def test_report_and_label_go_to_their_queues_as_text(self):
        for case in ({"page": "report", "title": "Result report", "queue": "office", "other": "label", "copies": 2,
                      "size": (595.3, 841.9), "min_pages": 3,
                      "texts": ("Result report R-2041", "SAMPLE-0001", "SAMPLE-%04d" % REPORT_ROWS)},
                     {"page": "label", "title": "Label", "queue": "label", "other": "office", "copies": 1,
                      "size": (141.7, 70.9), "min_pages": 1, "texts": ("LABEL S-0042",)}):
            with self.subTest(case["page"]):
                other_before = len(self.printing.received(case["other"]))
                before = len(self.printing.received(case["queue"]))
                program = self.start(case["page"])
                try:
                    self.assertTrue(wait_for(lambda: self.server.count("loaded"), timeout=20))
                    self.print_from(self.open_preview(), copies=case["copies"])
                    document = self.await_document(case["queue"], before)
                    text = pdf_text(document)
                    for expected in case["texts"]:
                        self.assertIn(expected, text)
                    sizes = pdf_page_sizes(document)
                    self.assertGreaterEqual(len(sizes), case["min_pages"], sizes)
                    self.assertTrue(all(same_size(size, case["size"]) for size in sizes), sizes)
                    self.assertEqual(pdf_image_count(document), 0)  # vector: no page pictures
                    copies, _, name = self.printing.job_arguments(document)
                    self.assertEqual(copies, case["copies"])
                    self.assertEqual(name, case["title"])  # the print queue shows the page's title
                    self.assertEqual(len(self.printing.received(case["other"])), other_before)
                    self.close_program()
                finally:
                    program.stop()  # the next case starts a program of its own
                with self.server.lock:
                    self.server.requests.clear()

    def test_served_pdf_is_printed_as_it_came(self):
        self.start("report.pdf")
        self.assertTrue(wait_for(lambda: self.server.count("report.pdf"), timeout=20))
        self.print_from(self.open_preview())
        document = self.await_document("office")
        with open(document, "rb") as f:
            self.assertEqual(f.read(), SERVED_PDF)
        self.close_program()

    def test_report_window_that_prints_and_closes_itself(self):
        program = self.start("opener")
        self.assertTrue(wait_for(lambda: self.server.count("loaded"), timeout=20))
        def report_window_asked_for():
            program.activate()
            key("Return")  # the page opens its report window (once)
            return wait_for(lambda: self.server.count("popup-report"), timeout=3)
        # Again until the page takes the key: a renderer that has just loaded may drop it.
        self.assertTrue(wait_for(report_window_asked_for, timeout=30, interval=0))
        preview = wait_for(self.previews, timeout=30)
        self.assertEqual(len(preview), 1, "one preview")
        # The report window has gone from the screen; its preview stays and prints.
        self.assertEqual(program.other_windows(), preview)
        self.print_from(preview[0])
        self.assertIn("POPUP REPORT R-7", pdf_text(self.await_document("office")))
        self.assertIsNone(program.exit_status(timeout=0))
        self.close_program()
        output = self.output(self.logs[-1])
        self.assertNotIn("double free", output)
        self.assertNotIn("corruption", output)

    def test_print_loop_gets_one_preview(self):
        program = self.start("loop")
        self.assertTrue(wait_for(self.previews, timeout=60), "no print preview")
        # The page goes on calling print() while its PDF is made and its preview is open.
        self.assertTrue(wait_for(lambda: self.server.count("loop-done"), timeout=40),
                        "the page's loop did not run to its end")
        previews = self.previews()
        self.assertEqual(len(previews), 1, "one preview for eighty print() calls")
        self.assertEqual(program.other_windows(), previews)
        run("xdotool", "windowactivate", "--sync", str(previews[0]), check=False)
        key("Escape")
        self.assertEqual(self.printing.received("office"), [])
        self.close_program()


if __name__ == "__main__":
    if not PROGRAM or not os.environ.get("DISPLAY"):
        raise SystemExit("LIMS_E2E_PROGRAM and DISPLAY must be set")
    unittest.main()
