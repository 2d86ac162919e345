#include "report/model/ppCtrls.h"

#include "platform/core/ComponentStream.h"
#include "report/model/ppBands.h"

// ---------------------------------------------------------------------------
// TppCustomComponent

VELMIRA_CLASS_INFO(TppCustomComponent, table)
{
    table.Property("OnDrawCommandClick", &TppCustomComponent::OnDrawCommandClick).TypeName("TppDrawCommandEvent");
    table.Property("OnDrawCommandCreate", &TppCustomComponent::OnDrawCommandCreate).TypeName("TppDrawCommandEvent");
}

TppCustomComponent::TppCustomComponent(TComponent* aOwner) : TppComponent(aOwner)
{
    SetCacheRecordSize(1);
}

TppCustomBand* TppCustomComponent::GetCustomBand() const
{
    return dynamic_cast<TppCustomBand*>(GetBand());
}

void TppCustomComponent::Generate()
{
    TppCustomBand* band = GetCustomBand();
    if (GetReprintOnOverFlow() && band && band->GetOverFlow())
        PrepareReprint();
    if (GetVisible() || GetDrawComponent()) {
        DoOnPrint();
    } else {
        DoOnPrint();
        if (GetVisible())
            SetDrawComponent(true);
    }
    if (GetDrawComponent() && GetVisible()) {
        CalcPrintPosRect();
        if (GetOutOfSpace())
            return;
    }
    SetGenerationComplete(true);
}

// Only the band branch stands here: containers place their members
// themselves.
void TppCustomComponent::CalcPrintPosRect()
{
    TppCustomBand* band = GetCustomBand();
    if (!band)
        return;
    const int32_t left = band->GetPrintPosRect().Left + GetmmLeft();
    int32_t height = GetmmHeight();
    const int32_t current = band->GetCurrentPosition();
    const int32_t bottom = band->GetPageBottom();
    int32_t top = band->GetPrintPosRect().Top + GetmmTop();
    TppComponent* reference = band->GetSpaceUsed() > 0 ? band->GetMaxStretchable() : nullptr;
    if (band->GetPartialGeneration())
        top -= band->GetPartialAdjustment();
    if (GetShiftWithParent() && reference && (reference->GetSpaceUsed() > 0 || reference->GetOutOfSpace()))
        top = reference->GetPrintPosRect().Top + reference->GetSpaceUsed() +
              (GetmmTop() - (reference->GetmmTop() + reference->GetmmHeight()));
    if (GetStretchWithParent()) {
        if (top < current)
            height = current - top;
        if (top < bottom && top + height > bottom)
            height = bottom - top;
    }
    // One thousandth of a millimetre below the page bottom still fits.
    if (band->GetPrintHeight() == phDynamic && top + height > bottom + 1) {
        SetOutOfSpace(true);
        return;
    }
    SetPrintPosRect(TppRect{left, top, left + GetmmWidth(), top + height});
    SetSpaceUsed(height);
    CalcSpaceUsed();
    TppRect rect = GetPrintPosRect();
    rect.Bottom = rect.Top + GetSpaceUsed();
    SetPrintPosRect(rect);
}

void TppCustomComponent::SaveToCache(int32_t aCachePageNo)
{
    const uint8_t record = GetDrawComponent() ? 1 : 0;
    WriteCacheRecord(aCachePageNo, &record);
}

void TppCustomComponent::RestoreFromCache(int32_t aCachePageNo)
{
    uint8_t record = 0;
    if (ReadCacheRecord(aCachePageNo, &record))
        SetDrawComponent(record != 0);
}

void TppCustomComponent::DefineProperties(TFiler* aFiler)
{
    inherited::DefineProperties(aFiler);
    aFiler->DefineProperty(
        QStringLiteral("ShiftWithBand"), [this](TReader* r) { SetShiftWithParent(r->ReadBoolean()); }, nullptr, false);
    aFiler->DefineProperty(
        QStringLiteral("StretchWithBand"), [this](TReader* r) { SetStretchWithParent(r->ReadBoolean()); }, nullptr,
        false);
}

void RegisterCtrlsClasses() {}
