#pragma once
// A visual-styles library that draws nothing and tells the colour name of
// its style, for the desktop scheme's tests: it may be inactive, or not
// answer, as its fields say at each question.

#include "platform/ui/VisualStyles.h"

#include <QString>

struct TColorNameStyle {
    QString ColorName;
    bool Active = true;
    bool Answers = true;

    TLibraryExports Exports()
    {
        TLibraryExports exports;
        exports[QStringLiteral("IsAppThemed")] = TIsThemeActive([] { return true; });
        exports[QStringLiteral("IsThemeActive")] = TIsThemeActive([this] { return Active; });
        exports[QStringLiteral("GetCurrentThemeName")] =
            TGetCurrentThemeName([this](QString& aFileName, QString& aColorName, QString& aSizeName) {
                aFileName = QStringLiteral("Luna.msstyles");
                aColorName = ColorName;
                aSizeName = QStringLiteral("NormalSize");
                return Answers ? VS_S_OK : VS_E_HANDLE;
            });
        return exports;
    }
};
