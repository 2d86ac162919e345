#include "tests/app/ProposalPrinting.h"

#include "report/model/ppCtrls.h"

QString ReportLabelCaption(TComponent* aOwner, const QString& aUserName)
{
    for (int32_t i = 0; i < aOwner->GetComponentCount(); ++i)
        if (auto* label = dynamic_cast<TppLabel*>(aOwner->GetComponent(i)))
            if (label->GetUserName() == aUserName)
                return label->GetCaption();
    return QString();
}
