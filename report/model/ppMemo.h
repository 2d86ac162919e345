#pragma once
// Memos: a block of plain text wrapped into lines that fit the memo's width,
// stretching down with its content and continuing on the next page where the
// page ends. TppCustomMemo wraps, measures, continues and fills the draw
// command; TppMemo prints the lines typed into the definition; TppDBMemo
// prints a field's text and can leave out a value that repeats the previous
// record's.

#include "report/foundation/ppRTTINames.h"
#include "report/model/ppStrtch.h"

#include <cstdint>
#include <memory>

class TMemoryStream;
class TStrings;


class TppCustomMemo : public TppStretchable {
    VELMIRA_CLASS(TppCustomMemo, TppStretchable)

public:
    // 16 bytes per page, drawn as a TppDrawText.
    explicit TppCustomMemo(TComponent* aOwner);
    ~TppCustomMemo() override;

    virtual TStrings* GetLines();
    virtual TMemoryStream* GetMemoStream();
    // The wrapped lines that go on the current page.
    virtual TStrings* GetPrintLines() { return FPrintLines.get(); }
    // Refreshes the memo stream from the lines.
    virtual void LoadMemo();
    virtual void SetLines(TStrings* aValue);

    QString GetText() override;
    void SetText(const QString& aValue) override;
    void SetStretch(bool aValue) override;
    bool AllowsJustification() const override { return true; }
    void Init() override;
    void CalcSpaceUsed() override;
    void PropertiesToDrawCommand(TppDrawCommand* aDrawCommand) override;
    void DefineProperties(TFiler* aFiler) override;
    void Convert(int32_t aVersionNo) override;

    // Characters printed on earlier pages; 0 at the start of the text.
    int32_t GetCharPos() const { return FCharPos; }
    bool GetCharWrap() const { return FCharWrap; }
    void SetCharWrap(bool aValue);
    // In Units (vertical); the mm form in thousandths of a millimetre.
    float GetLeading() const;
    void SetLeading(float aValue);
    int32_t GetmmLeading() const { return FLeading; }
    int32_t GetspLeading() const;
    // In Units, except while the definition is read or written, when the
    // stored thousandths of a millimetre stand, written with points.
    TStrings* GetTabStopPositions();
    void SetTabStopPositions(TStrings* aValue);
    // The stored thousandths themselves, as loaded: with the library's
    // decimal separator once the report has localised them.
    TStrings* GetmmTabStopPositions() const { return FTabStopPositions.get(); }
    TppAlignVerticalType GetVerticalAlignment() const { return FVerticalAlignment; }
    // Stays at the top while the memo stretches.
    void SetVerticalAlignment(TppAlignVerticalType aValue);
    bool GetRemoveEmptyLines() const { return FRemoveEmptyLines; }
    void SetRemoveEmptyLines(bool aValue) { FRemoveEmptyLines = aValue; }

protected:
    void FontChanged() override;
    void WriteRecordFields(uint8_t* aRecord) override;
    void ReadRecordFields(const uint8_t* aRecord) override;
    void LinesChanged();
    // The whole text of the lines.
    QString LinesText();
    // The lines set from the text, split at its line breaks; nothing is
    // done when they hold that text already.
    void SetLinesText(const QString& aText);

    std::unique_ptr<TStrings> FLines;

private:
    // The lines' text, joined again only when they changed.
    QString JoinedLines();
    // The memo stream refilled when the lines changed since it was filled.
    void FillMemoStream();
    void WrapInto(const TppRect& aRect, const QString& aText, int32_t& aCharPos);
    // The stored tab stops as they leave the memo, with points.
    void CopyStoredTabStops(TStrings& aTarget) const;
    void CalcStretchedSpace();
    void RemoveEmptyPrintLines();

    int32_t FCharPos = 0;
    bool FCharWrap = false;
    std::unique_ptr<TStrings> FGetTabStopPositions;
    int32_t FLeading = 0;
    std::unique_ptr<TMemoryStream> FMemoStream;
    std::unique_ptr<TStrings> FPrintLines;
    std::unique_ptr<TStrings> FTabStopPositions;
    TppAlignVerticalType FVerticalAlignment = avTop;
    bool FRemoveEmptyLines = false;
    // The lines are read again at every page a memo continues on, and a
    // data-aware memo loads them again each time: what was worked out of
    // them is kept until they change, so a memo of many pages costs each
    // page what that page shows, not the whole text again. FLinesChanges
    // moves on with every change of the lines; each kept piece remembers
    // the count it was made at.
    uint64_t FLinesChanges = 0;
    QString FLinesText;
    uint64_t FLinesTextAt = UINT64_MAX;
    QString FLinesSource;
    uint64_t FLinesSourceAt = UINT64_MAX;
    uint64_t FMemoStreamAt = UINT64_MAX;
};

class TppMemo : public TppCustomMemo {
    VELMIRA_CLASS(TppMemo, TppCustomMemo)

public:
    explicit TppMemo(TComponent* aOwner);

    void SetLines(TStrings* aValue) override;
};

class TppDBMemo : public TppCustomMemo {
    VELMIRA_CLASS(TppDBMemo, TppCustomMemo)

public:
    // 20 bytes per page.
    explicit TppDBMemo(TComponent* aOwner);

    // The field's text, or what OnGetMemo (and listeners of event 86) put
    // into the lines while printing.
    void LoadMemo() override;
    void CalcSpaceUsed() override;
    void SetDataField(const QString& aValue) override;
    bool IsDataAware() const override { return true; }
    bool IsCalc() const override { return FSuppressRepeatedValues; }
    void Init() override;
    void Clear() override;
    void Compute() override;
    void Notify(TppCommunicator* aCommunicator, TppOperationType aOperation) override;
    void EventNotify(TppCommunicator* aCommunicator, int32_t aEventID, TraParamList* aParams) override;

    bool GetAutoDisplay() const { return FAutoDisplay; }
    void SetAutoDisplay(bool aValue) { FAutoDisplay = aValue; }
    bool GetSuppressRepeatedValues() const { return FSuppressRepeatedValues; }
    void SetSuppressRepeatedValues(bool aValue);
    bool GetAlreadyPrinted() const { return FAlreadyPrinted; }
    const QString& GetPriorValue() const { return FPriorValue; }
    bool GetPriorValueSame() const { return FPriorValueSame; }

    TppMemoEvent OnGetMemo;

protected:
    void WriteRecordFields(uint8_t* aRecord) override;
    void ReadRecordFields(const uint8_t* aRecord) override;

private:
    void CheckPriorValue();
    void ClearValues();
    void DoOnGetMemo();

    bool FAutoDisplay = true;
    bool FAlreadyPrinted = false;
    QString FPriorValue;
    bool FPriorValueSame = false;
    bool FSuppressRepeatedValues = false;
};

// The adapters of the memos.
class TraTppCustomMemoRTTI : public TraNamedRTTI<TraTppStretchableRTTI, TppCustomMemo> {
    VELMIRA_CLASS(TraTppCustomMemoRTTI, TraTppStretchableRTTI)

public:
    TraTppCustomMemoRTTI();

    void GetPropList(TClass aClass, TraPropList& aPropList) const override;
    TClass RefClass() const override;
};

class TraTppDBMemoRTTI : public TraNamedRTTI<TraTppCustomMemoRTTI, TppDBMemo> {
    VELMIRA_CLASS(TraTppDBMemoRTTI, TraTppCustomMemoRTTI)

public:
    TraTppDBMemoRTTI();

    TClass RefClass() const override;
    std::unique_ptr<TraParamList> GetParams(const QString& aMethodName) const override;
};

void RegisterMemoClasses();
