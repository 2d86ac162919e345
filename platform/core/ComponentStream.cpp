/*
 * Turns a tree of components into a binary stream and back. TWriter writes a component's header,
 * then the properties that differ from their default or from an ancestor, then its children;
 * TReader reads the same layout and creates components by registered class name. References and
 * event handlers met while reading are queued, bound once the whole tree is in, and only then is
 * Loaded called. Owner, parent, ancestor and property path are members that each nesting level
 * changes and puts back. The registries at the end translate integer constants to names and find
 * components outside the tree.
 */
#include "platform/core/ComponentStream.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Threads.h"

#include <QHash>

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <utility>

// vaExtended carries the 80-bit x87 format, which is long double here.
static_assert(LDBL_MANT_DIG == 64 && sizeof(long double) >= 10,
              "long double must be the 80-bit extended type");

namespace {

// The array has a fifth byte, the terminator, but QByteArray(Signature) stops before it, so
// exactly four bytes are written and compared.
constexpr char Signature[] = "TPF0";
// Lists, collections and components count together: a depth of 200 still passes, 201 raises.
constexpr int MaxNesting = 200;

// Raised by TReader::Error, so an enclosing property does not report the
// same failure again.
class EReaderError : public EReadError {
public:
    using EReadError::EReadError;
};

// A property list ends with vaNull in the place where the next name's length byte would be, so a
// name of length zero can only be a broken stream.
[[noreturn]] void RaiseEmptyPropName()
{
    throw EReadError(QStringLiteral("nome de propriedade vazio"));
}

[[noreturn]] void RaiseInvalidValue()
{
    throw EReadError(QStringLiteral("Valor de propriedade inválido"));
}

// These are exactly the types ReadInt64 accepts; callers peek with NextValue and ask this before
// calling it.
bool IsIntegerValue(TValueType type)
{
    return type == vaInt8 || type == vaInt16 || type == vaInt32 || type == vaInt64;
}

// Used in error messages: a component goes by its own name, even when that is empty, anything else
// by its name path. The instance must not be null.
QString ObjectName(const TPersistent* instance)
{
    const auto* component = dynamic_cast<const TComponent*>(instance);
    return component ? component->GetName() : instance->GetNamePath();
}

// A class name may come qualified with its unit ("ppReport.TppReport");
// classes are registered by their plain name.
TPersistentClass FindStreamedClass(const QString& className)
{
    // In "ppReport.TppReport" the last dot is at 8, so the name starts at 9. Without a dot
    // lastIndexOf gives -1 and the whole name is taken from 0.
    return FindClass(className.mid(className.lastIndexOf(QLatin1Char('.')) + 1));
}

// Copies the bytes, so the result outlives the stream.
QByteArray MemoryBytes(TMemoryStream& stream)
{
    return QByteArray(static_cast<const char*>(stream.Memory()), static_cast<qsizetype>(stream.GetSize()));
}

// Puts a member back to the value it had, however the scope ends.
template <class T> class TKeep {
public:
    // Takes its copy of the value at construction, so it must be declared before the member is
    // changed, and it must not outlive that member.
    explicit TKeep(T& value) : FRef(value), FSaved(value) {}
    ~TKeep() { FRef = std::move(FSaved); }
    TKeep(const TKeep&) = delete;
    TKeep& operator=(const TKeep&) = delete;

private:
    T& FRef;
    T FSaved;
};

// Sets a value through the property's setter; EPropertyError for a
// read-only property.
void SetPropValue(TObject* instance, const TPropInfo* prop, const TPropValue& value)
{
    // Checked here because the setter is called directly. ReadPropValue comes this way for
    // Currency properties, so the amount does not pass through a floating-point type.
    if (!prop->HasSetter())
        throw EPropertyError(QStringLiteral("A propriedade %1 é somente leitura").arg(prop->Name));
    prop->Setter(*instance, value);
}

// Values by name, ignoring case because both sides lower the key. Setting a key again replaces its
// value. Get hands out a copy, so the caller uses it without the lock, and a default-constructed
// value when the key is not there.
template <class T> class TRegistry {
public:
    void Set(const QString& key, T value)
    {
        std::lock_guard lock(FLock);
        FItems.insert(LowerCase(key), std::move(value));
    }
    T Get(const QString& key)
    {
        std::lock_guard lock(FLock);
        return FItems.value(LowerCase(key));
    }

private:
    std::mutex FLock;
    QHash<QString, T> FItems;
};

// Built on first use, so other units may register constants from their static initializers
// whatever the order of initialization. An unknown type name gives a pair of empty converters,
// which callers must test.
TRegistry<std::pair<TIdentToInt, TIntToIdent>>& IntegerConsts()
{
    static TRegistry<std::pair<TIdentToInt, TIntToIdent>> registry;
    return registry;
}

// The key tells which entries to remove again; the order of Items is the order in which the
// finders are asked.
struct TGlobalFinders {
    std::mutex Lock;
    std::vector<std::pair<const void*, TFindGlobalComponent>> Items;
};

TGlobalFinders& GlobalFinders()
{
    static TGlobalFinders finders;
    return finders;
}

} // namespace

// ---------------------------------------------------------------------------
// TFiler

TFiler::TFiler(TStream& stream) : FStream(stream) {}

TFiler::~TFiler() = default;

// Both roots start out the same. FRoot is the fallback owner for children read and the root passed
// to GetChildren; FLookupRoot is where references and event handlers are looked up.
void TFiler::SetRoot(TComponent* value)
{
    FRoot = value;
    FLookupRoot = value;
}

// ---------------------------------------------------------------------------
// TReader

// A reference or an event handler read, bound once the whole stream is in.
struct TReader::TFixup {
    // Instance is the object that holds the property, for a dotted path the innermost one. It is a
    // plain pointer, so the queue must be dropped when a read fails and its objects may be freed.
    TPersistent* Instance;
    const TPropInfo* Prop;
    QString Name;
};

// Counts the nesting of lists, collections and components, so a crafted
// stream cannot exhaust the stack.
class TReader::TDepthGuard {
public:
    explicit TDepthGuard(TReader& reader) : FReader(reader)
    {
        // A constructor that throws gets no destructor call, so the count is taken back here
        // before raising.
        if (++FReader.FDepth > MaxNesting) {
            --FReader.FDepth;
            throw EReadError(QStringLiteral("aninhamento excessivo no fluxo"));
        }
    }
    ~TDepthGuard() { --FReader.FDepth; }
    TDepthGuard(const TDepthGuard&) = delete;
    TDepthGuard& operator=(const TDepthGuard&) = delete;

private:
    TReader& FReader;
};

TReader::TReader(TStream& stream) : TFiler(stream) {}

TReader::~TReader() = default;

int64_t TReader::GetPosition() const
{
    return FStream.GetPosition();
}

void TReader::SetPosition(int64_t value)
{
    FStream.SetPosition(value);
}

// The count is compared with what is left of the stream before memory is allocated, so a wrong
// length raises EReadError instead of reserving a huge buffer. Needs a stream that knows its size.
QByteArray TReader::ReadBytes(int64_t count)
{
    if (count < 0 || count > FStream.GetSize() - FStream.GetPosition())
        throw EReadError(QStringLiteral("fim inesperado do fluxo"));
    QByteArray bytes(static_cast<qsizetype>(count), Qt::Uninitialized);
    FStream.ReadBuffer(bytes.data(), count);
    return bytes;
}

// Skipping needs no copy of what it passes over; the same bounds hold.
void TReader::SkipBytes(int64_t count)
{
    if (count < 0 || count > FStream.GetSize() - FStream.GetPosition())
        throw EReadError(QStringLiteral("fim inesperado do fluxo"));
    FStream.Seek(count, soCurrent);
}

// For text with a one-byte length: names, identifiers and vaString. The length counts bytes, not
// characters.
void TReader::SkipStr()
{
    SkipBytes(FStream.ReadUInt8());
}

// Returned as 64 bits so that callers can double it for 16-bit text: 2,000,000,000 characters make
// 4,000,000,000 bytes, which would not fit an int32_t.
int64_t TReader::ReadLength()
{
    const int32_t length = FStream.ReadInt32();
    if (length < 0)
        throw EReadError(QStringLiteral("comprimento inválido %1").arg(length));
    return length;
}

// vaDouble is taken as the highest type; a type added after it needs this bound raised, or its
// values are rejected.
TValueType TReader::ReadValue()
{
    const uint8_t type = FStream.ReadUInt8();
    if (type > vaDouble)
        throw EReadError(QStringLiteral("tipo de valor inválido %1").arg(type));
    return static_cast<TValueType>(type);
}

// Peeks by stepping back one byte, so the stream must be seekable. The type byte is still to be
// consumed by whichever method reads the value.
TValueType TReader::NextValue()
{
    const TValueType type = ReadValue();
    FStream.Seek(-1, soCurrent);
    return type;
}

void TReader::CheckValue(TValueType value)
{
    if (ReadValue() != value)
        RaiseInvalidValue();
}

// Looks at the raw byte rather than calling NextValue, because the next byte may be a name's
// length or a component prefix, which need not be a valid value type. It consumes nothing: after
// the loop ReadListEnd must still take the end mark.
bool TReader::EndOfList()
{
    const uint8_t next = FStream.ReadUInt8();
    FStream.Seek(-1, soCurrent);
    return next == vaNull;
}

void TReader::ReadListBegin()
{
    CheckValue(vaList);
}

void TReader::ReadListEnd()
{
    CheckValue(vaNull);
}

// Passes over one whole value, type byte included, without needing the property it belongs to.
// ReadProperty relies on this to go on after a failed value, so each type must move exactly as far
// here as its reading method does.
void TReader::SkipValue()
{
    switch (ReadValue()) {
    case vaList: {
        TDepthGuard guard(*this);
        while (!EndOfList())
            SkipValue();
        ReadListEnd();
        return;
    }
    case vaInt8:
        SkipBytes(1);
        return;
    case vaInt16:
        SkipBytes(2);
        return;
    case vaInt32:
    case vaSingle:
        SkipBytes(4);
        return;
    // Ten bytes are stored, although a long double usually takes more in memory.
    case vaExtended:
        SkipBytes(10);
        return;
    case vaString:
    case vaIdent:
        SkipStr();
        return;
    case vaBinary:
    case vaLString:
    case vaUTF8String:
        SkipBytes(ReadLength());
        return;
    case vaWString:
        SkipBytes(ReadLength() * 2);
        return;
    // A set has no total length; its end is found only by reading names up to the empty one.
    case vaSet:
        ReadSetNames();
        return;
    case vaCollection: {
        TDepthGuard guard(*this);
        while (!EndOfList()) {
            // An item may be preceded by an integer, which is dropped here as in ReadCollection.
            if (IsIntegerValue(NextValue()))
                ReadInt64();
            ReadListBegin();
            while (!EndOfList()) {
                SkipStr();
                SkipValue();
            }
            ReadListEnd();
        }
        ReadListEnd();
        return;
    }
    case vaCurrency:
    case vaDate:
    case vaInt64:
    case vaDouble:
        SkipBytes(8);
        return;
    // For these the type byte is the whole value.
    case vaNull:
    case vaFalse:
    case vaTrue:
    case vaNil:
        return;
    }
}

// One length byte, then UTF-8; the counterpart of WriteStr.
QString TReader::ReadStr()
{
    return QString::fromUtf8(ReadBytes(FStream.ReadUInt8()));
}

QString TReader::ReadPropName()
{
    const QString name = ReadStr();
    if (name.isEmpty())
        RaiseEmptyPropName();
    return name;
}

void TReader::SkipPropName()
{
    const uint8_t length = FStream.ReadUInt8();
    if (length == 0)
        RaiseEmptyPropName();
    SkipBytes(length);
}

// Four names have a value type of their own and no text in the stream. Turning them back into
// names lets an enumeration value or a constant called "True" or "Null" be read like any other.
QString TReader::ReadIdent()
{
    switch (ReadValue()) {
    case vaIdent:
        return ReadStr();
    case vaFalse:
        return QStringLiteral("False");
    case vaTrue:
        return QStringLiteral("True");
    case vaNil:
        return QStringLiteral("nil");
    case vaNull:
        return QStringLiteral("Null");
    default:
        RaiseInvalidValue();
    }
}

// Accepts every integer width whatever the property's own type, because WriteInteger picks the
// narrowest: a 5 in a 64-bit property arrives as vaInt8.
int64_t TReader::ReadInt64()
{
    switch (ReadValue()) {
    case vaInt8:
        return FStream.ReadInt8();
    case vaInt16:
        return FStream.ReadInt16();
    case vaInt32:
        return FStream.ReadInt32();
    case vaInt64:
        return FStream.ReadInt64();
    default:
        RaiseInvalidValue();
    }
}

// A value outside 32 bits raises rather than losing its high bits: 3,000,000,000, stored as
// vaInt64, is refused.
int32_t TReader::ReadInteger()
{
    const int64_t value = ReadInt64();
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        RaiseInvalidValue();
    return static_cast<int32_t>(value);
}

// Integers are accepted too. The type is only peeked at first, since ReadInt64 wants to consume
// the type byte itself.
long double TReader::ReadFloat()
{
    const TValueType type = NextValue();
    if (IsIntegerValue(type))
        return static_cast<long double>(ReadInt64());
    ReadValue();
    switch (type) {
    case vaExtended: {
        long double value = 0;
        const QByteArray bytes = ReadBytes(10);
        // The ten stored bytes fill only the front of the variable; the rest keeps the zero it
        // started with.
        std::memcpy(&value, bytes.constData(), 10);
        return value;
    }
    case vaDouble:
    case vaDate:
        return FStream.ReadDouble();
    case vaSingle: {
        const uint32_t bits = FStream.ReadUInt32();
        float value = 0;
        // Takes over the bit pattern, not the number: 0x3F800000 becomes 1.0.
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    case vaCurrency:
        return Currency::FromRaw(FStream.ReadInt64()).ToExtended();
    default:
        RaiseInvalidValue();
    }
}

float TReader::ReadSingle()
{
    return static_cast<float>(ReadFloat());
}

double TReader::ReadDouble()
{
    return static_cast<double>(ReadFloat());
}

// A vaCurrency value is taken over as its raw integer, without rounding. Any other numeric type
// goes through ReadFloat, which is the usual case for published Currency properties: WriteProperty
// stores them as vaExtended.
Currency TReader::ReadCurrency()
{
    if (NextValue() != vaCurrency)
        return Currency(ReadFloat());
    ReadValue();
    return Currency::FromRaw(FStream.ReadInt64());
}

double TReader::ReadDate()
{
    return ReadDouble();
}

// vaString and vaLString hold Windows-1252 text. TWriter uses them only for ASCII, which reads the
// same in both encodings; other text it writes as UTF-8 or as 16-bit units.
QString TReader::ReadString()
{
    switch (ReadValue()) {
    case vaString:
        return DecodeWin1252(ReadBytes(FStream.ReadUInt8()));
    case vaLString:
        return DecodeWin1252(ReadBytes(ReadLength()));
    case vaUTF8String:
        return QString::fromUtf8(ReadBytes(ReadLength()));
    case vaWString: {
        const QByteArray bytes = ReadBytes(ReadLength() * 2);
        QString text(bytes.size() / 2, Qt::Uninitialized);
        // Puts each unit together from its low and high byte. The casts to uint8_t matter where
        // char is signed: the bytes E9 00 must give U+00E9, not U+FFE9.
        for (qsizetype i = 0; i < text.size(); ++i)
            text[i] = QChar(static_cast<char16_t>(static_cast<uint8_t>(bytes[2 * i]) |
                                                  static_cast<uint8_t>(bytes[2 * i + 1]) << 8));
        return text;
    }
    default:
        RaiseInvalidValue();
    }
}

bool TReader::ReadBoolean()
{
    const TValueType type = ReadValue();
    if (type != vaFalse && type != vaTrue)
        RaiseInvalidValue();
    return type == vaTrue;
}

// Exactly one UTF-16 unit: empty text raises, and so does a character beyond U+FFFF, which takes
// two.
QChar TReader::ReadChar()
{
    const QString text = ReadString();
    if (text.size() != 1)
        RaiseInvalidValue();
    return text.front();
}

QByteArray TReader::ReadBinary()
{
    CheckValue(vaBinary);
    return ReadBytes(ReadLength());
}

// Expects the vaSet byte to have been consumed already. The empty name that ends the list is
// consumed but not returned.
QStringList TReader::ReadSetNames()
{
    QStringList names;
    for (QString name = ReadStr(); !name.isEmpty(); name = ReadStr())
        names.append(name);
    return names;
}

// The type in the stream decides the type of the variant, except that an extended value becomes a
// double. The methods called consume the type byte themselves; only nil and Null, which have no
// reader of their own, are consumed here.
Variant TReader::ReadVariant()
{
    const TValueType type = NextValue();
    switch (type) {
    case vaNil:
    case vaNull:
        ReadValue();
        return type == vaNil ? Unassigned() : Null();
    case vaInt8:
    case vaInt16:
    case vaInt32:
        return Variant(ReadInteger());
    case vaInt64:
        return Variant(ReadInt64());
    case vaSingle:
        return Variant(ReadSingle());
    case vaExtended:
    case vaDouble:
        return Variant(ReadDouble());
    case vaCurrency:
        return Variant(ReadCurrency());
    case vaDate:
        return VarFromDateTime(ReadDate());
    case vaFalse:
    case vaTrue:
        return Variant(ReadBoolean());
    case vaString:
    case vaLString:
    case vaWString:
    case vaUTF8String:
        return Variant(ReadString());
    default:
        RaiseInvalidValue();
    }
}

void TReader::ReadSignature()
{
    if (ReadBytes(4) != QByteArray(Signature))
        throw EReadError(QStringLiteral("formato de fluxo inválido"));
}

// The prefix is optional. A byte from 0xF0 up is a prefix whose low three bits are the flags, so
// 0xF2 gives the bits 010; any other byte is already the length of the class name and is put back.
// Class names must therefore stay below 240 bytes. The position follows only with ffChildPos.
void TReader::ReadPrefix(TFilerFlags& flags, int32_t& childPos)
{
    flags = {};
    childPos = 0;
    const uint8_t prefix = FStream.ReadUInt8();
    if ((prefix & 0xF0) != 0xF0) {
        FStream.Seek(-1, soCurrent);
        return;
    }
    flags = TFilerFlags::FromBits(std::bitset<8>(prefix & 0x07));
    if (flags.Contains(ffChildPos))
        childPos = ReadInteger();
}

void TReader::ReadComponentHeader(TFilerFlags& flags, int32_t& childPos, QString& className, QString& name)
{
    ReadPrefix(flags, childPos);
    className = ReadStr();
    name = ReadStr();
}

// Returns only when OnError reports the error as handled, so callers must be able to go on after
// it. Otherwise it raises EReaderError, which ReadProperty and FixupReferences pass on without
// wrapping it in a second message.
void TReader::Error(const QString& message)
{
    bool handled = false;
    if (OnError)
        OnError(this, message, handled);
    if (!handled)
        throw EReaderError(message);
}

// Looks among the root's methods, then asks OnFindMethod, which is called even for a method that
// was found. Only if the name is still unresolved may a placeholder stand in, when placeholders
// are enabled and the event offers one.
const TMethodInfo* TReader::FindMethod(TComponent* root, const QString& methodName, const TPropInfo* event)
{
    const TMethodInfo* code = root ? root->MethodAddress(methodName) : nullptr;
    bool error = code == nullptr;
    if (OnFindMethod)
        OnFindMethod(this, methodName, code, error);
    if (error && FPlaceholderMethods && event && event->EventPlaceholder) {
        code = event->EventPlaceholder(methodName);
        error = false;
    }
    if (error)
        Error(QStringLiteral("O método %1 não foi encontrado").arg(methodName));
    // Reached after an error only if OnError handled it; null then tells ResolveFixup to leave the
    // event alone.
    return error ? nullptr : code;
}

// FPropName holds the one name ReadPropPath is looking for. A match clears it, which tells
// ReadPropPath the property was found and lets the definitions that follow return at once. It is
// cleared before readData because that may read properties of its own through the same member.
void TReader::DefineProperty(const QString& name, const TReaderProc& readData, const TWriterProc&, bool)
{
    if (FPropName.isEmpty() || !readData || !SameText(name, FPropName))
        return;
    FPropName.clear();
    readData(this);
}

void TReader::DefineBinaryProperty(const QString& name, const TStreamProc& readData, const TStreamProc&, bool)
{
    if (FPropName.isEmpty() || !readData || !SameText(name, FPropName))
        return;
    FPropName.clear();
    // The whole value is read before readData sees it, so a callback that reads too little or
    // tries to read too much does not shift the position in the main stream.
    TBytesStream bytes(ReadBinary());
    readData(bytes);
}

// Adds the object and property to the message of a failure and reports it through Error.
// EReaderError was reported further in, and EAbort is meant to stay silent, so both pass
// unchanged.
void TReader::ReadProperty(TPersistent* instance)
{
    const QString path = ReadPropName();
    const int64_t valueStart = GetPosition();
    try {
        ReadPropPath(instance, path);
    } catch (const EReaderError&) {
        throw;
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        // A name that no definition claimed is still set here; it is dropped so that it does not
        // stay pending.
        FPropName.clear();
        Error(QStringLiteral("Error reading %1%2%3: %4")
                  .arg(ObjectName(instance), QStringLiteral("."), path, e.Message()));
        // The error was handled, but the value may be half read. Going back to its start and
        // skipping it whole puts the stream at the next property.
        SetPosition(valueStart);
        SkipValue();
    }
}

// For "Font.Size" the object in the property Font is fetched and Size is read on it. Each part but
// the last must be a class property holding a TPersistent; a null object on the way ends in the
// same error as an unknown property.
void TReader::ReadPropPath(TPersistent* instance, const QString& path)
{
    const QStringList parts = path.split(QLatin1Char('.'));
    TPersistent* target = instance;
    for (qsizetype i = 0; i + 1 < parts.size() && target; ++i) {
        const TPropInfo* prop = GetPropInfo(target, parts[i]);
        target =
            prop && prop->Kind == tkClass ? dynamic_cast<TPersistent*>(GetObjectProp(target, prop)) : nullptr;
    }
    if (target) {
        if (const TPropInfo* prop = GetPropInfo(target, parts.last())) {
            ReadPropValue(target, prop);
            return;
        }
        // Not a published property, so the object is asked to declare its additional ones; a name
        // still set afterwards means none of them matched.
        FPropName = parts.last();
        target->DefineProperties(this);
        if (FPropName.isEmpty())
            return;
    }
    throw EReadError(QStringLiteral("A propriedade %1 não existe").arg(path));
}

// The kind of the property, not the type in the stream, picks the reading method, so a value of an
// unsuitable type raises. Component references and event handlers are not set here but queued in
// FFixups.
void TReader::ReadPropValue(TPersistent* instance, const TPropInfo* prop)
{
    switch (prop->Kind) {
    case tkInteger:
        // An integer may come as the name of a constant. That needs converters registered for the
        // property's type, and a name they do not know raises.
        if (NextValue() == vaIdent) {
            const TIdentToInt identToInt = FindIdentToInt(prop->TypeName());
            int32_t value = 0;
            if (!identToInt || !identToInt(ReadIdent(), value))
                RaiseInvalidValue();
            SetOrdProp(instance, prop, value);
        } else {
            int64_t value = ReadInt64();
            // WriteProperty stores an unsigned 32-bit value as the signed number with the same
            // bits. 4,294,967,295 arrives as -1, and adding 4,294,967,296 restores it.
            if (prop->OrdType == otULong && value < 0 && value >= std::numeric_limits<int32_t>::min())
                value += int64_t{1} << 32;
            SetOrdProp(instance, prop, value);
        }
        return;
    case tkChar:
    case tkWChar:
        SetOrdProp(instance, prop, ReadChar().unicode());
        return;
    case tkEnumeration:
        // Booleans count as enumerations here but are stored as vaFalse or vaTrue, so they are
        // told apart by their type info.
        if (prop->EnumType == TypeInfo<bool>()) {
            SetOrdProp(instance, prop, ReadBoolean());
        } else {
            const int32_t value = GetEnumValue(prop->EnumType, ReadIdent());
            if (value < 0)
                RaiseInvalidValue();
            SetOrdProp(instance, prop, value);
        }
        return;
    case tkSet:
        CheckValue(vaSet);
        // SetSetProp takes the set as text, so the names are joined with commas; an empty set
        // gives an empty text.
        SetSetProp(instance, prop, ReadSetNames().join(QLatin1Char(',')));
        return;
    case tkFloat:
        if (prop->FloatType == TFloatType::ftCurr)
            SetPropValue(instance, prop, ReadCurrency());
        else
            SetFloatProp(instance, prop, ReadFloat());
        return;
    case tkInt64:
        SetInt64Prop(instance, prop, ReadInt64());
        return;
    case tkString:
    case tkLString:
    case tkWString:
    case tkUString:
        SetStrProp(instance, prop, ReadString());
        return;
    case tkVariant:
        SetVariantProp(instance, prop, ReadVariant());
        return;
    case tkClass:
        switch (NextValue()) {
        case vaNil:
            ReadValue();
            SetObjectProp(instance, prop, nullptr);
            return;
        case vaCollection: {
            ReadValue();
            // The collection must already exist in the instance; it is filled, never created here.
            auto* collection = dynamic_cast<TCollection*>(GetObjectProp(instance, prop));
            if (!collection)
                RaiseInvalidValue();
            ReadCollection(collection);
            return;
        }
        case vaIdent: {
            // A name can stand only for a component, so the property's class must be TComponent or
            // a descendant. The component may come later in the stream, hence the queue.
            const TClass cls = prop->ClassType();
            if (!cls || !cls->InheritsFrom(TComponent::ClassInfo()))
                RaiseInvalidValue();
            FFixups.push_back({instance, prop, ReadIdent()});
            return;
        }
        default:
            RaiseInvalidValue();
        }
    case tkMethod:
        if (NextValue() == vaNil) {
            ReadValue();
            SetMethodProp(instance, prop, TMethod{});
        } else {
            FFixups.push_back({instance, prop, ReadIdent()});
        }
        return;
    default:
        RaiseInvalidValue();
    }
}

// The vaCollection byte has been consumed by the caller. The items read replace those present, and
// BeginUpdate holds back change notices until all are in.
void TReader::ReadCollection(TCollection* collection)
{
    TDepthGuard guard(*this);
    collection->BeginUpdate();
    try {
        collection->Clear();
        while (!EndOfList()) {
            // An integer before an item is accepted but ignored: items keep the order in which
            // they arrive.
            if (IsIntegerValue(NextValue()))
                ReadInt64();
            ReadListBegin();
            TCollectionItem* item = collection->Add();
            while (!EndOfList())
                ReadProperty(item);
            ReadListEnd();
        }
        ReadListEnd();
    } catch (...) {
        // Needed on failure as well, or the collection would hold its updates back for good.
        collection->EndUpdate();
        throw;
    }
    collection->EndUpdate();
}

// Follows the layout of WriteData: properties to an end mark, then children to an end mark. Pass
// false when the header has already been read.
void TReader::SkipComponent(bool skipHeader)
{
    TDepthGuard guard(*this);
    if (skipHeader) {
        TFilerFlags flags;
        int32_t childPos = 0;
        ReadPrefix(flags, childPos);
        SkipStr();
        SkipStr();
    }
    while (!EndOfList()) {
        SkipPropName();
        SkipValue();
    }
    ReadListEnd();
    while (!EndOfList())
        SkipComponent(true);
    ReadListEnd();
}

// OnSetName sees the name before SetName checks it, so a name that is already taken in the owner
// can still be changed.
void TReader::SetCompName(TComponent* component, const QString& name)
{
    QString newName = name;
    if (OnSetName)
        OnSetName(this, component, newName);
    component->SetName(newName);
}

// The component is the one passed in, or for an inherited one that of the same name in the current
// owner, or else a new one of the streamed class. It gets its name and parent before ReadState, so
// its properties are read with both in place.
TComponent* TReader::ReadComponent(TComponent* component)
{
    TDepthGuard guard(*this);
    TFilerFlags flags;
    int32_t childPos = 0;
    QString className, name;
    ReadComponentHeader(flags, childPos, className, name);
    const bool inherited = flags.Contains(ffInherited);
    TComponent* result = component;
    bool created = false;
    if (!result && inherited) {
        result = FOwner ? FOwner->FindComponent(name) : nullptr;
        if (!result)
            throw EReadError(QStringLiteral("O ancestral de %1 não foi encontrado").arg(name));
    } else if (!result) {
        result = CreateComponent(FindStreamedClass(className), FOwner);
        created = true;
    }
    try {
        result->Loading();
        // An inherited component keeps its name, which is what it was found by.
        if (!inherited)
            SetCompName(result, name);
        if (FParent)
            result->SetParentComponent(FParent);
        result->FComponentState.Include(csReading);
        result->ReadState(this);
        result->FComponentState.Exclude(csReading);
        // The position is asked for only after the component has been read in full, and only a
        // parent can give it one.
        if (flags.Contains(ffChildPos) && FParent)
            FParent->SetChildOrder(result, childPos);
    } catch (...) {
        // Only a component created here is freed; one passed in or inherited belongs to somebody
        // else and merely leaves the reading state.
        if (created)
            delete result;
        else
            result->FComponentState.Exclude(csReading);
        throw;
    }
    // Comes after ReadState, so the children read in it are already listed and their Loaded is
    // called before this one's.
    AddLoaded(result);
    return result;
}

// Reads the property list, then the list of children. Owner and parent are switched for the
// children only and return to this level's values at the end, also after an exception.
void TReader::ReadData(TComponent* instance)
{
    while (!EndOfList())
        ReadProperty(instance);
    ReadListEnd();
    const TKeep keepOwner(FOwner);
    const TKeep keepParent(FParent);
    // A null owner is deliberate when the instance frees its children itself; otherwise null from
    // GetChildOwner means the root owns them.
    FOwner = instance->FreesReadChildren() ? nullptr : instance->GetChildOwner();
    if (!FOwner && !instance->FreesReadChildren())
        FOwner = FRoot;
    FParent = instance->GetChildParent();
    while (!EndOfList())
        ReadComponent(nullptr);
    ReadListEnd();
}

// The frame around every read: sets the roots, clears what an earlier read left behind, runs read,
// binds the references and calls Loaded last, so that Loaded finds references already set. The
// global name space stays locked throughout, Loaded calls included.
template <class F> void TReader::WithRoot(TComponent* root, TComponent* owner, TComponent* parent, F read)
{
    const TCriticalSectionGuard lock(GlobalNameSpace());
    SetRoot(root);
    FOwner = owner;
    FParent = parent;
    FFixups.clear();
    TakeLoaded();
    try {
        read();
        FixupReferences();
    } catch (...) {
        // Both lists may point to components that were just freed, so they are emptied before the
        // exception goes on.
        FFixups.clear();
        TakeLoaded();
        throw;
    }
    CallLoaded();
}

// A null root is created from the class in the stream and passes to the caller on success; if
// reading fails, the unique_ptr frees it. A root passed in stays the caller's either way.
TComponent* TReader::ReadRootComponent(TComponent* root)
{
    ReadSignature();
    TFilerFlags flags;
    int32_t childPos = 0;
    QString className, name;
    ReadComponentHeader(flags, childPos, className, name);
    std::unique_ptr<TComponent> created;
    if (!root) {
        created.reset(CreateComponent(FindStreamedClass(className), nullptr));
        root = created.get();
    }
    WithRoot(root, root, nullptr, [&] {
        root->Loading();
        // A root that is being designed keeps the name it has.
        if (!root->GetComponentState().Contains(csDesigning))
            SetCompName(root, name);
        // Listed before its contents are read, so the root's Loaded is called first.
        AddLoaded(root);
        root->FComponentState.Include(csReading);
        try {
            root->ReadState(this);
        } catch (...) {
            root->FComponentState.Exclude(csReading);
            throw;
        }
        root->FComponentState.Exclude(csReading);
    });
    return created ? created.release() : root;
}

// Each component carries its own signature, and an end mark closes the series. proc gets a
// component as soon as it is read, when its references are not yet bound and Loaded has not been
// called.
void TReader::ReadComponents(TComponent* owner, TComponent* parent, const TGetChildProc& proc)
{
    WithRoot(owner, owner, parent, [&] {
        while (!EndOfList()) {
            ReadSignature();
            TComponent* component = ReadComponent(nullptr);
            if (proc)
                proc(component);
        }
        ReadListEnd();
    });
}

// The first part is tried as "Owner" for the lookup root, then as one of its components, then as
// the root's own name, then with the global finders. Later parts are looked up only in the
// component found so far; if one is missing, the result is null and no other candidate for the
// first part is tried.
TComponent* TReader::FindNestedComponent(const QString& name) const
{
    const QStringList parts = name.split(QLatin1Char('.'));
    TComponent* current = nullptr;
    if (SameText(parts.front(), QStringLiteral("Owner")))
        current = FLookupRoot;
    else if (FLookupRoot)
        current = FLookupRoot->FindComponent(parts.front());
    if (!current && FLookupRoot && SameText(FLookupRoot->GetName(), parts.front()))
        current = FLookupRoot;
    if (!current)
        current = FindGlobalComponent(parts.front());
    for (qsizetype i = 1; i < parts.size() && current; ++i)
        if (!SameText(parts[i], QStringLiteral("Owner")))
            current = current->FindComponent(parts[i]);
    return current;
}

// An event is bound to the lookup root as the object the method runs on, a reference to the
// component its name leads to.
void TReader::ResolveFixup(const TFixup& fixup)
{
    if (fixup.Prop->Kind == tkMethod) {
        if (const TMethodInfo* code = FindMethod(FLookupRoot, fixup.Name, fixup.Prop))
            SetMethodProp(fixup.Instance, fixup.Prop, TMethod{FLookupRoot, code});
        return;
    }
    // Asked only now, when every component of the stream has its name: a
    // reference may name a component further down that was renamed.
    QString name = fixup.Name;
    if (OnReferenceName)
        OnReferenceName(this, name);
    // A component that is not there (yet) leaves the reference empty.
    if (TComponent* component = FindNestedComponent(name))
        SetObjectProp(fixup.Instance, fixup.Prop, component);
}

void TReader::FixupReferences()
{
    // Taking the queue out first leaves FFixups empty, and the loop does not depend on what a
    // setter may add to it.
    const std::vector<TFixup> fixups = std::exchange(FFixups, {});
    for (const TFixup& fixup : fixups) {
        try {
            ResolveFixup(fixup);
        } catch (const EReaderError&) {
            throw;
        } catch (const Exception& e) {
            // If OnError handles this, the loop goes on with the next reference.
            Error(QStringLiteral("Error reading %1%2%3: %4")
                      .arg(ObjectName(fixup.Instance), QStringLiteral("."), fixup.Prop->Name, e.Message()));
        }
    }
}

// The set keeps a component from being listed twice, the vector keeps the order for CallLoaded.
void TReader::AddLoaded(TComponent* component)
{
    if (FLoadedSet.insert(component).second)
        FLoaded.push_back(component);
}

// Empties both containers together; WithRoot also calls it just for that.
std::vector<TComponent*> TReader::TakeLoaded()
{
    FLoadedSet.clear();
    return std::exchange(FLoaded, {});
}

void TReader::CallLoaded()
{
    const std::vector<TComponent*> loaded = TakeLoaded();
    for (TComponent* component : loaded)
        component->Loaded();
}

// ---------------------------------------------------------------------------
// TWriter

TWriter::TWriter(TStream& stream) : TFiler(stream) {}

TWriter::~TWriter() = default;

void TWriter::WriteRaw(const QByteArray& bytes)
{
    FStream.WriteBuffer(bytes.constData(), bytes.size());
}

// With an ancestor only the differences from it are written, otherwise the differences from the
// defaults. FRootAncestor keeps the ancestor's root for naming its references while FAncestor
// moves down the tree.
void TWriter::WriteDescendent(TComponent* root, TComponent* ancestor)
{
    FRootAncestor = ancestor;
    FAncestor = ancestor;
    SetRoot(root);
    WriteSignature();
    WriteComponent(root);
}

void TWriter::WriteRootComponent(TComponent* root)
{
    WriteDescendent(root, nullptr);
}

void TWriter::WriteComponent(TComponent* component)
{
    component->FComponentState.Include(csWriting);
    try {
        component->WriteState(this);
    } catch (...) {
        component->FComponentState.Exclude(csWriting);
        throw;
    }
    component->FComponentState.Exclude(csWriting);
}

void TWriter::WriteData(TComponent* instance)
{
    TFilerFlags flags;
    // An ancestor means the component already exists when this stream is read, so the flag makes
    // the reader look it up instead of creating it.
    if (FAncestor)
        flags.Include(ffInherited);
    // -1 means the child needs no position.
    if (FChildPos >= 0)
        flags.Include(ffChildPos);
    WritePrefix(flags, FChildPos);
    WriteStr(instance->ClassName());
    WriteStr(instance->GetName());
    WriteProperties(instance);
    WriteListEnd();
    WriteChildren(instance);
    WriteListEnd();
}

// Pairs each child with the ancestor's child of the same name, ignoring case, and writes it
// against that one. A child without a name or a partner is new: its FAncestor is null and it is
// written in full.
void TWriter::WriteChildren(TComponent* instance)
{
    std::vector<TComponent*> ancestorChildren;
    if (auto* ancestor = dynamic_cast<TComponent*>(FAncestor))
        ancestor->GetChildren([&](TComponent* child) { ancestorChildren.push_back(child); }, FRootAncestor);
    const TKeep keepAncestor(FAncestor);
    const TKeep keepChildPos(FChildPos);
    int32_t index = 0;
    instance->GetChildren(
        [&](TComponent* child) {
            const auto found =
                std::find_if(ancestorChildren.begin(), ancestorChildren.end(), [child](TComponent* c) {
                    return !child->GetName().isEmpty() && SameText(c->GetName(), child->GetName());
                });
            const bool inherited = found != ancestorChildren.end();
            FAncestor = inherited ? *found : nullptr;
            // A position is written only for an inherited child that has moved. If the ancestor
            // has A, B and the instance New, A, B, then A gets 1 and B gets 2, while New gets
            // none.
            FChildPos = inherited && found - ancestorChildren.begin() != index ? index : -1;
            WriteComponent(child);
            ++index;
        },
        FRoot);
}

void TWriter::WriteSignature()
{
    WriteRaw(QByteArray(Signature));
}

// Without flags nothing is written, and the reader finds the class name's length at once.
void TWriter::WritePrefix(const TFilerFlags& flags, int32_t childPos)
{
    if (flags.Empty())
        return;
    FStream.WriteUInt8(static_cast<uint8_t>(0xF0 | flags.Bits().to_ulong()));
    if (flags.Contains(ffChildPos))
        WriteInteger(childPos);
}

// Decides whether a property is written. Read-only properties and those whose stored condition is
// false are left out; the rest must differ from the ancestor's value, or from the default when
// there is no ancestor with that property. Objects are returned in any case, because
// WriteObjectProperty compares them itself.
std::optional<TPropValue> TWriter::StoredValue(TPersistent* instance, const TPropInfo* prop) const
{
    // The property comes from the instance's own class, so it always accepts
    // it. An object outside the model (a stream) has nothing a stream could
    // hold.
    if (!prop->HasSetter() || prop->Kind == tkPointer ||
        !(prop->StoredFn ? prop->StoredFn(*instance) : prop->StoredConst))
        return std::nullopt;
    TPropValue value = prop->Getter(*instance);
    if (prop->Kind == tkClass)
        return value;
    bool stored = false;
    if (!FAncestor || !prop->Accepts(FAncestor)) {
        stored = !IsDefaultPropValue(*prop, value);
    } else {
        const TPropValue ancestorValue = prop->Getter(*FAncestor);
        if (prop->Kind == tkMethod) {
            // Handlers are compared by name, since the ancestor's method is bound to a different
            // object.
            stored = std::get<TMethod>(value).Name() != std::get<TMethod>(ancestorValue).Name();
        } else if (prop->Kind == tkVariant) {
            const Variant& a = std::get<Variant>(value);
            const Variant& b = std::get<Variant>(ancestorValue);
            // The type counts too: an integer 1 and a double 1 are written as different.
            stored = VarType(a) != VarType(b) || VarCompareValue(a, b) != vrEqual;
        } else {
            stored = value != ancestorValue;
        }
    }
    if (!stored)
        return std::nullopt;
    return value;
}

// Published properties come first, then those the object declares itself through DefineProperties,
// which calls back into this writer.
void TWriter::WriteProperties(TPersistent* instance)
{
    for (const TPropInfo* prop : instance->ClassType()->Properties())
        if (const std::optional<TPropValue> value = StoredValue(instance, prop))
            WriteProperty(prop, *value);
    instance->DefineProperties(this);
}

// Remembers the converter for each property, an empty one included, so the locked registry is
// asked once per property. A converter registered after that is not noticed by this writer.
const TIntToIdent& TWriter::IntToIdentOf(const TPropInfo* prop)
{
    const auto found = FIntToIdents.find(prop);
    if (found != FIntToIdents.end())
        return found->second;
    return FIntToIdents.emplace(prop, FindIntToIdent(prop->TypeName())).first->second;
}

void TWriter::WriteProperty(const TPropInfo* prop, const TPropValue& value)
{
    // Objects are handled before the name is written, because it may turn out that nothing is to
    // be written, or several names with a path.
    if (prop->Kind == tkClass) {
        WriteObjectProperty(prop, std::get<TObject*>(value));
        return;
    }
    WritePropName(prop->Name);
    switch (prop->Kind) {
    case tkInteger: {
        // An unsigned 32-bit value keeps its bit pattern, so integer
        // properties never need more than vaInt32.
        const auto number = static_cast<int32_t>(std::get<int64_t>(value));
        const TIntToIdent& intToIdent = IntToIdentOf(prop);
        QString ident;
        if (intToIdent && intToIdent(number, ident))
            WriteIdent(ident);
        else
            WriteInteger(number);
        return;
    }
    case tkChar:
    case tkWChar:
        WriteString(QString(QChar(static_cast<char16_t>(std::get<int64_t>(value)))));
        return;
    case tkEnumeration:
        if (prop->EnumType == TypeInfo<bool>())
            WriteBoolean(std::get<int64_t>(value) != 0);
        else
            WriteIdent(GetEnumName(prop->EnumType, std::get<int64_t>(value)));
        return;
    case tkSet:
        // Without SkipEmptyParts an empty set would split into one empty name, which already ends
        // the set, and the real terminator after it would be read as something else.
        WriteSet(SetToString(prop->EnumType, std::get<TSetBits>(value))
                     .split(QLatin1Char(','), Qt::SkipEmptyParts));
        return;
    case tkFloat:
        if (const auto* amount = std::get_if<Currency>(&value))
            WriteFloat(amount->ToExtended());
        else
            WriteFloat(std::get<long double>(value));
        return;
    case tkInt64:
        WriteInteger(std::get<int64_t>(value));
        return;
    case tkVariant:
        WriteVariant(std::get<Variant>(value));
        return;
    case tkMethod: {
        const TMethod& method = std::get<TMethod>(value);
        // An event without a handler gets here when the ancestor has one; nil clears it on
        // reading.
        if (method.Assigned())
            WriteIdent(method.Name());
        else
            WriteValue(vaNil);
        return;
    }
    default:
        WriteString(std::get<QString>(value));
        return;
    }
}

// Components are written as references, collections as one value, and other persistent objects as
// separate properties under a dotted path. The order of the tests matters, because components and
// collections are persistent objects too. An object that is none of these writes nothing.
void TWriter::WriteObjectProperty(const TPropInfo* prop, TObject* value)
{
    const bool hasAncestor = FAncestor && prop->Accepts(FAncestor);
    TObject* ancestorValue = hasAncestor ? std::get<TObject*>(prop->Getter(*FAncestor)) : nullptr;
    if (!value) {
        // A missing object is worth writing only when the ancestor has one that must be cleared.
        if (ancestorValue) {
            WritePropName(prop->Name);
            WriteValue(vaNil);
        }
        return;
    }
    if (auto* component = dynamic_cast<TComponent*>(value)) {
        const QString reference = ComponentReference(component, FLookupRoot);
        auto* ancestorComponent = dynamic_cast<TComponent*>(ancestorValue);
        // Each component is named relative to its own root, so Label1 in the instance equals
        // Label1 in the ancestor although they are two objects.
        if (ancestorComponent && ComponentReference(ancestorComponent, FRootAncestor) == reference)
            return;
        WritePropName(prop->Name);
        if (reference.isEmpty())
            WriteValue(vaNil);
        else
            WriteIdent(reference);
        return;
    }
    if (auto* collection = dynamic_cast<TCollection*>(value)) {
        // A collection is an assigned object, so without an ancestor even an
        // empty one is written ("<>").
        const QByteArray bytes = CollectionBytes(collection);
        auto* ancestorCollection = dynamic_cast<TCollection*>(ancestorValue);
        if (!ancestorCollection || bytes != CollectionBytes(ancestorCollection)) {
            WritePropName(prop->Name);
            WriteRaw(bytes);
        }
        return;
    }
    if (auto* persistent = dynamic_cast<TPersistent*>(value)) {
        const TKeep keepAncestor(FAncestor);
        const TKeep keepPath(FPropPath);
        FAncestor = dynamic_cast<TPersistent*>(ancestorValue);
        // Sub-objects get no header of their own: Size in the object Font is written as
        // "Font.Size", which ReadPropPath takes apart again.
        FPropPath += prop->Name + QLatin1Char('.');
        WriteProperties(persistent);
    }
}

// By plain name among the root's components, "Owner" for the root itself,
// else qualified with the owner's name.
QString TWriter::ComponentReference(const TComponent* component, const TComponent* root)
{
    const TComponent* owner = component->GetOwner();
    if (owner && owner == root)
        return component->GetName();
    if (component == root)
        return QStringLiteral("Owner");
    if (owner && !owner->GetName().isEmpty() && !component->GetName().isEmpty())
        return owner->GetName() + QLatin1Char('.') + component->GetName();
    // Has a name but no named owner: the ".Owner" makes FindNestedComponent stop at the component
    // itself.
    if (!component->GetName().isEmpty())
        return component->GetName() + QStringLiteral(".Owner");
    // Nothing to refer to it by; WriteObjectProperty then writes nil.
    return {};
}

// Uses a writer of its own, so neither the ancestor nor the property path of this one affects the
// bytes. The root is passed on because references are named relative to it.
QByteArray TWriter::CollectionBytes(TCollection* collection)
{
    TMemoryStream stream;
    TWriter writer(stream);
    writer.SetRoot(FRoot);
    writer.WriteCollection(collection);
    return MemoryBytes(stream);
}

void TWriter::WriteCollection(TCollection* collection)
{
    WriteValue(vaCollection);
    {
        const TKeep keepAncestor(FAncestor);
        const TKeep keepPath(FPropPath);
        // Items are written in full and their property names start at the item, so ancestor and
        // path are set aside until the last item is done.
        FAncestor = nullptr;
        FPropPath.clear();
        for (int32_t i = 0; i < collection->GetCount(); ++i) {
            WriteListBegin();
            WriteProperties(collection->GetItem(i));
            WriteListEnd();
        }
    }
    WriteListEnd();
}

void TWriter::WriteValue(TValueType value)
{
    FStream.WriteUInt8(value);
}

void TWriter::WriteListBegin()
{
    WriteValue(vaList);
}

void TWriter::WriteListEnd()
{
    WriteValue(vaNull);
}

void TWriter::WriteStr(const QString& value)
{
    QByteArray bytes = value.toUtf8();
    if (bytes.size() > 255) {
        // Cut before the character that would not fit whole.
        qsizetype length = 255;
        // Bytes of the form 10xxxxxx continue a character. If a two-byte character lies at 254 and
        // 255, byte 255 is such a byte and the cut moves back to 254, dropping the character
        // whole.
        while (length > 0 && (static_cast<uint8_t>(bytes[length]) & 0xC0) == 0x80)
            --length;
        bytes.truncate(length);
    }
    FStream.WriteUInt8(static_cast<uint8_t>(bytes.size()));
    WriteRaw(bytes);
}

void TWriter::WritePropName(const QString& name)
{
    WriteStr(FPropPath.isEmpty() ? name : FPropPath + name);
}

// The counterpart of ReadIdent: these four names become bare value types. Their case is not kept,
// so "TRUE" reads back as "True".
void TWriter::WriteIdent(const QString& ident)
{
    if (SameText(ident, QStringLiteral("False")))
        WriteValue(vaFalse);
    else if (SameText(ident, QStringLiteral("True")))
        WriteValue(vaTrue);
    else if (SameText(ident, QStringLiteral("nil")))
        WriteValue(vaNil);
    else if (SameText(ident, QStringLiteral("Null")))
        WriteValue(vaNull);
    else {
        WriteValue(vaIdent);
        WriteStr(ident);
    }
}

// Picks the narrowest type that holds the value: 127 goes out as vaInt8, 128 as vaInt16, 40,000 as
// vaInt32.
void TWriter::WriteInteger(int64_t value)
{
    if (value >= std::numeric_limits<int8_t>::min() && value <= std::numeric_limits<int8_t>::max()) {
        WriteValue(vaInt8);
        FStream.WriteInt8(static_cast<int8_t>(value));
    } else if (value >= std::numeric_limits<int16_t>::min() && value <= std::numeric_limits<int16_t>::max()) {
        WriteValue(vaInt16);
        FStream.WriteInt16(static_cast<int16_t>(value));
    } else if (value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max()) {
        WriteValue(vaInt32);
        FStream.WriteInt32(static_cast<int32_t>(value));
    } else {
        WriteValue(vaInt64);
        FStream.WriteInt64(value);
    }
}

void TWriter::WriteFloat(long double value)
{
    WriteValue(vaExtended);
    char bytes[sizeof(long double)] = {};
    // Only the ten bytes that carry the number are written, not the padding of a long double.
    std::memcpy(bytes, &value, 10);
    FStream.WriteBuffer(bytes, 10);
}

void TWriter::WriteSingle(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    WriteValue(vaSingle);
    FStream.WriteUInt32(bits);
}

void TWriter::WriteDouble(double value)
{
    WriteValue(vaDouble);
    FStream.WriteDouble(value);
}

void TWriter::WriteCurrency(Currency value)
{
    WriteValue(vaCurrency);
    FStream.WriteInt64(value.Raw());
}

void TWriter::WriteDate(double value)
{
    WriteValue(vaDate);
    FStream.WriteDouble(value);
}

// Picks the shortest form. "café" takes 5 bytes in UTF-8 against 8 in 16-bit units and is written
// as vaUTF8String, while "€" takes 3 against 2 and goes out as vaWString. Pure ASCII is vaString
// up to 255 bytes and vaLString beyond that. Empty text meets the first condition (0 >= 0) and
// becomes a vaWString of length 0.
void TWriter::WriteString(const QString& value)
{
    const QByteArray utf8 = value.toUtf8();
    if (utf8.size() >= 2 * value.size()) {
        WriteValue(vaWString);
        FStream.WriteInt32(static_cast<int32_t>(value.size()));
        for (QChar c : value)
            FStream.WriteUInt16(c.unicode());
        return;
    }
    const bool ascii =
        std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<uint8_t>(c) < 128; });
    if (ascii && utf8.size() <= 255) {
        WriteValue(vaString);
        FStream.WriteUInt8(static_cast<uint8_t>(utf8.size()));
    } else {
        WriteValue(ascii ? vaLString : vaUTF8String);
        FStream.WriteInt32(static_cast<int32_t>(utf8.size()));
    }
    WriteRaw(utf8);
}

void TWriter::WriteBoolean(bool value)
{
    WriteValue(value ? vaTrue : vaFalse);
}

void TWriter::WriteBinary(const QByteArray& bytes)
{
    WriteValue(vaBinary);
    FStream.WriteInt32(static_cast<int32_t>(bytes.size()));
    WriteRaw(bytes);
}

// The empty name ends the set, so none of the names may be empty itself.
void TWriter::WriteSet(const QStringList& names)
{
    WriteValue(vaSet);
    for (const QString& name : names)
        WriteStr(name);
    WriteStr(QString());
}

// Ordinals are written at their narrowest width, so a 64-bit variant holding 5 reads back as a
// 32-bit one. Types without a case of their own are written as text.
void TWriter::WriteVariant(const Variant& value)
{
    if (VarIsOrdinal(VarType(value))) {
        WriteInteger(value.AsInt64());
        return;
    }
    switch (VarType(value)) {
    case varEmpty:
        WriteValue(vaNil);
        return;
    case varNull:
        WriteValue(vaNull);
        return;
    case varSingle:
        WriteSingle(static_cast<float>(value.AsDouble()));
        return;
    case varDouble:
        WriteDouble(value.AsDouble());
        return;
    case varCurrency:
        WriteCurrency(value.AsCurrency());
        return;
    case varDate:
        WriteDate(value.AsDateTime());
        return;
    case varBoolean:
        WriteBoolean(value.AsBoolean());
        return;
    default:
        WriteString(value.AsString());
        return;
    }
}

// writeData must write exactly one value: the reader takes whatever follows it for the next
// property name.
void TWriter::DefineProperty(const QString& name, const TReaderProc&, const TWriterProc& writeData,
                             bool hasData)
{
    if (!hasData || !writeData)
        return;
    WritePropName(name);
    writeData(this);
}

void TWriter::DefineBinaryProperty(const QString& name, const TStreamProc&, const TStreamProc& writeData,
                                   bool hasData)
{
    if (!hasData || !writeData)
        return;
    // The data is collected in memory first because its length has to be written before it.
    TMemoryStream data;
    writeData(data);
    WritePropName(name);
    WriteBinary(MemoryBytes(data));
}

// ---------------------------------------------------------------------------
// Registries and stream helpers

void RegisterIntegerConsts(const QString& typeName, TIdentToInt identToInt, TIntToIdent intToIdent)
{
    // Registering a type name again replaces both converters.
    IntegerConsts().Set(typeName, {std::move(identToInt), std::move(intToIdent)});
}

TIdentToInt FindIdentToInt(const QString& typeName)
{
    return IntegerConsts().Get(typeName).first;
}

TIntToIdent FindIntToIdent(const QString& typeName)
{
    return IntegerConsts().Get(typeName).second;
}

void RegisterFindGlobalComponent(const TFindGlobalComponent& finder, const void* key)
{
    std::lock_guard lock(GlobalFinders().Lock);
    GlobalFinders().Items.emplace_back(key, finder);
}

// Removes every finder registered under the key, and does nothing if there is none.
void UnregisterFindGlobalComponent(const void* key)
{
    std::lock_guard lock(GlobalFinders().Lock);
    auto& items = GlobalFinders().Items;
    items.erase(
        std::remove_if(items.begin(), items.end(), [key](const auto& item) { return item.first == key; }),
        items.end());
}

// The finders are copied under the lock and called without it, so a finder may itself search or
// register without blocking on the lock. They are asked in the order of registration and the first
// component found wins.
TComponent* FindGlobalComponent(const QString& name)
{
    std::vector<TFindGlobalComponent> finders;
    {
        std::lock_guard lock(GlobalFinders().Lock);
        for (const auto& item : GlobalFinders().Items)
            finders.push_back(item.second);
    }
    for (const TFindGlobalComponent& finder : finders)
        if (TComponent* component = finder(name))
            return component;
    return nullptr;
}

// One lock for the whole process, held by each TReader for the length of a read.
TCriticalSection& GlobalNameSpace()
{
    static TCriticalSection lock;
    return lock;
}

void WriteComponentToStream(TStream& stream, TComponent* component)
{
    TWriter writer(stream);
    writer.WriteRootComponent(component);
}

// The stream must stand at the signature. With a null instance the component is created and the
// caller owns it.
TComponent* ReadComponentFromStream(TStream& stream, TComponent* instance)
{
    TReader reader(stream);
    return reader.ReadRootComponent(instance);
}
