#pragma once
// Hears the code-module triggers of the reports it listens to, each as
// "<report's name here> <event id>", in the order they came.

#include "report/foundation/ppComm.h"
#include "report/foundation/ppTypes.h"

#include <QHash>
#include <QString>
#include <QStringList>

class TCodeModuleLog : public TppCommunicator {
public:
    TCodeModuleLog() : TppCommunicator(nullptr)
    {
        SetEventNotifies(TppEvents{static_cast<uint8_t>(ppevCodeModuleCreate), static_cast<uint8_t>(ppevBeforePrint),
                                   static_cast<uint8_t>(ppevAfterPrint),
                                   static_cast<uint8_t>(ppevCodeModuleDestroy)});
        OnEventNotify = [this](TObject*, TppCommunicator* aSender, int32_t aEventID, TraParamList*) {
            Events << QStringLiteral("%1 %2").arg(FNames.value(aSender)).arg(aEventID);
        };
    }

    void Listen(TppCommunicator* aReport, const QString& aName)
    {
        FNames.insert(aReport, aName);
        aReport->AddEventNotify(this);
    }

    // What came since the last call.
    QString Take() { return std::exchange(Events, {}).join(QStringLiteral(", ")); }

    QStringList Events;

private:
    QHash<const TppCommunicator*, QString> FNames;
};
