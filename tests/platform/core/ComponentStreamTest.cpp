/*
 * Tests the component streaming round trip: objects to binary, binary to text, text to binary, and
 * back to objects. TStreamShapeComp, with its TStreamFont and collection of TStreamItem, is the
 * sample tree, and the class tables tell the streaming code which properties exist and which
 * values count as defaults. Write and Read wrap TWriter and the reader for whole components, while
 * WriteValue captures the bytes of a single value. The fixture registers the classes and the
 * colour names before each test. Many tests compare exact bytes or exact text, so a change of
 * format, property order or default shows up here at once.
 */
#include "platform/core/ComponentStream.h"

#include "TestClasses.h"
#include "platform/core/ObjectText.h"
#include "platform/rtl/Streams.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

VELMIRA_ENUM(TStreamShape, uint8_t, ssCircle, ssSquare, ssTriangle)
VELMIRA_ENUM(TStreamOption, uint8_t, soBold, soItalic, soShadow)
using TStreamOptions = TSet<TStreamOption>;

// Streamed as part of its owner: its properties appear under dotted names such as Font.Name, not
// as an object of their own.
class TStreamFont : public TPersistent {
    VELMIRA_CLASS(TStreamFont, TPersistent)

public:
    void Assign(TPersistent* source) override
    {
        auto* other = dynamic_cast<TStreamFont*>(source);
        if (!other)
            return inherited::Assign(source);
        FName = other->FName;
        FSize = other->FSize;
    }
    // Both initial values equal the defaults in the class table, so an untouched font writes
    // nothing. Changing one side alone would alter the expected bytes in the tests below.
    QString FName = QStringLiteral("Arial");
    int32_t FSize = 10;
};

class TStreamItem : public TCollectionItem {
    VELMIRA_CLASS(TStreamItem, TCollectionItem)

public:
    using TCollectionItem::TCollectionItem;
    void Assign(TPersistent* source) override
    {
        auto* other = dynamic_cast<TStreamItem*>(source);
        if (!other)
            return inherited::Assign(source);
        FCaption = other->FCaption;
        FWeight = other->FWeight;
    }
    QString FCaption;
    int32_t FWeight = 0;
};

// A component with a property of every streamed kind, a custom value, a
// custom block of bytes, and children of its own (its "kids").
class TStreamShapeComp : public TComponent {
    VELMIRA_CLASS(TStreamShapeComp, TComponent)

public:
    // The component is passed as owner of the collection; the font and the collection exist from
    // the start, so the reader can fill them through the getters without creating them.
    explicit TStreamShapeComp(TComponent* owner)
        : TComponent(owner), FFont(std::make_unique<TStreamFont>()),
          FItems(std::make_unique<TOwnedCollection>(this, TStreamItem::ClassInfo()))
    {
    }
    // Both directions of the link must be cut. A kid destroyed later would otherwise call
    // SetParentShape(nullptr) and try to erase itself from the FKids of an object that is already
    // gone.
    ~TStreamShapeComp() override
    {
        SetParentShape(nullptr);
        for (TStreamShapeComp* kid : FKids)
            kid->FParentShape = nullptr;
    }

    TStreamFont* GetFont() const { return FFont.get(); }
    // Copies the content and keeps the own instance, so the pointer GetFont returned earlier stays
    // valid and the caller keeps its font.
    void SetFont(TStreamFont* value) { FFont->Assign(value); }
    TOwnedCollection* GetItems() const { return FItems.get(); }
    void SetItems(TOwnedCollection* value) { FItems->Assign(value); }
    // Logs the class of the sender, which lets a test see both that an event fired and which root
    // received it.
    void HandleClick(TObject* sender) { FClicks.append(sender->ClassName()); }

    // Keeps one rule: a shape with a parent stands exactly once in that parent's FKids. The old
    // entry goes first, since FParentShape is about to be overwritten; erase relies on the rule,
    // as find must succeed. Setting the same parent again moves the shape to the end, and null
    // only detaches.
    void SetParentShape(TStreamShapeComp* parent)
    {
        if (FParentShape)
            FParentShape->FKids.erase(
                std::find(FParentShape->FKids.begin(), FParentShape->FKids.end(), this));
        FParentShape = parent;
        if (parent)
            parent->FKids.push_back(this);
    }
    // True even for a shape without a parent, such as Loose in the tree test, where
    // GetParentComponent gives null.
    bool HasParent() const override { return true; }
    TComponent* GetParentComponent() const override { return FParentShape; }
    // A value that is null or of another class makes the cast give null and so detaches the shape.
    void SetParentComponent(TComponent* value) override
    {
        SetParentShape(dynamic_cast<TStreamShapeComp*>(value));
    }
    // Kids are passed on in the order they were attached, after whatever the base class reports,
    // so attachment order decides their order in the stream.
    void GetChildren(const TGetChildProc& proc, TComponent* root) override
    {
        inherited::GetChildren(proc, root);
        for (TStreamShapeComp* kid : FKids)
            proc(kid);
    }
    // Adds two entries that are not in the class table. The last argument says whether there is
    // anything to store: a Secret of 0 and an empty Blob are left out.
    void DefineProperties(TFiler* filer) override
    {
        inherited::DefineProperties(filer);
        filer->DefineProperty(
            QStringLiteral("Secret"), [this](TReader* reader) { FSecret = reader->ReadInteger(); },
            [this](TWriter* writer) { writer->WriteInteger(FSecret); }, FSecret != 0);
        filer->DefineBinaryProperty(
            QStringLiteral("Blob"),
            [this](TStream& stream) { FBlob = static_cast<TBytesStream&>(stream).GetBytes(); },
            [this](TStream& stream) { stream.WriteBuffer(FBlob.constData(), FBlob.size()); },
            !FBlob.isEmpty());
    }
    void Loaded() override
    {
        inherited::Loaded();
        ++FLoadedCalls;
    }

    // The initial values below agree with the table further down. FVisible starts true and its
    // default is true, so a fresh component does not write it.
    QString FCaption;
    int32_t FCount = 0;
    int32_t FColor = 0;
    TStreamShape FShape = ssCircle;
    TStreamOptions FOptions;
    double FRatio = 0;
    int64_t FBig = 0;
    uint32_t FMask = 0;
    bool FVisible = true;
    Variant FValue;
    // A plain reference without ownership; it may point inside the same tree or to a component of
    // another root.
    TComponent* FBuddy = nullptr;
    std::function<void(TObject*)> FOnClick;
    int32_t FSecret = 0;
    QByteArray FBlob;
    int FLoadedCalls = 0;
    QStringList FClicks;
    // FParentShape and FKids mirror each other and own nothing. Change them through
    // SetParentShape, or one side will keep a stale pointer.
    TStreamShapeComp* FParentShape = nullptr;
    std::vector<TStreamShapeComp*> FKids;

private:
    std::unique_ptr<TStreamFont> FFont;
    std::unique_ptr<TOwnedCollection> FItems;
};

} // namespace

// The strings are the names used in the stream, and a value equal to its Default is not written.
VELMIRA_CLASS_INFO(TStreamFont, table)
{
    table.Property("Name", &TStreamFont::FName, &TStreamFont::FName).Default("Arial");
    table.Property("Size", &TStreamFont::FSize, &TStreamFont::FSize).Default(10);
}

VELMIRA_CLASS_INFO(TStreamItem, table)
{
    table.Property("Caption", &TStreamItem::FCaption, &TStreamItem::FCaption);
    table.Property("Weight", &TStreamItem::FWeight, &TStreamItem::FWeight).Default(0);
}

// Properties are written in the order they are listed here; the layout test expects Caption,
// Options, Ratio, Items in that sequence. Entries without a Default, such as Caption and Ratio,
// are still left out when empty or zero, but Items is written even when it holds nothing.
VELMIRA_CLASS_INFO(TStreamShapeComp, table)
{
    table.Property("Caption", &TStreamShapeComp::FCaption, &TStreamShapeComp::FCaption);
    table.Property("Count", &TStreamShapeComp::FCount, &TStreamShapeComp::FCount).Default(0);
    // The type name has to match the one given to RegisterIntegerConsts in SetUp, as it links the
    // number to its identifier.
    table.Property("Color", &TStreamShapeComp::FColor, &TStreamShapeComp::FColor)
        .Default(0)
        .TypeName("TStreamColor");
    table.Property("Shape", &TStreamShapeComp::FShape, &TStreamShapeComp::FShape).Default(ssCircle);
    table.Property("Options", &TStreamShapeComp::FOptions, &TStreamShapeComp::FOptions).Default({});
    table.Property("Ratio", &TStreamShapeComp::FRatio, &TStreamShapeComp::FRatio);
    table.Property("Big", &TStreamShapeComp::FBig, &TStreamShapeComp::FBig).Default(0);
    table.Property("Mask", &TStreamShapeComp::FMask, &TStreamShapeComp::FMask).Default(0u);
    table.Property("Visible", &TStreamShapeComp::FVisible, &TStreamShapeComp::FVisible).Default(true);
    table.Property("Value", &TStreamShapeComp::FValue, &TStreamShapeComp::FValue);
    table.Property("Font", &TStreamShapeComp::GetFont, &TStreamShapeComp::SetFont);
    table.Property("Items", &TStreamShapeComp::GetItems, &TStreamShapeComp::SetItems);
    table.Property("Buddy", &TStreamShapeComp::FBuddy, &TStreamShapeComp::FBuddy);
    table.Property("OnClick", &TStreamShapeComp::FOnClick, &TStreamShapeComp::FOnClick);
    // Publishing the method lets MethodAddress find it by name, and lets a stream refer to it as
    // an event handler.
    table.Method("HandleClick", &TStreamShapeComp::HandleClick);
}

namespace {

// Makes a deep copy, since the memory belongs to the stream and goes away with it.
QByteArray Bytes(TMemoryStream& stream)
{
    return QByteArray(static_cast<const char*>(stream.Memory()), static_cast<qsizetype>(stream.GetSize()));
}

// Without an ancestor the whole tree is written, with one only the differences. The bytes are
// taken while the writer still exists, so WriteDescendent must have passed everything to the
// stream by then.
QByteArray Write(TComponent* root, TComponent* ancestor = nullptr)
{
    TMemoryStream stream;
    TWriter writer(stream);
    writer.WriteDescendent(root, ancestor);
    return Bytes(stream);
}

// Passing no instance makes the reader create the root itself. The caller owns the result, which
// is empty if the root is of another class.
std::unique_ptr<TStreamShapeComp> Read(const QByteArray& binary)
{
    TBytesStream stream(binary);
    return std::unique_ptr<TStreamShapeComp>(
        dynamic_cast<TStreamShapeComp*>(ReadComponentFromStream(stream, nullptr)));
}

// Yields the bare value, without the signature, class, or property name that Write would put
// around it.
QByteArray WriteValue(const std::function<void(TWriter&)>& write)
{
    TMemoryStream stream;
    TWriter writer(stream);
    write(writer);
    return Bytes(stream);
}

class ComponentStream : public ::testing::Test {
protected:
    void SetUp() override
    {
        // SetUp runs before each test of the fixture, so registering the same classes again must
        // be harmless. The font is absent because the component creates it itself.
        RegisterClasses({TStreamShapeComp::ClassInfo(), TStreamItem::ClassInfo()});
        RegisterIntegerConsts(
            QStringLiteral("TStreamColor"),
            [](const QString& ident, int32_t& value) {
                // The output is set even when the identifier does not match, so the caller has to
                // go by the returned bool. The reverse conversion below works the same way.
                value = 0xFF;
                return ident == QLatin1String("clStreamRed");
            },
            [](int32_t value, QString& ident) {
                ident = QStringLiteral("clStreamRed");
                return value == 0xFF;
            });
    }
};

} // namespace

TEST_F(ComponentStream, ValueFormsFollowTheSizeAndContent)
{
    struct Case {
        const char* Name;
        std::function<void(TWriter&)> Write;
        QByteArray Expected;
    };
    // Three characters that need nine bytes in UTF-8 but six in UTF-16, which is why the wide form
    // is expected for them.
    const QString threeByteChars = QString::fromUtf8("日本語");
    // Integers take the narrowest form that holds them, low byte first: 1000 is 0x03E8 and gives
    // E8 03. The 300 characters exceed a one-byte length, so their length is four bytes, 2C 01 00
    // 00. For "café" the length is 5, as UTF-8 lengths count bytes, whereas the wide form counts
    // characters. A set lists its names and ends with an empty one.
    const Case cases[] = {
        {"100 in one byte", [](TWriter& w) { w.WriteInteger(100); }, QByteArray("\x02\x64", 2)},
        {"1000 in two bytes", [](TWriter& w) { w.WriteInteger(1000); }, QByteArray("\x03\xE8\x03", 3)},
        {"100000 in four bytes", [](TWriter& w) { w.WriteInteger(100000); },
         QByteArray("\x04\xA0\x86\x01\x00", 5)},
        {"beyond 32 bits", [](TWriter& w) { w.WriteInteger(int64_t(1) << 32); },
         QByteArray("\x13\x00\x00\x00\x00\x01\x00\x00\x00", 9)},
        {"short ASCII", [](TWriter& w) { w.WriteString(QStringLiteral("abc")); },
         QByteArray("\x06\x03"
                    "abc",
                    5)},
        {"long ASCII", [](TWriter& w) { w.WriteString(QString(300, QLatin1Char('x'))); },
         QByteArray("\x0C\x2C\x01\x00\x00", 5) + QByteArray(300, 'x')},
        {"one accented letter", [](TWriter& w) { w.WriteString(QString::fromUtf8("café")); },
         QByteArray("\x14\x05\x00\x00\x00", 5) + QString::fromUtf8("café").toUtf8()},
        {"three-byte characters", [threeByteChars](TWriter& w) { w.WriteString(threeByteChars); },
         QByteArray("\x12\x03\x00\x00\x00", 5) + QByteArray("\xE5\x65\x2C\x67\x9E\x8A", 6)},
        {"extended 1.5", [](TWriter& w) { w.WriteFloat(1.5L); },
         QByteArray("\x05\x00\x00\x00\x00\x00\x00\x00\xC0\xFF\x3F", 11)},
        {"set", [](TWriter& w) { w.WriteSet({QStringLiteral("soBold")}); },
         QByteArray("\x0B\x06soBold\x00", 9)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Hex with separators keeps a mismatch readable, as control bytes would not print.
        EXPECT_EQ(WriteValue(c.Write).toHex(' '), c.Expected.toHex(' '));
    }
}

TEST_F(ComponentStream, DefaultValuesAreLeftOutAndOthersWritten)
{
    TStreamShapeComp shape(nullptr);
    shape.SetName(QStringLiteral("Shape1"));
    // Class, name, the two end-of-list markers and the collection, which as an
    // assigned object is written even when empty; Visible True, Shape
    // ssCircle, Count 0, Ratio 0 and the untouched font are all defaults.
    const QByteArray empty = Write(&shape);
    // The length is given because a plain literal would end at the first zero. It adds up as 4 for
    // the signature, 17 for the class, 7 for the name, 6 for "Items", 1 for the collection type
    // and 3 zeros: the end of the collection, of the properties and of the children.
    EXPECT_EQ(empty.toHex(' '),
              QByteArray("TPF0\x10TStreamShapeComp\x06Shape1\x05Items\x0E\x00\x00\x00", 38).toHex(' '));
    shape.FCount = 3;
    shape.FVisible = false;
    shape.GetFont()->FName = QStringLiteral("Courier");
    const QByteArray changed = Write(&shape);
    // The literal is split after the length byte because a hex escape takes in all hex digits that
    // follow, and the C of Count is one. The same holds for the F of Font below.
    EXPECT_TRUE(changed.contains(QByteArray("\x05"
                                            "Count\x02\x03",
                                            8)));
    EXPECT_TRUE(changed.contains(QByteArray("\x07"
                                            "Visible\x08",
                                            9)));
    EXPECT_TRUE(changed.contains(QByteArray("\x09"
                                            "Font.Name\x06\x07"
                                            "Courier",
                                            19)));
    // The font is compared property by property: Size is still 10, its default, so only the name
    // is stored.
    EXPECT_FALSE(changed.contains("Font.Size"));
}

TEST_F(ComponentStream, TreeSurvivesBinaryTextBinaryAndReadsBack)
{
    TComponent otherOwner(nullptr);
    otherOwner.SetName(QStringLiteral("Other2"));
    auto* far = new TComponent(&otherOwner);
    far->SetName(QStringLiteral("Far1"));
    const int key = 0;
    // The address of key identifies this registration so that it can be removed at the end. The
    // lambda refers to otherOwner directly and must not stay registered once that is destroyed.
    RegisterFindGlobalComponent(
        [&](const QString& name) -> TComponent* {
            return name == QLatin1String("Other2") ? &otherOwner : nullptr;
        },
        &key);

    // Owner and parent differ on purpose: root owns all three shapes, but ShapeB sits inside
    // ShapeA and Loose has no parent. The reader has to restore both relations.
    TStreamShapeComp root(nullptr);
    root.SetName(QStringLiteral("Form1"));
    auto* a = new TStreamShapeComp(&root);
    a->SetName(QStringLiteral("ShapeA"));
    a->SetParentShape(&root);
    auto* b = new TStreamShapeComp(&root);
    b->SetName(QStringLiteral("ShapeB"));
    b->SetParentShape(a);
    auto* loose = new TStreamShapeComp(&root);
    loose->SetName(QStringLiteral("Loose"));

    a->FCaption = QStringLiteral("It's café");
    a->FColor = 0xFF;
    a->FShape = ssSquare;
    a->FOptions = {soBold, soShadow};
    a->FRatio = 2.5;
    // Five times 2 to the 40th does not fit in 32 bits and so needs the eight-byte integer form.
    a->FBig = int64_t(5) << 40;
    a->FValue = Variant(int32_t(-7));
    a->GetFont()->FName = QStringLiteral("Courier New");
    a->GetFont()->FSize = 12;
    auto* first = static_cast<TStreamItem*>(a->GetItems()->Add());
    first->FCaption = QStringLiteral("one");
    first->FWeight = 1000;
    static_cast<TStreamItem*>(a->GetItems()->Add())->FCaption = QStringLiteral("two");
    // This reference stays within the tree; that of b leads to Far1 under another root, which is
    // found only through the registered lookup.
    a->FBuddy = loose;
    // Binds the published method to root by object and address, which is what allows the event to
    // be stored under a name.
    SetMethodProp(a, "OnClick", TMethod{&root, root.MethodAddress(QStringLiteral("HandleClick"))});
    a->FSecret = 42;
    a->FBlob = QByteArray("\x01\x02\xFF", 3);
    b->FBuddy = far;
    // Longer than the 64 characters the text form puts on one line, so the text has to be split
    // and joined again.
    b->FCaption = QString(70, QLatin1Char('z'));

    const QByteArray binary = Write(&root);
    const QByteArray text = ObjectBinaryToText(binary);
    EXPECT_EQ(ObjectTextToBinary(text).toHex(), binary.toHex()) << text.toStdString();

    // Reads the bytes that went through the text form, so both converters and the reader are
    // covered together.
    const auto copy = Read(ObjectTextToBinary(text));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetName(), QStringLiteral("Form1"));
    auto* a2 = dynamic_cast<TStreamShapeComp*>(copy->FindComponent(QStringLiteral("ShapeA")));
    auto* b2 = dynamic_cast<TStreamShapeComp*>(copy->FindComponent(QStringLiteral("ShapeB")));
    auto* loose2 = copy->FindComponent(QStringLiteral("Loose"));
    ASSERT_TRUE(a2 && b2 && loose2);
    EXPECT_EQ(a2->FParentShape, copy.get());
    EXPECT_EQ(b2->FParentShape, a2);
    EXPECT_EQ(a2->FCaption, a->FCaption);
    EXPECT_EQ(a2->FColor, 0xFF);
    EXPECT_EQ(a2->FShape, ssSquare);
    EXPECT_TRUE(a2->FOptions == a->FOptions);
    EXPECT_EQ(a2->FRatio, 2.5);
    EXPECT_EQ(a2->FBig, a->FBig);
    EXPECT_EQ(a2->FValue.AsInteger(), -7);
    EXPECT_EQ(a2->GetFont()->FName, QStringLiteral("Courier New"));
    EXPECT_EQ(a2->GetFont()->FSize, 12);
    ASSERT_EQ(a2->GetItems()->GetCount(), 2);
    EXPECT_EQ(static_cast<TStreamItem*>(a2->GetItems()->GetItem(0))->FWeight, 1000);
    EXPECT_EQ(static_cast<TStreamItem*>(a2->GetItems()->GetItem(1))->FCaption, QStringLiteral("two"));
    EXPECT_EQ(a2->FBuddy, loose2);
    // Must be the very same live object, not a copy, because Far1 is not part of the written tree.
    EXPECT_EQ(b2->FBuddy, far);
    EXPECT_EQ(b2->FCaption, b->FCaption);
    EXPECT_EQ(a2->FSecret, 42);
    EXPECT_EQ(a2->FBlob, a->FBlob);
    ASSERT_TRUE(a2->FOnClick);
    a2->FOnClick(a2);
    // The handler name is resolved against the new root, so the click lands in copy and not in the
    // original root.
    EXPECT_EQ(copy->FClicks, QStringList({"TStreamShapeComp"}));
    EXPECT_EQ(a2->FLoadedCalls, 1);
    EXPECT_FALSE(a2->GetComponentState().Contains(csLoading));
    UnregisterFindGlobalComponent(&key);
}

TEST_F(ComponentStream, TextFormLaysOutObjectsStringsAndBlocks)
{
    TStreamShapeComp root(nullptr);
    root.SetName(QStringLiteral("Form1"));
    auto* a = new TStreamShapeComp(&root);
    a->SetName(QStringLiteral("ShapeA"));
    a->SetParentShape(&root);
    a->FCaption = QStringLiteral("It's");
    a->FRatio = 0.25;
    a->FOptions = {soBold, soItalic};
    static_cast<TStreamItem*>(a->GetItems()->Add())->FCaption = QStringLiteral("one");
    // Forty bytes fill one line of 32 and leave 8, that is 64 and then 16 hex digits in the
    // expected text.
    a->FBlob = QByteArray(40, '\xAB');
    // The apostrophe is written as its code, 39, outside the quotes. Replacing "AA" by "AB" turns
    // the 64 letters into 32 times AB. The closing signs of the collection and the block follow
    // their last entry directly, without a line of their own.
    const QByteArray expected = "object Form1: TStreamShapeComp\r\n"
                                "  Items = <>\r\n"
                                "  object ShapeA: TStreamShapeComp\r\n"
                                "    Caption = 'It'#39's'\r\n"
                                "    Options = [soBold, soItalic]\r\n"
                                "    Ratio = 0.250000000000000000\r\n"
                                "    Items = <\r\n"
                                "      item\r\n"
                                "        Caption = 'one'\r\n"
                                "      end>\r\n"
                                "    Blob = {\r\n"
                                "      " +
                                QByteArray(64, 'A').replace("AA", "AB") +
                                "\r\n"
                                "      " +
                                QByteArray(16, 'A').replace("AA", "AB") +
                                "}\r\n"
                                "  end\r\n"
                                "end\r\n";
    EXPECT_EQ(ObjectBinaryToText(Write(&root)).toStdString(), expected.toStdString());
}

TEST_F(ComponentStream, LongStringsContinueEverySixtyFourCharacters)
{
    TStreamShapeComp shape(nullptr);
    // 67 characters: the first 64 fill one line and the three b's go to the next, joined by a plus
    // sign. A string this long also starts on a line below its property name.
    shape.FCaption = QString(64, QLatin1Char('a')) + QString(3, QLatin1Char('b'));
    EXPECT_EQ(ObjectBinaryToText(Write(&shape)).toStdString(), std::string("object TStreamShapeComp\r\n"
                                                               "  Caption = \r\n"
                                                               "    '") +
                                                       std::string(64, 'a') +
                                                       "' +\r\n    'bbb'\r\n  Items = <>\r\nend\r\n");
}

TEST_F(ComponentStream, AncestorWriteStoresOnlyTheDifferences)
{
    TStreamShapeComp ancestor(nullptr);
    ancestor.SetName(QStringLiteral("Form1"));
    ancestor.FCaption = QStringLiteral("base");
    auto* base = new TStreamShapeComp(&ancestor);
    base->SetName(QStringLiteral("ShapeA"));
    base->SetParentShape(&ancestor);
    // Deliberately not the class default of 0. It is left out for the descendant only because the
    // ancestor has the same 4.
    base->FCount = 4;
    base->GetFont()->FName = QStringLiteral("Courier");

    TStreamShapeComp descendant(nullptr);
    descendant.SetName(QStringLiteral("Form1"));
    descendant.FCaption = QStringLiteral("base");
    auto* same = new TStreamShapeComp(&descendant);
    same->SetName(QStringLiteral("ShapeA"));
    same->SetParentShape(&descendant);
    same->FCount = 4;
    same->GetFont()->FName = QStringLiteral("Courier");
    same->GetFont()->FSize = 14;
    // ShapeB has no counterpart of that name in the ancestor, so it is written in full as
    // "object", including its empty Items, which the inherited ShapeA omits.
    auto* extra = new TStreamShapeComp(&descendant);
    extra->SetName(QStringLiteral("ShapeB"));
    extra->SetParentShape(&descendant);

    EXPECT_EQ(ObjectBinaryToText(Write(&descendant, &ancestor)).toStdString(), "inherited Form1: TStreamShapeComp\r\n"
                                                                   "  inherited ShapeA: TStreamShapeComp\r\n"
                                                                   "    Font.Size = 14\r\n"
                                                                   "  end\r\n"
                                                                   "  object ShapeB: TStreamShapeComp\r\n"
                                                                   "    Items = <>\r\n"
                                                                   "  end\r\n"
                                                                   "end\r\n");
}

TEST_F(ComponentStream, ReadErrorsGoThroughTheErrorHook)
{
    // Two faults of different kinds, an unknown property and a value of the wrong type, are
    // followed by a valid property that shows whether reading went on correctly.
    const QByteArray binary = ObjectTextToBinary("object Form1: TStreamShapeComp\r\n"
                                       "  Bogus = 5\r\n"
                                       "  Count = 'text'\r\n"
                                       "  Caption = 'kept'\r\n"
                                       "end\r\n");
    {
        TBytesStream stream(binary);
        TReader reader(stream);
        // Without a hook the first fault ends the read. The delete only matters if no exception
        // comes, when it frees the root.
        EXPECT_EQ(MessageOf<EReadError>([&] { delete reader.ReadRootComponent(nullptr); }),
                  QStringLiteral("Error reading Form1.Bogus: A propriedade Bogus não existe"));
    }
    TBytesStream stream(binary);
    TReader reader(stream);
    QStringList messages;
    reader.OnError = [&](TReader*, const QString& message, bool& handled) {
        messages.append(message);
        // Marking the error as handled makes the reader go on with the next property, so it must
        // have skipped the bad value completely.
        handled = true;
    };
    std::unique_ptr<TComponent> shape(reader.ReadRootComponent(nullptr));
    EXPECT_EQ(messages.size(), 2);
    EXPECT_EQ(static_cast<TStreamShapeComp*>(shape.get())->FCaption, QStringLiteral("kept"));
}

// A handler the root lacks is an error, unless the reader keeps it as a
// placeholder: the name survives writing, and firing it does nothing.
TEST_F(ComponentStream, MissingHandlersBecomePlaceholdersKeepingTheirNames)
{
    const QByteArray text("object Form1: TStreamShapeComp\r\n"
                          "  OnClick = HandleClick\r\n"
                          "  object ShapeA: TStreamShapeComp\r\n"
                          "    OnClick = ShapeAClick\r\n"
                          "  end\r\n"
                          "  object ShapeB: TStreamShapeComp\r\n"
                          "    OnClick = ShapeAClick\r\n"
                          "  end\r\n"
                          "  object ShapeC: TStreamShapeComp\r\n"
                          "    OnClick = shapeaclick\r\n"
                          "  end\r\n"
                          "end\r\n");
    const QByteArray binary = ObjectTextToBinary(text);
    {
        TBytesStream stream(binary);
        TReader reader(stream);
        // HandleClick is published and resolves; the read fails on the first name the root does
        // not have.
        EXPECT_EQ(MessageOf<EReadError>([&] { delete reader.ReadRootComponent(nullptr); }),
                  QStringLiteral("O método ShapeAClick não foi encontrado"));
    }
    TBytesStream stream(binary);
    TReader reader(stream);
    // Has to be set before reading, since handlers are resolved while the properties are read.
    reader.SetPlaceholderMethods(true);
    std::unique_ptr<TComponent> root(reader.ReadRootComponent(nullptr));
    auto* form = static_cast<TStreamShapeComp*>(root.get());
    auto* a = static_cast<TStreamShapeComp*>(form->FindComponent(QStringLiteral("ShapeA")));
    auto* b = static_cast<TStreamShapeComp*>(form->FindComponent(QStringLiteral("ShapeB")));
    auto* c = static_cast<TStreamShapeComp*>(form->FindComponent(QStringLiteral("ShapeC")));
    ASSERT_TRUE(a && b && c && a->FOnClick && b->FOnClick && c->FOnClick);
    EXPECT_EQ(GetMethodProp(a, "OnClick").Name(), QStringLiteral("ShapeAClick"));
    // One placeholder per name: events naming it compare equal. The case a
    // name was written in is kept; a published method still wins.
    EXPECT_EQ(GetMethodProp(b, "OnClick"), GetMethodProp(a, "OnClick"));
    EXPECT_EQ(GetMethodProp(c, "OnClick").Name(), QStringLiteral("shapeaclick"));
    // A published method is bound to its real address even with placeholders switched on.
    EXPECT_EQ(GetMethodProp(form, "OnClick").Code, form->MethodAddress(QStringLiteral("HandleClick")));
    const QByteArray written = ObjectBinaryToText(Write(form));
    EXPECT_EQ(written.count("OnClick = HandleClick\r\n"), 1) << written.toStdString();
    EXPECT_EQ(written.count("OnClick = ShapeAClick\r\n"), 2);
    EXPECT_EQ(written.count("OnClick = shapeaclick\r\n"), 1);
    // Both placeholders can be called but leave the log empty; only the real handler on form adds
    // an entry.
    a->FOnClick(a);
    c->FOnClick(c);
    EXPECT_TRUE(form->FClicks.isEmpty());
    form->FOnClick(form);
    EXPECT_EQ(form->FClicks, QStringList({"TStreamShapeComp"}));
}

TEST_F(ComponentStream, ConversionFailuresCarryTheirMessages)
{
    QByteArray binary = ObjectTextToBinary("object Shape1: TStreamShapeComp\r\n  Caption = 'x'\r\nend\r\n");
    // Seven characters after the start of "Caption" lies the type byte of its value; the message
    // ends with the number found there.
    binary[binary.indexOf("Caption") + 7] = char(30);
    EXPECT_EQ(MessageOf<EReadError>([&] { ObjectBinaryToText(binary); }),
              QStringLiteral("Error reading Shape1.Caption: 30"));
    QByteArray items =
        ObjectTextToBinary("object Shape1: TStreamShapeComp\r\n  Items = <\r\n    item [1]\r\n    end>\r\nend\r\n");
    // One byte further than in the case above: offset 5 is the collection's own type, offset 6 the
    // type of the item's index.
    items[items.indexOf("Items") + 6] = char(22);
    EXPECT_EQ(MessageOf<EReadError>([&] { ObjectBinaryToText(items); }),
              QStringLiteral("Error reading Shape1.Items: 22"));
    EXPECT_EQ(
        MessageOf<EParserError>([] { ObjectTextToBinary("object A: TStreamShapeComp\r\n  Caption = @\r\nend\r\n"); }),
        QStringLiteral("Invalid property value"));
}

TEST_F(ComponentStream, CorruptInputRaisesAndNeverOverreads)
{
    TStreamShapeComp root(nullptr);
    root.SetName(QStringLiteral("Form1"));
    auto* a = new TStreamShapeComp(&root);
    a->SetName(QStringLiteral("ShapeA"));
    a->SetParentShape(&root);
    a->FCaption = QString(300, QLatin1Char('c'));
    a->FOptions = {soItalic};
    static_cast<TStreamItem*>(a->GetItems()->Add())->FWeight = 3;
    a->FBlob = QByteArray(10, 'b');
    const QByteArray binary = Write(&root);
    // Cuts the stream at each length from 0 to one byte short of complete, so even a missing final
    // end marker must raise. Only the base class is expected, as the kind of error depends on
    // where the cut falls.
    for (qsizetype length = 0; length < binary.size(); ++length) {
        SCOPED_TRACE(length);
        EXPECT_THROW(Read(binary.left(length)), Exception);
        EXPECT_THROW(ObjectBinaryToText(binary.left(length)), Exception);
    }
    // Finds the caption by its long-string type and the length 300, which is 2C 01 in low-first
    // order. Adding 1 steps over the type byte to the length.
    const qsizetype lengthAt = binary.indexOf(QByteArray("\x0C\x2C\x01", 3)) + 1;
    struct Case {
        const char* Name;
        qsizetype At;
        QByteArray Bytes;
    };
    // The length bytes are a signed number, low byte first: the first replacement gives
    // 2147483647, the second the lowest negative value. Neither may lead to a read or an
    // allocation of that size.
    const Case cases[] = {
        {"type byte above 21", lengthAt - 1, QByteArray("\x40", 1)},
        {"length beyond the end", lengthAt, QByteArray("\xFF\xFF\xFF\x7F", 4)},
        {"negative length", lengthAt, QByteArray("\x00\x00\x00\x80", 4)},
        {"no signature", 0, QByteArray("TPF1")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Overwrites as many bytes as it inserts, so the rest of the stream keeps its place and
        // the one change is the only fault.
        const QByteArray bad = QByteArray(binary).replace(c.At, c.Bytes.size(), c.Bytes);
        EXPECT_THROW(Read(bad), EReadError);
        EXPECT_THROW(ObjectBinaryToText(bad), EReadError);
    }
    QByteArray deepBinary = "TPF0";
    for (int i = 0; i < 300; ++i)
        deepBinary += QByteArray("\x10TStreamShapeComp\x00\x00", 19);
    deepBinary += QByteArray(300, '\x00');
    EXPECT_THROW(Read(deepBinary), EReadError);
    EXPECT_THROW(ObjectBinaryToText(deepBinary), EReadError);
}

TEST_F(ComponentStream, BadTextRaisesAParserErrorNamingTheFault)
{
    QByteArray deepObjects;
    for (int i = 0; i < 300; ++i)
        deepObjects += "object A" + QByteArray::number(i) + ": TAny\r\n";
    deepObjects += QByteArray(300, ' ').replace(" ", "end\r\n");
    struct Case {
        QByteArray Text;
        const char* MessageStart;
    };
    const auto property = [](const QByteArray& value) {
        return "object A: TAny\r\n  X = " + value + "\r\nend\r\n";
    };
    const Case cases[] = {
        {property("'open"), "Texto sem fim na linha 2"},
        {property("{ABC}"), "Número ímpar de dígitos hexadecimais"},
        {property("{AG}"), "Dígito hexadecimal inválido"},
        {property(QByteArray(1000, '(')), "Aninhamento excessivo"},
        {deepObjects, "Aninhamento excessivo na linha 201"},
        {property("9223372036854775808"), "Número inválido 9223372036854775808"},
        {property("1e99999"), "Número inválido 1e99999"},
        {property("1e39s"), "Número fora do intervalo 1e39"},
        {property("1e30c"), "Número fora do intervalo 1e30"},
        {property("1e400d"), "Número fora do intervalo 1e400"},
        {property("#70000"), "Código de caractere inválido"},
        {property("'a' + 5"), "Texto esperado"},
        {property("(1"), "')' esperado"},
        {property("<item X = 1"), "item esperado na linha 4"},
        {"object A: TAny\r\n  X = 1\r\n", "Identificador esperado"},
        {"", "object esperado"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text.left(60).toStdString());
        const QString message = MessageOf<EParserError>([&] { ObjectTextToBinary(c.Text); });
        // Compares only the beginning, as a message may go on with the line number.
        EXPECT_TRUE(message.startsWith(QString::fromUtf8(c.MessageStart))) << message.toStdString();
    }
}

TEST_F(ComponentStream, ValueTextsSurviveTextBinaryText)
{
    // Each value as the binary-to-text conversion writes it; converting it to
    // binary and back must give the same text.
    const char* values[] = {
        "-5",
        "5000000000",
        "1.500000000000000000",
        "-0.001000000000000000",
        "1.5s",
        "15000c",
        "45000.5d",
        "'a'#13#10'b'",
        "'caf'#233",
        "''",
        "Report.Pipeline1",
        "True",
        "nil",
        "Null",
        "[]",
        "[soBold, soShadow]",
        "(\r\n    1\r\n    'x'\r\n    (\r\n      2))",
        "{}",
        "{0102FF}",
        "<\r\n    item [2]\r\n      X = 1\r\n    end\r\n    item\r\n    end>",
    };
    for (const char* value : values) {
        SCOPED_TRACE(value);
        const QByteArray text = QByteArray("object A: TAny\r\n  X = ") + value + "\r\nend\r\n";
        EXPECT_EQ(ObjectBinaryToText(ObjectTextToBinary(text)).toStdString(), text.toStdString());
    }
}

TEST_F(ComponentStream, ValuesTakeTheTextOfTheirForm)
{
    struct Case {
        const char* Name;
        std::function<void(TWriter&)> Write;
        QByteArray Text;
    };
    // Writes a type byte and then the payload as given. This bypasses the writer's own choice of
    // string form, so forms it would not pick for such content can be tested too.
    const auto raw = [](TValueType type, const QByteArray& bytes) {
        return [type, bytes](TWriter& w) {
            w.WriteValue(type);
            w.GetStream().WriteBuffer(bytes.constData(), bytes.size());
        };
    };
    // The 8-bit form prints E9 as the letter itself, in UTF-8, while the wide and UTF-8 forms
    // print such characters as codes. One third shows 16 threes padded with zeros to 18 decimals.
    // Binary data moves to its own line from 32 bytes on.
    const Case cases[] = {
        {"8-bit string keeps characters beyond ASCII",
         raw(vaString, QByteArray("\x02"
                                  "a\xE9",
                                  3)),
         "'a\xC3\xA9'"},
        {"8-bit string codes controls and quotes",
         raw(vaString, QByteArray("\x04"
                                  "a\t'\x7F",
                                  5)),
         "'a'#9#39'\x7F'"},
        {"wide string codes characters beyond ASCII",
         raw(vaWString, QByteArray("\x02\0\0\0"
                                   "a\0\xE9\0",
                                   8)),
         "'a'#233"},
        {"UTF-8 string likewise",
         raw(vaUTF8String, QByteArray("\x03\0\0\0"
                                      "\xE2\x82\xAC",
                                      7)),
         "#8364"},
        {"extended to 16 significant digits", [](TWriter& w) { w.WriteFloat(1.0L / 3); },
         "0.333333333333333300"},
        {"double", [](TWriter& w) { w.WriteDouble(0.1); }, "0.100000000000000000"},
        {"single to 15 significant digits", [](TWriter& w) { w.WriteSingle(1.1f); }, "1.10000002384186s"},
        {"date", [](TWriter& w) { w.WriteDate(45000.25); }, "45000.25d"},
        {"32 bytes start their own line", [](TWriter& w) { w.WriteBinary(QByteArray(32, '\x0A')); },
         "{\r\n    " + QByteArray(32, '\x0A').toHex().toUpper() + "}"},
        {"31 bytes stay inline", [](TWriter& w) { w.WriteBinary(QByteArray(31, '\x0A')); },
         "{" + QByteArray(31, '\x0A').toHex().toUpper() + "}"},
        {"empty collection",
         [](TWriter& w) {
             w.WriteValue(vaCollection);
             w.WriteListEnd();
         },
         "<>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // These 13 bytes are the signature, the class TAny, the name A and the property name X.
        // The value follows, and two zeros end the properties and the children.
        const QByteArray binary = QByteArray("TPF0\x04TAny\x01"
                                             "A\x01"
                                             "X",
                                             13) +
                                  WriteValue(c.Write) + QByteArray(2, '\0');
        EXPECT_EQ(ObjectBinaryToText(binary).toStdString(),
                  ("object A: TAny\r\n  X = " + c.Text + "\r\nend\r\n").toStdString());
    }
}

TEST_F(ComponentStream, TextValuesTakeTheirBinaryForm)
{
    struct Case {
        const char* Text;
        QByteArray Value;
    };
    // $FF takes two bytes because 255 does not fit a signed byte, and 15000C is kept as the
    // integer 0x3A98 in eight bytes. A lone #233 needs two bytes in either encoding and becomes
    // wide; with an "a" before it, UTF-8 needs three bytes against four and is used.
    const Case cases[] = {
        {"15000C", QByteArray("\x10\x98\x3A\0\0\0\0\0\0", 9)},
        {"1.5D", QByteArray("\x11\0\0\0\0\0\0\xF8\x3F", 9)},
        {"1.5S", QByteArray("\x0F\0\0\xC0\x3F", 5)},
        {"2.5e3", QByteArray("\x05\0\0\0\0\0\0\x40\x9C\x0A\x40", 11)},
        {"-129", QByteArray("\x03\x7F\xFF", 3)},
        {"$FF", QByteArray("\x03\xFF\0", 3)},
        {"'a' + #10 +\r\n    'b'", QByteArray("\x06\x03"
                                              "a\nb",
                                              5)},
        {"#$41#66'c'", QByteArray("\x06\x03"
                                  "ABc",
                                  5)},
        {"#233", QByteArray("\x12\x01\0\0\0\xE9\0", 7)},
        {"'a'#233", QByteArray("\x14\x03\0\0\0"
                               "a\xC3\xA9",
                               8)},
        {"FALSE", QByteArray("\x08")},
        {"nIL", QByteArray("\x0D")},
        {"NULL", QByteArray("\0", 1)},
        {"Form1.Button1", QByteArray("\x07\x0D"
                                     "Form1.Button1")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        const QByteArray binary = ObjectTextToBinary(QByteArray("object A: TAny\r\n  X = ") + c.Text + "\r\nend\r\n");
        // Skips the 13 bytes of signature, class, object name and property name, leaving the value
        // and the two end markers.
        EXPECT_EQ(binary.mid(13).toHex(' '), (c.Value + QByteArray(2, '\0')).toHex(' '));
    }
}

TEST_F(ComponentStream, HeadersParseInAnyCaseAndWithQualifiedClassNames)
{
    struct Case {
        const char* Text;
        const char* Written;
    };
    // Keywords are accepted in any case but written in lower case, whereas names keep their
    // spelling. The object name may be absent, and a position in brackets must survive.
    const Case cases[] = {
        {"OBJECT A: TAny\r\nEND", "object A: TAny\r\nend\r\n"},
        {"Inherited TAny\r\n  Font.Name = 'x'\r\nend", "inherited TAny\r\n  Font.Name = 'x'\r\nend\r\n"},
        {"inline A: ppUnit.TAny [2]\r\nend", "inline A: ppUnit.TAny [2]\r\nend\r\n"},
        {"object A: TAny\r\n  X = <\r\n    ITEM [1]\r\n      Y = 2\r\n    END>\r\n  OBJECT B: TAny\r\n  "
         "End\r\nend",
         "object A: TAny\r\n  X = <\r\n    item [1]\r\n      Y = 2\r\n    end>\r\n  object B: TAny\r\n  "
         "end\r\nend\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(ObjectBinaryToText(ObjectTextToBinary(c.Text)).toStdString(), std::string(c.Written));
    }
    // The reader finds a qualified class by its plain name.
    const auto shape = Read(ObjectTextToBinary("object Shape1: ShapeUnit.TStreamShapeComp\r\nend\r\n"));
    ASSERT_TRUE(shape);
    EXPECT_EQ(shape->GetName(), QStringLiteral("Shape1"));
}

TEST_F(ComponentStream, UnsignedIntegersKeepTheirBitPatternWithinInt32)
{
    struct Case {
        uint32_t Mask;
        QByteArray Value;
    };
    // The value is stored as a signed 32-bit number in its narrowest form: 0xFFFFFFFF becomes -1
    // and takes one byte, while 200 needs two because a signed byte ends at 127.
    const Case cases[] = {
        {200, QByteArray("\x03\xC8\0", 3)},
        {0xFFFFFFFF, QByteArray("\x02\xFF", 2)},
        {0x80000000, QByteArray("\x04\0\0\0\x80", 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Mask);
        TStreamShapeComp shape(nullptr);
        shape.FMask = c.Mask;
        const QByteArray binary = Write(&shape);
        EXPECT_TRUE(binary.contains("\x04Mask" + c.Value)) << binary.toHex(' ').toStdString();
        // Reading has to turn the sign-extended number back into the same 32 bits, so -1 gives
        // 0xFFFFFFFF again.
        EXPECT_EQ(Read(binary)->FMask, c.Mask);
    }
}

TEST_F(ComponentStream, NamesBeyondAsciiMarkTheTextAsUtf8)
{
    TStreamShapeComp shape(nullptr);
    shape.SetName(QString::fromUtf8("Ação1"));
    const QByteArray binary = Write(&shape);
    const QByteArray text = ObjectBinaryToText(binary);
    // The three leading bytes are the UTF-8 byte order mark. Names cannot be written as character
    // codes the way string values are, so they stand in the text as they are.
    EXPECT_EQ(text.toStdString(), "\xEF\xBB\xBF"
                                  "object A\xC3\xA7\xC3\xA3o1: TStreamShapeComp\r\n  Items = <>\r\nend\r\n");
    // The mark must be skipped on the way back and leave no trace in the binary form.
    EXPECT_EQ(ObjectTextToBinary(text), binary);
    EXPECT_EQ(Read(binary)->GetName(), QString::fromUtf8("Ação1"));
}
