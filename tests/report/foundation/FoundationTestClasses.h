#pragma once
// Classes the foundation tests build on: communicators that log what they
// hear, a label-like class that publishes its user name, a relative that logs
// its own death, and a component publishing one property of every kind.

#include "report/foundation/ppComm.h"
#include "report/foundation/ppRelatv.h"

#include <QString>
#include <QStringList>

#include <functional>

// Records every event it hears as "<name>:<id>" in a shared log, then runs
// the optional action (which may change the lists being walked).
class TTestListener : public TppCommunicator {
    VELMIRA_CLASS(TTestListener, TppCommunicator)

public:
    TTestListener(TComponent* aOwner, QStringList* aLog, const QString& aOrder = QString());

    void EventNotify(TppCommunicator* aCommunicator, int32_t aEventID, TraParamList* aParams) override;
    QString EventOrder() const override { return FOrder; }

    std::function<void(TTestListener* aSelf)> FAction;

private:
    QStringList* FLog;
    QString FOrder;
};

// Stands for a report label: its class name drives the user-name rules.
class TppLabel : public TppCommunicator {
    VELMIRA_CLASS(TppLabel, TppCommunicator)

public:
    explicit TppLabel(TComponent* aOwner) : TppCommunicator(aOwner) {}
};

class Tpp2DBarCode : public TppCommunicator {
    VELMIRA_CLASS(Tpp2DBarCode, TppCommunicator)

public:
    explicit Tpp2DBarCode(TComponent* aOwner) : TppCommunicator(aOwner) {}
};

// A relative that logs "<name>" and whether its parent was freeing children
// when it is destroyed.
class TTestRelative : public TppRelative {
    VELMIRA_CLASS(TTestRelative, TppRelative)

public:
    explicit TTestRelative(TComponent* aOwner, QStringList* aLog = nullptr, const QString& aName = QString());
    ~TTestRelative() override;
    // Remembers the parent it leaves, which the destructor asks.
    void BeforeDestruction() override;

    using TppRelative::RestoreChildPositions;

    int32_t FChanges = 0;

protected:
    void DoOnPropertyChange() override { ++FChanges; }

private:
    QStringList* FLog;
    QString FLabel;
    TppRelative* FLeftParent = nullptr;
};

// One published property of every kind the adapters read.
class TTestThing : public TppCommunicator {
    VELMIRA_CLASS(TTestThing, TppCommunicator)

public:
    explicit TTestThing(TComponent* aOwner) : TppCommunicator(aOwner) {}

    int32_t FInteger = 0;
    QChar FChar;
    TppUnitType FUnits = utInches;
    bool FFlag = false;
    float FSingle = 0;
    double FDouble = 0;
    long double FExtended = 0;
    Currency FAmount;
    QString FText;
    Variant FValue;
    TComponent* FLink = nullptr;
    int64_t FBig = 0;
    TppAnchors FAnchors;
    TppGetTextEvent FOnGetText;
    int32_t FReadOnly = 7;
    TDateTime FStamp = 0; // described by a test adapter only

    void GetText(TObject*, QString& Text) { Text = QStringLiteral("from method"); }
};
