#include "report/model/ppBands.h"

#include "report/model/ppStrtch.h"

VELMIRA_CLASS_INFO(TppCustomBand, table) {}

TppCustomBand::TppCustomBand(TComponent* aOwner) : TppBand(aOwner) {}

void TppCustomBand::Notify(TppCommunicator* aCommunicator, TppOperationType aOperation)
{
    inherited::Notify(aCommunicator, aOperation);
    if (aOperation == ppopRemove && aCommunicator && aCommunicator == FMaxStretchable)
        FMaxStretchable = nullptr;
}
