/*
 * Gathers what toolbar code shares: event hooks, text with "&" marks, monitor geometry, drag
 * frames and rotated text. The hooks have common state behind Hooks(): subscribing counts the hook
 * kinds needed, SyncWindowHook attaches to or leaves the platform's hooks to match, and the
 * platform's callbacks reach the subscribers through CallHookSubscribers. The other functions work
 * on what they are given or ask the platform, apart from one settings record and a cached halftone
 * pattern.
 */
#include "report/toolbar/ppWKDCommon.h"

#include "platform/graphics/Canvas.h"
#include "platform/graphics/Dib.h"
#include "platform/graphics/FontEngine.h"
#include "platform/ui/Forms.h"
#include "platform/ui/MessageHooks.h"
#include "platform/ui/MessageQueue.h"
#include "platform/ui/SystemSounds.h"

#include <QApplication>

#include <array>
#include <cstdlib>

namespace {

// Proc identifies the subscriber, so subscribing it again only raises RefCount. Events stay those
// of the first subscription; later calls for the same procedure must name the same events, or the
// use counts do not balance.
struct THookSubscriber {
    TppWKHookProc Proc = nullptr;
    int RefCount = 0;
    TppWKHookEvents Events;
};

// UseCount and Installed are indexed by what HookKindOf returns: 0 for window changes, 1 for
// activation, 2 for input messages.
struct THookState {
    std::vector<THookSubscriber> Subscribers;
    std::array<int, ppWKHookKindCount> UseCount{};
    std::array<bool, ppWKHookKindCount> Installed{};
    // The platform's window hook behind the window-procedure and activation
    // kinds, and its message hook behind the message-retrieval kind; 0: none.
    int WindowHookKey = 0;
    int MessageHookKey = 0;
};

THookState& Hooks()
{
    static THookState state;
    return state;
}

void WindowHookProc(TWinControl* window, uint32_t msg, uintptr_t wParam)
{
    if (msg == WM_ACTIVATEAPP)
        CallHookSubscribers(hkeActivateApp, window, wParam, 0);
    else if (msg == WM_WINDOWPOSCHANGED)
        CallHookSubscribers(hkeWindowPosChanged, window, wParam, 0);
    else if (msg == WM_ACTIVATE)
        CallHookSubscribers(hkeCBTActivate, window, 0, 0);
}

// Each input message taken from the window system, as it is removed.
void MessageHookProc(TMsg& msg)
{
    constexpr uintptr_t removed = 1;
    // Subscribers receive the message's address in lParam and can cast it back to a TMsg; it
    // refers to the caller's own message, so it must not be kept after the call.
    CallHookSubscribers(hkeGetMessage, nullptr, removed, reinterpret_cast<intptr_t>(&msg));
}

// Window changes and activations reach the subscribers through the
// platform's window hook, present while either kind is installed; input
// messages through its message hook.
void SyncWindowHook(THookState& state)
{
    // A hook is added only while its key is 0, and the key returns to 0 on removal, so this can
    // run after every change without attaching twice. Kinds 0 and 1 share the window hook, which
    // goes when neither is installed.
    if (state.Installed[2] && state.MessageHookKey == 0) {
        state.MessageHookKey = AddMessageHook(MessageHookProc);
    } else if (!state.Installed[2] && state.MessageHookKey != 0) {
        RemoveMessageHook(state.MessageHookKey);
        state.MessageHookKey = 0;
    }
    const bool needed = state.Installed[0] || state.Installed[1];
    if (needed && state.WindowHookKey == 0) {
        state.WindowHookKey = AddWindowHook(WindowHookProc);
    } else if (!needed && state.WindowHookKey != 0) {
        RemoveWindowHook(state.WindowHookKey);
        state.WindowHookKey = 0;
    }
}

int HookKindOf(TppWKHookEvent event)
{
    switch (event) {
    case hkeActivateApp:
    case hkeWindowPosChanged:
        return 0;
    case hkeCBTActivate:
        return 1;
    case hkeGetMessage:
        return 2;
    }
    return 0;
}

// The kinds a set of events needs, each once.
std::array<bool, ppWKHookKindCount> KindsOf(const TppWKHookEvents& events)
{
    // hkeActivateApp and hkeWindowPosChanged both map to kind 0. Flags instead of a tally make a
    // subscriber to both count once, matching the single decrement in UnsubscribeHooks.
    std::array<bool, ppWKHookKindCount> kinds{};
    for (auto event : {hkeActivateApp, hkeWindowPosChanged, hkeCBTActivate, hkeGetMessage})
        if (events.Contains(event))
            kinds[static_cast<size_t>(HookKindOf(event))] = true;
    return kinds;
}

bool IsDoubleByteLead(QChar c)
{
    return c.isHighSurrogate();
}

// Where the accelerator character (the last single "&"'s) lands once the
// marks are stripped; -1 for none.
qsizetype StrippedAcceleratorIndex(const QString& s)
{
    // Each "&" is consumed together with the character after it, and the pair counts as one
    // stripped position. In "A&&B&C" the stripped text is "A&BC" and the result 3.
    qsizetype index = -1, stripped = 0;
    for (qsizetype i = 0; i < s.size(); ++i, ++stripped) {
        if (s[i] != u'&' || i + 1 >= s.size())
            continue;
        if (s[i + 1] != u'&')
            index = stripped;
        ++i;
    }
    return index;
}

// Cuts text until it and "..." fit in length; a length below 3 keeps the
// first character alone.
QString Ellipsised(TCanvas& canvas, QString text, int32_t length)
{
    if (length < 3)
        return text.left(1);
    const QString dots = QStringLiteral("...");
    // One character always stays before the dots, so the result can still be wider than length.
    while (text.size() > 1 && canvas.TextWidth(text + dots) > length)
        text.chop(1);
    return text + dots;
}

} // namespace

void SubscribeHooks(TppWKHookProc proc, const TppWKHookEvents& events, bool designTime)
{
    auto& state = Hooks();
    auto it = std::find_if(state.Subscribers.begin(), state.Subscribers.end(),
                           [&](const THookSubscriber& s) { return s.Proc == proc; });
    if (it != state.Subscribers.end())
        ++it->RefCount;
    else
        state.Subscribers.push_back({proc, 1, events});
    // Hooks left at the program's end would call into a framework whose
    // statics are going.
    if (state.Subscribers.size() == 1)
        AddFinalization(RemoveAllHooks);
    // A design-time subscriber is listed but installs nothing; it hears events only while another
    // subscriber keeps their kind installed.
    if (designTime)
        return;
    const auto kinds = KindsOf(events);
    for (size_t k = 0; k < kinds.size(); ++k)
        if (kinds[k]) {
            ++state.UseCount[k];
            state.Installed[k] = true;
        }
    SyncWindowHook(state);
}

void UnsubscribeHooks(TppWKHookProc proc)
{
    auto& state = Hooks();
    auto it = std::find_if(state.Subscribers.begin(), state.Subscribers.end(),
                           [&](const THookSubscriber& s) { return s.Proc == proc; });
    if (it == state.Subscribers.end())
        return;
    // Worked out before the erase, which destroys the entry. The counts drop on each call, not
    // just the last, because SubscribeHooks raises them on each call outside design time.
    const auto kinds = KindsOf(it->Events);
    if (--it->RefCount == 0)
        state.Subscribers.erase(it);
    for (size_t k = 0; k < kinds.size(); ++k)
        if (kinds[k] && state.UseCount[k] > 0 && --state.UseCount[k] == 0)
            state.Installed[k] = false;
    SyncWindowHook(state);
}

int HookUseCount(int kind)
{
    return kind >= 0 && kind < ppWKHookKindCount ? Hooks().UseCount[static_cast<size_t>(kind)] : 0;
}

bool HookInstalled(int kind)
{
    return kind >= 0 && kind < ppWKHookKindCount && Hooks().Installed[static_cast<size_t>(kind)];
}

void CallHookSubscribers(TppWKHookEvent code, TWinControl* wnd, uintptr_t wParam, intptr_t lParam)
{
    auto& state = Hooks();
    if (!state.Installed[static_cast<size_t>(HookKindOf(code))])
        return;
    // A subscriber may leave while being called: walk a copy, and skip the
    // ones that are gone by the time their turn comes.
    const auto subscribers = state.Subscribers;
    for (const auto& s : subscribers) {
        if (!s.Events.Contains(code))
            continue;
        const bool stillThere = std::any_of(state.Subscribers.begin(), state.Subscribers.end(),
                                            [&](const THookSubscriber& x) { return x.Proc == s.Proc; });
        if (!stillThere)
            continue;
        // An exception ends at the subscriber that threw it: the others still get the event, and
        // nothing unwinds into the platform's hook code.
        try {
            s.Proc(code, wnd, wParam, lParam);
        } catch (...) {
        }
    }
}

void RemoveAllHooks()
{
    // The keys are read before the reset, which would lose them. As the list is then empty, a
    // later UnsubscribeHooks finds nothing and returns.
    const int windowHook = Hooks().WindowHookKey, messageHook = Hooks().MessageHookKey;
    Hooks() = THookState{};
    if (windowHook != 0)
        RemoveWindowHook(windowHook);
    if (messageHook != 0)
        RemoveMessageHook(messageHook);
}

bool HasActiveWindow()
{
    return QApplication::activeWindow() != nullptr;
}

bool SameMethod(const TMethod& a, const TMethod& b)
{
    return a.Code == b.Code && a.Data == b.Data;
}

void FlushPaintMessages()
{
    DispatchPendingPaints();
}

void DiscardMessages(uint32_t first, uint32_t last)
{
    DiscardPostedMessages(first, last);
}

bool StartMouseTracking(TWinControl* wnd, uint32_t flags)
{
    return TrackMouseEvent(wnd, flags);
}

int32_t TextWidthOf(TCanvas& canvas, const QString& s, bool prefixed)
{
    return canvas.TextWidth(prefixed ? StripAccelerators(s) : s);
}

int32_t TextHeightOf(TCanvas& canvas) { return canvas.GetTextMetrics().tmHeight; }

int32_t DivRoundAway(int32_t a, int32_t b)
{
    // b must not be 0. 7 / 2 gives 4 and -7 / 2 gives -4. The direction comes from the operands'
    // signs because the truncated quotient may be 0: 1 / -3 has q = 0 and yields -1.
    const int32_t q = a / b;
    if (a % b == 0)
        return q;
    return (a < 0) != (b < 0) ? q - 1 : q + 1;
}

QString ppWKDCommon::StripAccelerators(const QString& s)
{
    QString result;
    result.reserve(s.size());
    // "&File" becomes "File" and "R&&D" becomes "R&D"; a single "&" at the end is dropped.
    // Surrogate pairs are copied as a unit.
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (IsDoubleByteLead(c) && i + 1 < s.size()) {
            result += c;
            result += s[++i];
            continue;
        }
        if (c == u'&') {
            if (i + 1 < s.size() && s[i + 1] == u'&') {
                result += c;
                ++i;
            }
            continue;
        }
        result += c;
    }
    return result;
}

// The counterpart of StripAccelerators: "R&D" becomes "R&&D", which strips back to "R&D".
QString DoubleAmpersands(const QString& s)
{
    QString result = s;
    return result.replace(QStringLiteral("&"), QStringLiteral("&&"));
}

QString TrimHintPunctuation(const QString& s)
{
    // Takes off one ending at most: "Save as..." becomes "Save as" and a lone ":" becomes empty,
    // while "..." with nothing before it stays.
    if (s.isEmpty() || s.back().isLowSurrogate())
        return s;
    if (s.endsWith(u':'))
        return s.left(s.size() - 1);
    if (s.size() > 3 && s.endsWith(QStringLiteral("...")))
        return s.left(s.size() - 3);
    return s;
}

QChar AcceleratorOf(const QString& s)
{
    // The last single "&" wins, so "&Cut && &Paste" gives P. Without one the result is a null
    // QChar.
    QChar result;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] != u'&')
            continue;
        if (i + 1 >= s.size())
            break;
        if (s[i + 1] == u'&') {
            ++i;
            continue;
        }
        result = s[i + 1];
    }
    return result;
}

TppWKSystemSettings& ppWKSystemSettings()
{
    static TppWKSystemSettings settings;
    return settings;
}

int32_t MenuShowDelay()
{
    // A negative setting counts as no delay.
    return std::max(0, ppWKSystemSettings().MenuShowDelay);
}

bool FlatMenusOn()
{
    return ppWKSystemSettings().FlatMenus;
}

bool KeyboardCuesAlwaysShown()
{
    return ppWKSystemSettings().KeyboardCuesAlwaysShown;
}

bool SoundEventEnabled(const QString& name)
{
    return SystemSoundEnabled(name);
}

TRect PrimaryMonitorRect(bool workArea)
{
    return workArea ? Screen()->GetWorkAreaRect() : Bounds(0, 0, Screen()->GetWidth(), Screen()->GetHeight());
}

bool MultipleMonitors()
{
    return Screen()->GetMonitorCount() > 1;
}

namespace {

int64_t OverlapArea(const TRect& a, const TRect& b)
{
    // The sides are held in 64 bits so that their product does not overflow. Rectangles that
    // merely touch give 0.
    const int64_t w = std::min(a.Right, b.Right) - std::max(a.Left, b.Left);
    const int64_t h = std::min(a.Bottom, b.Bottom) - std::max(a.Top, b.Top);
    return w > 0 && h > 0 ? w * h : 0;
}

// Squared distance between the rectangles (0 when they touch or overlap).
int64_t DistanceSquared(const TRect& a, const TRect& b)
{
    const int64_t dx = std::max<int64_t>({0, int64_t{b.Left} - a.Right, int64_t{a.Left} - b.Right});
    const int64_t dy = std::max<int64_t>({0, int64_t{b.Top} - a.Bottom, int64_t{a.Top} - b.Bottom});
    return dx * dx + dy * dy;
}

std::vector<TMonitor> Monitors()
{
    std::vector<TMonitor> monitors;
    for (int32_t i = 0; i < Screen()->GetMonitorCount(); ++i)
        monitors.push_back(Screen()->GetMonitor(i));
    return monitors;
}

} // namespace

TRect NearestMonitorRect(const std::vector<TMonitor>& monitors, const TRect& r, bool workArea)
{
    if (monitors.empty())
        return PrimaryMonitorRect(workArea);
    // The largest overlap wins; distance settles equal overlaps, notably 0 when the rectangle lies
    // off every monitor. On a full tie the earlier monitor stays. The choice goes by the full
    // bounds even when the work area is returned, so a rectangle lying over a taskbar still finds
    // its monitor.
    const TMonitor* best = &monitors.front();
    int64_t bestOverlap = OverlapArea(r, best->BoundsRect), bestDistance = DistanceSquared(r, best->BoundsRect);
    for (const TMonitor& m : monitors) {
        const int64_t overlap = OverlapArea(r, m.BoundsRect), distance = DistanceSquared(r, m.BoundsRect);
        if (overlap > bestOverlap || (overlap == bestOverlap && distance < bestDistance)) {
            best = &m;
            bestOverlap = overlap;
            bestDistance = distance;
        }
    }
    return workArea ? best->WorkareaRect : best->BoundsRect;
}

TRect MonitorRectOfRect(const TRect& r, bool workArea)
{
    return MultipleMonitors() ? NearestMonitorRect(Monitors(), r, workArea) : PrimaryMonitorRect(workArea);
}

TRect MonitorRectOfPoint(const TPoint& p, bool workArea)
{
    // A point becomes an empty rectangle with no overlap anywhere, so distance alone picks the
    // monitor, being 0 for one that contains it.
    return MonitorRectOfRect(Rect(p.X, p.Y, p.X, p.Y), workArea);
}

void FillHalftone(TCanvas& canvas, const TRect& r, TColor even, TColor odd)
{
    // The colour follows canvas coordinates, not the corner of r, so adjoining fills continue the
    // same checkerboard.
    for (int32_t y = r.Top; y < r.Bottom; ++y)
        for (int32_t x = r.Left; x < r.Right; ++x)
            canvas.SetPixel(x, y, ((x + y) & 1) ? odd : even);
}

TBrushData HalftoneBrush()
{
    // Built once and shared by the brushes returned, hence the pointer to const. Alternate rows
    // hold opposite bits, making a black and white checkerboard; under PATINVERT black leaves a
    // pixel alone and white inverts it, so every other pixel changes.
    static const auto pattern = [] {
        auto dib = std::make_shared<TDib>(8, 8, 1);
        dib->SetPalette({TRGBQuad{0, 0, 0, 0}, TRGBQuad{255, 255, 255, 0}});
        for (int32_t y = 0; y < 8; ++y)
            *dib->ScanLine(y) = y % 2 ? 0xAA : 0x55;
        return std::shared_ptr<const TDib>(dib);
    }();
    TBrushData brush;
    brush.Pattern = pattern;
    return brush;
}

namespace {

// A band inside r, size.cx wide at the sides and size.cy high at top and bottom: 100 by 50 with a
// size of 2 by 2 leaves out an inner 96 by 46. An empty r gives an empty region, which lets
// DrawDragFrame draw or erase a single frame.
TRegion HollowFrame(const TRect& r, const TSize& size)
{
    if (r.IsEmpty())
        return {};
    TRect inner = r;
    InflateRect(inner, -size.cx, -size.cy);
    return TRegion::Combine(TRegion(r), TRegion(inner), RGN_DIFF);
}

void InvertWith(TCanvas& canvas, const TRegion& region, const TBrushData& brush)
{
    const TBrushData kept = canvas.GetBrush()->GetData();
    canvas.GetBrush()->SetData(brush);
    for (const TRect& r : region.Rects())
        canvas.PatBlt(r, PATINVERT);
    canvas.GetBrush()->SetData(kept);
}

} // namespace

void DrawDragFrame(TCanvas& canvas, const TRect& newRect, const TRect& oldRect, const TSize& newSize,
                   const TSize& oldSize, const TBrushData& newBrush, const TBrushData& oldBrush)
{
    // Inverting twice restores the picture, so the old frame disappears only if it is passed with
    // the same rectangle, size and brush it was drawn with. With equal brushes the exclusive-or
    // leaves out pixels common to both frames, which therefore do not flicker; with different ones
    // each frame is inverted with its own brush.
    const TRegion fresh = HollowFrame(newRect, newSize), stale = HollowFrame(oldRect, oldSize);
    if (newBrush == oldBrush) {
        InvertWith(canvas, TRegion::Combine(fresh, stale, RGN_XOR), newBrush);
        return;
    }
    InvertWith(canvas, stale, oldBrush);
    InvertWith(canvas, fresh, newBrush);
}

TFontData RotatedFontFor(TCanvas& canvas)
{
    TFontData data = canvas.GetFont()->GetData();
    // The unit is a tenth of a degree, counterclockwise, so 2700 makes the text run downwards.
    data.Orientation = 2700;
    if (data.Name.compare(QStringLiteral("MS Sans Serif"), Qt::CaseInsensitive) == 0 ||
        data.Name.compare(QStringLiteral("Microsoft Sans Serif"), Qt::CaseInsensitive) == 0)
        data.Name = QStringLiteral("Arial");
    // On Windows a leading "@" names the vertical variant of a face. It is looked up after the
    // change to Arial and used only if the screen lists it.
    const QString vertical = u'@' + data.Name;
    if (Screen()->GetFonts().contains(vertical, Qt::CaseInsensitive))
        data.Name = vertical;
    return data;
}

void DrawRotatedText(TCanvas& canvas, const QString& s, const TRect& r, uint32_t format)
{
    const bool prefixed = !(format & DT_NOPREFIX);
    QString text = prefixed ? StripAccelerators(s) : s;
    qsizetype accel = prefixed && !(format & DT_HIDEPREFIX) ? StrippedAcceleratorIndex(s) : -1;
    TFont* font = canvas.GetFont();
    const TFontData upright = font->GetData();
    const TFontData rotated = RotatedFontFor(canvas);
    // Lengths are measured along an unrotated line of text. The accelerator's from and to need
    // this font as well, so all measuring has to come before the rotated font is set.
    TFontData measuring = rotated;
    measuring.Orientation = 0;
    font->SetData(measuring);
    if ((format & DT_END_ELLIPSIS) && canvas.TextWidth(text) > r.Height()) {
        text = Ellipsised(canvas, text, r.Height());
        // The last three characters are the dots, so an accelerator at or beyond them has been cut
        // and gets no underline.
        if (accel >= text.size() - 3)
            accel = -1;
    }
    const int32_t length = canvas.TextWidth(text);
    const int32_t thickness = canvas.TextHeight(text);
    const int32_t ascent = canvas.GetTextMetrics().tmAscent;
    const int32_t from = accel >= 0 ? canvas.TextWidth(text.left(accel)) : 0;
    const int32_t to = accel >= 0 ? canvas.TextWidth(text.left(accel + 1)) : 0;
    const int32_t saved = canvas.SaveDC();
    if (!(format & DT_NOCLIP))
        canvas.IntersectClipRect(r);
    // The top of the glyphs faces right: the text's origin is the right
    // edge of its column, its baseline ascent pixels to the left.
    const int32_t x = r.Left + (r.Width() + thickness) / 2;
    const int32_t y = format & DT_VCENTER ? r.Top + (r.Height() - length) / 2 : r.Top;
    font->SetData(rotated);
    canvas.TextOut(x, y, text);
    // The underline becomes a vertical line one pixel left of the baseline, along the
    // accelerator's own stretch of the text. It takes the font's colour, and the pen gets its own
    // back.
    if (accel >= 0) {
        TPen* pen = canvas.GetPen();
        const TColor penColor = pen->GetColor();
        pen->SetColor(upright.Color);
        canvas.MoveTo(x - ascent - 1, y + from);
        canvas.LineTo(x - ascent - 1, y + to);
        pen->SetColor(penColor);
    }
    // Restoring ends the clipping to r; the caller's font is put back through the font object.
    canvas.RestoreDC(saved);
    font->SetData(upright);
}

void DrawDesignOutline(TCanvas& canvas, const TRect& r)
{
    // The clear brush keeps the inside of r untouched. Afterwards the pen is solid but still
    // clBtnShadow, and the brush stays clear, so later drawing on this canvas has to set its own.
    canvas.GetPen()->SetStyle(psDot);
    canvas.GetPen()->SetColor(clBtnShadow);
    canvas.GetBrush()->SetStyle(bsClear);
    canvas.Rectangle(r);
    canvas.GetPen()->SetStyle(psSolid);
}
