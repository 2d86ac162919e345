#!/usr/bin/env python3
"""Draws the listing of BM_PdfListing with python3-reportlab's canvas
(Helvetica, compressed pages): 10,000 items on A4 pages of 32, a bold
header over a rule, per item a line of eight columns, a description and a
brand line over a dotted rule, and a footer. Writes the file named on the
command line and prints "pages_per_second bytes peak_kb cpu_pages_per_second":
peak_kb is what the drawing added to the process's high-water mark, the
interpreter and the library loaded before it not counted; the last figure
counts the process's CPU time, which a loaded machine does not swell."""
import os
import sys
import time

try:
    from reportlab.lib.pagesizes import A4
    from reportlab.pdfgen import canvas
except ImportError:
    sys.path.append("/usr/lib/python3/dist-packages")
    from reportlab.lib.pagesizes import A4
    from reportlab.pdfgen import canvas

ITEMS = 10000
ROWS = 32
MM = 72 / 25.4
COLUMNS = [10, 22, 40, 110, 128, 146, 156, 178]
HEADER = ["Item", "Código", "Descrição", "Unidade", "Qtde", "%", "Valor Unitário", "Valor Total"]
WORDS = "PAPEL SULFITE BRANCO A4 RESMA"



def high_water_kb():
    """The process's own high-water mark: ru_maxrss would carry over the
    parent's from before exec."""
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


file_name = sys.argv[1]
height = A4[1]
loaded_kb = high_water_kb()
start = time.perf_counter()
cpu_start = time.process_time()
pdf = canvas.Canvas(file_name, pagesize=A4, pageCompression=1)
pages = 0


def text(x_mm, y_mm, value, bold=False):
    pdf.setFont("Helvetica-Bold" if bold else "Helvetica", 8)
    pdf.drawString(x_mm * MM, height - y_mm * MM - 8, value)


def rule(y_mm, dotted):
    pdf.setLineWidth(0.5)
    pdf.setDash([2, 2] if dotted else [])
    pdf.line(10 * MM, height - y_mm * MM, 200 * MM, height - y_mm * MM)


for first in range(1, ITEMS + 1, ROWS):
    for column, title in zip(COLUMNS, HEADER):
        text(column, 12, title, True)
    rule(16.5, False)
    for n in range(first, min(first + ROWS, ITEMS + 1)):
        top = 20 + (n - first) * 8.3
        quantity = n % 50 + 1
        unit = (n % 997) * 1.37 + 0.5
        values = [str(n), "%06d" % n, WORDS, "UN", str(quantity), "0", "%.2f" % unit, "%.2f" % (unit * quantity)]
        for column, value in zip(COLUMNS, values):
            text(column, top, value)
        text(40, top + 2.7, "DESCRICAO DETALHADA DO ITEM %d COM ESPECIFICACOES" % n)
        text(40, top + 5.4, "MARCA %d" % (n % 97))
        rule(top + 8.2, True)
    pages += 1
    text(95, 287, "Página %d" % pages)
    pdf.showPage()
pdf.save()
elapsed = time.perf_counter() - start
cpu = time.process_time() - cpu_start
peak_kb = high_water_kb() - loaded_kb
print("%.1f %d %d %.1f" % (pages / elapsed, os.path.getsize(file_name), peak_kb, pages / cpu))
