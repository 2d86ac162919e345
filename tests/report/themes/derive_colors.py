#!/usr/bin/env python3
# Works out, apart from the C++ code, the colours the themes derive from the
# platform's system colours and the bands of the toolbar gradient, so that
# the tests compare against numbers found another way. Prints them as C++
# initialisers ($BBGGRR).
import math

SYS = {  # the platform's system colour table, (r, g, b)
    'clBtnFace': (0xF0, 0xF0, 0xF0), 'clWindow': (0xFF, 0xFF, 0xFF), 'clBtnShadow': (0xA0, 0xA0, 0xA0),
    'clBtnText': (0, 0, 0), 'clHighlight': (0x00, 0x78, 0xD7), 'clHighlightText': (0xFF, 0xFF, 0xFF),
    'clGrayText': (0x6D, 0x6D, 0x6D), 'clMenuText': (0, 0, 0), 'clWindowText': (0, 0, 0),
    'clBtnHighlight': (0xFF, 0xFF, 0xFF), 'clBlack': (0, 0, 0),
}

def c(x):
    return SYS[x] if isinstance(x, str) else x

def blend(a, b, w):
    a, b = c(a), c(b)
    s = 100 if w < 100 else 1000
    return tuple((p * w + q * (s - w) + s // 2) // s for p, q in zip(a, b))

K = (195.0, 390.0, 65.0)

def weighted(col):
    return [v * k / 255.0 for v, k in zip(c(col), K)]

def dist(p, q):
    return math.sqrt(sum((x - y) ** 2 for x, y in zip(p, q)))

def contrast(col, bg, t):
    cw, bw = weighted(col), weighted(bg)
    black, white = [0.0] * 3, list(K)
    b = dist(bw, black)
    th = t if b >= 220 else t * (2 - b / 220)
    if dist(cw, bw) > th:
        return c(col)
    brighter = dist(cw, black) > b
    to_black = (brighter and b >= 442 - th) or (not brighter and b >= th)
    o = black if to_black else white
    d = [x - y for x, y in zip(cw, o)]
    f = [y - z for y, z in zip(o, bw)]
    qa = sum(x * x for x in d)
    qb = 2 * sum(x * y for x, y in zip(d, f))
    qc = sum(x * x for x in f) - th * th
    disc = max(qb * qb - 4 * qa * qc, 0.0)
    tt = (-qb - math.sqrt(disc)) / (2 * qa) if qa else 0.0
    p = [min(max(o[i] + tt * d[i], 0.0), K[i]) for i in range(3)]
    return tuple(int(math.floor(p[i] * 255.0 / K[i] + 0.5)) for i in range(3))

def hexc(col):
    r, g, b = c(col)
    return '0x%02X%02X%02X' % (b, g, r)

print('// Office 2003, system-colour set')
u = {}
u['ToolbarColor1'] = blend('clBtnFace', 'clWindow', 23)
u['ToolbarColor2'] = blend('clBtnFace', 'clWindow', 96)
u['ToolbarFrameColor1'] = blend('clBtnFace', 'clWindow', 85)
u['ToolbarFrameColor2'] = blend('clBtnFace', 'clWindow', 62)
u['SeparatorColor1'] = blend('clBtnShadow', 'clWindow', 70)
u['DragHandleColor1'] = blend('clBtnShadow', 'clWindow', 75)
u['PopupColor'] = blend('clBtnFace', 'clWindow', 15)
u['PopupFrameColor'] = blend('clBtnText', 'clBtnShadow', 20)
u['WinFrame0'] = blend('clBtnText', 'clBtnShadow', 15)
u['Checked'] = blend('clHighlight', blend('clBtnFace', 'clWindow', 50), 10)
u['Pressed'] = blend('clHighlight', 'clWindow', 50)
u['Hot'] = blend('clHighlight', 'clWindow', 30)
u['PopupParent0'] = blend('clBtnFace', 'clWindow', 16)
u['PopupParent1'] = blend('clBtnFace', 'clWindow', 42)
u['StatusPanelFrame'] = blend(u['ToolbarColor2'], 'clBlack', 90)
for k, v in u.items():
    print('%s %s' % (k, hexc(v)))

print('// OfficeXP')
x = {}
tb = blend('clWindow', 'clBtnFace', 165)
x['ToolbarColor'] = tb
pop = blend('clBtnFace', 'clWindow', 143)
x['PopupColor'] = pop
x['PopupFrameColor'] = contrast(blend('clBtnText', 'clBtnShadow', 20), pop, 100)
hl = contrast(blend('clHighlight', 'clWindow', 30), tb, 50)
g = blend('clBtnShadow', 'clWindow', 90)
x['WinBorder'] = contrast(blend('clBtnText', 'clBtnShadow', 15), tb, 120)
x['WinCaptionText'] = contrast('clBtnHighlight', 'clBtnShadow', 180)
x['WinInactiveText'] = contrast(g, 'clBtnFace', 120)
t = contrast('clBtnText', tb, 180)
x['NormalText'] = t
x['DisabledText'] = contrast(g, tb, 80)
x['SelectedBody'] = contrast(blend('clHighlight', blend('clBtnFace', 'clWindow', 50), 10), tb, 5)
x['PressedBody'] = blend('clHighlight', 'clWindow', 50)
x['HotBody'] = hl
x['HotText'] = contrast('clMenuText', hl, 180)
x['HotFrame'] = contrast('clHighlight', tb, 100)
s = contrast(blend('clHighlight', 'clWindow', 50), tb, 30)
x['SelectedHotBody'] = s
x['SelectedHotText'] = contrast('clHighlightText', s, 180)
x['SelectedHotFrame'] = contrast('clHighlight', s, 100)
x['MenuText'] = contrast('clWindowText', pop, 180)
x['MenuDisabledText'] = contrast(blend('clGrayText', 'clWindow', 70), pop, 80)
x['DragHandle'] = contrast(blend('clBtnShadow', 'clWindow', 75), tb, 85)
x['IconShadow'] = blend('clBlack', hl, 25)
x['Separator'] = contrast(blend('clBtnShadow', 'clWindow', 70), tb, 50)
x['StatusPanelFrame'] = contrast(blend('clWindow', 'clBtnFace', 30), 'clBtnFace', 30)
for k, v in x.items():
    print('%s %s' % (k, hexc(v)))

print('// Toolbar gradient bands, Blue scheme ($FEECDD to $E2A981, factor 8)')
def toolbar_gradient(c1, c2, n, f):
    if n == 1:
        return [c1]
    d = n // 2
    out = []
    for i in range(n):
        ch = []
        for a, b in zip(c1, c2):
            mid = a + int((b - a) * f / 40)
            if i < d:
                s_ = a + int((mid - a) * n / d)
                v = a + int((s_ - a) * i / (n - 1))
            elif i == d:
                v = mid
            else:
                xx = 2 * mid - b
                v = xx + int((b - xx) * i / (n - 1))
            ch.append(min(max(v, 0), 255))
        out.append(tuple(ch))
    return out
c1, c2 = (0xDD, 0xEC, 0xFE), (0x81, 0xA9, 0xE2)
for n in (1, 2, 3, 22):
    print(n, ', '.join(hexc(v) for v in toolbar_gradient(c1, c2, n, 8)))
print('// Vertical gradient of 4 rows, $8CD5FF to $55ADFF')
a, b = (0xFF, 0xD5, 0x8C), (0xFF, 0xAD, 0x55)
print(', '.join(hexc(tuple(p + int((q - p) * i / 3) for p, q in zip(a, b))) for i in range(4)))

print('// Whidbey, over a palette (system colours replaced where given)')
def lum(col):
    r, g, b = c(col)
    return (76 * r + 150 * g + 30 * b) // 256

def offset(col, d):
    return tuple(min(max(v + d, 0), 255) for v in c(col))

def whidbey(changes):
    saved = dict(SYS)
    SYS.update(changes)
    w = {}
    g1, g2 = c('clBtnFace'), c('clWindow')
    la, lb = lum('clBtnFace'), lum('clWindow')
    if lb < la:
        g1, g2 = g2, g1
    if lb - la < 30:
        if (76 * g1[0] + 150 * g1[1] + 30 * g1[2]) < 100 * 256:
            g2 = offset(g2, la - lb)
        else:
            g1 = offset(g1, la - lb)
    w['GradientColor1'], w['GradientColor2'] = g1, g2
    w['ToolbarShadowColor'] = blend('clBtnShadow', g1, 95)
    tb = blend(g1, g2, 50)
    w['ToolbarColor'] = tb
    pop = blend('clBtnFace', 'clWindow', 143)
    w['PopupColor'] = pop
    pf = contrast(blend('clBtnText', 'clBtnShadow', 20), pop, 100)
    w['PopupFrameColor'] = pf
    h = blend('clHighlight', 'clWindow', 20)
    d = blend('clBtnText', g2, 50)
    w['WinBorder'] = contrast(blend('clBtnText', 'clBtnShadow', 15), tb, 120)
    w['WinCaptionText'] = contrast('clBtnHighlight', 'clBtnShadow', 180)
    w['InactiveCaptionText'] = contrast(d, 'clBtnFace', 120)
    w['NormalText'] = contrast('clBtnText', tb, 180)
    w['DisabledText'] = d
    w['CheckedFill'] = contrast(blend('clHighlight', blend('clBtnFace', 'clWindow', 50), 10), tb, 5)
    w['PressedFill'] = blend('clHighlight', 'clWindow', 50)
    w['PressedFrame'] = contrast('clHighlight', tb, 80)
    w['HotFill'] = h
    w['HotText'] = contrast('clMenuText', h, 180)
    w['HotFrame'] = contrast('clHighlight', tb, 100)
    ch = contrast(blend('clHighlight', 'clWindow', 40), tb, 30)
    w['CheckedHotFill'] = ch
    w['CheckedHotText'] = contrast('clHighlightText', ch, 180)
    w['CheckedHotFrame'] = contrast('clHighlight', ch, 100)
    w['PopupParentFill'] = blend('clBtnFace', 'clWindow', 183)
    w['MenuText'] = contrast('clWindowText', pop, 180)
    w['MenuDisabledHotText'] = blend('clGrayText', 'clWindow', 70)
    w['DragHandle'] = contrast(blend('clBtnShadow', 'clWindow', 75), tb, 85)
    w['IconShadow'] = blend('clBlack', h, 25)
    ts = blend('clBtnShadow', 'clWindow', 70)
    w['ToolbarSeparator'] = ts
    w['PopupSeparator'] = contrast(ts, pop, 50)
    w['StatusPanelFrame'] = contrast(blend('clWindow', 'clBtnFace', 30), 'clBtnFace', 30)
    SYS.clear()
    SYS.update(saved)
    return w

for name, changes in (('default', {}), ('dark window', {'clWindow': (0x20, 0x20, 0x20)}),
                      ('near-equal', {'clWindow': (0xF8, 0xF8, 0xF8)})):
    print('//', name)
    for k, v in whidbey(changes).items():
        print('%s %s' % (k, hexc(v)))

print('// Linear gradient bands i = 1..N, $000000 to $FFFFFF (R, G, B = 0..255)')
for n in (1, 2, 22):
    print(n, ', '.join('%d' % (255 * i // n) for i in range(1, n + 1)))

print('// Aluminum')
import colorsys
def hsl_raised(col):
    r, g, b = (v / 255.0 for v in c(col))
    hh, ll, ss = colorsys.rgb_to_hls(r, g, b)
    ll = max(ll, 0.4)
    return tuple(int(math.floor(v * 255 + 0.5)) for v in colorsys.hls_to_rgb(hh, ll, ss))
G159, G199, G223 = (159,) * 3, (199,) * 3, (223,) * 3
a = {}
h = hsl_raised('clHighlight')
a['H'] = h
dock = offset(G223, -24)
a['DockColor'] = dock
a['StatusbarColor'] = offset(G223, -16)
pop = blend(dock, 'clWindow', 100)
a['PopupColor'] = pop
a['PopupFrameColor'] = contrast(blend('clBlack', G159, 20), pop, 100)
p = blend(h, 'clWindow', 30)
q = blend(G159, 'clWindow', 90)
a['WinBorder'] = contrast(blend('clBlack', G159, 15), G223, 120)
a['WinCaptionText'] = contrast(G223, G159, 180)
a['InactiveCaptionText'] = contrast(q, G199, 120)
t = contrast('clBlack', G223, 180)
a['NormalText'] = t
a['DisabledText'] = contrast(G159, G223, 80)
a['SelectedBody'] = contrast(blend(h, blend(G199, 'clWindow', 50), 10), G223, 5)
a['PressedBody'] = blend(h, 'clWindow', 50)
a['HotBody'] = p
a['HotText'] = contrast('clMenuText', p, 180)
a['HotFrame'] = contrast('clHighlight', G223, 100)
s = contrast(blend(h, 'clWindow', 50), G223, 30)
a['SelectedHotBody'] = s
a['SelectedHotText'] = contrast('clHighlightText', s, 180)
a['SelectedHotFrame'] = contrast('clHighlight', s, 100)
a['PopupParentBody'] = blend(G223, pop, 50)
a['MenuText'] = contrast('clWindowText', pop, 180)
a['MenuDisabledText'] = contrast(blend('clGrayText', 'clWindow', 70), pop, 80)
a['MenuDisabledHotText'] = blend('clGrayText', 'clWindow', 70)
a['Separator'] = contrast(G159, G223, 50)
for k, v in a.items():
    print('%s %s' % (k, hexc(v)))
