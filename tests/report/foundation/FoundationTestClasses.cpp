/*
 * Implements test doubles that make notification and destruction order visible as strings in a log
 * the test owns, and registers the members that the property tables expose. Listeners append when
 * an event reaches them, relatives when they are destroyed, so one shared list shows the order
 * across several objects. The log must outlive the objects writing to it.
 */
#include "FoundationTestClasses.h"

VELMIRA_CLASS_INFO(TTestListener, table) {}

TTestListener::TTestListener(TComponent* aOwner, QStringList* aLog, const QString& aOrder)
    : TppCommunicator(aOwner), FLog(aLog), FOrder(aOrder)
{
}

void TTestListener::EventNotify(TppCommunicator* aCommunicator, int32_t aEventID, TraParamList* aParams)
{
    inherited::EventNotify(aCommunicator, aEventID, aParams);
    // A listener named "A" that hears event 3 appends "A:3". The log is used without a null check,
    // so a listener that gets events needs one.
    FLog->append(QStringLiteral("%1:%2").arg(GetName()).arg(aEventID));
    // The action runs last, so the entry is already logged if it changes the lists being walked.
    if (FAction)
        FAction(this);
}

VELMIRA_CLASS_INFO(TppLabel, table)
{
    table.Property("UserName", &TppLabel::GetUserName, &TppLabel::SetUserName);
}

VELMIRA_CLASS_INFO(Tpp2DBarCode, table) {}

VELMIRA_CLASS_INFO(TTestRelative, table) {}

TTestRelative::TTestRelative(TComponent* aOwner, QStringList* aLog, const QString& aName)
    : TppRelative(aOwner), FLog(aLog), FLabel(aName)
{
}

TTestRelative::~TTestRelative()
{
    // The parent link may already be gone by now, so the one saved in BeforeDestruction stands in.
    // That parent must still be alive, as it is asked whether it is freeing its children: "a+"
    // means it was, "a" that it was not or that there was no parent.
    const TppRelative* parent = GetParent() ? GetParent() : FLeftParent;
    if (FLog)
        FLog->append(FLabel + (parent && parent->GetFreeingChildren() ? QStringLiteral("+") : QString()));
}

void TTestRelative::BeforeDestruction()
{
    // Saved before the inherited call, after which GetParent may no longer give it.
    FLeftParent = GetParent();
    inherited::BeforeDestruction();
}

VELMIRA_CLASS_INFO(TTestThing, table)
{
    table.Property("Integer", &TTestThing::FInteger, &TTestThing::FInteger);
    table.Property("Char", &TTestThing::FChar, &TTestThing::FChar);
    table.Property("Units", &TTestThing::FUnits, &TTestThing::FUnits);
    table.Property("Flag", &TTestThing::FFlag, &TTestThing::FFlag);
    table.Property("Single", &TTestThing::FSingle, &TTestThing::FSingle);
    table.Property("Double", &TTestThing::FDouble, &TTestThing::FDouble);
    table.Property("Extended", &TTestThing::FExtended, &TTestThing::FExtended);
    table.Property("Amount", &TTestThing::FAmount, &TTestThing::FAmount);
    table.Property("Text", &TTestThing::FText, &TTestThing::FText);
    table.Property("Value", &TTestThing::FValue, &TTestThing::FValue);
    table.Property("Link", &TTestThing::FLink, &TTestThing::FLink);
    table.Property("Big", &TTestThing::FBig, &TTestThing::FBig);
    table.Property("Anchors", &TTestThing::FAnchors, &TTestThing::FAnchors);
    table.Property("OnGetText", &TTestThing::FOnGetText, &TTestThing::FOnGetText);
    // Registered with one member pointer instead of two, so it can be read but has no way to be
    // written.
    table.Property("ReadOnly", &TTestThing::FReadOnly);
    table.Method("GetText", &TTestThing::GetText);
}
