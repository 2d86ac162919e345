#pragma once
// A visual-style library for tests: it hands out one handle per class name,
// answers queries from tables the test fills, and records every part drawn
// and every query asked as "CLASS part state", so tests can check which part
// and state a painter chose. It draws nothing. TVisualStylesOn binds it
// through the framework's loader for the length of a scope and refreshes
// the theme manager, which tells every painter.

#include "platform/rtl/Exceptions.h"
#include "report/toolbar/ppWKVThemes.h"
#include "report/toolbar/ppWKVUtils.h"

#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

class TRecordingVisualStyles : public IppWKVVisualStyles {
public:
    struct TDrawn {
        QString Part; // "CLASS part state"
        TRect Rect;
    };
    using TKey = std::tuple<QString, int32_t, int32_t, int32_t>; // class, part, state, property

    bool AppThemed = true;
    bool ThemeActive = true;
    // The class whose opening throws, as a missing library would.
    QString FailingClass;
    std::vector<QString> OpenedClasses;
    uintptr_t OpenedFor = 0;
    std::set<TppWKVThemeHandle> OpenHandles;
    std::vector<TDrawn> Drawn;
    QStringList Asked;
    std::map<TKey, TColor> Colors;
    std::map<TKey, TRect> Margins;
    std::map<TKey, TSize> PartSizes;
    // The content rectangle answered for any bounding rectangle, by class,
    // part and state (property 0).
    std::map<TKey, TRect> Contents;
    // The region of a part is its rectangle less this many pixels each side.
    int32_t RegionInset = -1;
    // The current style's colour name; the question fails while NameFails.
    QString ColorName = QStringLiteral("NormalColor");
    bool NameFails = false;

    static TppWKVThemeHandle HandleOf(TppWKVStyleClass styleClass) { return 100 + styleClass; }

    bool IsAppThemed() override { return AppThemed; }
    bool IsThemeActive() override { return ThemeActive; }
    TppWKVThemeHandle OpenThemeData(uintptr_t window, const QString& classList) override
    {
        if (classList == FailingClass)
            throw Exception(QStringLiteral("no visual-style library"));
        for (size_t i = 0; i < WKV_STYLE_CLASS_COUNT; ++i)
            if (StyleClassName(static_cast<TppWKVStyleClass>(i)) == classList) {
                OpenedClasses.push_back(classList);
                OpenedFor = window;
                const TppWKVThemeHandle handle = HandleOf(static_cast<TppWKVStyleClass>(i));
                OpenHandles.insert(handle);
                return handle;
            }
        return 0;
    }
    void CloseThemeData(TppWKVThemeHandle theme) override { OpenHandles.erase(theme); }
    void DrawThemeBackground(TppWKVThemeHandle theme, TCanvas&, int32_t part, int32_t state,
                             const TRect& rect) override
    {
        Drawn.push_back({Name(theme, part, state), rect});
    }
    bool GetThemeColor(TppWKVThemeHandle theme, int32_t part, int32_t state, int32_t property,
                       TColor& color) override
    {
        return Answer(Colors, theme, part, state, property, color);
    }
    bool GetThemePartSize(TppWKVThemeHandle theme, int32_t part, int32_t state, int32_t sizeKind,
                          TSize& size) override
    {
        return Answer(PartSizes, theme, part, state, sizeKind, size);
    }
    bool GetThemeMargins(TppWKVThemeHandle theme, int32_t part, int32_t state, int32_t property,
                         TRect& margins) override
    {
        return Answer(Margins, theme, part, state, property, margins);
    }
    bool GetThemeBackgroundContentRect(TppWKVThemeHandle theme, int32_t part, int32_t state, const TRect&,
                                       TRect& content) override
    {
        return Answer(Contents, theme, part, state, 0, content);
    }
    bool GetThemeBackgroundRegion(TppWKVThemeHandle theme, int32_t part, int32_t state, const TRect& rect,
                                  TRegion& region) override
    {
        Asked.append(QStringLiteral("region %1 %2,%3,%4,%5")
                         .arg(Name(theme, part, state))
                         .arg(rect.Left)
                         .arg(rect.Top)
                         .arg(rect.Right)
                         .arg(rect.Bottom));
        if (RegionInset < 0)
            return false;
        TRect inner = rect;
        InflateRect(inner, -RegionInset, -RegionInset);
        region = TRegion(inner);
        return true;
    }
    bool GetCurrentThemeName(QString& fileName, QString& colorName, QString& sizeName) override
    {
        if (NameFails)
            return false;
        fileName = QStringLiteral("/usr/share/themes/Luna/luna.msstyles");
        colorName = ColorName;
        sizeName = QStringLiteral("NormalSize");
        return true;
    }

    static QString ClassOf(TppWKVThemeHandle theme)
    {
        return theme >= 100 && theme < 100 + WKV_STYLE_CLASS_COUNT
                   ? StyleClassName(static_cast<TppWKVStyleClass>(theme - 100))
                   : QStringLiteral("?");
    }
    static QString Name(TppWKVThemeHandle theme, int32_t part, int32_t state)
    {
        return QStringLiteral("%1 %2 %3").arg(ClassOf(theme)).arg(part).arg(state);
    }
    QStringList DrawnParts() const
    {
        QStringList parts;
        for (const TDrawn& drawn : Drawn)
            parts.append(drawn.Part);
        return parts;
    }

private:
    template <class T>
    bool Answer(const std::map<TKey, T>& table, TppWKVThemeHandle theme, int32_t part, int32_t state,
                int32_t property, T& value)
    {
        Asked.append(QStringLiteral("%1 %2").arg(Name(theme, part, state)).arg(property));
        const auto found = table.find(TKey{ClassOf(theme), part, state, property});
        if (found == table.end())
            return false;
        value = found->second;
        return true;
    }
};

// Binds a recording library for the scope and tells the painters; the
// program's loader (no library) comes back at its end.
class TVisualStylesOn {
public:
    explicit TVisualStylesOn(std::shared_ptr<TRecordingVisualStyles> library = nullptr)
        : FLibrary(library ? std::move(library) : std::make_shared<TRecordingVisualStyles>())
    {
        // The manager first: made after the loader, its own first refresh
        // would open every handle once more.
        WKVThemeManager();
        SetVisualStylesLoader([library = FLibrary] { return library; });
        Refresh();
    }
    ~TVisualStylesOn()
    {
        SetVisualStylesLoader({});
        Refresh();
    }
    TVisualStylesOn(const TVisualStylesOn&) = delete;
    TVisualStylesOn& operator=(const TVisualStylesOn&) = delete;

    TRecordingVisualStyles& Library() { return *FLibrary; }
    static void Refresh()
    {
        WKVThemeManager().Refresh();
        WKVThemeManager().Notify();
    }

private:
    std::shared_ptr<TRecordingVisualStyles> FLibrary;
};
