/*
 * Implements the sample classes the tests work with, and describes to the class system what each
 * of them publishes. The widget covers many kinds of property in one table, the recorder writes
 * its notifications and its end into a caller's log, and the item and collection classes keep
 * simple counts. Their static counters and logs are how tests see what happened to objects that
 * are already gone.
 */
#include "TestClasses.h"

// Shared by the whole process and not reset here, so a test has to compare against a value taken
// beforehand.
int TTestWidget::FDestroyed = 0;
int TTestItem::FDestroyed = 0;

VELMIRA_CLASS_INFO(TTestFont, table)
{
    table.Property("Name", &TTestFont::GetName, &TTestFont::SetName).Default("Arial");
}

void TTestFont::Assign(TPersistent* source)
{
    // The cast gives null for a foreign class and for a null source alike, so both go on to the
    // inherited Assign, which raises the conversion error.
    if (auto* font = dynamic_cast<TTestFont*>(source)) {
        FName = font->FName;
        return;
    }
    inherited::Assign(source);
}

VELMIRA_CLASS_INFO(TTestWidget, table)
{
    // Goes through the accessors, while most of the entries below bind a field directly for
    // reading and writing.
    table.Property("Count", &TTestWidget::GetCount, &TTestWidget::SetCount).Default(5);
    table.Property("Color", &TTestWidget::FColor, &TTestWidget::FColor).TypeName("TColor");
    table.Property("Small", &TTestWidget::FSmall, &TTestWidget::FSmall);
    table.Property("Big", &TTestWidget::FBig, &TTestWidget::FBig);
    table.Property("Letter", &TTestWidget::FLetter, &TTestWidget::FLetter);
    table.Property("WideLetter", &TTestWidget::FWideLetter, &TTestWidget::FWideLetter);
    table.Property("Units", &TTestWidget::FUnits, &TTestWidget::FUnits).Default(tuInches);
    table.Property("Visible", &TTestWidget::FVisible, &TTestWidget::FVisible).Default(true);
    table.Property("Styles", &TTestWidget::FStyles, &TTestWidget::FStyles).Default({tsBold});
    table.Property("Wide", &TTestWidget::FWide, &TTestWidget::FWide);
    table.Property("Ratio", &TTestWidget::FRatio, &TTestWidget::FRatio);
    table.Property("Scale", &TTestWidget::FScale, &TTestWidget::FScale);
    table.Property("Precise", &TTestWidget::FPrecise, &TTestWidget::FPrecise);
    table.Property("Price", &TTestWidget::FPrice, &TTestWidget::FPrice);
    // Whether the caption is stored is asked of the widget itself through IsCaptionStored, rather
    // than settled by a fixed default.
    table.Property("Caption", &TTestWidget::GetCaption, &TTestWidget::SetCaption)
        .Stored(&TTestWidget::IsCaptionStored);
    table.Property("Value", &TTestWidget::FValue, &TTestWidget::FValue);
    table.Property("Partner", &TTestWidget::FPartner, &TTestWidget::FPartner);
    table.Property("Font", &TTestWidget::GetFont, &TTestWidget::SetFont);
    // With only a getter the property is read-only. The next one has no field at all: its lambda
    // computes the value, so an FCount of 3 reads as 6.
    table.Property("ReadOnlyValue", &TTestWidget::GetReadOnlyValue);
    table.Property("DoubleCount", [](TTestWidget& w) { return w.FCount * 2; });
    table.Property("OnClick", &TTestWidget::FOnClick, &TTestWidget::FOnClick).TypeName("TNotifyEvent");
    table.Property("OnGetText", &TTestWidget::FOnGetText, &TTestWidget::FOnGetText);
    // Handlers enter the table under a name of their own. Their signatures fit the two event
    // properties above.
    table.Method("ButtonClick", &TTestWidget::ButtonClick);
    table.Method("GetTextHandler", &TTestWidget::GetTextHandler);
}

TTestWidget::TTestWidget(TComponent* owner) : TComponent(owner), FFont(std::make_unique<TTestFont>()) {}

TTestWidget::~TTestWidget()
{
    ++FDestroyed;
}

void TTestWidget::ButtonClick(TObject* sender)
{
    // Asks the sender for its class, so sender must not be null.
    FCalls.append(QStringLiteral("ButtonClick:") + sender->ClassName());
}

void TTestWidget::GetTextHandler(TObject*, QString& text)
{
    // The answer goes back through the reference: a widget named W yields "from W".
    text = QStringLiteral("from ") + GetName();
}

VELMIRA_CLASS_INFO(TTestWidgetEx, table)
{
    table.Property("Extra", &TTestWidgetEx::FExtra, &TTestWidgetEx::FExtra);
    // Declares Count again with a default of 7, where the parent's table says 5; the value itself
    // still comes from the same accessors.
    table.Property("Count", &TTestWidgetEx::GetCount, &TTestWidgetEx::SetCount).Default(7);
}

VELMIRA_CLASS_INFO(TRecorder, table) {}

TRecorder::TRecorder(TComponent* owner, QString name, QStringList* log) : TComponent(owner), FLog(log)
{
    // Only possible after the TComponent constructor, which has by then told the owner and
    // siblings of the insertion. Their log entries therefore show an empty name.
    SetName(name);
}

TRecorder::~TRecorder()
{
    // Who is already marked as being destroyed when this one goes.
    FLog->append(
        QStringLiteral("~%1%2").arg(GetName(), GetComponentState().Contains(csDestroying) ? "!" : ""));
}

void TRecorder::Notification(TComponent* component, TOperation operation)
{
    // A test can turn this call off to show that links are cleared even when an override forgets
    // its parent.
    if (FCallInherited)
        inherited::Notification(component, operation);
    FLog->append(QStringLiteral("%1:%2 %3").arg(GetName(), GetEnumName(operation), component->GetName()));
    // Drops the raw link once its target goes; kept any longer, it would dangle. The removal of
    // another component leaves it as it is.
    if (operation == opRemove && component == FLinked)
        FLinked = nullptr;
}

VELMIRA_CLASS_INFO(TTestItem, table)
{
    table.Property("Value", &TTestItem::FValue, &TTestItem::FValue);
}

TTestItem::~TTestItem()
{
    ++FDestroyed;
}

void TTestItem::Assign(TPersistent* source)
{
    if (auto* item = dynamic_cast<TTestItem*>(source)) {
        FValue = item->FValue;
        return;
    }
    inherited::Assign(source);
}

VELMIRA_CLASS_INFO(TOtherItem, table) {}

VELMIRA_CLASS_INFO(TCountingCollection, table) {}

void TCountingCollection::Update(TCollectionItem* item)
{
    // Counts the calls and keeps only the latest argument, as a plain pointer that isn't owned.
    ++FUpdates;
    FLastUpdated = item;
}

VELMIRA_CLASS_INFO(TCollectionHost, table)
{
    // No setter: the collection object is fixed, and its contents are changed through the
    // collection itself.
    table.Property("Items", &TCollectionHost::GetItems);
}

// The collection receives the host as its owner, which gives paths such as Host.Items[1], and
// TTestItem as the class its Add creates. Passing this is possible here because the TComponent
// part is already built.
TCollectionHost::TCollectionHost(TComponent* owner)
    : TComponent(owner), FItems(std::make_unique<TCountingCollection>(this, TTestItem::ClassInfo()))
{
}
