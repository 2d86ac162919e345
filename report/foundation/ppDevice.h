#pragma once
// The device protocol. A report writes to no output directly: it owns a
// publisher, and every output (screen, printer, files, the text search) is a
// device connected to it. A job is a conversation: the publisher starts
// every device, merges what pages each one wants into one request, serves
// what it can from its page cache, asks the report for the rest, and hands
// every page the report makes to each device still waiting for pages. The
// report reuses one page object, so a device copies or outputs what it needs
// while it receives the page.
//
// Beside it: the page request that says which pages a device wants, the
// registry of device classes by device name, and the font names that only a
// screen has.

#include "report/foundation/ppComm.h"
#include "report/foundation/ppTypes.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class TStringList;
class TStrings;
class TppCustomCancelDialog;
class TppDrawCommand;
class TppPage;
class TppPublisher;

using TNotifyEvent = std::function<void(TObject* Sender)>;

// Which pages of a report a device wants.
class TppPageRequest : public TPersistent {
    VELMIRA_CLASS(TppPageRequest, TPersistent)

public:
    TppPageRequest();
    ~TppPageRequest() override;

    // Back to all pages; PageIncrement and PreviewPageCount stay.
    void Reset();
    // From another request every field; anything else is ignored.
    void Assign(TPersistent* aSource) override;
    // Whether the request selects the page. A single-page request beyond the
    // report's end takes the last page's number for good.
    bool IsRequestedPage(TppPage* aPage);
    // Whether the request is complete once this final page has arrived.
    // A page list is complete with its highest listed page (or, listing no
    // page number at all, with the first page that arrives).
    bool AllPagesReceived(TppPage* aPage) const;
    // Merges another device's request into this, the publisher's merged one.
    void AddPageRequest(TppPageRequest* aPageRequest);

    int32_t GetDrawCommandClickIndex() const { return FDrawCommandClickIndex; }
    void SetDrawCommandClickIndex(int32_t aValue) { FDrawCommandClickIndex = aValue; }
    const QString& GetExpansionKey() const { return FExpansionKey; }
    void SetExpansionKey(const QString& aValue) { FExpansionKey = aValue; }
    int32_t GetPageIncrement() const { return FPageIncrement; }
    void SetPageIncrement(int32_t aValue) { FPageIncrement = aValue; }
    TStrings* GetPageList() const { return FPageList.get(); }
    void SetPageList(TStrings* aValue);
    int32_t GetPageRequested() const { return FPageRequested; }
    void SetPageRequested(int32_t aValue) { FPageRequested = aValue; }
    TppPageSettingType GetPageSetting() const { return FPageSetting; }
    void SetPageSetting(TppPageSettingType aValue) { FPageSetting = aValue; }
    TppPageRangeType GetPageRange() const { return FPageRange; }
    void SetPageRange(TppPageRangeType aValue) { FPageRange = aValue; }
    int32_t GetPreviewPageCount() const { return FPreviewPageCount; }
    void SetPreviewPageCount(int32_t aValue) { FPreviewPageCount = aValue; }

private:
    bool Selects(TppPage* aPage);
    bool IsListed(int32_t aPageNo) const;
    void AppendPage(int32_t aPageNo);

    int32_t FDrawCommandClickIndex = -1;
    QString FExpansionKey;
    int32_t FPageIncrement = 0;
    std::unique_ptr<TStrings> FPageList;
    int32_t FPageRequested = 1;
    TppPageSettingType FPageSetting = psAll;
    TppPageRangeType FPageRange = prAll;
    int32_t FPreviewPageCount = 0;
};

class TppDevice : public TppCommunicator {
    VELMIRA_CLASS(TppDevice, TppCommunicator)

public:
    explicit TppDevice(TComponent* aOwner);
    // Leaves its publisher while still whole.
    ~TppDevice() override;

    // The registry name of the class; the base answers the class name
    // (see ppRegisterDeviceClass).
    static QString DeviceName();

    // Hooks around each command of the page-drawing loop.
    virtual void AfterDrawCommand();
    virtual void BeforeDrawCommand(TppDrawCommand* aDrawCommand);
    // Stored only while the device has no publisher and is not busy.
    virtual void SetStackable(bool aValue);
    virtual void SetStackName(const QString& aValue);
    virtual void SetStatus(const QString& aValue);
    virtual void CancelJob();
    // Outputs one command; the base draws nothing.
    virtual bool Draw(TppDrawCommand* aDrawCommand);
    // Redraws a command whose value changed; the base draws nothing.
    virtual bool DrawUpdateable(TppDrawCommand* aDrawCommand);
    virtual void EndJob();
    // Output devices call this first, then output the page when it is one
    // they asked for and no message page.
    virtual void ReceivePage(TppPage* aPage);
    virtual void Reset();
    virtual void StartJob();

    // Starts a request cycle of this device's own; the publisher's job ends
    // once its pages have arrived (also when generating raises).
    void MakePageRequest();
    void DoOnPageRequest();
    // The page-drawing loop of drawing devices: every command that does not
    // start beyond the paper, between its two hooks.
    void DrawPage(TppPage* aPage);

    void Notify(TppCommunicator* aCommunicator, TppOperationType aOperation) override;

    bool GetActive() const { return FActive; }
    // Ignored while busy.
    void SetActive(bool aValue);
    bool GetBusy() const { return FBusy; }
    bool GetCancelled() const { return FCancelled; }
    TppCustomCancelDialog* GetCancelDialog() const { return FCancelDialog; }
    void SetCancelDialog(TppCustomCancelDialog* aValue) { FCancelDialog = aValue; }
    bool GetFinalPagesOnly() const { return FFinalPagesOnly; }
    void SetFinalPagesOnly(bool aValue) { FFinalPagesOnly = aValue; }
    bool GetIsMessagePage() const { return FIsMessagePage; }
    bool GetIsRequestedPage() const { return FIsRequestedPage; }
    int32_t GetLanguageIndex() const { return FLanguageIndex; }
    void SetLanguageIndex(int32_t aValue) { FLanguageIndex = aValue; }
    TppPageRequest* GetPageRequest() const { return FPageRequest.get(); }
    void SetPageRequest(TppPageRequest* aValue);
    TppPageSettingType GetPageSetting() const;
    void SetPageSetting(TppPageSettingType aValue);
    int32_t GetPageRequested() const;
    void SetPageRequested(int32_t aValue);
    TStrings* GetPageList() const;
    void SetPageList(TStrings* aValue);
    TppPublisher* GetPublisher() const { return FPublisher; }
    void SetPublisher(TppPublisher* aValue);
    bool GetStackable() const { return FStackable; }
    const QString& GetStackName() const { return FStackName; }
    const QString& GetStatus() const { return FStatus; }
    bool GetWaitingForPage() const { return FWaitingForPage; }
    void SetWaitingForPage(bool aValue) { FWaitingForPage = aValue; }

    TNotifyEvent OnCancelJob;
    TNotifyEvent OnEndJob;
    TppPageEvent OnPageReceive;
    TNotifyEvent OnPageRequest;
    TNotifyEvent OnSetPublisher;
    TNotifyEvent OnStartJob;

private:
    bool FActive = true;
    bool FBusy = false;
    bool FCancelled = false;
    TppCustomCancelDialog* FCancelDialog = nullptr;
    bool FFinalPagesOnly = true;
    bool FIsMessagePage = false;
    bool FIsRequestedPage = false;
    int32_t FLanguageIndex = 0;
    std::unique_ptr<TppPageRequest> FPageRequest;
    TppPublisher* FPublisher = nullptr;
    bool FStackable = false;
    QString FStackName;
    QString FStatus;
    bool FWaitingForPage = true;
};

// Where a run that failed or was cancelled stopped: the page it was making
// and whether the report's page count was known by then (a two-pass report
// in its second pass). None while PageNo is 0.
struct TppRunStop {
    int32_t PageNo = 0;
    bool CountKnown = false;
};

class TppPublisher : public TppCommunicator {
    VELMIRA_CLASS(TppPublisher, TppCommunicator)

public:
    explicit TppPublisher(TComponent* aOwner);
    ~TppPublisher() override;

    void StartJob();
    // The request cycle: collects and merges the waiting devices' requests,
    // serves what the cache holds and asks the report for the rest.
    void Publish();
    void EndJob();
    void CancelJob();
    // Forgets the report's pages and completion and starts the next request
    // afresh.
    void Reset();
    // The same, keeping the merged request.
    void Clear();
    void ResetDevices();
    // Distributes a page to the devices still waiting (and caches it).
    void ReceivePage(TppPage* aPage);
    TppPage* GetPageFromCache(int32_t aPageNo) const;
    // Both publishers must cache pages (EPrintError otherwise).
    bool PagesEqual(TppPublisher* aPublisher);
    // No device, or only the preview's screen devices.
    bool OnlyScreenDevicesConnected() const;
    // The first status any connected device shows.
    QString GetPrintMessage() const;
    void SetPrintMessage(const QString& aMessage);
    // Connection, stacking and the notify link both ways.
    void AddDevice(TppDevice* aDevice);
    void RemoveDevice(TppDevice* aDevice);

    void Notify(TppCommunicator* aCommunicator, TppOperationType aOperation) override;

    bool GetBusy() const { return FBusy; }
    bool GetCachePages() const { return FCachePages; }
    void SetCachePages(bool aValue) { FCachePages = aValue; }
    int32_t GetDeviceCount() const { return static_cast<int32_t>(FDevices.size()); }
    // EListError for an index outside the list.
    TppDevice* GetDevice(int32_t aIndex) const;
    // Cached pages by number.
    int32_t GetPageCount() const { return static_cast<int32_t>(FPageCache.size()); }
    TppPage* GetPage(int32_t aIndex) const;
    TppPageRequest* GetPageRequest() const { return FPageRequest.get(); }
    bool GetPageRequestsGranted() const { return FPageRequestsGranted; }
    bool GetReportCompleted() const { return FReportCompleted; }
    int32_t GetAbsolutePageCount() const { return FAbsolutePageCount; }
    // The stop of the last run that failed or was cancelled, until a new run
    // (Reset, or the producer's next job): the later requests of the ended
    // run make no page from it on, as they would fail on it again. Written
    // by whichever thread generates, read by the devices.
    TppRunStop GetRunStop() const
    {
        const int64_t packed = FRunStop.load();
        return {static_cast<int32_t>(packed >> 1), (packed & 1) != 0};
    }
    void SetRunStop(TppRunStop aValue)
    {
        FRunStop.store(static_cast<int64_t>(aValue.PageNo) * 2 + (aValue.CountKnown ? 1 : 0));
    }

    TppPageRequestEvent OnPageRequest;

private:
    using TStack = std::pair<QString, std::vector<TppDevice*>>;

    std::vector<TppDevice*> ActiveDevices() const;
    TStack* FindStack(const QString& aName);
    bool InAnyStack(const TppDevice* aDevice) const;
    void Forget(const TppCommunicator* aDevice);
    void MergeRequests();
    void RequestPages();
    bool ServeFromCache();
    bool ServeAll();
    bool ServePageList();
    bool ServeIncremental();
    bool Serve(int32_t aPageNo);
    void CachePage(TppPage* aPage);
    void FreeCache();
    void SendPageEvent(int32_t aEventID, TppPage* aPage);

    int32_t FAbsolutePageCount = 0;
    bool FCachePages = false;
    std::vector<TppDevice*> FDevices;
    bool FFirstPageRequest = true;
    std::vector<TStack> FStacks;
    std::map<int32_t, std::unique_ptr<TppPage>> FPageCache;
    // No cached page holds a page count below this one.
    int32_t FLowestCachedPageCount = INT32_MAX;
    std::unique_ptr<TppPageRequest> FPageRequest;
    bool FPageRequestsGranted = false;
    bool FReadingCache = false;
    bool FReportCompleted = false;
    bool FRequestingPages = false;
    bool FGeneratingPages = false;
    bool FBusy = false;
    // The stop's page number and its count flag in one word: a structure
    // in an atomic takes a library call in unoptimised clang builds.
    std::atomic<int64_t> FRunStop{0};
};

// The class names of the preview's two screen devices.
extern const QString ppScreenDeviceClassName;
extern const QString ppScrollableScreenDeviceClassName;

// ---------------------------------------------------------------------------
// The device registry: device classes in registration order, found by their
// device name (ignoring case; the earliest registered class of a name wins).

using TppDeviceNameFunction = QString (*)();

// Registers the class for component streaming too; null and a class listed
// already are ignored.
void RegisterDeviceClass(TClass aDeviceClass, TppDeviceNameFunction aDeviceName);
void UnregisterDeviceClass(TClass aDeviceClass);
// One line per registered class, its device name; the classes in the same
// order go to aClasses when given.
void ListDeviceNames(TStringList& aList, std::vector<TClass>* aClasses = nullptr);
TClass FindDeviceClass(const QString& aDeviceName);
// The device name of a registered class; empty for others.
QString ppDeviceClassName(TClass aDeviceClass);

// A device class T asks for its name through T::DeviceName; a class that
// does not name itself (nor any ancestor below TppDevice) answers its
// class name.
template <class T> void ppRegisterDeviceClass()
{
    RegisterDeviceClass(T::ClassInfo(), [] {
        if (&T::DeviceName == &TppDevice::DeviceName)
            return T::ClassInfo()->ClassName();
        return T::DeviceName();
    });
}

// Font names that only screens have, replaced by fonts every device has.
class TppDeviceSubstitutions {
public:
    static QString SubstituteFont(const QString& aFontName);
};

// Registers the page request's class for streaming; safe to call again.
void ppRegisterDeviceClasses();
