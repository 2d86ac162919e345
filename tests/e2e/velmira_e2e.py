#!/usr/bin/env python3
"""The program as a supplier uses it, on a real X server.

Starts the built velmira under xvfb-run with a clean home folder and the
Brazilian locale, and drives it with xdotool through a whole answer to
samples/cotacao-desconto-lotes.xml: the quotation chosen by typing its path
into the open dialog, discounts typed into the items grid, the supplier's
and the proposal's pages filled in (the date typed, then picked in the
calendar), the answer confirmed first on a full disk (where root may mount
a small one for the quotation's folder), which must keep the received file
and the answers, then with room, a price changed and discarded with "Cancela&r" and
the answer confirmed again, both designs printed from "&Imprimir" through
the preview and its print dialog to the file printer and once more to the
platform's own "Imprimir em PDF", which then is pointed into a folder
that is a regular file (its error shows once, and the same print button
prints into a folder it can write) and has its save dialog cancelled (the
same button prints again, and the heading opens its preview again), a
price changed and Escape answered "Sim" to leave. Before all that a quotation without items is loaded and a
price typed into its empty grid, which must show nothing, and a quotation
of thousands of items is printed and its preview closed by the window's
close box while it makes its pages: the window stays, its run ended, the
next close box closes it and the next "&Imprimir" opens the preview again;
then cancelled by its last button, scrolled, and closed by that button,
which reads "Fechar" now.
A quotation holding "≥" and an emoji loads
with one message naming the fields shown with "?"; with an answer half
typed, Escape and "Carregar Arquivos" ask each time; "≥" typed into an
item's OBS is refused as it is entered, and its correction is confirmed with
every answer. Then it reads
what the program wrote: the caption, the RET_ return file after each
confirmation (read_packet.py, a reader of the packet of its own) and the
PDF files (pdftotext, pdfinfo, pdffonts, qpdf).

Every file lands in $VELMIRA_TEST_OUTPUT/e2e (the build's own folder when the
variable is unset), with a screenshot after each step in screens/.

Usage: velmira_e2e.py <velmira executable> <samples folder> <build number>
Exit code 77 (a skipped ctest) when a tool it needs is missing.

openbox manages the X server's windows: it frames them with a title bar
and its close box, and the preview's stored place (its corner just off the
screen) must keep the whole frame on the screen. The script gives a window
the focus before typing into it, as a user's click would.
"""

import datetime
import json
import os
import re
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import read_packet  # noqa: E402

SKIP = 77
SAMPLE = "cotacao-desconto-lotes.xml"
SCREEN = "1280x1024x24"
# The program's window class, and the name X gives its windows before their titles.
PROGRAM_NAME = "velmira"

# Items in ITEMORC order: code, quantity, estimated unit value, and the
# discount typed for it (as typed, with the Brazilian decimal comma).
ITEMS = [
    ("003.001.0012", 40, "38.9", "10"),
    ("003.001.0015", 300, "2.35", "12"),
    ("003.001.0021", 120, "9.8", "8"),
    ("003.002.0007", 60, "42.5", "15"),
    ("004.001.0003", 150, "18.9", "5"),
    ("004.001.0004", 80, "21.4", "7,5"),
    ("004.002.0010", 25, "31.75", "20"),
    ("004.002.0011", 200, "8.6", "3"),
]
# The grid's columns up to "% Desconto" (Item, Código, Descrição, Unidade,
# Qtde, Valor Estimado, Total Estimado): Right presses from the first one.
PERC_COLUMN = 7

SUPPLIER = {"CONTATO": "maria souza", "FAX": "(49) 3541-2291"}
PROPOSAL = ["60 dias", "10 dias uteis", "cif, entrega na secretaria", "30 dias", "250", "joana lima"]

BODY = ("PREFEITURA MUNICIPAL DE VALE DAS ARAUCÁRIAS", "07.251.984/0001-22")
SUPPLIER_HEADING = ("COMERCIAL ARAUCÁRIA HIGIENE LTDA", "46.812.735/0001-10")
MONTHS = ["janeiro", "fevereiro", "março", "abril", "maio", "junho", "julho", "agosto", "setembro",
          "outubro", "novembro", "dezembro"]

# Where the main form's buttons are, in its client area.
CONFIRMAR = (464, 560)
CANCELAR = (580, 560)
IMPRIMIR = (696, 560)
# The preview at its least: the designed client area.
PREVIEW_LEAST = (539, 317)
PDF_PRINTER = "Imprimir em PDF"
# The preview's print button: the first on its toolbar.
PREVIEW_PRINT = (17, 12)
# The preview's last toolbar button, "Cancelar" while it makes its pages
# and "Fechar" afterwards; and a point inside its viewer.
PREVIEW_LAST_BUTTON = (562, 12)
PREVIEW_VIEWER = ("400", "400")
PRINT_DIALOG = "Imprimir"
# Items enough that the preview is still making its pages when its close
# box is clicked.
MANY_ITEMS = 4000

TOOLS = ["xvfb-run", "xdotool", "openbox", "xprop", "xwininfo", "xmessage", "import", "pdftotext", "pdfinfo",
         "pdffonts", "qpdf"]


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


# ---------------------------------------------------------------------------
# Arithmetic as the program does it: half away from zero at five decimals.

def rounded(value):
    from decimal import Decimal, ROUND_HALF_UP
    return Decimal(value).quantize(Decimal("0.00001"), rounding=ROUND_HALF_UP)


def priced_items():
    from decimal import Decimal
    items = []
    for code, qtd, estimated, discount in ITEMS:
        perc = Decimal(discount.replace(",", "."))
        valor = rounded(Decimal(estimated) * ((100 - perc) / 100))
        total = rounded(valor * qtd)
        items.append({"code": code, "perc": perc, "valor": valor, "total": total})
    return items


def brazilian(amount):
    """1234.5 -> '1.234,50'."""
    text = f"{amount:,.2f}"
    return text.replace(",", "_").replace(".", ",").replace("_", ".")


# ---------------------------------------------------------------------------
# The X server's windows

class Desktop:
    def __init__(self, folder):
        self.screens = os.path.join(folder, "screens")
        os.makedirs(self.screens)
        self.count = 0

    def xdo(self, *args, timeout=30):
        try:
            result = subprocess.run(["xdotool", *args], capture_output=True, text=True, timeout=timeout)
        except subprocess.TimeoutExpired:
            raise Failure(f"xdotool {' '.join(args)}: no answer in {timeout} s")
        return result.stdout.strip()

    def search(self, *args):
        """The ids xdotool's search finds. A search that meets a window going
        away meanwhile (a preview, dialog or menu closing) stops with an X
        error before it lists any: it is asked again."""
        for _ in range(50):
            try:
                result = subprocess.run(["xdotool", "search", *args], capture_output=True, text=True, timeout=30)
            except subprocess.TimeoutExpired:
                raise Failure(f"xdotool search {' '.join(args)}: no answer in 30 s")
            # Nothing found is an exit status alone; a failure also says why.
            if result.returncode == 0 or not result.stderr.strip():
                return result.stdout.split()
            print(f"  xdotool search failed, asked again: {result.stderr.strip()[:200]}")
        raise Failure(f"xdotool search {' '.join(args)}: {result.stderr.strip()}")

    def windows(self):
        """The program's mapped windows: id -> (name, width, height)."""
        found = {}
        for wid in self.search("--onlyvisible", "--class", PROGRAM_NAME):
            name = self.xdo("getwindowname", wid)
            geometry = re.search(r"Geometry: (\d+)x(\d+)", self.xdo("getwindowgeometry", wid))
            if geometry and not name.startswith("Qt Selection Owner"):
                found[wid] = (name, int(geometry.group(1)), int(geometry.group(2)))
        return found

    def wait(self, what, condition, timeout):
        deadline = time.monotonic() + timeout
        while True:
            value = condition()
            if value:
                return value
            if time.monotonic() > deadline:
                raise Failure(f"waited {timeout} s for {what}")
            time.sleep(0.1)

    def wait_named(self, pattern, timeout=60):
        """Waits for a window whose name matches; answers its id."""
        return self.wait(f"a window named {pattern!r}",
                         lambda: next(iter(self.search("--onlyvisible", "--name", pattern)), None), timeout)

    def new_window(self, known):
        """A window not among the known ones, as (id, name), or None."""
        fresh = {w: v for w, v in self.windows().items() if w not in known}
        return next(((w, v[0]) for w, v in fresh.items()), None)

    def wait_new(self, known, what, timeout=60, popup=False):
        """Waits for a new window, as (id, name). X gives a new window the
        program's name until its own title is set, a moment after it is
        mapped: a window is taken once it bears its title, a popup (a menu,
        the calendar), which has none, as soon as it is there."""
        def titled():
            found = self.new_window(known)
            return found if found and (popup or found[1] != PROGRAM_NAME) else None
        return self.wait(what, titled, timeout)

    def repeat(self, act, what, condition, step, timeout=120):
        """Acts again every step seconds until the condition holds."""
        deadline = time.monotonic() + timeout
        while True:
            act()
            try:
                return self.wait(what, condition, step)
            except Failure:
                if time.monotonic() > deadline:
                    raise

    def click_until_new(self, wid, point, known, what):
        """Clicks until a new window answers: a button the window disables
        while it is busy ignores the clicks until then."""
        return self.repeat(lambda: self.click(wid, point), what, lambda: self.new_window(known), 5)

    def wait_gone(self, wid, what, timeout=60):
        self.wait(f"{what} to close", lambda: wid not in self.windows(), timeout)

    def focus(self, wid):
        """Gives the window the keyboard, asking again while another window
        the program maps at the same time takes it."""
        self.repeat(lambda: self.xdo("windowfocus", wid), f"window {wid} to take the focus",
                    lambda: self.xdo("getwindowfocus") == wid, 1)

    def keys(self, *keys):
        self.xdo("key", "--delay", "30", *keys)

    def type(self, text):
        self.xdo("type", "--delay", "30", text)

    def click(self, wid, point):
        self.xdo("mousemove", "--window", wid, str(point[0]), str(point[1]), "click", "1")

    def frame(self, wid):
        """The window's frame on the screen, title bar included, as
        (x, y, width, height, title bar height): its client area where the
        X server has it, widened by the extents the window manager
        announces; None until the window manager has framed it."""
        extents = re.search(r"= (\d+), (\d+), (\d+), (\d+)",
                            run_tool("xprop", "-id", wid, "_NET_FRAME_EXTENTS")[1])
        info = run_tool("xwininfo", "-id", wid)[1]
        place = [re.search(rf"{key}:\s+(-?\d+)", info) for key in
                 ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height")]
        if not extents or not all(place):
            return None
        left, right, top, bottom = (int(n) for n in extents.groups())
        x, y, w, h = (int(m.group(1)) for m in place)
        return x - left, y - top, w + left + right, h + top + bottom, top

    def pixel(self, x, y):
        """The screen's colour at that point, as (red, green, blue)."""
        text = subprocess.run(["import", "-window", "root", "-crop", f"1x1+{x}+{y}", "txt:-"], check=True,
                              capture_output=True, text=True, timeout=60).stdout
        found = re.search(r"#([0-9A-Fa-f]{2})([0-9A-Fa-f]{2})([0-9A-Fa-f]{2})", text)
        return tuple(int(c, 16) for c in found.groups()) if found else None

    def close_box(self, wid):
        """Clicks the close box at the right end of the window's title bar,
        where openbox draws it."""
        x, y, w, _, title = self.wait(f"window {wid} to be framed", lambda: self.frame(wid), 30)
        check(title > 0, f"window {wid} has no title bar")
        self.xdo("mousemove", str(x + w - title // 2 - 2), str(y + title // 2), "click", "1")

    def grab(self, target):
        return subprocess.run(["import", "-window", "root", target], check=True, capture_output=True,
                              timeout=60).stdout

    def screenshot(self, step):
        """The screen once it stopped changing: with no compositor, what a
        closed window covered shows again only when the windows under it
        have repainted."""
        self.count += 1
        path = os.path.join(self.screens, f"{self.count:02d}-{step}.png")
        frames = [None]

        def unchanged():
            frames[:] = [frames[-1], self.grab("rgb:-")]
            return frames[0] == frames[1]
        self.wait("the screen to settle", unchanged, 30)
        with open(path, "wb") as f:
            f.write(self.grab("png:-"))
        print(f"  screenshot {path}")


# ---------------------------------------------------------------------------
# The steps

def start(desktop, velmira, folder, env):
    log = open(os.path.join(folder, "velmira.log"), "w")
    program = subprocess.Popen([velmira], cwd=os.path.join(folder, "quotation"), env=env, stdout=log,
                               stderr=subprocess.STDOUT)
    main = desktop.wait_named("^KELB 8\\.0 - ", timeout=120)
    desktop.screenshot("started")
    return program, main


def check_caption(desktop, main, velmira, build):
    caption = desktop.xdo("getwindowname", main)
    stamp = datetime.datetime.fromtimestamp(os.stat(velmira).st_mtime).strftime("%d/%m/%Y %H:%M:%S")
    expected = (f"KELB 8.0 - MÓDULO COMPRAS - VELMIRA / PROPOSTA ESCRITA - Atualizado dia {stamp}"
                f" - Versão: 8.0.0.{build}")
    check(caption == expected, f"caption {caption!r}, expected {expected!r}")


def open_file(desktop, main, path):
    """Names the file in the open dialog. What the program shows next (a
    message box the window manager keeps above the main window and focused)
    is the caller's to wait for."""
    desktop.focus(main)
    known = desktop.windows()
    desktop.keys("alt+c")
    dialog, name = desktop.wait_new(known, "the open dialog")
    print(f"  open dialog: {name!r}")
    check(name != "Atenção" and len(desktop.windows()) == len(known) + 1,
          f"a window besides the open dialog: {desktop.windows()}")
    desktop.focus(dialog)
    desktop.screenshot("open-dialog")
    desktop.type(path)
    desktop.keys("Return")
    desktop.wait_gone(dialog, "the open dialog")


def load(desktop, main, path):
    open_file(desktop, main, path)
    desktop.focus(main)
    desktop.screenshot("loaded")


def type_discounts(desktop, main):
    desktop.focus(main)
    # Another page and back: showing the items page focuses the grid (the
    # keyboard is on "&Imprimir" after a preview).
    desktop.keys("F6", "F5")
    for _, _, _, discount in ITEMS:
        desktop.keys("Home", *["Right"] * PERC_COLUMN)
        desktop.type(discount)
        # Posts the row and goes to the next item.
        desktop.keys("Return")
    desktop.screenshot("discounts")


def fill_supplier(desktop, main):
    desktop.focus(main)
    # A registered supplier: the page opens on the contact, the fax is above.
    desktop.keys("F6", "ctrl+a")
    desktop.type(SUPPLIER["CONTATO"])
    desktop.keys("Up", "ctrl+a")
    desktop.type(SUPPLIER["FAX"])
    desktop.screenshot("supplier")


def fill_proposal(desktop, main):
    desktop.focus(main)
    desktop.keys("F7")
    for text in PROPOSAL:
        desktop.keys("ctrl+a")
        desktop.type(text)
        desktop.keys("Return")
    # Enter led to the date edit, its text selected.
    desktop.type("15012027")
    desktop.screenshot("date-typed")
    known = desktop.windows()
    desktop.type("c")
    calendar, _ = desktop.wait_new(known, "the calendar", popup=True)
    desktop.focus(calendar)
    desktop.screenshot("calendar")
    # The next day, written back by Enter.
    desktop.keys("Right", "Return")
    desktop.wait_gone(calendar, "the calendar")
    desktop.focus(main)
    desktop.screenshot("date-picked")


def half_typed_answer_asks(desktop, main):
    """An answer typed into Validade and neither entered nor left: Escape
    and "Carregar Arquivos" (Alt+C) each ask about the unsaved answers,
    every time, and "Não" keeps the program and the typed text."""
    desktop.focus(main)
    desktop.keys("F7", "ctrl+a")
    desktop.type(PROPOSAL[0])
    desktop.screenshot("half-typed")
    for keys, step in ((["Escape"], "escape"), (["Escape"], "escape-again"), (["alt+c"], "load"),
                       (["alt+c"], "load-again")):
        desktop.focus(main)
        known = desktop.windows()
        desktop.keys(*keys)
        box, name = desktop.wait_new(known, f"the unsaved answers question ({step})")
        check(name == "Atenção", f"{step}: a window {name!r} instead of the unsaved answers question")
        answer(desktop, box, ["alt+n"], f"half-typed-{step}-question")
        check(len(desktop.windows()) == len(known), f"{step}: a window after Não: {desktop.windows()}")
    desktop.focus(main)
    desktop.screenshot("half-typed-kept")


# The last item in ITEMORC order, where the discounts leave the grid, and
# the grid's OBS column counted as PERC_COLUMN is.
OBS_ITEM = ITEMS[-1][0]
OBS_COLUMN = 10
OBS_REFUSED = "Pureza ≥ 99%"
OBS_TYPED = "Pureza >= 99%"


def type_obs_refused_then_corrected(desktop, main):
    """"≥" typed into the last item's OBS: Enter brings the code page's
    message and the row is not posted; corrected in the same cell, Enter
    posts it. The keyboard has no "≥" (xdotool's stand-in key is gone
    before the program reads it), so it is pasted, as a user would bring
    it from a document; without xclip the step is skipped (False)."""
    if not shutil.which("xclip"):
        print("  skipped: xclip not installed")
        return False
    desktop.focus(main)
    desktop.keys("F6", "F5", "Home", *["Right"] * OBS_COLUMN)
    before, sign, after = OBS_REFUSED.partition("≥")
    desktop.type(before)
    subprocess.run(["xclip", "-selection", "clipboard"], input=sign.encode(), check=True, timeout=30)
    desktop.keys("ctrl+v")
    desktop.type(after)
    known = desktop.windows()
    desktop.keys("Return")
    box, name = desktop.wait_new(known, "the code page's message")
    check(name != desktop.xdo("getwindowname", main), f"no message box for {OBS_REFUSED!r}")
    answer(desktop, box, ["Return"], "obs-refused")
    desktop.focus(main)
    desktop.keys("End", *["BackSpace"] * len(OBS_REFUSED.split(" ", 1)[1]))
    desktop.type(OBS_TYPED[len("Pureza "):])
    known = desktop.windows()
    desktop.keys("Return")
    desktop.screenshot("obs-corrected")
    check(desktop.new_window(known) is None, f"a window after the corrected OBS: {desktop.windows()}")
    return True


def check_typed_obs(answer):
    obs = answer["items"][OBS_ITEM].get("OBS")
    check(obs == OBS_TYPED, f"item {OBS_ITEM}: OBS {obs!r} in the return file, expected {OBS_TYPED!r}")


def odd_characters_quotation(samples, folder):
    """The sample with "≥" in an item's detailed description and an emoji
    in the supplier's name, as a body's program writes them into a
    single-byte file: character references."""
    with open(os.path.join(samples, SAMPLE), encoding="latin-1") as f:
        text = f.read()
    text = text.replace("100% celulose", "&#8805; 99% celulose", 1)
    text = re.sub(r'(<ROWDADOSFORNEC CODIF="\d+" NOME=")', r"\1&#128578; ", text, count=1)
    path = os.path.join(folder, "quotation", "caracteres.xml")
    with open(path, "w", encoding="latin-1") as f:
        f.write(text)
    return path


def load_odd_characters(desktop, main, path):
    """The quotation loads: one message names the fields whose characters
    show as the code page's substitute, and the buttons are on."""
    known = desktop.windows()
    open_file(desktop, main, path)
    box, name = desktop.wait_new(known, "the message naming the fields changed")
    check(name == "Atenção", f"a window {name!r} instead of the message naming the fields changed")
    answer(desktop, box, ["Return"], "substitutes")
    check(desktop.new_window(known) is None, f"a second message after loading: {desktop.windows()}")
    desktop.focus(main)
    desktop.screenshot("odd-characters-loaded")


def answer(desktop, window, keys, step):
    desktop.focus(window)
    desktop.screenshot(step)
    desktop.keys(*keys)
    desktop.wait_gone(window, step)


def file_stamp(path):
    """What changes when the file is written again (a new file is renamed
    into place), or None while there is none."""
    try:
        info = os.stat(path)
    except FileNotFoundError:
        return None
    return info.st_ino, info.st_mtime_ns, info.st_size


def click_confirmar(desktop, main, what):
    """Clicks "&Confirmar"; answers the windows known before and the first
    message box, titled "Atenção"."""
    desktop.focus(main)
    known = desktop.windows()
    desktop.click(main, CONFIRMAR)
    box, name = desktop.wait_new(known, what)
    check(name == "Atenção", f"a message box titled {name!r} instead of {what}")
    return known, box


def confirm(desktop, main, folder):
    ret = os.path.join(folder, "quotation", "RET_" + SAMPLE.upper())
    before = file_stamp(ret)
    known, box = click_confirmar(desktop, main, "the lot question or the saved message")
    # The saved message comes after the file is written; the lot question
    # before.
    if file_stamp(ret) == before:
        # The typed lots differ from the body's estimate: save anyway.
        answer(desktop, box, ["alt+s"], "lot-question")
        box, name = desktop.wait_new(known, "the saved message")
    check(file_stamp(ret) not in (None, before), "no return file written after confirming")
    answer(desktop, box, ["Return"], "saved")
    desktop.focus(main)
    desktop.screenshot("confirmed")
    return ret


def mount_small_disk(path):
    """A 64 KB file system of its own for the quotation's folder, where this
    user may mount one (root may); False elsewhere."""
    if os.geteuid() != 0:
        return False
    return subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k,mode=0755", "tmpfs", path],
                          capture_output=True).returncode == 0


def unmount_small_disk(path):
    subprocess.run(["umount", "-l", path], capture_output=True)


def fill_disk(folder):
    """Takes every byte left on the folder's file system; answers the
    filler's path."""
    filler = os.path.join(folder, ".filler")
    handle = os.open(filler, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
    try:
        while True:
            os.write(handle, b"\0" * 1024)
    except OSError:
        pass
    finally:
        os.close(handle)
    return filler


def confirm_on_full_disk(desktop, main, folder):
    """Confirmar with no room left beside the received file: after the lot
    question, the write error; the received file stays as it was and
    nothing else is left there. The answers stay on screen: the next
    confirmation, with room again, writes every one of them."""
    quotation = os.path.join(folder, "quotation")
    received = os.path.join(quotation, SAMPLE)
    with open(received, "rb") as f:
        received_bytes = f.read()
    before = sorted(os.listdir(quotation))
    filler = fill_disk(quotation)
    known, box = click_confirmar(desktop, main, "the lot question")
    answer(desktop, box, ["alt+s"], "full-disk-lot-question")
    box, name = desktop.wait_new(known, "the write error")
    check(name != "Atenção", "no write error on a full disk")
    answer(desktop, box, ["Return"], "full-disk-error")
    with open(received, "rb") as f:
        check(f.read() == received_bytes, "the received file changed on a full disk")
    left = sorted(set(os.listdir(quotation)) - {os.path.basename(filler)})
    check(left == before, f"a full disk left {left} in the quotation's folder, expected {before}")
    os.remove(filler)


def type_price_change(desktop, main):
    """A discount typed over the current item's, the row posted."""
    desktop.focus(main)
    # Another page and back: showing the items page focuses the grid.
    desktop.keys("F6", "F5", "Home", *["Right"] * PERC_COLUMN)
    desktop.type("50")
    desktop.keys("Return")
    desktop.screenshot("price-changed")


def discard(desktop, main):
    """Cancela&r, answered Sim."""
    desktop.focus(main)
    known = desktop.windows()
    desktop.click(main, CANCELAR)
    box, name = desktop.wait_new(known, "the discard question")
    check(name == "Atenção", f"a message box titled {name!r}")
    answer(desktop, box, ["alt+s"], "discard-question")
    desktop.focus(main)
    desktop.screenshot("discarded")


def no_items_quotation(samples, folder):
    """The sample without its items."""
    with open(os.path.join(samples, SAMPLE), encoding="latin-1") as f:
        text = f.read()
    text = re.sub(r"<ROWITENSVELMIRA[^>]*/>", "", text)
    path = os.path.join(folder, "quotation", "sem-itens.xml")
    with open(path, "w", encoding="latin-1") as f:
        f.write(text)
    return path


def type_into_empty_grid(desktop, main):
    """A price typed into a grid without items does nothing: no message
    box comes before the open dialog that the next load asks for."""
    desktop.focus(main)
    desktop.keys("F5", "Home", "End")
    desktop.type("12")
    desktop.keys("Return", "Tab")
    desktop.screenshot("typed-into-empty-grid")


def print_with_settings_full(desktop, main, folder):
    """"Imprimir" twice on each heading with the settings folder full (a
    small file system of its own, filled to the last byte): the run's first
    preview restores the stored theme and colour scheme, which only reads
    the settings; the window's place, which cannot be kept, is dropped. The
    program goes on, and the settings file stays as it was."""
    settings = os.path.join(folder, "home", ".local", "share", "Folvane")
    ini = os.path.join(settings, "Folvane.ini")
    with open(ini, "rb") as f:
        stored = f.read()
    if not mount_small_disk(settings):
        print("  skipped: this user cannot mount a small file system")
        return
    try:
        with open(ini, "wb") as f:
            f.write(stored)
        filler = fill_disk(settings)
        for n, (heading, keys) in enumerate((("body", ["Down"]), ("supplier", ["Down", "Down"])) * 2):
            step = f"settings-full-{heading}-{n // 2 + 1}"
            preview = open_preview(desktop, main, keys, step)
            wait_first_page(desktop, preview)
            desktop.screenshot(step)
            desktop.focus(preview)
            desktop.keys("Escape")
            desktop.wait_gone(preview, "the preview")
        with open(ini, "rb") as f:
            check(f.read() == stored, "the settings file changed on a full settings folder")
        left = sorted(set(os.listdir(settings)) - {os.path.basename(filler)})
        check(left == ["Folvane.ini"], f"a full settings folder holds {left}")
    finally:
        unmount_small_disk(settings)


def check_preview_place(desktop, preview):
    """On the screen, its frame whole, title bar included, however close to
    the corner its stored place was; at least as large as the designed
    preview and as half the screen each way (a page worth reading), however
    small its stored size."""
    x, y, w, h, title = desktop.wait("the preview to be framed", lambda: desktop.frame(preview), 30)
    screen = [int(n) for n in SCREEN.split("x")[:2]]
    check(title > 0, "openbox drew no title bar on the preview")
    check(x >= 0 and y >= 0 and x + w <= screen[0] and y + h <= screen[1],
          f"the preview's frame at {x},{y} {w}x{h} leaves the {SCREEN} screen")
    check(w >= PREVIEW_LEAST[0] and h >= PREVIEW_LEAST[1], f"the preview is only {w}x{h}")
    check(w >= screen[0] // 2 and h >= screen[1] // 2, f"the preview is only {w}x{h} on the {SCREEN} screen")
    print(f"  preview's frame at {x},{y} {w}x{h}, title bar {title} pixels high")


def open_preview(desktop, main, menu_keys, step):
    """"&Imprimir" and a heading from its menu: the preview's window."""
    desktop.focus(main)
    known = desktop.windows()
    desktop.click(main, IMPRIMIR)
    menu, _ = desktop.wait_new(known, "the print menu", popup=True)
    desktop.focus(menu)
    desktop.screenshot(f"{step}-menu")
    # The menu opens with no item chosen: Down chooses the first.
    desktop.keys(*menu_keys, "Return")
    return desktop.wait_named("^Visualização de Impressão$", timeout=120)


def many_items_quotation(samples, folder):
    """The sample with its items repeated, numbered anew, to MANY_ITEMS."""
    with open(os.path.join(samples, SAMPLE), encoding="latin-1") as f:
        text = f.read()
    rows = re.findall(r"<ROWITENSVELMIRA [^>]*/>", text)
    many = []
    for n in range(MANY_ITEMS):
        row = re.sub(r' ITEM="\d+"', f' ITEM="{n + 1}"', rows[n % len(rows)])
        many.append(re.sub(r' ITEMORC="\d+"', f' ITEMORC="{n + 1}"', row))
    start, end = text.index(rows[0]), text.rindex(rows[-1]) + len(rows[-1])
    # Beside the small disk: it is larger than that.
    path = os.path.join(folder, "muitos-itens.xml")
    with open(path, "w", encoding="latin-1") as f:
        f.write(text[:start] + "".join(many) + text[end:])
    return path


def close_while_generating(desktop, main):
    """The close box clicked while the preview makes its pages ends the run
    and leaves the window on what was made; the next click closes it, and
    the heading prints again."""
    # Twice: the second time shows the heading prints again.
    for step in ("many-items", "many-items-again"):
        preview = open_preview(desktop, main, ["Down"], step)
        wait_first_page(desktop, preview)
        desktop.close_box(preview)
        # Settled once the pages stop coming.
        desktop.screenshot(f"{step}-closed-while-generating")
        check(preview in desktop.windows(), f"{step}: the preview's window went while it was making its pages")
        desktop.close_box(preview)
        desktop.wait_gone(preview, "the preview")


def cancel_scroll_and_close(desktop, main):
    """The preview cancelled by its last button while it makes its pages,
    then scrolled by the wheel, Ctrl+End and Page Down: a cancelled preview
    makes no more pages, so its last button stays "Fechar", and a click on
    it closes the window."""
    preview = open_preview(desktop, main, ["Down"], "cancelled")
    wait_first_page(desktop, preview)
    desktop.focus(preview)
    desktop.click(preview, PREVIEW_LAST_BUTTON)
    desktop.screenshot("cancelled")
    check(preview in desktop.windows(), "the preview's window went at its cancel")
    desktop.xdo("mousemove", "--window", preview, *PREVIEW_VIEWER, "click", "--repeat", "20", "--delay", "30", "5")
    desktop.keys("ctrl+End", "Next", "Next")
    desktop.screenshot("cancelled-scrolled")
    desktop.click(preview, PREVIEW_LAST_BUTTON)
    desktop.wait_gone(preview, "the cancelled preview, closed by \"Fechar\"", 30)


def wait_first_page(desktop, preview):
    """Until the first page shows: its white top margin in the middle of
    the viewer (right of the outline, below the toolbar). The run is under
    way then, the last page far off."""
    def shown():
        x, y, w, _, title = desktop.frame(preview) or (0, 0, 0, 0, 0)
        middle = x + 180 + (w - 196) // 2
        return title and any(desktop.pixel(middle, y + title + below) == (255, 255, 255) for below in (60, 66, 72))
    desktop.wait("the preview's first page", shown, 120)


def print_design(desktop, main, printer, menu_keys, step, pdf_file=None):
    """Prints through the preview's print dialog to the default printer, or,
    given a file, to the PDF printer, which asks for it."""
    before = set(os.listdir(printer))
    preview = open_preview(desktop, main, menu_keys, step)
    desktop.focus(preview)
    desktop.screenshot(f"{step}-preview")
    check_preview_place(desktop, preview)
    confirm_print_dialog(desktop, preview, step, pdf_printer=bool(pdf_file))
    if pdf_file:
        return save_from_pdf_printer(desktop, preview, pdf_file, step)

    def printed():
        fresh = [f for f in set(os.listdir(printer)) - before if f.endswith(".pdf")]
        return fresh[0] if len(fresh) == 1 else None
    pdf = os.path.join(printer, desktop.wait("the printed file", printed, 120))
    desktop.focus(preview)
    desktop.screenshot(f"{step}-printed")
    desktop.keys("Escape")
    desktop.wait_gone(preview, "the preview")
    return pdf


def confirm_print_dialog(desktop, preview, step, pdf_printer):
    """The preview's print button, its print dialog confirmed on the
    default printer or on the PDF printer. Nothing else opens with the
    dialog: no message left over from the job before."""
    known = desktop.windows()

    def opened():
        return next((w for w, v in desktop.windows().items() if w not in known and v[0] == PRINT_DIALOG), None)
    # A button the preview disables while it is busy ignores the clicks
    # until then.
    dialog = desktop.repeat(lambda: desktop.click(preview, PREVIEW_PRINT), "the print dialog", opened, 5)
    others = [v[0] for w, v in desktop.windows().items()
              if w not in known and w != dialog and not v[0].startswith("KELB ")]
    check(not others, f"{step}: besides the print dialog: {others}")
    desktop.focus(dialog)
    desktop.screenshot(f"{step}-print-dialog")

    if pdf_printer:
        # The printers are listed by name: the PDF printer comes first.
        desktop.keys("alt+n", "Home")
        desktop.screenshot(f"{step}-pdf-printer-chosen")

    # The preview, still making its pages, can take the focus back from its
    # dialog; Enter left over after the dialog closed does nothing there.
    def ok():
        if dialog in desktop.windows():
            desktop.focus(dialog)
            desktop.keys("Return")
    desktop.repeat(ok, "the print dialog to close", lambda: dialog not in desktop.windows(), 10, timeout=180)


def pdf_save_dialog(desktop, step):
    # The printing progress shows meanwhile.
    dialog = desktop.wait_named("^Salvar Saída de Impressão como$")
    desktop.focus(dialog)
    desktop.screenshot(f"{step}-save-dialog")
    return dialog


def name_pdf_file(desktop, pdf_file, step):
    """Types the file into the PDF printer's save dialog."""
    dialog = pdf_save_dialog(desktop, step)
    desktop.keys("ctrl+a")
    desktop.type(pdf_file)
    desktop.keys("Return")
    desktop.wait_gone(dialog, "the save dialog")


def save_from_pdf_printer(desktop, preview, pdf_file, step):
    name_pdf_file(desktop, pdf_file, step)
    desktop.wait("the PDF printer's file", lambda: os.path.exists(pdf_file), 120)
    desktop.focus(preview)
    desktop.screenshot(f"{step}-printed")
    desktop.keys("Escape")
    desktop.wait_gone(preview, "the preview")
    return pdf_file


def stored_preview_place(home):
    """The preview's placement as the settings file keeps it."""
    with open(os.path.join(home, ".local", "share", "Folvane", "Folvane.ini"), encoding="utf-8") as f:
        section = f.read().split("[PreviewForm]", 1)[-1].split("\n[", 1)[0]
    return tuple(int(re.search(rf"^{key}=(-?\d+)", section, re.M).group(1))
                 for key in ("Left", "Top", "Width", "Height"))


def reopen_preview(desktop, main, home):
    """The preview opened and closed three times comes back each time where
    and as large as the last one was kept: the window manager's frame is
    not added to the stored size at each opening."""
    kept = []
    for opening in (1, 2, 3):
        preview = open_preview(desktop, main, ["Down"], f"reopened-{opening}")
        x, y, w, h, _ = desktop.wait("the preview to be framed", lambda: desktop.frame(preview), 30)
        wait_first_page(desktop, preview)

        def close():
            if preview in desktop.windows():
                desktop.focus(preview)
                desktop.keys("Escape")
        desktop.repeat(close, "the preview to close", lambda: preview not in desktop.windows(), 5)
        # The window may go before the placement is written.
        try:
            desktop.wait("the preview's frame to be kept", lambda: stored_preview_place(home) == (x, y, w, h), 30)
        except Failure:
            raise Failure(f"opening {opening}: its frame {x},{y} {w}x{h} is not what was kept, "
                          f"{stored_preview_place(home)}") from None
        kept.append(stored_preview_place(home))
        print(f"  opening {opening}: frame at {x},{y} {w}x{h}, kept")
    check(kept[0] == kept[1] == kept[2], f"the preview's stored place changed between openings: {kept}")


def second_program(desktop, velmira, folder, env, ret):
    """A second program opening the quotation the first one shows is told
    so in a box, opens nothing and writes nothing."""
    before = file_stamp(ret)
    known = desktop.windows()
    log = open(os.path.join(folder, "velmira-2.log"), "w")
    program = subprocess.Popen([velmira], cwd=os.path.join(folder, "quotation"), env=env, stdout=log,
                               stderr=subprocess.STDOUT)
    try:
        second, _ = desktop.wait_new(known, "the second program's window", 120)
        known = desktop.windows()
        # The in-use box may already hold the focus when the dialog is
        # gone: the main window behind it cannot take it then.
        open_file(desktop, second, ret)
        box, name = desktop.wait_new(known, "the quotation-in-use box")
        check(name == "Atenção", f"a message box titled {name!r}")
        answer(desktop, box, ["Return"], "in-use")
        check(file_stamp(ret) == before, "the second program changed the return file")
    finally:
        program.terminate()
        program.wait()


def pdf_printer_cannot_write(desktop, main, folder):
    """"Imprimir em PDF" from the preview into a folder that is a regular
    file: its error, once; the same print button then prints into a folder
    it can write, and the PDF arrives. Answers that PDF."""
    blocker = os.path.join(folder, "not-a-folder")
    open(blocker, "w").close()
    preview = open_preview(desktop, main, ["Down"], "unwritable")
    confirm_print_dialog(desktop, preview, "unwritable", pdf_printer=True)
    known = desktop.windows()
    name_pdf_file(desktop, os.path.join(blocker, "proposta.pdf"), "unwritable")
    box, error = desktop.wait_new(known, "the error of the unwritable file")
    print(f"  error box: {error!r}")
    answer(desktop, box, ["Return"], "unwritable-error")
    check(os.listdir(folder).count("not-a-folder") == 1 and not os.path.isdir(blocker),
          "the folder that is a file changed")
    # The print button opens its print dialog, and the error does not show
    # again.
    confirm_print_dialog(desktop, preview, "after-unwritable", pdf_printer=True)
    return save_from_pdf_printer(desktop, preview, os.path.join(folder, "proposta-after-failure.pdf"),
                                 "after-unwritable")


def pdf_printer_cancelled(desktop, main, folder):
    """The PDF printer's save dialog cancelled: nothing printed, nothing
    said, and the same print button prints again; after the preview
    closes the heading opens it again. Answers the PDF."""
    pdf = os.path.join(folder, "proposta-after-cancel.pdf")
    preview = open_preview(desktop, main, ["Down"], "save-cancelled")
    confirm_print_dialog(desktop, preview, "save-cancelled", pdf_printer=True)
    dialog = pdf_save_dialog(desktop, "save-cancelled")
    desktop.keys("Escape")
    desktop.wait_gone(dialog, "the cancelled save dialog")
    # The print button opens its print dialog: nothing was shown about the
    # cancel.
    confirm_print_dialog(desktop, preview, "after-cancel", pdf_printer=True)
    save_from_pdf_printer(desktop, preview, pdf, "after-cancel")
    preview = open_preview(desktop, main, ["Down"], "after-cancel-reopened")
    desktop.screenshot("after-cancel-reopened")

    # Escape while the pages are still being made ends that run first.
    def escape():
        if preview in desktop.windows():
            desktop.focus(preview)
            desktop.keys("Escape")
    desktop.repeat(escape, "the reopened preview to close", lambda: preview not in desktop.windows(), 5)
    return pdf


def leave(desktop, main, program):
    """Escape with a price typed since the last save: one question, and
    its Sim ends the program."""
    type_price_change(desktop, main)
    desktop.focus(main)
    known = desktop.windows()
    desktop.keys("Escape")
    box, name = desktop.wait_new(known, "the unsaved answers question")
    check(name == "Atenção", f"a message box titled {name!r}")
    answer(desktop, box, ["alt+s"], "leave-question")
    try:
        code = program.wait(timeout=60)
    except subprocess.TimeoutExpired:
        raise Failure(f"the program did not end on the first Sim; windows: {desktop.windows()}")
    check(code == 0, f"the program ended with {code}")


# ---------------------------------------------------------------------------
# What the program wrote

def answers(ret):
    """The answer as an independent reader of the packet finds it: the
    supplier's row and the items by code, without the date and time each
    save stamps."""
    with open(ret, "rb") as f:
        packet = read_packet.read(f.read())
    check(len(packet["rows"]) == 1, f"{len(packet['rows'])} quotations in the return file")
    top = packet["rows"][0]
    suppliers = top["DADOSFORNEC"] or []
    check(len(suppliers) == 1, f"{len(suppliers)} supplier rows in the return file")
    supplier = {k: v for k, v in suppliers[0].items() if k not in ("DTPREENCHE", "HRPREENCHE")}
    items = {item["CADPRO"]: item for item in top["ITENSVELMIRA"] or []}
    return {"descriptors": packet["descriptors"], "supplier": supplier, "items": items}


def check_return_file(ret, received):
    with open(ret, "rb") as f:
        check(f.read(4) == b"\x96\x19\xe0\xbd", "the return file is not a binary data packet")
    check(not os.path.exists(received), "the received file is still there after confirming")
    answer = answers(ret)

    def near(value, number):
        return value is not None and abs(value - float(number)) <= 1e-9 * max(1.0, abs(float(number)))
    for item in priced_items():
        row = answer["items"].get(item["code"])
        check(row is not None, f"item {item['code']} not in the return file")
        for field in ("perc", "valor", "total"):
            check(near(row[field.upper()], item[field]),
                  f"item {item['code']}: {field} {row[field.upper()]}, expected {item[field]}")
    supplier = answer["supplier"]
    check(near(supplier["FATU_MINIMO"], 250), f"the minimum invoice is {supplier['FATU_MINIMO']}")
    expected = {"CONTATO": SUPPLIER["CONTATO"].upper(), "FAX": SUPPLIER["FAX"],
                "VALIDADE_PROPOSTA": PROPOSAL[0].upper(), "PRAZO_ENTREGA": PROPOSAL[1].upper(),
                "CODICAO_ENTREGA": PROPOSAL[2].upper(), "PRAZO_PAG": PROPOSAL[3].upper(),
                "RESPREENCHE": PROPOSAL[5].upper(), "NOME": SUPPLIER_HEADING[0]}
    for field, text in expected.items():
        check(supplier.get(field) == text, f"{field} is {supplier.get(field)!r} in the return file, expected {text!r}")
    return answer


def save_answers(answer, path):
    with open(path, "w", encoding="utf-8") as f:
        json.dump(answer, f, ensure_ascii=False, indent=1, default=str)


def run_tool(*args):
    result = subprocess.run(args, capture_output=True, text=True, timeout=120)
    return result.returncode, result.stdout + result.stderr


def check_pdf(pdf, heading, absent):
    code, text = run_tool("pdftotext", "-layout", pdf, "-")
    check(code == 0, f"pdftotext {pdf}: {text}")
    pages = text.split("\f")
    if pages and not pages[-1].strip():
        pages.pop()
    first = next(line.strip() for line in pages[0].splitlines() if line.strip())
    check(first == heading[0], f"{pdf}: heading {first!r}, expected {heading[0]!r}")
    check(heading[1] in pages[0], f"{pdf}: no {heading[1]} under the heading")
    for text_of_other in absent:
        check(text_of_other not in text, f"{pdf}: the other design's {text_of_other}")
    items = priced_items()
    for item in items:
        check(item["code"] in text, f"{pdf}: item {item['code']} missing")
    total = sum(float(item["total"]) for item in items)
    check(re.search(r"Total:\s+" + re.escape(brazilian(total)) + r"\b", text),
          f"{pdf}: no 'Total: {brazilian(total)}'")
    today = datetime.date.today()
    place = f"VALE DAS ARAUCÁRIAS, {today.day:02d} de {MONTHS[today.month - 1]} de {today.year}."
    check(place in text, f"{pdf}: no place and date line {place!r}")
    for n, page in enumerate(pages, 1):
        check(f"Página {n} de {len(pages)}" in page, f"{pdf}: page {n} without 'Página {n} de {len(pages)}'")

    code, info = run_tool("pdfinfo", pdf)
    check(code == 0, f"pdfinfo {pdf}: {info}")
    size = re.search(r"Page size:\s+([\d.]+) x ([\d.]+) pts", info)
    check(size and abs(float(size.group(1)) - 595.3) < 1 and abs(float(size.group(2)) - 841.9) < 1,
          f"{pdf}: not A4: {size.group(0) if size else info}")
    check(re.search(rf"Pages:\s+{len(pages)}\b", info), f"{pdf}: pdfinfo's page count differs from the text's")
    code, fonts = run_tool("pdffonts", pdf)
    check(code == 0, f"pdffonts {pdf}: {fonts}")
    rows = fonts.splitlines()[2:]
    check(rows, f"{pdf}: no fonts")
    for row in rows:
        # name, type (one or two words), encoding, emb, sub, uni, object, id
        check(row.split()[-5] == "yes", f"{pdf}: font not embedded: {row}")
    code, report = run_tool("qpdf", "--check", pdf)
    check(code == 0, f"qpdf --check {pdf}: {report}")
    return len(pages)


# ---------------------------------------------------------------------------

def output_folder(velmira):
    base = os.environ.get("VELMIRA_TEST_OUTPUT") or os.path.join(os.path.dirname(velmira), "..", "tests", "e2e")
    folder = os.path.abspath(os.path.join(base, "e2e"))
    # A run stopped half way may have left its small disks mounted.
    unmount_small_disk(os.path.join(folder, "quotation"))
    unmount_small_disk(os.path.join(folder, "home", ".local", "share", "Folvane"))
    shutil.rmtree(folder, ignore_errors=True)
    for sub in ("home", "quotation", "printer"):
        os.makedirs(os.path.join(folder, sub))
    return folder


def program_environment(folder):
    env = {
        "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
        "DISPLAY": os.environ["DISPLAY"],
        "HOME": os.path.join(folder, "home"),
        "XDG_RUNTIME_DIR": os.path.join(folder, "home"),
        "LANG": "pt_BR.UTF-8",
        "VELMIRA_FILE_PRINTER_DIR": os.path.join(folder, "printer"),
        # No spooler of the machine's: the file printer is the only printer.
        "CUPS_SERVER": os.path.join(folder, "no-cups.sock"),
    }
    for name in ("XAUTHORITY", "TZ", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
        if name in os.environ:
            env[name] = os.environ[name]
    return env


def start_window_manager(desktop, env):
    """openbox on the X server, once it frames a new window: it announces
    itself before it has finished starting, and a window mapped in between
    is never shown, so a probe window is shown again until it is framed."""
    manager = subprocess.Popen(["openbox", "--sm-disable"], env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    desktop.wait("openbox to take the screen",
                 lambda: "window id" in run_tool("xprop", "-root", "_NET_SUPPORTING_WM_CHECK")[1], 60)
    for _ in range(30):
        probe = subprocess.Popen(["xmessage", "-geometry", "+0+0", "probe"], env=env,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            wid = desktop.wait("the probe window", lambda: next(iter(desktop.xdo(
                "search", "--name", "^xmessage$").split()), None), 30)
            framed = desktop.wait("the probe to be framed", lambda: desktop.frame(wid), 2)
        except Failure:
            framed = None
        finally:
            probe.kill()
            probe.wait()
        if framed:
            return manager
    raise Failure("openbox never framed a window")


def store_small_preview_place(home):
    """The preview's place as a user left it: smaller than its toolbar, its
    corner just off the screen."""
    settings = os.path.join(home, ".local", "share", "Folvane")
    os.makedirs(settings)
    with open(os.path.join(settings, "Folvane.ini"), "w", encoding="utf-8") as f:
        f.write("[PreviewForm]\nShowCmd=1\nLeft=-2\nTop=-2\nWidth=328\nHeight=248\n")


def run(velmira, samples, build):
    folder = output_folder(velmira)
    small_disk = mount_small_disk(os.path.join(folder, "quotation"))
    os.chmod(os.path.join(folder, "home"), 0o700)
    store_small_preview_place(os.path.join(folder, "home"))
    quotation = os.path.join(folder, "quotation", SAMPLE)
    shutil.copyfile(os.path.join(samples, SAMPLE), quotation)
    desktop = Desktop(folder)
    program = None
    manager = None
    try:
        print("start, under openbox")
        manager = start_window_manager(desktop, dict(os.environ))
        program, main = start(desktop, velmira, folder, program_environment(folder))
        check_caption(desktop, main, velmira, build)
        print("a price typed into a quotation without items")
        load(desktop, main, no_items_quotation(samples, folder))
        type_into_empty_grid(desktop, main)
        print("the settings folder full, each heading printed twice")
        print_with_settings_full(desktop, main, folder)
        print("a quotation holding characters the code page lacks")
        load_odd_characters(desktop, main, odd_characters_quotation(samples, folder))
        print(f"{MANY_ITEMS} items, the preview closed while it makes its pages")
        load(desktop, main, many_items_quotation(samples, folder))
        close_while_generating(desktop, main)
        print(f"{MANY_ITEMS} items, the preview cancelled, scrolled and closed by \"Fechar\"")
        cancel_scroll_and_close(desktop, main)
        print("load through the open dialog")
        load(desktop, main, quotation)
        print("an answer half typed: Escape and another file ask")
        half_typed_answer_asks(desktop, main)
        print("discounts")
        type_discounts(desktop, main)
        print("an OBS with a character the code page lacks, refused and corrected")
        obs_typed = type_obs_refused_then_corrected(desktop, main)
        print("supplier")
        fill_supplier(desktop, main)
        print("proposal and date")
        fill_proposal(desktop, main)
        if small_disk:
            print("confirm on a full disk")
            confirm_on_full_disk(desktop, main, folder)
        else:
            print("confirm on a full disk: skipped, this user cannot mount a small file system")
        print("confirm")
        ret = confirm(desktop, main, folder)
        shutil.copyfile(ret, os.path.join(folder, os.path.basename(ret)))
        saved = check_return_file(ret, quotation)
        if obs_typed:
            check_typed_obs(saved)
        save_answers(saved, os.path.join(folder, "answers-1.json"))
        print("a second program on the same quotation")
        second_program(desktop, velmira, folder, program_environment(folder), ret)
        print("a price changed, discarded, confirmed again")
        type_price_change(desktop, main)
        discard(desktop, main)
        check(answers(ret) == saved, "discarding changed the return file")
        confirm(desktop, main, folder)
        again = check_return_file(ret, quotation)
        save_answers(again, os.path.join(folder, "answers-2.json"))
        check(again == saved, "confirming after discarding wrote other answers; see answers-*.json")
        print("print, the body's heading")
        body_pdf = print_design(desktop, main, os.path.join(folder, "printer"), ["Down"], "body")
        print("print, the supplier's heading")
        supplier_pdf = print_design(desktop, main, os.path.join(folder, "printer"), ["Down", "Down"],
                                    "supplier")
        print("print, the body's heading, to the PDF printer")
        pdf_printer_pdf = print_design(desktop, main, os.path.join(folder, "printer"), ["Down"], "pdf-printer",
                                       pdf_file=os.path.join(folder, "proposta-pdf-printer.pdf"))
        print("the preview opened three times, its stored size the same")
        reopen_preview(desktop, main, os.path.join(folder, "home"))
        print("print, the body's heading, to the PDF printer into a folder that is a file, then again")
        after_failure_pdf = pdf_printer_cannot_write(desktop, main, folder)
        print("print, the body's heading, to the PDF printer, its save dialog cancelled, then again")
        after_cancel_pdf = pdf_printer_cancelled(desktop, main, folder)
        print("leave")
        leave(desktop, main, program)
        program = None
        # The supplier's region shows its CNPJ in both; the body's CNPJ is
        # the body's heading alone.
        for pdf, heading, absent in ((body_pdf, BODY, []), (supplier_pdf, SUPPLIER_HEADING, [BODY[1]]),
                                     (pdf_printer_pdf, BODY, []), (after_failure_pdf, BODY, []),
                                     (after_cancel_pdf, BODY, [])):
            pages = check_pdf(pdf, heading, absent)
            print(f"  {os.path.basename(pdf)}: {pages} page(s), checked")
    except Failure as failure:
        print(f"FAILED: {failure}")
        if program is not None and program.poll() is not None:
            print(f"  the program had ended, with {program.returncode}")
        try:
            desktop.screenshot("failure")
        except Exception:
            pass
        return 1
    finally:
        if program is not None:
            program.kill()
            program.wait()
        if manager is not None:
            manager.terminate()
            manager.wait()
        if small_disk:
            unmount_small_disk(os.path.join(folder, "quotation"))
        log = os.path.join(folder, "velmira.log")
        with open(log, errors="replace") as f:
            output = f.read()
    if re.search(r"runtime error|AddressSanitizer|LeakSanitizer", output):
        print(f"the program's output has sanitizer reports:\n{output}")
        return 1
    print(f"passed; files in {folder}")
    return 0


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        return 2
    velmira, samples, build = os.path.abspath(sys.argv[1]), sys.argv[2], sys.argv[3]
    if os.environ.get("VELMIRA_E2E_SERVER") != "1":
        missing = [tool for tool in TOOLS if not shutil.which(tool)]
        if missing:
            print(f"skipped: {', '.join(missing)} not installed")
            return SKIP
        env = dict(os.environ, VELMIRA_E2E_SERVER="1")
        command = ["xvfb-run", "-a", "-s", f"-screen 0 {SCREEN} -nolisten tcp", sys.executable,
                   os.path.abspath(__file__), velmira, samples, build]
        return subprocess.run(command, env=env).returncode
    return run(velmira, samples, build)


if __name__ == "__main__":
    sys.exit(main())
