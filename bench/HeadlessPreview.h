#pragma once
// A report's continuous preview on a form of its own, headless and outside
// the preview window's modal loop: a bench starts the print itself
// (PrintToDevices) and runs the event loop until the viewer shows what it
// waits for.

#include "platform/ui/Forms.h"
#include "report/preview/ppScrollableScreenDevice.h"
#include "report/preview/ppViewr.h"

#include <functional>
#include <memory>

class TppReport;

struct TPreview {
    TPreview(TppReport* aReport, int32_t aPageIncrement);

    TppScrollableScreenDevice* Device() const;
    // Runs the event loop, sleeping between events, until the condition holds,
    // for ten minutes at most.
    void WaitFor(const std::function<bool()>& aCondition) const;

    std::unique_ptr<TForm> Form;
    TppViewer* Viewer = nullptr;
};

// Until page 1 is in the paint box, a preliminary one included.
void WaitForAnyPage(TPreview& aPreview);
// Page 1 as it stays: the first pass of "Página n de m" is over.
void WaitForFirstPage(TPreview& aPreview);
// Cancels what is left to generate and waits until the viewer is idle.
void StopGenerating(TPreview& aPreview);
