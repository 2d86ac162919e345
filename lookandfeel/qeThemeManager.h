#pragma once
// One open theme handle per kind of themed object, opened on first demand
// and closed when the system's theme or colours change; listeners hear of
// the change through a hidden message window. Without the visual-styles
// library (always, here) nothing is opened and every answer is the classic
// one.

#include "lookandfeel/qeUxTheme.h"

#include "platform/core/TypInfo.h"
#include "platform/ui/MessageWindows.h"

#include <memory>

VELMIRA_ENUM(TqeThemedObjectType, uint8_t, totButton, totClock, totComboBox, totEdit, totExplorerBar, totHeader,
             totListBox, totListView, totMenu, totPage, totProgress, totRebar, totScrollBar, totSpin, totStartPanel,
             totStatus, totTab, totTaskBand, totTaskBar, totToolBar, totToolTip, totTrackBar, totTrayNotify,
             totTreeview, totWindow)
using TqeThemedObjectTypes = TSet<TqeThemedObjectType, 32>;

constexpr uint32_t WM_SYSCOLORCHANGE_MESSAGE = 0x0015;

// The theme class a kind opens with when no other list is given.
QString ThemedObjectClassName(TqeThemedObjectType kind);

// False unless the library is loaded and reports an active style; with
// kinds, also false when one of them cannot be opened (asked in ordinal
// order, stopping at the first failure).
bool VisualStylesEnabled(const TqeThemedObjectTypes& kinds = {});
// 0 when visual styles are off or the theme cannot be opened.
TqeThemeHandle AcquireThemeHandle(TqeThemedObjectType kind, const QString* classList = nullptr);
// 1 when visual styles are off, 0 for a kind without a handle.
int32_t ReleaseThemeHandle(TqeThemedObjectType kind);
void ReleaseAllThemeHandles();

using TqeThemeChangedEvent = std::function<void()>;

// Hears of theme changes while it lives (only when the library is loaded).
class TqeThemeChangedNotificator : public TObject {
    VELMIRA_CLASS(TqeThemeChangedNotificator, TObject)

public:
    TqeThemeChangedNotificator();
    ~TqeThemeChangedNotificator() override;
    virtual void FireThemeChanged();

    TqeThemeChangedEvent OnThemeChanged;
};

// The manager's start after the binding (here: with no library) and its
// end; tests restart it over a fake library.
void StartThemeManager();
void EndThemeManager();
// The receiver's window (0 without the library).
TMessageWindowHandle ThemeChangeReceiverHandle();
int32_t ThemeChangedListenerCount();
