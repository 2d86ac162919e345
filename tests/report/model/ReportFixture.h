#pragma once
// A report with no engine of the library's own: a test engine that keeps the
// generation state without generating, a band whose rank the test chooses,
// and a concrete report over both.

#include "report/model/ppBands.h"
#include "report/model/ppClass.h"
#include "report/model/ppStrtch.h"

#include <QString>

class TTestEngine : public TppCustomEngine {
    VELMIRA_CLASS(TTestEngine, TppCustomEngine)

public:
    explicit TTestEngine(TComponent* aOwner) : TppCustomEngine(aOwner) {}

    bool IsNewPage() override { return NewPage; }
    bool GetColumnFinished(int32_t) override { return false; }
    bool GetColumnStarted(int32_t) override { return false; }
    TppBand* GetCurrentBand() override { return CurrentBand; }
    int32_t GetCurrentBandListIndex() override { return 0; }
    int32_t GetPageBottom() override { return PageBottom; }
    void SetColumnFinished(int32_t, bool) override {}
    void SetColumnStarted(int32_t, bool) override {}
    bool CachePage() override { return true; }
    void CloseDataPipelines() override {}
    void DataTraversalCompleted() override { ++TraversalCompletedCount; }
    void PageLimitReached() override { LimitReached = true; }
    void Init() override {}
    void RequestPage(TppPageRequest*) override {}
    void Reset() override { ++ResetCount; }
    void ResetFromPageNo(int32_t) override {}
    void RestorePipelineState() override {}
    void SyncData() override {}
    void TraverseData() override {}

    bool NewPage = true;
    TppBand* CurrentBand = nullptr;
    int32_t PageBottom = 0;
    int32_t ResetCount = 0;
    int32_t TraversalCompletedCount = 0;
    bool LimitReached = false;
};

class TTestBand : public TppCustomBand {
    VELMIRA_CLASS(TTestBand, TppCustomBand)

public:
    explicit TTestBand(TComponent* aOwner) : TppCustomBand(aOwner) {}

    QString GetRank() override { return QStringLiteral("%1").arg(Rank, 8); }
    TppPrintConditions GetPrintCondition() override { return {}; }
    void Generate() override {}
    QString GetDescription() override { return QStringLiteral("Test band"); }

    int32_t Rank = 5;
};

class TTestReport : public TppCustomReport {
    VELMIRA_CLASS(TTestReport, TppCustomReport)

public:
    explicit TTestReport(TComponent* aOwner) : TppCustomReport(aOwner) {}

    QString GetCaption() override { return QStringLiteral("Test report"); }
    void ESExclude(const TppEngineStates& aStates) override
    {
        if (GetEngine())
            GetEngine()->ESExclude(aStates);
    }
    void ESInclude(const TppEngineStates& aStates) override
    {
        if (GetEngine())
            GetEngine()->ESInclude(aStates);
    }
    QString GetReportKey() override { return QString(); }
    void ValidateBands() override {}
    float GetRowSpacing() const override { return RowSpacing; }

    float RowSpacing = 0;

    TTestEngine* TestEngine() const { return dynamic_cast<TTestEngine*>(GetEngine()); }
};

// A stretchable whose content is Content thousandths of a millimetre high:
// it takes what fits below its top and overflows with the rest, which it
// continues on the next page (the part placed so far is in its record).
class TTestStretchable : public TppStretchable {
    VELMIRA_CLASS(TTestStretchable, TppStretchable)

public:
    explicit TTestStretchable(TComponent* aOwner) : TppStretchable(aOwner) { SetCacheRecordSize(16); }

    void CalcSpaceUsed() override;
    void BeforePrint() override;
    void AfterPrint() override;
    void Init() override;

    int32_t Content = 0;
    int32_t Printed = 0;
    int32_t ThisPage = 0;

protected:
    void WriteRecordFields(uint8_t* aRecord) override;
    void ReadRecordFields(const uint8_t* aRecord) override;
};

// Installs the test engine as the class reports create, for the test's life.
class TTestEngineScope {
public:
    TTestEngineScope() : FPrevious(ppGetEngineClass()) { ppSetEngineClass(TTestEngine::ClassInfo()); }
    ~TTestEngineScope() { ppSetEngineClass(FPrevious); }

private:
    TClass FPrevious;
};

// A band of the rank in the report.
TTestBand* AddTestBand(TppCustomReport* aReport, int32_t aRank);
