// Every name the program's classes must answer to by name, as one table: a
// published property is found, a stored one comes back from a definition
// that names it, an event binds by name, and a scripting adapter describes
// the names it stands for. Each test lists every name that fails, by class.

#include "tests/app/PublishedNames.h"

#include "app/ProgramClasses.h"
#include "platform/core/Classes.h"
#include "platform/core/ComponentStream.h"
#include "platform/core/ObjectText.h"
#include "platform/core/System.h"
#include "platform/core/TypInfo.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"
#include "platform/ui/Dialogs.h"
#include "report/foundation/ppRTTI.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <algorithm>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <typeinfo>
#include <vector>

namespace {

// The rows of every library.
const std::vector<TNameRow>& AllRows()
{
    static const std::vector<TNameRow> rows = [] {
        std::vector<TNameRow> all;
        for (const std::span<const TNameRow> part : {AppNameRows(), ControlsNameRows(), LookAndFeelNameRows(),
                                                     PlatformNameRows(), ReportNameRows(), ToolbarNameRows()})
            all.insert(all.end(), part.begin(), part.end());
        return all;
    }();
    return rows;
}

// Failures by class, printed as one list.
class TFailures {
public:
    void Add(TClass cls, const QString& text) { FByClass[cls->ClassName()].append(text); }
    bool Empty() const { return FByClass.empty(); }
    std::string Report() const
    {
        QString out;
        for (const auto& [name, texts] : FByClass)
            out += QStringLiteral("\n  %1: %2").arg(name, texts.join(QStringLiteral(", ")));
        return out.toStdString();
    }

private:
    std::map<QString, QStringList> FByClass;
};

// A fresh object of the class, when the class can be built without more
// than an owner; null for an abstract class or one built from something else.
std::unique_ptr<TObject> NewInstance(TClass cls)
{
    if (cls->CanConstruct(typeid(TComponent*)))
        return std::unique_ptr<TObject>(cls->ConstructWith(typeid(TComponent*), nullptr));
    if (cls->CanConstruct(typeid(void)))
        return std::unique_ptr<TObject>(cls->ConstructWith(typeid(void), nullptr));
    return nullptr;
}

// A value of the property other than `current`, with the text a definition
// gives it; none for kinds a definition names otherwise (objects, events).
struct TCandidate {
    TPropValue Value;
    QString Text;
};

QString Quoted(const QString& text)
{
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

std::vector<TCandidate> Candidates(const TPropInfo& prop, const TPropValue& current)
{
    std::vector<TCandidate> out;
    switch (prop.Kind) {
    case tkEnumeration: {
        const int64_t count = prop.EnumType->MaxValue() + 1;
        for (int64_t step = 1; step < count; ++step) {
            const int64_t value = (std::get<int64_t>(current) + step) % count;
            out.push_back({value, GetEnumName(prop.EnumType, value)});
        }
        break;
    }
    case tkInteger:
    case tkInt64:
        for (const int64_t delta : {1, -1, 7}) {
            const int64_t value = std::get<int64_t>(current) + delta;
            out.push_back({value, QString::number(value)});
        }
        break;
    case tkChar:
    case tkWChar:
        for (const char16_t ch : {u'Z', u'Y'}) {
            if (std::get<int64_t>(current) != ch)
                out.push_back({int64_t(ch), Quoted(QString(QChar(ch)))});
        }
        break;
    case tkFloat:
        // Values a Single holds exactly, so that the text names the value kept.
        for (const long double value : {1.5L, 2.25L}) {
            if (const Currency* amount = std::get_if<Currency>(&current)) {
                if (amount->ToExtended() != value)
                    out.push_back({Currency(value), QString::number(double(value))});
            } else if (std::get<long double>(current) != value) {
                out.push_back({value, QString::number(double(value))});
            }
        }
        break;
    case tkString:
    case tkLString:
    case tkWString:
    case tkUString:
        for (const char* text : {"Velmira", "X1"}) {
            const QString value = QString::fromLatin1(text);
            if (std::get<QString>(current) != value)
                out.push_back({value, Quoted(value)});
        }
        break;
    case tkSet:
        if (prop.EnumType) {
            TSetBits bits = std::get<TSetBits>(current);
            bits.flip(0);
            out.push_back({bits, SetToString(prop.EnumType, bits, true)});
        }
        break;
    default:
        break;
    }
    return out;
}

// Settings without which a class does not keep some stored values: the
// status bar's automatic style sets its height and border width again after
// loading.
struct TNeededSetting {
    const char* ClassName;
    const char* Name;
    const char* Value;
};

const TNeededSetting NeededSettings[] = {
    {"TKvStatusBar", "AutoStyle", "False"},
};

// Properties a definition stores beside another that is read after them and
// settles their value: a report font's Size, read after its Height, gives
// the height in whole points; a MaxiCode encoder works its size out again
// from each setting read after it.
struct TSettledValue {
    const char* ClassName;
    const char* Name;
};

const TSettledValue SettledValues[] = {
    {"TppFont", "Height"},
    {"TppStMaxiCodeBarcode", "Height"},
    {"TppStMaxiCodeBarcode", "Width"},
};

// Classes with an abstract part a definition cannot be written without: the
// rows of the descendant the program registers for them store the same names.
const char* const AbstractClasses[] = {"TppCustomPrintDialog"};

bool IsAbstract(TClass cls)
{
    return std::any_of(std::begin(AbstractClasses), std::end(AbstractClasses),
                       [&](const char* name) { return cls->ClassName() == QLatin1String(name); });
}

bool IsOrInherits(TClass cls, const char* className)
{
    for (; cls; cls = cls->ClassParent()) {
        if (cls->ClassName() == QLatin1String(className))
            return true;
    }
    return false;
}

// A fresh object of the class with the settings a value of the property
// needs to stay.
std::unique_ptr<TObject> Prepared(TClass cls, const TPropInfo& prop)
{
    std::unique_ptr<TObject> object = NewInstance(cls);
    for (const TNeededSetting& setting : NeededSettings) {
        if (object && IsOrInherits(cls, setting.ClassName) && prop.Name != QLatin1String(setting.Name))
            SetEnumProp(object.get(), QString::fromLatin1(setting.Name), QString::fromLatin1(setting.Value));
    }
    return object;
}

// The first candidate the property keeps when it is written directly, and
// that is stored and no declared default: a value a definition must bring back.
std::optional<TCandidate> KeptValue(TClass cls, const TPropInfo& prop)
{
    std::unique_ptr<TObject> probe = Prepared(cls, prop);
    if (!probe)
        return std::nullopt;
    // A value the class refuses, in words or by an exception, is no value
    // to store.
    bool refused = false;
    const TDialogAnswerer previous = TDialogSeam::SetAnswerer([&refused](const TDialogRequest&) {
        refused = true;
        return TDialogAnswer(IDOK);
    });
    std::optional<TCandidate> kept;
    for (const TCandidate& candidate : Candidates(prop, prop.Getter(*probe))) {
        std::unique_ptr<TObject> object = Prepared(cls, prop);
        refused = false;
        try {
            prop.Setter(*object, candidate.Value);
        } catch (const Exception&) {
            continue;
        }
        // A declared default is not written, so only another value can come back.
        if (!refused && prop.Getter(*object) == candidate.Value && IsStoredProp(object.get(), &prop) &&
            !IsDefaultPropValue(prop, candidate.Value)) {
            kept = candidate;
            break;
        }
    }
    TDialogSeam::SetAnswerer(previous);
    return kept;
}

// The object's stored properties as a form or template holds them: its
// published properties and what it defines, without the components it owns
// (those a form stores as its own, each with its properties).
QByteArray Written(TObject* object)
{
    TBytesStream stream;
    {
        TWriter writer(stream);
        writer.WriteSignature();
        writer.WriteStr(object->ClassType()->ClassName());
        writer.WriteStr(QStringLiteral("Row"));
        writer.WriteProperties(dynamic_cast<TPersistent*>(object));
        writer.WriteListEnd();
        writer.WriteListEnd();
    }
    return stream.GetBytes();
}

// Reads a stored object into the object, as a form or template is read.
void ReadStored(TObject* object, const QByteArray& binary)
{
    TBytesStream stream(binary);
    TReader reader(stream);
    reader.SetPlaceholderMethods(true);
    if (auto* component = dynamic_cast<TComponent*>(object)) {
        reader.ReadRootComponent(component);
        return;
    }
    reader.ReadSignature();
    TFilerFlags flags;
    int32_t childPos = 0;
    QString className;
    QString name;
    reader.ReadComponentHeader(flags, childPos, className, name);
    while (!reader.EndOfList())
        reader.ReadProperty(dynamic_cast<TPersistent*>(object));
}

struct PublishedNames : ::testing::Test {
    UiTest::TUiApp App;

    PublishedNames() { RegisterProgramClasses(); }
};

TEST_F(PublishedNames, EveryListedNameIsPublished)
{
    TFailures missing;
    for (const TNameRow& row : AllRows()) {
        const TClass cls = row.Class();
        if (row.Kind == Published && !GetPropInfo(cls, QString::fromLatin1(row.Name)))
            missing.Add(cls, QString::fromLatin1(row.Name));
    }
    EXPECT_TRUE(missing.Empty()) << "not published:" << missing.Report();
}

TEST_F(PublishedNames, EveryStoredPropertyComesBackFromADefinition)
{
    TFailures lost;
    for (const TNameRow& row : AllRows()) {
        const TClass cls = row.Class();
        const TPropInfo* prop = row.Kind == Published ? GetPropInfo(cls, QString::fromLatin1(row.Name)) : nullptr;
        if (!prop || !prop->Setter || prop->Kind == tkMethod || prop->Kind == tkClass || prop->Kind == tkVariant ||
            IsAbstract(cls))
            continue;
        if (std::unique_ptr<TObject> fresh = Prepared(cls, *prop);
            fresh && prop->Default && IsStoredProp(fresh.get(), prop) && prop->Getter(*fresh) != *prop->Default) {
            // A definition leaves the declared default out, so a new object
            // must start with it, or that value is lost.
            lost.Add(cls, prop->Name + QStringLiteral(" (a new object differs from the declared default)"));
            continue;
        }
        const bool settled = std::any_of(std::begin(SettledValues), std::end(SettledValues), [&](const TSettledValue& s) {
            return IsOrInherits(cls, s.ClassName) && prop->Name == QLatin1String(s.Name);
        });
        const std::optional<TCandidate> kept = settled ? std::nullopt : KeptValue(cls, *prop);
        if (!kept)
            continue;
        const QString line = prop->Name + QStringLiteral(" = ") + kept->Text;
        std::unique_ptr<TObject> stored = Prepared(cls, *prop);
        prop->Setter(*stored, kept->Value);
        std::unique_ptr<TObject> object = NewInstance(cls);
        try {
            const QByteArray binary = Written(stored.get());
            if (!QString::fromUtf8(ObjectBinaryToText(binary)).contains(QStringLiteral("\n  ") + prop->Name + " = ")) {
                lost.Add(cls, line + QStringLiteral(" (not written)"));
                continue;
            }
            ReadStored(object.get(), binary);
        } catch (const Exception& e) {
            lost.Add(cls, line + QStringLiteral(" (") + e.Message() + QLatin1Char(')'));
            continue;
        }
        if (prop->Getter(*object) != kept->Value)
            lost.Add(cls, line);
    }
    EXPECT_TRUE(lost.Empty()) << "not brought back by a definition:" << lost.Report();
}

TEST_F(PublishedNames, EveryListedEventBindsByName)
{
    TFailures unbound;
    for (const TNameRow& row : AllRows()) {
        const TClass cls = row.Class();
        const TPropInfo* prop = row.Kind == Published ? GetPropInfo(cls, QString::fromLatin1(row.Name)) : nullptr;
        if (!prop || prop->Kind != tkMethod)
            continue;
        std::unique_ptr<TObject> object = NewInstance(cls);
        if (!object)
            continue;
        const QString handler = QStringLiteral("RowHandler");
        try {
            if (dynamic_cast<TComponent*>(object.get())) {
                const QString text = QStringLiteral("object Row: %1\n  %2 = %3\nend\n").arg(cls->ClassName(), prop->Name, handler);
                ReadStored(object.get(), ObjectTextToBinary(text.toUtf8()));
            } else {
                // An object inside a component binds as the component's own events do.
                SetMethodProp(object.get(), prop, TMethod{nullptr, prop->EventPlaceholder(handler)});
            }
        } catch (const Exception& e) {
            unbound.Add(cls, prop->Name + QStringLiteral(" (") + e.Message() + QLatin1Char(')'));
            continue;
        }
        if (GetMethodProp(object.get(), prop).Name() != handler)
            unbound.Add(cls, prop->Name);
    }
    EXPECT_TRUE(unbound.Empty()) << "not bound by name:" << unbound.Report();
}

TEST_F(PublishedNames, EveryAdapterDescribesItsNames)
{
    TFailures undescribed;
    for (const TNameRow& row : AllRows()) {
        if (row.Kind != Adapter)
            continue;
        const TClass cls = row.Class();
        const TraRTTIClass adapter = TraRTTIClassRegistry::GetRTTIClass(cls);
        TraPropRec rec;
        if (!adapter || !adapter->GetPropRec(cls, QString::fromLatin1(row.Name), rec))
            undescribed.Add(cls, QString::fromLatin1(row.Name));
    }
    EXPECT_TRUE(undescribed.Empty()) << "not described by the class's adapter:" << undescribed.Report();
}

} // namespace
