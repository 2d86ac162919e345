// Templates and form definitions arrive as files: whatever bytes they hold
// (image lists of the look-and-feel library among them),
// reading them as a binary component stream, converting them to text and
// parsing them as text must end in a clean exception, never a crash, an
// over-read or an endless loop. The report model's pipelines, field objects
// and links are registered too, with a data module to hold them, the
// enhanced controls (page controls with their pages among them) and a
// look-and-feel setting with its controller.

#include "controls/KvRegister.h"
#include "fuzz/FuzzApplication.h"
#include "lookandfeel/LookAndFeel.h"
#include "lookandfeel/qaLookAndFeels.h"
#include "platform/core/ComponentStream.h"
#include "platform/core/ObjectText.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"
#include "platform/ui/Forms.h"
#include "report/model/ModelClasses.h"

#include <QByteArray>

#include <memory>

namespace {

VELMIRA_ENUM(TFuzzKind, uint8_t, fkOne, fkTwo, fkThree)
using TFuzzKinds = TSet<TFuzzKind>;

class TFuzzItem : public TCollectionItem {
    VELMIRA_CLASS(TFuzzItem, TCollectionItem)

public:
    using TCollectionItem::TCollectionItem;
    QString FText;
};

// Publishes one property of each streamed kind, so every value reader runs.
class TFuzzComponent : public TComponent {
    VELMIRA_CLASS(TFuzzComponent, TComponent)

public:
    explicit TFuzzComponent(TComponent* owner)
        : TComponent(owner), FItems(std::make_unique<TOwnedCollection>(this, TFuzzItem::ClassInfo())),
          FLookAndFeel(std::make_unique<TqaLookAndFeel>(this))
    {
    }
    TqaLookAndFeel* GetLookAndFeel() const { return FLookAndFeel.get(); }
    void SetLookAndFeel(TqaLookAndFeel* value) { FLookAndFeel->Assign(value); }
    TOwnedCollection* GetItems() const { return FItems.get(); }
    void SetItems(TOwnedCollection* value) { FItems->Assign(value); }
    void Handler(TObject*) {}

    int32_t FNumber = 0;
    int64_t FBig = 0;
    double FRatio = 0;
    Currency FAmount;
    QString FText;
    QChar FLetter;
    bool FFlag = false;
    TFuzzKind FKind = fkOne;
    TFuzzKinds FKinds;
    Variant FValue;
    TComponent* FLink = nullptr;
    std::function<void(TObject*)> FOnEvent;

private:
    std::unique_ptr<TOwnedCollection> FItems;
    std::unique_ptr<TqaLookAndFeel> FLookAndFeel;
};

} // namespace

VELMIRA_CLASS_INFO(TFuzzItem, table)
{
    table.Property("Text", &TFuzzItem::FText, &TFuzzItem::FText);
}

VELMIRA_CLASS_INFO(TFuzzComponent, table)
{
    table.Property("Number", &TFuzzComponent::FNumber, &TFuzzComponent::FNumber);
    table.Property("Big", &TFuzzComponent::FBig, &TFuzzComponent::FBig);
    table.Property("Ratio", &TFuzzComponent::FRatio, &TFuzzComponent::FRatio);
    table.Property("Amount", &TFuzzComponent::FAmount, &TFuzzComponent::FAmount);
    table.Property("Text", &TFuzzComponent::FText, &TFuzzComponent::FText);
    table.Property("Letter", &TFuzzComponent::FLetter, &TFuzzComponent::FLetter);
    table.Property("Flag", &TFuzzComponent::FFlag, &TFuzzComponent::FFlag);
    table.Property("Kind", &TFuzzComponent::FKind, &TFuzzComponent::FKind);
    table.Property("Kinds", &TFuzzComponent::FKinds, &TFuzzComponent::FKinds);
    table.Property("Value", &TFuzzComponent::FValue, &TFuzzComponent::FValue);
    table.Property("Link", &TFuzzComponent::FLink, &TFuzzComponent::FLink);
    table.Property("Items", &TFuzzComponent::GetItems, &TFuzzComponent::SetItems);
    table.Property("OnEvent", &TFuzzComponent::FOnEvent, &TFuzzComponent::FOnEvent);
    table.Property("LookAndFeel", &TFuzzComponent::GetLookAndFeel, &TFuzzComponent::SetLookAndFeel);
    table.Method("Handler", &TFuzzComponent::Handler);
}

namespace {

void ReadBinary(const QByteArray& bytes)
{
    TBytesStream stream(bytes);
    std::unique_ptr<TComponent> component(ReadComponentFromStream(stream, nullptr));
    TBytesStream copy;
    WriteComponentToStream(copy, component.get());
}

void BinaryToText(const QByteArray& bytes)
{
    TBytesStream input(bytes);
    TBytesStream output;
    ObjectBinaryToText(input, output);
}

void TextToBinary(const QByteArray& bytes)
{
    TBytesStream input(bytes);
    TBytesStream output;
    ObjectTextToBinary(input, output);
    ReadBinary(output.GetBytes());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = [] {
        RegisterClasses({TFuzzComponent::ClassInfo(), TFuzzItem::ClassInfo(), TDataModule::ClassInfo()});
        // Image lists with their stored images, plain and compressed.
        RegisterLookAndFeelClasses();
        RegisterModelClasses();
        EnsureGuiApplication();
        RegisterControlsClasses();
        return true;
    }();
    (void)registered;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (auto run : {ReadBinary, BinaryToText, TextToBinary}) {
        try {
            run(bytes);
        } catch (const Exception&) {
        }
    }
    return 0;
}
