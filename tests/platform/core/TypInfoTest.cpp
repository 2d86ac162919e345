/*
 * Exercises the run-time type information of the model: enumerations, sets, published properties,
 * their defaults and stored rules, methods and events. The tests look a name up in a class's
 * information, then read or write a TTestWidget through the descriptor and check the C++ field
 * behind it, so both sides of the access are compared. Name lookups are expected to ignore case
 * and to walk up to ancestor classes. Error cases compare whole messages through MessageOf, which
 * makes the Portuguese texts part of the expected behaviour. The enumeration registry is state
 * shared by the process, so the test that registers a type also takes it out again.
 */
#include "TestClasses.h"

#include <gtest/gtest.h>

namespace {

// Keeps the order of the list it is given, because the property list tests compare positions as
// well as names. Each pointer is dereferenced, so the list must hold no null.
QStringList Names(const std::vector<const TPropInfo*>& list)
{
    QStringList names;
    for (const TPropInfo* prop : list)
        names.append(prop->Name);
    return names;
}

} // namespace

// Names and values are converted both ways, then the storage class is checked against the
// underlying type each enumeration was declared with.
TEST(TypInfo, EnumerationNamesValuesAndStorage)
{
    const TEnumInfo* units = TypeInfo<TTestUnit>();
    EXPECT_EQ(units->Name(), QStringLiteral("TTestUnit"));
    EXPECT_EQ(units->Names(), QStringList({"tuPixels", "tuInches", "tuMillimeters"}));
    struct Case {
        const char* name;
        int32_t value;
    };
    // The whole name must match, in any case: "tuinches" gives 1, while the bare prefix "tu", the
    // empty text and an unknown name give -1.
    for (const Case& c : std::vector<Case>{
             {"tuPixels", 0}, {"TUMILLIMETERS", 2}, {"tuinches", 1}, {"tuFeet", -1}, {"", -1}, {"tu", -1}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GetEnumValue(units, c.name), c.value);
    }
    EXPECT_EQ(GetEnumName(tuMillimeters), QStringLiteral("tuMillimeters"));
    // TTestUnit has the ordinals 0 to 2, so 3 and -1 lie just outside on either side. Both give an
    // empty text instead of an exception, as does a missing type.
    EXPECT_EQ(GetEnumName(units, 3), QString());
    EXPECT_EQ(GetEnumName(units, -1), QString());
    EXPECT_EQ(GetEnumName(nullptr, 0), QString());
    EXPECT_EQ(GetEnumValue(nullptr, "x"), -1);

    // A bool is handled as an enumeration called Boolean with the names False and True, so
    // properties of that type go through the same code as other enumerations.
    EXPECT_EQ(GetEnumName(true), QStringLiteral("True"));
    EXPECT_EQ(TypeInfo<bool>()->Name(), QStringLiteral("Boolean"));
    EXPECT_EQ(GetEnumValue(TypeInfo<bool>(), "false"), 0);

    struct Storage {
        const TEnumInfo* info;
        TOrdType ordType;
        int size;
        bool isSigned;
    };
    // Size and sign follow the declared base type: uint8_t gives otUByte, int16_t gives otSWord
    // and uint32_t gives otULong, even though TTestLong has a single value that would fit a byte.
    for (const Storage& s : std::vector<Storage>{{TypeInfo<TTestUnit>(), otUByte, 1, false},
                                                 {TypeInfo<TTestWide>(), otSWord, 2, true},
                                                 {TypeInfo<TTestLong>(), otULong, 4, false},
                                                 {TypeInfo<bool>(), otUByte, 1, false}}) {
        SCOPED_TRACE(s.info->Name().toStdString());
        EXPECT_EQ(s.info->OrdType(), s.ordType);
        EXPECT_EQ(OrdTypeSize(s.info->OrdType()), s.size);
        EXPECT_EQ(OrdTypeSigned(s.info->OrdType()), s.isSigned);
    }
}

// Boolean is expected to be known from the start, TTestUnit only between its registration and
// removal. The removal also lets the test run twice in one process, since its second check needs
// the type to be absent.
TEST(TypInfo, EnumerationRegistry)
{
    EXPECT_EQ(FindEnumInfo(QStringLiteral("boolean")), TypeInfo<bool>());
    EXPECT_EQ(FindEnumInfo(QStringLiteral("TTestUnit")), nullptr);
    RegisterEnumInfo(TypeInfo<TTestUnit>());
    EXPECT_EQ(FindEnumInfo(QStringLiteral("ttestunit")), TypeInfo<TTestUnit>());
    UnregisterEnumInfo(QStringLiteral("TTESTUNIT"));
    EXPECT_EQ(FindEnumInfo(QStringLiteral("TTestUnit")), nullptr);
    // Removing a name that was not registered must pass without an exception.
    UnregisterEnumInfo(QStringLiteral("NeverThere"));
}

// The operators follow Pascal sets: + is union, - is difference, * is intersection, and <= and >=
// test for subset and superset.
TEST(TypInfo, SetOperations)
{
    const TTestStyles bold{tsBold};
    const TTestStyles boldItalic{tsBold, tsItalic};
    EXPECT_TRUE(boldItalic.Contains(tsItalic));
    EXPECT_FALSE(bold.Contains(tsItalic));
    EXPECT_EQ(bold + TTestStyles{tsItalic}, boldItalic);
    EXPECT_EQ(boldItalic - bold, TTestStyles{tsItalic});
    EXPECT_EQ(boldItalic * (TTestStyles{tsItalic, tsUnderline}), TTestStyles{tsItalic});
    EXPECT_TRUE(bold <= boldItalic);
    EXPECT_FALSE(boldItalic <= bold);
    EXPECT_TRUE(boldItalic >= bold);
    EXPECT_TRUE(TTestStyles().Empty());
    // Exclude and Include return the set itself, so they chain: {bold, italic} loses bold and
    // gains strikeout, leaving {italic, strikeout}.
    TTestStyles s = boldItalic;
    s.Exclude(tsBold).Include(tsStrikeOut);
    EXPECT_EQ(s, (TTestStyles{tsItalic, tsStrikeOut}));

    // The report events: 256 ordinals of a byte.
    TSet<uint8_t> events{0, 255};
    EXPECT_TRUE(events.Contains(255));
    EXPECT_FALSE(events.Contains(254));
    // This set holds the ordinals 0 to 3, so 4 is the first one refused. Only Include throws;
    // asking for or excluding an ordinal out of range is harmless, because such an element cannot
    // be in the set.
    TSet<int, 4> small;
    EXPECT_THROW(small.Include(4), ERangeError);
    EXPECT_THROW(small.Include(-1), ERangeError);
    EXPECT_FALSE(small.Contains(-1));
    small.Exclude(9);
}

// Reading is lenient about spaces, case, empty elements and missing brackets. Writing has one
// form: elements in ordinal order, brackets only on request.
TEST(TypInfo, SetsAsText)
{
    struct Case {
        QString text;
        TTestStyles set;
    };
    const std::vector<Case> cases = {
        {"", {}},
        {"[]", {}},
        {"tsBold", {tsBold}},
        {"[tsBold,tsUnderline]", {tsBold, tsUnderline}},
        {" [ tsitalic , TSSTRIKEOUT ] ", {tsItalic, tsStrikeOut}},
        {"tsBold,,tsItalic", {tsBold, tsItalic}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(StringToSet<TTestStyles>(c.text), c.set);
    }
    // The elements are given as underline, bold but come out by ordinal, bold (0) before underline
    // (2), so equal sets give equal text.
    EXPECT_EQ(SetToString(TTestStyles{tsUnderline, tsBold}), QStringLiteral("tsBold,tsUnderline"));
    EXPECT_EQ(SetToString(TTestStyles{tsItalic}, true), QStringLiteral("[tsItalic]"));
    EXPECT_EQ(SetToString(TTestStyles{}, true), QStringLiteral("[]"));

    // The message names just the element that failed, not the whole text. Brackets must come as a
    // pair or not at all.
    EXPECT_EQ(MessageOf<EPropertyError>([] { StringToSet<TTestStyles>("[tsBold,tsHeavy]"); }),
              QStringLiteral("Elemento de propriedade inválido: tsHeavy"));
    for (const char* bad : {"[tsBold", "tsBold]", "["})
        EXPECT_THROW(StringToSet<TTestStyles>(bad), EPropertyError) << bad;
    // Bit 9 has no name, as TTestStyle ends at ordinal 3. The text falls back to the number, while
    // the conversion to a set of 8 ordinals refuses the bit instead of dropping it.
    TSetBits beyond;
    beyond.set(9);
    EXPECT_EQ(SetToString(TypeInfo<TTestStyle>(), beyond), QStringLiteral("9"));
    EXPECT_THROW((FromSetBits<TSet<TTestStyle, 8>>(beyond)), EPropertyError);
}

// Checks what a descriptor says about its property: kind, Pascal type name and whether it can be
// written. Tag and Name are not declared by TTestWidget, so finding them shows that the lookup
// reaches its ancestor.
TEST(TypInfo, PropertyDescriptors)
{
    struct Case {
        const char* name;
        TTypeKind kind;
        QString typeName;
        bool hasSetter;
    };
    const std::vector<Case> cases = {
        {"Count", tkInteger, "Integer", true},
        {"Color", tkInteger, "TColor", true},
        {"Small", tkInteger, "Byte", true},
        {"Big", tkInt64, "Int64", true},
        {"Letter", tkChar, "AnsiChar", true},
        {"WideLetter", tkWChar, "Char", true},
        {"Units", tkEnumeration, "TTestUnit", true},
        {"Visible", tkEnumeration, "Boolean", true},
        {"Styles", tkSet, "set of TTestStyle", true},
        {"Ratio", tkFloat, "Double", true},
        {"Price", tkFloat, "Currency", true},
        {"Caption", tkUString, "string", true},
        {"Partner", tkClass, "TTestWidget", true},
        {"Font", tkClass, "TTestFont", true},
        {"ReadOnlyValue", tkInteger, "Integer", false},
        {"OnClick", tkMethod, "TNotifyEvent", true},
        {"Tag", tkInt64, "Int64", true},
        {"Name", tkUString, "string", true},
        {"Value", tkVariant, "Variant", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TPropInfo* prop = GetPropInfo(TTestWidget::ClassInfo(), c.name);
        // A fatal check, since the lines below dereference the descriptor.
        ASSERT_NE(prop, nullptr);
        EXPECT_EQ(prop->Kind, c.kind);
        EXPECT_EQ(prop->TypeName(), c.typeName);
        EXPECT_EQ(prop->HasSetter(), c.hasSetter);
    }
    // Kind says only tkFloat for these three, so FloatType has to tell single, extended and
    // currency apart.
    EXPECT_EQ(GetPropInfo(TTestWidget::ClassInfo(), "Scale")->FloatType, TFloatType::ftSingle);
    EXPECT_EQ(GetPropInfo(TTestWidget::ClassInfo(), "Precise")->FloatType, TFloatType::ftExtended);
    EXPECT_EQ(GetPropInfo(TTestWidget::ClassInfo(), "Price")->FloatType, TFloatType::ftCurr);
    EXPECT_EQ(GetPropInfo(TTestWidget::ClassInfo(), "Wide")->OrdType, otSWord);
    EXPECT_EQ(GetPropInfo(TTestWidget::ClassInfo(), "Units")->EnumType, TypeInfo<TTestUnit>());
    EXPECT_EQ(GetPropInfo(TTestWidget::ClassInfo(), "Partner")->ClassType(), TTestWidget::ClassInfo());
    // Both spellings must give the same descriptor object, not merely an equal one, as the
    // pointers are compared.
    EXPECT_EQ(GetPropInfo(TTestWidget::ClassInfo(), "cAPTION"),
              GetPropInfo(TTestWidget::ClassInfo(), "Caption"));
    EXPECT_EQ(GetPropInfo(TTestWidget::ClassInfo(), "Nothing"), nullptr);
    EXPECT_EQ(GetPropInfo(static_cast<TClass>(nullptr), "Tag"), nullptr);
    EXPECT_TRUE(IsPublishedProp(TTestWidget::ClassInfo(), "tag"));
    // FCount is the C++ member; the published name is Count, and only published names are found.
    EXPECT_FALSE(IsPublishedProp(TTestWidget::ClassInfo(), "FCount"));
}

// The order matters because a property's Index is its position in the unsorted list. TTestWidgetEx
// publishes Count again, which must replace the inherited entry where it stands and not add a
// second one at the end.
TEST(TypInfo, PropertyListsPutAncestorsFirst)
{
    const QStringList own = Names(GetPropList(TTestWidgetEx::ClassInfo()));
    EXPECT_EQ(own.mid(0, 3), QStringList({"Name", "Tag", "Count"}));
    EXPECT_EQ(own.back(), QStringLiteral("Extra"));
    EXPECT_EQ(own.count("Count"), 1) << "a property published again keeps its place";
    const TPropInfo* count = GetPropInfo(TTestWidgetEx::ClassInfo(), "Count");
    // The descendant has a descriptor of its own, as its default differs, but it takes over slot
    // 2, behind Name and Tag.
    EXPECT_NE(count, GetPropInfo(TTestWidget::ClassInfo(), "Count"));
    EXPECT_EQ(count->Index, 2);
    for (int i = 0; i < own.size(); ++i)
        EXPECT_EQ(GetPropList(TTestWidgetEx::ClassInfo())[static_cast<std::size_t>(i)]->Index, i);

    // The expected order is worked out from the plain list, so this check needs no change when a
    // property is added to the widget.
    QStringList sorted = own;
    std::sort(sorted.begin(), sorted.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    EXPECT_EQ(Names(GetPropList(TTestWidgetEx::ClassInfo(), true)), sorted);
    EXPECT_TRUE(GetPropList(TObject::ClassInfo()).empty());
    EXPECT_TRUE(GetPropList(nullptr).empty());
}

// SetOrdProp takes an int64_t for every ordinal kind, so the range of the real type has to be
// checked before the value is narrowed. The first list stays inside the ranges, the second steps
// outside them.
TEST(TypInfo, OrdinalPropertiesByName)
{
    TTestWidget w(nullptr);
    struct Case {
        const char* name;
        int64_t value;
    };
    // Several values sit on the edge of their type, such as 255 for a byte. Styles takes a bit
    // mask: 0b1010 sets bits 1 and 3, which are tsItalic and tsStrikeOut.
    const std::vector<Case> cases = {
        {"Count", -7},          {"Count", 2147483647}, {"Small", 255}, {"Big", INT64_MIN}, {"Letter", 0xE9},
        {"WideLetter", 0x20AC}, {"Units", 2},          {"Visible", 0}, {"Wide", 1},        {"Tag", -3},
        {"Styles", 0b1010},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetOrdProp(&w, c.name, c.value);
        EXPECT_EQ(GetOrdProp(&w, c.name), c.value);
    }
    EXPECT_EQ(w.FStyles, (TTestStyles{tsItalic, tsStrikeOut}));
    EXPECT_EQ(w.FLetter, '\xE9');
    EXPECT_EQ(w.FWideLetter, QChar(0x20AC));
    EXPECT_EQ(GetInt64Prop(&w, "Big"), INT64_MIN);
    SetInt64Prop(&w, "Count", 12);
    EXPECT_EQ(w.FCount, 12);
    // DoubleCount reads as twice the Count just set, 12 * 2 = 24.
    EXPECT_EQ(GetOrdProp(&w, "DoubleCount"), 24);

    // Here the values are just too large or too small: Units has ordinals up to 2, so 3 fails, and
    // Styles has four elements, so 16 (bit 4) fails. Partner is a class property and refuses the
    // ordinal 1.
    const std::vector<Case> refused = {
        {"Count", int64_t{1} << 31},
        {"Small", 256},
        {"Small", -1},
        {"Letter", 256},
        {"WideLetter", 0x10000},
        {"Units", 3},
        {"Units", -1},
        {"Visible", 2},
        {"Styles", 16},
        {"Partner", 1},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MessageOf<EPropertyError>([&] { SetOrdProp(&w, c.name, c.value); }),
                  QStringLiteral("Valor de propriedade inválido"));
    }
    EXPECT_EQ(w.FUnits, tuMillimeters) << "a refused value leaves the property as it was";
    // Three further failures have messages of their own: a property without a setter, an unknown
    // name and a property that is not ordinal.
    EXPECT_EQ(MessageOf<EPropertyError>([&] { SetOrdProp(&w, "ReadOnlyValue", 1); }),
              QStringLiteral("A propriedade ReadOnlyValue é somente leitura"));
    EXPECT_EQ(MessageOf<EPropertyError>([&] { GetOrdProp(&w, "Nothing"); }),
              QStringLiteral("Propriedade Nothing não encontrada"));
    EXPECT_EQ(MessageOf<EPropertyError>([&] { GetOrdProp(&w, "Caption"); }),
              QStringLiteral("Tipo de propriedade inválido: string"));
    EXPECT_THROW(GetOrdProp(nullptr, "Count"), EPropertyError);
    // The descriptor is valid but belongs to TTestWidget. Reading a font through it would treat
    // the font as a widget, so the object's class is checked first.
    TTestFont font;
    EXPECT_THROW(GetOrdProp(&font, GetPropInfo(TTestWidget::ClassInfo(), "Count")), EPropertyError)
        << "a descriptor of another class";
}

// Covers the accessors for floats, texts, enumerations, sets, objects and variants. Each converts
// to the property's own type and refuses a property of another kind.
TEST(TypInfo, OtherKindsByName)
{
    TTestWidget w(nullptr);
    // 2.5 and 0.25 have exact binary forms and survive a double or a float unchanged. One third
    // does not, so Precise compares equal only if it passes through as a long double all the way.
    SetFloatProp(&w, "Ratio", 2.5L);
    SetFloatProp(&w, "Scale", 0.25L);
    SetFloatProp(&w, "Precise", 1.0L / 3);
    SetFloatProp(&w, "Price", 12.34565L);
    EXPECT_EQ(w.FRatio, 2.5);
    EXPECT_EQ(GetFloatProp(&w, "Scale"), 0.25L);
    EXPECT_EQ(GetFloatProp(&w, "Precise"), 1.0L / 3);
    // Currency counts ten-thousandths: 12.34565 scales to about 123456.5 and is held as 123456,
    // that is 12.3456. Reading returns this held value, not the number passed in.
    EXPECT_EQ(w.FPrice.Raw(), 123456);
    EXPECT_EQ(GetFloatProp(&w, "Price"), Currency::FromRaw(123456).ToExtended());

    SetStrProp(&w, "Caption", QStringLiteral("Olá"));
    EXPECT_EQ(GetStrProp(&w, "caption"), QStringLiteral("Olá"));
    // The name is matched in any case but read back in its declared spelling.
    SetEnumProp(&w, "Units", QStringLiteral("TUPIXELS"));
    EXPECT_EQ(GetEnumProp(&w, "Units"), QStringLiteral("tuPixels"));
    SetEnumProp(&w, "Visible", QStringLiteral("False"));
    EXPECT_EQ(GetEnumProp(&w, "Visible"), QStringLiteral("False"));
    EXPECT_EQ(MessageOf<EPropertyError>([&] { SetEnumProp(&w, "Units", "tuFeet"); }),
              QStringLiteral("Valor de propriedade inválido: tuFeet"));
    SetSetProp(&w, "Styles", QStringLiteral("[tsUnderline, tsBold]"));
    EXPECT_EQ(GetSetProp(&w, "Styles"), QStringLiteral("tsBold,tsUnderline"));
    EXPECT_EQ(GetSetProp(&w, "Styles", true), QStringLiteral("[tsBold,tsUnderline]"));

    TTestWidget partner(nullptr);
    SetObjectProp(&w, "Partner", &partner);
    EXPECT_EQ(w.FPartner, &partner);
    EXPECT_EQ(GetObjectProp(&w, "Partner"), &partner);
    TTestFont font;
    // The object must be of the property's class or null: a font is refused for a widget property,
    // and null clears it.
    EXPECT_EQ(MessageOf<EPropertyError>([&] { SetObjectProp(&w, "Partner", &font); }),
              QStringLiteral("Valor de propriedade inválido"));
    SetObjectProp(&w, "Partner", nullptr);
    EXPECT_EQ(w.FPartner, nullptr);
    font.SetName(QStringLiteral("Courier"));
    SetObjectProp(&w, "Font", &font); // the setter copies into its own font
    EXPECT_EQ(w.GetFont()->GetName(), QStringLiteral("Courier"));
    // The ordinal of a class property is the address of the object. It is the widget's own font
    // here, since the setter copied the name and did not keep the pointer.
    EXPECT_EQ(GetOrdProp(&w, "Font"), reinterpret_cast<intptr_t>(w.GetFont()));
    // The variant keeps its string type; the conversion to 12 happens only when an integer is
    // asked for.
    SetVariantProp(&w, "Value", Variant(QStringLiteral("12")));
    EXPECT_EQ(GetVariantProp(&w, "value").AsInteger(), 12);
    EXPECT_EQ(w.FValue.Type(), varString);
    EXPECT_THROW(GetVariantProp(&w, "Caption"), EPropertyError);
    EXPECT_THROW(GetFloatProp(&w, "Caption"), EPropertyError);
    EXPECT_THROW(GetStrProp(&w, "Count"), EPropertyError);
}

// Two separate questions decide whether a property is streamed: does it hold its default, and does
// its stored rule allow it.
TEST(TypInfo, DefaultsAndStoredRules)
{
    TTestWidget w(nullptr);
    struct Case {
        const char* name;
        bool isDefault;
    };
    // Ordinals without a declared default are always stored; other kinds are
    // default when empty.
    const std::vector<Case> fresh = {
        {"Count", true},   {"Units", true},   {"Visible", true}, {"Styles", true}, {"Tag", true},
        {"Small", false},  {"Wide", false},   {"Ratio", true},   {"Price", true},  {"Caption", true},
        {"Partner", true}, {"OnClick", true}, {"Value", true},
    };
    for (const Case& c : fresh) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsDefaultPropValue(&w, c.name), c.isDefault);
    }
    w.FCount = 6;
    w.FUnits = tuPixels;
    w.FVisible = false;
    w.FStyles = {};
    w.FRatio = 0.5;
    w.FCaption = "x";
    w.FPartner = &w;
    // Null is a value of its own. Only the unassigned variant of a fresh widget counts as the
    // default.
    w.FValue = Null();
    for (const char* name : {"Count", "Units", "Visible", "Styles", "Ratio", "Caption", "Partner", "Value"})
        EXPECT_FALSE(IsDefaultPropValue(&w, name)) << name;

    TTestWidgetEx ex(nullptr);
    // A new TTestWidgetEx still starts with the inherited FCount of 5, which is the default of
    // TTestWidget but not the 7 published again here.
    EXPECT_FALSE(IsDefaultPropValue(&ex, "Count")) << "the descendant's default is 7";
    ex.FCount = 7;
    EXPECT_TRUE(IsDefaultPropValue(&ex, "Count"));

    // Caption asks the widget through IsCaptionStored, so the answer changes with FCaptionStored
    // although the caption stays "x".
    EXPECT_TRUE(IsStoredProp(&w, "Caption"));
    w.FCaptionStored = false;
    EXPECT_FALSE(IsStoredProp(&w, "Caption"));
    EXPECT_FALSE(IsStoredProp(&w, "Name"));
    EXPECT_TRUE(IsStoredProp(&w, "Count"));
}

// A method is found by name from the class or an ancestor, and its name is found again from the
// descriptor. The search goes upwards only, so TComponent does not know a method of its
// descendant.
TEST(TypInfo, PublishedMethodsByName)
{
    const TClass cls = TTestWidgetEx::ClassInfo();
    const TMethodInfo* click = cls->MethodAddress(QStringLiteral("buttonclick"));
    ASSERT_NE(click, nullptr) << "found in the ancestor, ignoring case";
    EXPECT_EQ(click->Name(), QStringLiteral("ButtonClick"));
    EXPECT_EQ(cls->MethodName(click), QStringLiteral("ButtonClick"));
    EXPECT_EQ(cls->MethodAddress(QStringLiteral("Nothing")), nullptr);
    EXPECT_EQ(TComponent::ClassInfo()->MethodName(click), QString()) << "not a method of TComponent";
    // The signature is the C++ function type, which is what lets an event refuse a method with
    // other parameters.
    EXPECT_EQ(TTestWidget::ClassInfo()->MethodAddress("GetTextHandler")->Signature(),
              typeid(void(TObject*, QString&)));
}

// Binds an event of one widget to a published method of another, then reads the binding back out
// of the std::function. Both widgets are created with the local component as owner and are not
// deleted here.
TEST(TypInfo, EventsBindToPublishedMethodsByName)
{
    TComponent owner(nullptr);
    auto* form = new TTestWidget(&owner);
    form->SetName(QStringLiteral("Form"));
    auto* button = new TTestWidget(&owner);

    // What the streaming does for "OnClick = ButtonClick".
    SetMethodProp(button, "OnClick", TMethod{form, form->MethodAddress(QStringLiteral("ButtonClick"))});
    // Stops here if nothing was bound, since calling an empty std::function throws.
    ASSERT_TRUE(button->FOnClick);
    button->FOnClick(button);
    // The call is logged by the form, not the button: the method runs on the object in
    // TMethod::Data and receives the button as sender.
    EXPECT_EQ(form->FCalls, QStringList({"ButtonClick:TTestWidget"}));
    const TMethod bound = GetMethodProp(button, "OnClick");
    EXPECT_EQ(bound.Data, form);
    EXPECT_EQ(bound.Name(), QStringLiteral("ButtonClick"));
    EXPECT_EQ(bound, (TMethod{form, form->MethodAddress("ButtonClick")}));
    EXPECT_FALSE(IsDefaultPropValue(button, "OnClick"));

    // A handler with a var parameter.
    SetMethodProp(button, "OnGetText", TMethod{form, form->MethodAddress("GetTextHandler")});
    // The handler writes through the reference, so the binding must pass the caller's string
    // itself and not a copy. The answer contains the name given to the form above.
    QString text;
    button->FOnGetText(button, text);
    EXPECT_EQ(text, QStringLiteral("from Form"));

    // GetTextHandler takes a second parameter that OnClick does not supply, so binding it is
    // refused when set and not when the event fires.
    EXPECT_EQ(MessageOf<EPropertyError>([&] {
                  SetMethodProp(button, "OnClick", TMethod{form, form->MethodAddress("GetTextHandler")});
              }),
              QStringLiteral("O método GetTextHandler não tem a assinatura do evento"));
    // The method must also fit its object: ButtonClick belongs to TTestWidget, and a font is not
    // one.
    TTestFont font;
    EXPECT_THROW(SetMethodProp(button, "OnClick", TMethod{&font, form->MethodAddress("ButtonClick")}),
                 EPropertyError);
    EXPECT_THROW(SetMethodProp(button, "Caption", TMethod{}), EPropertyError);

    // A lambda set by code has no name to stream.
    button->FOnClick = [](TObject*) {};
    // The lambda is still installed; it is merely reported as unassigned, because it stands for no
    // published method. Setting an empty TMethod then removes it.
    EXPECT_FALSE(GetMethodProp(button, "OnClick").Assigned());
    SetMethodProp(button, "OnClick", TMethod{});
    EXPECT_FALSE(button->FOnClick);
}
