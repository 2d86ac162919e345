#include "bench/HeadlessPreview.h"

#include "report/engine/ppReport.h"
#include "report/foundation/ppPage.h"
#include "report/preview/ppPageRenderer.h"

#include <QElapsedTimer>
#include <QTimer>

TPreview::TPreview(TppReport* aReport, int32_t aPageIncrement)
{
    Form = std::make_unique<TForm>(nullptr);
    Form->SetClientSize(800, 600);
    Viewer = new TppViewer(Form.get());
    Viewer->SetParent(Form.get());
    Viewer->SetAlign(alClient);
    Viewer->SetPageIncrement(aPageIncrement);
    Viewer->SetPageDisplay(pdContinuous);
    Viewer->SetZoomSetting(zsPageWidth);
    Form->Show();
    Viewer->SetReport(aReport);
}

TppScrollableScreenDevice* TPreview::Device() const
{
    return dynamic_cast<TppScrollableScreenDevice*>(Viewer->GetScreenDevice());
}

void TPreview::WaitFor(const std::function<bool()>& aCondition) const
{
    // The loop sleeps until something arrives rather than polling, so the
    // generating thread keeps its core; the tick bounds the wait for a
    // condition that turns without an event of its own.
    QTimer tick;
    tick.start(5);
    QElapsedTimer clock;
    clock.start();
    while (!aCondition() && clock.elapsed() < 600000)
        Application()->HandleMessage();
}

void WaitForAnyPage(TPreview& aPreview)
{
    aPreview.WaitFor([&] { return !aPreview.Device()->GetPageRenderer()->GetPagesViewed().empty(); });
}

void WaitForFirstPage(TPreview& aPreview)
{
    aPreview.WaitFor([&] {
        const auto& shown = aPreview.Device()->GetPageRenderer()->GetPagesViewed();
        return !shown.empty() && shown.front()->GetFinal();
    });
}

void StopGenerating(TPreview& aPreview)
{
    aPreview.Viewer->Cancel();
    aPreview.WaitFor([&] { return !aPreview.Viewer->GetBusy(); });
}
