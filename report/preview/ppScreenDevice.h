#pragma once
// The screen devices through which a report's pages reach the preview.
// TppCustomScreenDevice carries the device name "Screen", the link to the
// viewer that owns it, the status text and the navigation and zoom protocol
// the viewer calls. TppScreenDevice shows one page at a time: it asks the
// publisher for exactly the page wanted, draws it into its page image at
// the viewer's zoom, centred, and lets the viewer's paint box show it; it
// also works without a viewer (the text search renders pages off screen
// with one). The continuous device is in ppScrollableScreenDevice.

#include "report/foundation/ppGraphicsDevice.h"
#include "report/foundation/ppPage.h"

#include <cstdint>
#include <memory>
#include <vector>

class TppDrawCommand;
class TppProducer;
class TppViewer;

class TppCustomScreenDevice : public TppGraphicsDevice {
    VELMIRA_CLASS(TppCustomScreenDevice, TppGraphicsDevice)

public:
    // Shows non-final pages of a first pass, stacks in the publisher, asks
    // for the first page; the viewer is the owner when the owner is one.
    explicit TppCustomScreenDevice(TComponent* aOwner);
    ~TppCustomScreenDevice() override;

    static QString DeviceName() { return QStringLiteral("Screen"); }

    // The pages on screen (none for the single-page device).
    virtual std::vector<TppPage*> GetPages() const;
    virtual int32_t GetCalculatedZoom() const { return FCalculatedZoom; }
    virtual void SetCalculatedZoom(int32_t aValue) { FCalculatedZoom = aValue; }
    virtual int32_t GetDeadSpace() const { return 0; }
    virtual void SetDeadSpace(int32_t) {}
    virtual void FirstPage() = 0;
    virtual void LastPage() = 0;
    virtual void NextPage() = 0;
    virtual void PriorPage() = 0;
    virtual void GotoPage(int32_t aPageNo) = 0;
    // Whether the navigation has nowhere further to go back to, or on to:
    // what the preview's buttons follow. Busy or not, as the page shown.
    virtual bool ShowsFirstPage() const;
    virtual bool ShowsLastPage() const;
    // The first clickable command whose device rectangle holds the point
    // (edges included), in paint-box coordinates; null when none.
    virtual TppDrawCommand* FindClickableDrawCommand(int32_t aX, int32_t aY) = 0;
    virtual void CalculateZoom(bool) {}
    virtual void CalculateZoom() {}
    virtual void ResetFromPageNo(int32_t) {}
    // Stops the report's generation.
    virtual void Cancel();
    // Stops a generation running elsewhere and waits for it, before the
    // report goes away; nothing in the base.
    virtual void StopGeneration() {}
    // A stored page (the caller owns it); none where pages are not stored.
    virtual std::unique_ptr<TppPage> PageFromCache(int32_t) { return nullptr; }
    virtual int32_t PagesGenerated() const { return 0; }
    virtual bool LastPageGenerated() const { return false; }

    // Stored and announced only when shown and changed; a status change
    // lets the window messages run, so navigation may re-enter meanwhile
    // and is harmless while the device is busy.
    void SetStatus(const QString& aValue) override;

    bool GetShowStatus() const { return FShowStatus; }
    void SetShowStatus(bool aValue) { FShowStatus = aValue; }
    TppViewer* GetViewer() const { return FViewer; }

private:
    int32_t FCalculatedZoom = 0;
    TppViewer* FViewer = nullptr;
    bool FShowStatus = true;
};

class TppScreenDevice : public TppCustomScreenDevice {
    VELMIRA_CLASS(TppScreenDevice, TppCustomScreenDevice)

public:
    explicit TppScreenDevice(TComponent* aOwner);

    void CancelJob() override;
    bool DrawUpdateable(TppDrawCommand* aDrawCommand) override;
    void EndJob() override;
    void EventNotify(TppCommunicator* aCommunicator, int32_t aEventID, TraParamList* aParams) override;
    TppDrawCommand* FindClickableDrawCommand(int32_t aX, int32_t aY) override;
    void FirstPage() override;
    void GotoPage(int32_t aPageNo) override;
    void LastPage() override;
    void NextPage() override;
    void PriorPage() override;
    void ReceivePage(TppPage* aPage) override;
    void Reset() override;
    void StartJob() override;
    bool ShowsFirstPage() const override;
    bool ShowsLastPage() const override;

    void AfterRenderPage(TppPage* aPage) override;
    void UpdatePageImageSize() override;
    void AfterDrawCommands() override;
    void BeforeRenderPage() override;

    // The zoom in percent the viewer's zoom setting asks for at the screen's
    // pixels per inch (100 without a viewer).
    int32_t ZoomPercentage();

private:
    void PreparePageImage();
    void ShowEmptyPage();
    // Ignored while busy, or when the page shown is already the first (or
    // the last, or the last the ended run made).
    bool AtFirst() const;
    bool AtLast() const;
    void Request(TppPageSettingType aSetting, int32_t aPageNo = 1);
    // Once a cancel or a failure ended the run, the pages up to this one are
    // browsed and none past it is asked for, until a new run: those the
    // device was shown and those the engine passed before the page the run
    // stopped on (it makes them again without reaching that page).
    int32_t LastPageWithinReach() const;

    // The page in view while a job asks for another: a job that ends
    // without its page (cancelled, or failed) leaves it in view.
    std::unique_ptr<TppPage> FPageInView;
    // The highest final page of the run that reached the device.
    int32_t FLastPageMade = 0;
    bool FRunEnded = false;
};

// The device class under "Screen" and both devices for streaming; safe to
// call again.
void ppRegisterScreenDeviceClasses();
