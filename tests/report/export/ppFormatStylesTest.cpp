// The style tables' orders and equalities the document writers rely on:
// colours by first use (font, background, border), the fill table's
// transparent seed, cell formats told apart by every field, and the
// rich-text font table's equality by name and character set.

#include "report/export/ppFormatStyles.h"
#include "report/export/ppRTFDevice.h"
#include "report/foundation/ppAttributes.h"
#include "report/foundation/ppDrwCmd.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

TEST(ppFormatStyles, ColoursEnterByFirstUseFontBackgroundBorder)
{
    TppFormatStyles styles;
    EXPECT_EQ(styles.GetFills()->GetCount(), 1);
    EXPECT_EQ(styles.GetFills()->GetItemForIndex(0)->GetColor(), clNone);
    TppDrawText text(nullptr);
    text.GetFont()->SetColor(clRed);
    text.SetColor(clYellow);
    text.GetBorder()->SetAll(true);
    text.GetBorder()->SetVisible(true);
    text.GetBorder()->SetColor(clBlue);
    styles.Add(&text);
    ASSERT_EQ(styles.GetColors()->GetCount(), 3);
    EXPECT_EQ(styles.GetColors()->GetItemForIndex(0), clRed);
    EXPECT_EQ(styles.GetColors()->GetItemForIndex(1), clYellow);
    EXPECT_EQ(styles.GetColors()->GetItemForIndex(2), clBlue);
    EXPECT_EQ(styles.GetFills()->Add(clYellow), 1);
    // The same colours again add nothing; a new one comes last.
    TppDrawText other(nullptr);
    other.GetFont()->SetColor(clYellow);
    other.SetColor(clGreen);
    styles.Add(&other);
    EXPECT_EQ(styles.GetColors()->GetCount(), 4);
    EXPECT_EQ(styles.GetColors()->GetItemForIndex(3), clGreen);
}

TEST(ppFormatStyles, TheRichTextFontTableKnowsFontsByNameAndCharacterSet)
{
    TppRTFFontTable fonts;
    TFont font;
    font.SetName(QStringLiteral("Arial"));
    font.SetSize(10);
    EXPECT_EQ(fonts.Add(font), 0);
    font.SetSize(24);
    font.SetStyle(TFontStyles{fsBold});
    font.SetColor(clRed);
    EXPECT_EQ(fonts.Add(font), 0);
    font.SetCharset(238);
    EXPECT_EQ(fonts.Add(font), 1);
    font.SetName(QStringLiteral("arial"));
    EXPECT_EQ(fonts.Add(font), 2);
    // The spreadsheet table tells sizes apart.
    TppFontTable cells;
    font.SetSize(10);
    EXPECT_EQ(cells.Add(font), 0);
    font.SetSize(11);
    EXPECT_EQ(cells.Add(font), 1);
}

// Each field on its own makes a format of its own, found again whichever
// format was read last; white text on a transparent text is kept black.
TEST(ppFormatStyles, TextsDifferingInOneFieldGetFormatsOfTheirOwn)
{
    const std::vector<std::pair<const char*, std::function<void(TppDrawText&)>>> changes = {
        {"angle", [](TppDrawText& aText) { aText.SetAngle(90); }},
        {"border", [](TppDrawText& aText) { aText.GetBorder()->SetVisible(true); }},
        {"colour", [](TppDrawText& aText) { aText.SetTransparent(false); aText.SetColor(clYellow); }},
        {"display format", [](TppDrawText& aText) { aText.SetDisplayFormat(QStringLiteral("0.00")); }},
        {"font size", [](TppDrawText& aText) { aText.GetFont()->SetSize(20); }},
        {"font colour", [](TppDrawText& aText) { aText.GetFont()->SetColor(clRed); }},
        {"alignment", [](TppDrawText& aText) { aText.SetTextAlignment(taCentered); }},
        {"vertical alignment", [](TppDrawText& aText) { aText.SetVerticalAlignment(avBottom); }},
        {"wrapped lines", [](TppDrawText& aText) { aText.GetWrappedText()->Add(QStringLiteral("linha")); }},
    };
    TppXLSFormatStyles styles;
    TppDrawText plain(nullptr);
    plain.SetTransparent(true);
    plain.GetFont()->SetColor(clBlack);
    const int32_t plainIndex = styles.GetElementFormatIndex(&plain);
    for (const auto& [name, change] : changes) {
        TppDrawText changed(nullptr);
        changed.SetTransparent(true);
        changed.GetFont()->SetColor(clBlack);
        change(changed);
        const int32_t index = styles.GetElementFormatIndex(&changed);
        EXPECT_NE(index, plainIndex) << name;
        EXPECT_EQ(styles.GetElementFormatIndex(&plain), plainIndex) << name;
        EXPECT_EQ(styles.GetElementFormatIndex(&changed), index) << name;
    }
    TppDrawText white(nullptr);
    white.SetTransparent(true);
    white.GetFont()->SetColor(clWhite);
    EXPECT_EQ(styles.GetElementFormatIndex(&white), plainIndex);
    EXPECT_EQ(styles.GetElementFormatIndex(&white), plainIndex);
    white.SetTransparent(false);
    EXPECT_NE(styles.GetElementFormatIndex(&white), plainIndex);
}
