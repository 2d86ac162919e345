// The page streams that page caches and archives hold, read by an outside
// reader: Free Pascal's ObjectBinaryToText, through a tiny program of ours.

#include "platform/rtl/Streams.h"
#include "report/foundation/ppEmailSettings.h"
#include "report/foundation/ppPage.h"
#include "tests/report/foundation/PageFixtures.h"
#include "tests/support/FreePascal.h"

#include <gtest/gtest.h>

namespace {

// Free Pascal's text of the page's stream, written under the test output.
QString FpcText(TppPage* aPage, const QString& aName)
{
    const std::optional<QByteArray> text = FreePascal::BinaryToText(PageBytes(aPage), aName + QStringLiteral(".page"));
    return QString::fromUtf8(text.value_or(QByteArray()));
}

TEST(PageStreamFpcTest, FreePascalReadsEveryPageWeWrite)
{
    if (FreePascal::Converter().isEmpty())
        GTEST_SKIP() << "Free Pascal (fpc) is not installed";
    const std::unique_ptr<TppPage> withRecipients = MakeFullPage(true);
    const QString full = FpcText(withRecipients.get(), QStringLiteral("with-recipients"));
    for (const char* expected :
         {"object TppPage", "Color = clWhite", "EmailSettings.Recipients.Strings = (", "object TppDrawVariable",
          "object TppDrawVar", "object TppDrawCalc", "object TmyDrawCheckBox", "object TppDrawLine",
          "object TppDrawShape", "Gradient.Style = gsVertical", "object TppDrawImage", "Picture.Data = {",
          "object TppOutlineDrawCommand", "RotatedOriginLeft = 1200", "RotatedOriginTop = 3400",
          "TabStopPositions.Strings = (", "WrappedText.Strings = (", "Border.Visible = True"})
        EXPECT_TRUE(full.contains(QLatin1String(expected))) << expected;
    EXPECT_EQ(full.count(QStringLiteral("RotatedOrigin")), 2);
    EXPECT_FALSE(full.contains(QStringLiteral("OnClick")));
    EXPECT_FALSE(full.contains(QStringLiteral("IsMultiLine")));

    const std::unique_ptr<TppPage> withoutRecipients = MakeFullPage(false);
    const QString plain = FpcText(withoutRecipients.get(), QStringLiteral("without-recipients"));
    EXPECT_FALSE(plain.contains(QStringLiteral("EmailSettings")));
    EXPECT_TRUE(plain.contains(QStringLiteral("Color = clWhite")));

    // Our reader takes both back as they were.
    for (TppPage* page : {withRecipients.get(), withoutRecipients.get()}) {
        TBytesStream stream(PageBytes(page));
        QString message;
        EXPECT_TRUE(ppReadPage(stream)->EqualTo(page, message)) << qPrintable(message);
    }
}

} // namespace
