#pragma once
// Component streaming: a component with its published properties, the
// values it defines for itself and its children, recursively, in the binary
// form that form resources and report templates keep (ObjectText.h converts
// it to and from the text form).
//
// Binary form, all integers little-endian: the signature "TPF0", then per
// component an optional prefix byte (0xF0 | flags, then the child position
// as an integer value when ffChildPos is set), the class name and the
// component name as short strings (a length byte and UTF-8), the properties
// as (name, value) pairs ended by vaNull, the children in the same layout
// ended by vaNull. A value is a type byte (TValueType) and its payload.
//
// Component references and event handlers are resolved by name once the
// whole stream has been read, so a reference may name a component that the
// stream holds further down (a name no component answers to leaves the
// reference empty); Loaded is then called on every component read.

#include "platform/core/Classes.h"
#include "platform/rtl/Currency.h"
#include "platform/rtl/Variant.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class TCriticalSection;
class TStream;

VELMIRA_ENUM(TValueType, uint8_t, vaNull, vaList, vaInt8, vaInt16, vaInt32, vaExtended, vaString, vaIdent,
             vaFalse, vaTrue, vaBinary, vaSet, vaLString, vaNil, vaCollection, vaSingle, vaCurrency, vaDate,
             vaWString, vaInt64, vaUTF8String, vaDouble)

VELMIRA_ENUM(TFilerFlag, uint8_t, ffInherited, ffChildPos, ffInline)
using TFilerFlags = TSet<TFilerFlag, 8>;

using TReaderProc = std::function<void(TReader* reader)>;
using TWriterProc = std::function<void(TWriter* writer)>;
using TStreamProc = std::function<void(TStream& stream)>;

// What reader and writer share: the stream, the root whose components are
// referred to by plain name, and, while writing against an ancestor, the
// object whose values are not written again.
class TFiler {
public:
    explicit TFiler(TStream& stream);
    virtual ~TFiler();
    TFiler(const TFiler&) = delete;
    TFiler& operator=(const TFiler&) = delete;

    TStream& GetStream() const { return FStream; }
    TComponent* GetRoot() const { return FRoot; }
    void SetRoot(TComponent* value);
    // The component whose owned components are named without qualifier.
    TComponent* GetLookupRoot() const { return FLookupRoot; }
    // The object compared against while writing (null: the declared defaults).
    TPersistent* GetAncestor() const { return FAncestor; }
    void SetAncestor(TPersistent* value) { FAncestor = value; }

    // A value streamed under the name beside the published properties:
    // written by writeData when hasData, read by readData when the stream
    // holds the name. Either procedure may be empty.
    virtual void DefineProperty(const QString& name, const TReaderProc& readData,
                                const TWriterProc& writeData, bool hasData) = 0;
    // The same for a block of bytes (vaBinary).
    virtual void DefineBinaryProperty(const QString& name, const TStreamProc& readData,
                                      const TStreamProc& writeData, bool hasData) = 0;

protected:
    TStream& FStream;
    TComponent* FRoot = nullptr;
    TComponent* FLookupRoot = nullptr;
    TPersistent* FAncestor = nullptr;
};

class TReader : public TFiler {
public:
    explicit TReader(TStream& stream);
    ~TReader() override;

    // Hooks. OnError decides whether a failure while reading a property is
    // ignored (handled = true: the value is skipped); OnFindMethod may supply
    // a method the root does not publish (clear error then); OnSetName may
    // change the name given to a component read; OnReferenceName may change
    // the name of a referred component, once the whole stream has been read.
    std::function<void(TReader* reader, const QString& message, bool& handled)> OnError;
    std::function<void(TReader* reader, const QString& methodName, const TMethodInfo*& address, bool& error)>
        OnFindMethod;
    std::function<void(TReader* reader, TComponent* component, QString& name)> OnSetName;
    std::function<void(TReader* reader, QString& name)> OnReferenceName;

    TComponent* GetOwner() const { return FOwner; }
    void SetOwner(TComponent* value) { FOwner = value; }
    // Whether an event handler that neither the root nor OnFindMethod knows
    // is bound to a do-nothing placeholder keeping its name
    // (TPlaceholderMethod) instead of being an error. Off by default.
    bool GetPlaceholderMethods() const { return FPlaceholderMethods; }
    void SetPlaceholderMethods(bool value) { FPlaceholderMethods = value; }
    TComponent* GetParent() const { return FParent; }
    void SetParent(TComponent* value) { FParent = value; }
    int64_t GetPosition() const;
    void SetPosition(int64_t value);

    // Whole components. ReadRootComponent reads the signature and one
    // component into root (a new one, owned by the caller, when root is
    // null). ReadComponents reads a list of components, each after its
    // signature, up to the end of the list, owned by owner, with parent as
    // their parent, calling proc with each. Both resolve references and call
    // Loaded at the end.
    TComponent* ReadRootComponent(TComponent* root);
    void ReadComponents(TComponent* owner, TComponent* parent, const TGetChildProc& proc);
    // One component (a new one when component is null); a component marked
    // inherited is looked up by name among the owner's.
    TComponent* ReadComponent(TComponent* component);
    // What TComponent::ReadState does: the properties and the children.
    void ReadData(TComponent* instance);
    void ReadSignature();
    void ReadPrefix(TFilerFlags& flags, int32_t& childPos);
    // Prefix, class name and component name of a component.
    void ReadComponentHeader(TFilerFlags& flags, int32_t& childPos, QString& className, QString& name);
    // One (name, value) pair into the object; a dotted name goes through the
    // object properties it names.
    void ReadProperty(TPersistent* instance);
    // vaCollection's items, after the vaCollection byte.
    void ReadCollection(TCollection* collection);
    // Skips the rest of a component: its header too when skipHeader.
    void SkipComponent(bool skipHeader);

    // Values. ReadValue takes the type byte, NextValue peeks at it.
    TValueType ReadValue();
    TValueType NextValue();
    void CheckValue(TValueType value);
    void SkipValue();
    bool EndOfList();
    void ReadListBegin();
    void ReadListEnd();
    // A short string (property and component names).
    QString ReadStr();
    QString ReadPropName();
    // vaIdent, or the names of vaFalse, vaTrue, vaNil and vaNull.
    QString ReadIdent();
    int32_t ReadInteger();
    int64_t ReadInt64();
    // Any number; ReadCurrency keeps a vaCurrency amount exact.
    long double ReadFloat();
    float ReadSingle();
    double ReadDouble();
    Currency ReadCurrency();
    double ReadDate();
    QString ReadString();
    bool ReadBoolean();
    QChar ReadChar();
    QByteArray ReadBinary();
    // The member names of vaSet.
    QStringList ReadSetNames();
    Variant ReadVariant();

    // Asks OnError; raises EReadError with the message when not handled.
    void Error(const QString& message);
    // The root's published method, or what OnFindMethod supplies, or else,
    // with placeholder methods on, the placeholder of the event's signature.
    const TMethodInfo* FindMethod(TComponent* root, const QString& methodName,
                                  const TPropInfo* event = nullptr);

    void DefineProperty(const QString& name, const TReaderProc& readData, const TWriterProc& writeData,
                        bool hasData) override;
    void DefineBinaryProperty(const QString& name, const TStreamProc& readData, const TStreamProc& writeData,
                              bool hasData) override;

private:
    struct TFixup;
    class TDepthGuard;
    QByteArray ReadBytes(int64_t count);
    void SkipBytes(int64_t count);
    void SkipStr();
    void SkipPropName();
    int64_t ReadLength();
    void ReadPropValue(TPersistent* instance, const TPropInfo* prop);
    void ReadPropPath(TPersistent* instance, const QString& path);
    void ReadDataInner(TComponent* instance);
    void SetCompName(TComponent* component, const QString& name);
    TComponent* FindNestedComponent(const QString& name) const;
    void FixupReferences();
    void ResolveFixup(const TFixup& fixup);
    void AddLoaded(TComponent* component);
    std::vector<TComponent*> TakeLoaded();
    void CallLoaded();
    template <class F> void WithRoot(TComponent* root, TComponent* owner, TComponent* parent, F read);

    TComponent* FOwner = nullptr;
    TComponent* FParent = nullptr;
    QString FPropName;
    int FDepth = 0;
    bool FPlaceholderMethods = false;
    std::vector<TFixup> FFixups;
    // The components read, each once, in the order read; the set answers
    // "already there?" without a walk of the list for every component.
    std::vector<TComponent*> FLoaded;
    std::unordered_set<TComponent*> FLoadedSet;
};

// Integer types whose values have names (colours, cursors) convert
// between a value and its name with these.
using TIdentToInt = std::function<bool(const QString& ident, int32_t& value)>;
using TIntToIdent = std::function<bool(int32_t value, QString& ident)>;

class TWriter : public TFiler {
public:
    explicit TWriter(TStream& stream);
    ~TWriter() override;

    // The signature and the root with its children; with an ancestor only
    // what differs from it.
    void WriteDescendent(TComponent* root, TComponent* ancestor);
    void WriteRootComponent(TComponent* root);
    // A component (the root, or a child) through its WriteState.
    void WriteComponent(TComponent* component);
    // What TComponent::WriteState does: prefix, names, properties, children.
    void WriteData(TComponent* instance);
    void WriteSignature();
    void WritePrefix(const TFilerFlags& flags, int32_t childPos);
    // The published properties that differ from the default or ancestor,
    // then the values the object defines (DefineProperties).
    void WriteProperties(TPersistent* instance);
    void WriteCollection(TCollection* collection);

    // Values.
    void WriteValue(TValueType value);
    void WriteListBegin();
    void WriteListEnd();
    // A short string: UTF-8 cut to 255 bytes.
    void WriteStr(const QString& value);
    // The name with the dotted path of the object being written.
    void WritePropName(const QString& name);
    void WriteIdent(const QString& ident);
    // The smallest form: vaInt8, vaInt16, vaInt32, else vaInt64.
    void WriteInteger(int64_t value);
    void WriteFloat(long double value);
    void WriteSingle(float value);
    void WriteDouble(double value);
    void WriteCurrency(Currency value);
    void WriteDate(double value);
    // vaString, vaLString or vaUTF8String when UTF-8 is shorter than two
    // bytes per character, else vaWString.
    void WriteString(const QString& value);
    void WriteBoolean(bool value);
    void WriteBinary(const QByteArray& bytes);
    void WriteSet(const QStringList& names);
    void WriteVariant(const Variant& value);

    void DefineProperty(const QString& name, const TReaderProc& readData, const TWriterProc& writeData,
                        bool hasData) override;
    void DefineBinaryProperty(const QString& name, const TStreamProc& readData, const TStreamProc& writeData,
                              bool hasData) override;

private:
    void WriteRaw(const QByteArray& bytes);
    void WriteChildren(TComponent* instance);
    void WriteProperty(const TPropInfo* prop, const TPropValue& value);
    void WriteObjectProperty(const TPropInfo* prop, TObject* value);
    // The value to store, read once; none when the property is not stored.
    std::optional<TPropValue> StoredValue(TPersistent* instance, const TPropInfo* prop) const;
    // The property's integer-constant names, looked up once per writer.
    const TIntToIdent& IntToIdentOf(const TPropInfo* prop);
    static QString ComponentReference(const TComponent* component, const TComponent* root);
    QByteArray CollectionBytes(TCollection* collection);

    TComponent* FRootAncestor = nullptr;
    // The child position of the component being written; -1 for none.
    int32_t FChildPos = -1;
    QString FPropPath;
    std::unordered_map<const TPropInfo*, TIntToIdent> FIntToIdents;
};

// Integer types whose values have names (colours, cursors): written as
// identifiers when the value has a name. Registered by type name.
void RegisterIntegerConsts(const QString& typeName, TIdentToInt identToInt, TIntToIdent intToIdent);
TIdentToInt FindIdentToInt(const QString& typeName);
TIntToIdent FindIntToIdent(const QString& typeName);

// Top-level components (forms, data modules) that references qualified by
// another owner's name are resolved against; the finders are asked in order.
using TFindGlobalComponent = std::function<TComponent*(const QString& name)>;
void RegisterFindGlobalComponent(const TFindGlobalComponent& finder, const void* key);
void UnregisterFindGlobalComponent(const void* key);
TComponent* FindGlobalComponent(const QString& name);

// The lock held while components are read (ReadRootComponent and
// ReadComponents take it), so a reading thread sees names and references
// settle before another one looks; the thread holding it may take it again.
TCriticalSection& GlobalNameSpace();

// The signature and the component with its children.
void WriteComponentToStream(TStream& stream, TComponent* component);
// A component read from the stream's position: into instance, or a new one
// of the stream's class (registered for streaming), owned by the caller.
TComponent* ReadComponentFromStream(TStream& stream, TComponent* instance);
