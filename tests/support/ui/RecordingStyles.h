#pragma once
// A visual-styles library that records what it is asked to draw, for the
// tests of the controls' themed road: each element is filled in a colour
// of its own part and state (PartColor), so pictures show which part went
// where, and the call list says with which class, part, state, rectangle,
// text and flags.

#include "platform/ui/Themes.h"

#include <QByteArray>

#include <map>
#include <vector>

namespace UiTest {

struct TStyleCall {
    // "DrawThemeBackground", "DrawThemeText" or "DrawThemeParentBackground".
    QString Entry;
    // The class the theme was opened for ("BUTTON", "STATUS"); empty for
    // the parent background.
    QString Class;
    int32_t Part = 0;
    int32_t State = 0;
    TRect Rect;
    QString Text;
    uint32_t Flags = 0;
    uintptr_t Window = 0;
};

class TRecordingStyles {
public:
    TRecordingStyles();

    const TLibraryExports& Exports() const { return FExports; }
    // The fill of a part in a state (parent backgrounds: part -1, state 0).
    static TColor PartColor(int32_t part, int32_t state);
    // The calls of one entry point, in order.
    std::vector<TStyleCall> CallsOf(const QString& entry) const;

    std::vector<TStyleCall> Calls;
    // What IsThemeActive answers.
    bool Active = true;
    // Themes opened and not closed yet.
    int32_t OpenThemes = 0;

private:
    TLibraryExports FExports;
    std::map<uintptr_t, QString> FThemes;
    uintptr_t FNext = 700;
};

// The style services over the library for the scope's life; the
// platform's come back at its end.
class TStyleServicesScope {
public:
    explicit TStyleServicesScope(const TLibraryExports* library);
    ~TStyleServicesScope();
    TStyleServicesScope(const TStyleServicesScope&) = delete;
    TStyleServicesScope& operator=(const TStyleServicesScope&) = delete;
};

// VELMIRA_VISUAL_STYLES set ("off", "on") for the scope's life, then as it was.
class TVisualStylesSwitch {
public:
    explicit TVisualStylesSwitch(const char* value);
    ~TVisualStylesSwitch();
    TVisualStylesSwitch(const TVisualStylesSwitch&) = delete;
    TVisualStylesSwitch& operator=(const TVisualStylesSwitch&) = delete;

private:
    QByteArray FOld;
};

} // namespace UiTest
