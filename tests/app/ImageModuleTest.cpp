// The image module reads its lists from the stream built into the program:
// names, sizes, counts and drawing style, the button glyphs where the form
// looks for them and transparent pictures in the slots nobody shows.

#include "app/ProgramClasses.h"
#include "app/UImg.h"

#include "lookandfeel/qaGraphics.h"
#include "platform/graphics/Bitmap.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

// Builds the image module inside a test application and checks it in two passes. The first
// compares each list's name, size, count, drawing style and format version with a table of
// expected values. The second draws chosen pictures on a white canvas and counts the pixels that
// change, which tells real glyphs from blank slots.
TEST(ImageModule, ReadsItsTwelveListsFromTheProgram)
{
    UiTest::TUiApp app;
    RegisterProgramClasses();
    // The new object is not kept here; everything below reaches it through DMImg, so construction
    // has to set that pointer.
    new TDMImg(&app.App());
    ASSERT_NE(DMImg, nullptr);
    const struct {
        TqaImageList* List;
        const char* Name;
        // Stated apart from the name because the two can differ: ImgGeral26x26 is expected at 24,
        // ImgPneu26x26 at 26.
        int32_t Size;
        int32_t Count;
    } lists[] = {
        {DMImg->Img16x16, "Img16x16", 16, 62},           {DMImg->ImgImpressao, "ImgImpressao", 32, 6},
        {DMImg->ImgCadastro32x32, "ImgCadastro32x32", 32, 39}, {DMImg->Img24x24, "Img24x24", 24, 18},
        {DMImg->ImgCadastro26x26, "ImgCadastro26x26", 24, 20}, {DMImg->ImgGeral32x32, "ImgGeral32x32", 32, 102},
        {DMImg->ImgGeral26x26, "ImgGeral26x26", 24, 139},      {DMImg->ImgGeral48x48, "ImgGeral48x48", 48, 2},
        {DMImg->imgTCE, "imgTCE", 32, 3},                      {DMImg->ImgPopMenu, "ImgPopMenu", 16, 2},
        {DMImg->ImgBan16, "ImgBan16", 16, 27},                 {DMImg->ImgPneu26x26, "ImgPneu26x26", 26, 6},
    };
    int32_t total = 0;
    for (const auto& list : lists) {
        SCOPED_TRACE(list.Name);
        // Stops the test on a null list, which the next lines would dereference.
        ASSERT_NE(list.List, nullptr);
        EXPECT_EQ(list.List->GetName(), QString::fromLatin1(list.Name));
        EXPECT_EQ(list.List->GetWidth(), list.Size);
        EXPECT_EQ(list.List->GetHeight(), list.Size);
        EXPECT_EQ(list.List->GetCount(), list.Count);
        EXPECT_EQ(list.List->GetDrawingStyle(), dsTransparent);
        EXPECT_EQ(list.List->GetFormatVersion(), 1);
        total += list.List->GetCount();
    }
    EXPECT_EQ(total, 426);

    // The glyphs the buttons show are pictures; the slots never shown are
    // wholly transparent.
    // Pixels the picture changes when drawn on white.
    const auto paintedPixels = [](TqaImageList* list, int32_t index) {
        TBitmap canvas(list->GetWidth(), list->GetHeight());
        canvas.GetCanvas()->GetBrush()->SetColor(clWhite);
        canvas.GetCanvas()->FillRect(TRect(0, 0, list->GetWidth(), list->GetHeight()));
        list->Draw(*canvas.GetCanvas(), 0, 0, index);
        const QImage picture = canvas.GetDib().ToQImage();
        // The mask drops the alpha byte, so only colour counts. A pixel the picture itself paints
        // pure white is not counted either.
        int32_t painted = 0;
        for (int32_t y = 0; y < picture.height(); ++y)
            for (int32_t x = 0; x < picture.width(); ++x)
                painted += (picture.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
        return painted;
    };
    // These lists are all 24 by 24, so a glyph must change more than 40 of 576 pixels. The first
    // entry spells out std::pair so that the element type can be deduced.
    for (const auto& [list, index] : {std::pair{DMImg->ImgGeral26x26, 27}, {DMImg->ImgGeral26x26, 28},
                                      {DMImg->ImgGeral26x26, 2}, {DMImg->ImgGeral26x26, 3},
                                      {DMImg->ImgCadastro26x26, 0}, {DMImg->ImgCadastro26x26, 1},
                                      {DMImg->ImgCadastro26x26, 2}, {DMImg->ImgCadastro26x26, 3},
                                      {DMImg->Img24x24, 2}, {DMImg->Img24x24, 3}})
        EXPECT_GT(paintedPixels(list, index), 40) << list->GetName().toStdString() << ' ' << index;
    // Index 0 is a first slot; 17, 1 and 61 are the last of 18, 2 and 62.
    for (const auto& [list, index] : {std::pair{DMImg->ImgGeral26x26, 0}, {DMImg->Img24x24, 17},
                                      {DMImg->ImgGeral48x48, 1}, {DMImg->Img16x16, 61}})
        EXPECT_EQ(paintedPixels(list, index), 0) << list->GetName().toStdString() << ' ' << index;
}

