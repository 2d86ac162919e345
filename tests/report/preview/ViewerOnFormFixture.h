/*
 * Gives each test a form with the viewer already laid out and on show before the test body runs.
 */
#pragma once
// A viewer filling a shown 800 × 600 form, as the preview places it.

#include "platform/ui/Forms.h"
#include "report/preview/ppScrollableScreenDevice.h"
#include "report/preview/ppViewr.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

struct ViewerOnFormFixture : ::testing::Test {
    // The order of these members counts: Form is created from Ui, and Viewer on Form.
    UiTest::TUiApp Ui;
    TForm* Form = Ui.App().CreateForm<TForm>();
    TppViewer* Viewer = new TppViewer(Form);

    ViewerOnFormFixture()
    {
        Form->SetClientSize(800, 600);
        Viewer->SetParent(Form);
        Viewer->SetAlign(alClient);
        UiTest::ShowForm(Form);
    }

    // Null when the viewer's screen device is of another type.
    TppScrollableScreenDevice* Device() const
    {
        return dynamic_cast<TppScrollableScreenDevice*>(Viewer->GetScreenDevice());
    }
};
