#pragma once
// TppCustomBand: the band that generates itself on a page. This unit holds
// the generation state its components read while they place themselves (the
// band's rectangle on the page, the current position, the page bottom, the
// partial-generation adjustment, the lowest stretching component and the
// overflow flags); the band kinds and the generation cycle build on it.

#include "report/model/ppClass.h"

class TppStretchable;

class TppCustomBand : public TppBand {
    VELMIRA_CLASS(TppCustomBand, TppBand)

public:
    explicit TppCustomBand(TComponent* aOwner);

    const TppRect& GetPrintPosRect() const { return FPrintPosRect; }
    void SetPrintPosRect(const TppRect& aValue) { FPrintPosRect = aValue; }
    int32_t GetCurrentPosition() const { return FCurrentPosition; }
    void SetCurrentPosition(int32_t aValue) { FCurrentPosition = aValue; }
    int32_t GetPageBottom() const { return FPageBottom; }
    void SetPageBottom(int32_t aValue) { FPageBottom = aValue; }
    bool GetPartialGeneration() const { return FPartialGeneration; }
    void SetPartialGeneration(bool aValue) { FPartialGeneration = aValue; }
    int32_t GetPartialAdjustment() const { return FPartialAdjustment; }
    void SetPartialAdjustment(int32_t aValue) { FPartialAdjustment = aValue; }
    int32_t GetSpaceUsed() const { return FSpaceUsed; }
    void SetSpaceUsed(int32_t aValue) { FSpaceUsed = aValue; }
    // The stretching component whose bottom lies lowest.
    TppStretchable* GetMaxStretchable() const { return FMaxStretchable; }
    void SetMaxStretchable(TppStretchable* aValue) { FMaxStretchable = aValue; }
    bool GetOverFlow() const { return FOverFlow; }
    void SetOverFlow(bool aValue) { FOverFlow = aValue; }
    bool GetOutOfSpace() const { return FOutOfSpace; }
    void SetOutOfSpace(bool aValue) { FOutOfSpace = aValue; }
    bool GetGenerationComplete() const { return FGenerationComplete; }
    void SetGenerationComplete(bool aValue) { FGenerationComplete = aValue; }
    int32_t GetCount() const { return FCount; }
    void SetCount(int32_t aValue) { FCount = aValue; }

    void Notify(TppCommunicator* aCommunicator, TppOperationType aOperation) override;

private:
    int32_t FCount = 0;
    int32_t FCurrentPosition = 0;
    bool FGenerationComplete = false;
    TppStretchable* FMaxStretchable = nullptr;
    bool FOverFlow = false;
    bool FOutOfSpace = false;
    int32_t FPageBottom = 0;
    bool FPartialGeneration = false;
    int32_t FPartialAdjustment = 0;
    TppRect FPrintPosRect;
    int32_t FSpaceUsed = 0;
};
