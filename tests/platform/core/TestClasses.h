#pragma once
// Small classes of the model shared by the core tests: a widget that publishes
// a property of every kind, a persistent font, a component that records its
// notifications, and collection items.

#include "platform/core/Classes.h"

#include <QStringList>

#include <functional>

VELMIRA_ENUM(TTestUnit, uint8_t, tuPixels, tuInches, tuMillimeters)
VELMIRA_ENUM(TTestStyle, uint8_t, tsBold, tsItalic, tsUnderline, tsStrikeOut)
VELMIRA_ENUM(TTestWide, int16_t, twFirst, twSecond)
VELMIRA_ENUM(TTestLong, uint32_t, tlOnly)
using TTestStyles = TSet<TTestStyle>;

// The message of the exception of class E that the action raises.
template <class E> QString MessageOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const E& e) {
        return e.Message();
    }
    return QStringLiteral("<no exception>");
}

class TTestFont : public TPersistent {
    VELMIRA_CLASS(TTestFont, TPersistent)

public:
    QString GetName() const { return FName; }
    void SetName(const QString& value) { FName = value; }
    void Assign(TPersistent* source) override;

private:
    QString FName = QStringLiteral("Arial");
};

class TTestWidget : public TComponent {
    VELMIRA_CLASS(TTestWidget, TComponent)

public:
    explicit TTestWidget(TComponent* owner);
    ~TTestWidget() override;

    int32_t GetCount() const { return FCount; }
    void SetCount(int32_t value) { FCount = value; }
    QString GetCaption() const { return FCaption; }
    void SetCaption(const QString& value) { FCaption = value; }
    TTestFont* GetFont() const { return FFont.get(); }
    void SetFont(TTestFont* value) { FFont->Assign(value); }
    int32_t GetReadOnlyValue() const { return 42; }
    bool IsCaptionStored() const { return FCaptionStored; }

    void ButtonClick(TObject* sender);
    void GetTextHandler(TObject* sender, QString& text);

    int32_t FCount = 5;
    int32_t FColor = 0;
    uint8_t FSmall = 0;
    int64_t FBig = 0;
    char FLetter = 'a';
    QChar FWideLetter = QLatin1Char('w');
    TTestUnit FUnits = tuInches;
    bool FVisible = true;
    TTestStyles FStyles{tsBold};
    TTestWide FWide = twFirst;
    double FRatio = 0;
    float FScale = 1;
    long double FPrecise = 0;
    Currency FPrice;
    QString FCaption;
    Variant FValue;
    bool FCaptionStored = true;
    TTestWidget* FPartner = nullptr;
    std::function<void(TObject*)> FOnClick;
    std::function<void(TObject*, QString&)> FOnGetText;

    // Calls of the published methods, as "Method:Sender".
    QStringList FCalls;
    // Counts destructor calls of all widgets.
    static int FDestroyed;

private:
    std::unique_ptr<TTestFont> FFont;
};

// Publishes Count again with another default, and adds one property.
class TTestWidgetEx : public TTestWidget {
    VELMIRA_CLASS(TTestWidgetEx, TTestWidget)

public:
    using TTestWidget::TTestWidget;
    int32_t FExtra = 0;
};

// Logs its notifications and its destruction to a shared list.
class TRecorder : public TComponent {
    VELMIRA_CLASS(TRecorder, TComponent)

public:
    TRecorder(TComponent* owner, QString name, QStringList* log);
    ~TRecorder() override;
    TComponent* FLinked = nullptr;
    // An override that skips the base class must not leave links behind.
    bool FCallInherited = true;

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    QStringList* FLog;
};

class TTestItem : public TCollectionItem {
    VELMIRA_CLASS(TTestItem, TCollectionItem)

public:
    using TCollectionItem::TCollectionItem;
    ~TTestItem() override;
    void Assign(TPersistent* source) override;
    QString FValue;
    static int FDestroyed;
};

class TOtherItem : public TCollectionItem {
    VELMIRA_CLASS(TOtherItem, TCollectionItem)

public:
    using TCollectionItem::TCollectionItem;
};

// Counts Update calls and publishes its items' collection.
class TCountingCollection : public TOwnedCollection {
    VELMIRA_CLASS(TCountingCollection, TOwnedCollection)

public:
    using TOwnedCollection::TOwnedCollection;
    int FUpdates = 0;
    TCollectionItem* FLastUpdated = nullptr;

protected:
    void Update(TCollectionItem* item) override;
};

class TCollectionHost : public TComponent {
    VELMIRA_CLASS(TCollectionHost, TComponent)

public:
    explicit TCollectionHost(TComponent* owner);
    TCountingCollection* GetItems() const { return FItems.get(); }

private:
    std::unique_ptr<TCountingCollection> FItems;
};
