// The preview form settings: the clamps of zoom, increment and separation,
// the change event (twice for a zoom percentage) and a silent Clone.

#include "report/foundation/ppPreviewFormSettings.h"

#include <gtest/gtest.h>

// Checks how the preview settings correct what they are given and how they tell of it. The two
// free functions that clamp an increment and a zoom are tried on their own first, then through the
// setters, which keep the corrected value and raise the change event with the settings object as
// sender. A copy into a second object closes the round. Increments go to the nearest hundred,
// halves to the even one (150 and 250 both give 200), and a positive value gives at least 100.
TEST(ppPreviewFormSettings, IncrementsAndZoomsAreHeldToWhatThePreviewTakes)
{
    const std::vector<std::pair<int32_t, int32_t>> increments = {
        {1, 100}, {99, 100}, {0, 0}, {100, 100}, {300, 300}, {-200, -200}, {149, 100},
        {150, 200}, {250, 200}, {251, 300}, {350, 400}, {-30, 0}, {50, 100},
    };
    for (const auto& [given, kept] : increments)
        EXPECT_EQ(ppValidPageIncrement(given), kept) << given;
    EXPECT_EQ(ppValidZoomPercentage(10), 25);
    EXPECT_EQ(ppValidZoomPercentage(300), 250);
    EXPECT_EQ(ppValidZoomPercentage(120), 120);
}

TEST(ppPreviewFormSettings, ASetterTellsItsChangeAndAZoomPercentageTellsTwice)
{
    TppPreviewFormSettings settings;
    EXPECT_EQ(settings.GetPageDisplay(), pdSingle);
    EXPECT_EQ(settings.GetPageIncrement(), 100);
    EXPECT_EQ(settings.GetZoomSetting(), zsWholePage);
    EXPECT_EQ(settings.GetPageSeparation(), 2);
    EXPECT_FALSE(settings.GetPageBorder()->GetVisible());
    int32_t changes = 0;
    settings.OnPreviewSettingsChange = [&](TObject* aSender) {
        EXPECT_EQ(aSender, &settings);
        ++changes;
    };
    // Held to 250, the percentage also switches the zoom setting to zsPercentage, and the event
    // comes twice for the one call.
    settings.SetZoomPercentage(300);
    EXPECT_EQ(settings.GetZoomPercentage(), 250);
    EXPECT_EQ(settings.GetZoomSetting(), zsPercentage);
    EXPECT_EQ(changes, 2);
    settings.SetPageIncrement(250);
    EXPECT_EQ(settings.GetPageIncrement(), 200);
    settings.SetPageSeparation(-5);
    EXPECT_EQ(settings.GetPageSeparation(), 0);
    EXPECT_EQ(changes, 4);
    // The border belongs to the settings: its own change arrives through the same event, with the
    // settings as sender.
    settings.GetPageBorder()->SetColor(clRed);
    EXPECT_EQ(changes, 5);
}

TEST(ppPreviewFormSettings, CloneCopiesEveryValueAndKeepsTheTargetsHandler)
{
    TppPreviewFormSettings source;
    // Display, increment, zoom and separation differ from the defaults read in the test above, so
    // a value that Clone left out would show.
    source.SetPageDisplay(pdContinuousTwoUp);
    source.SetPageIncrement(300);
    source.SetWindowState(wsMaximized);
    source.SetZoomPercentage(80);
    source.SetSinglePageOnly(true);
    source.SetPageSeparation(7);
    source.GetPageBorder()->SetVisible(true);
    source.GetPageBorder()->SetColor(clBlue);
    source.GetPageBorder()->SetShadow(true);
    TppPreviewFormSettings target;
    int32_t changes = 0;
    target.OnPreviewSettingsChange = [&](TObject*) { ++changes; };
    target.Clone(&source);
    EXPECT_EQ(target.GetPageDisplay(), pdContinuousTwoUp);
    EXPECT_EQ(target.GetPageIncrement(), 300);
    EXPECT_EQ(target.GetWindowState(), wsMaximized);
    EXPECT_EQ(target.GetZoomPercentage(), 80);
    EXPECT_EQ(target.GetZoomSetting(), zsPercentage);
    EXPECT_TRUE(target.GetSinglePageOnly());
    EXPECT_EQ(target.GetPageSeparation(), 7);
    EXPECT_TRUE(target.GetPageBorder()->GetVisible());
    EXPECT_EQ(target.GetPageBorder()->GetColor(), clBlue);
    EXPECT_TRUE(target.GetPageBorder()->GetShadow());
    // Only the values are taken over; the handler assigned to the target before the copy is still
    // there.
    EXPECT_TRUE(target.OnPreviewSettingsChange);
}
