#pragma once
// The descriptions of a dataset's columns and indexes: field definitions
// (name, type, size, attributes and, for a nested table, the definitions of
// its columns) and index definitions (fields, options).

#include "platform/core/Classes.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <unordered_map>

class TComponent;
class TDataSet;
class TField;

// The platform's field types, in the platform's order.
VELMIRA_ENUM(TFieldType, uint8_t, ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat,
             ftCurrency, ftBCD, ftDate, ftTime, ftDateTime, ftBytes, ftVarBytes, ftAutoInc, ftBlob, ftMemo,
             ftGraphic, ftFmtMemo, ftParadoxOle, ftDBaseOle, ftTypedBinary, ftCursor, ftFixedChar,
             ftWideString, ftLargeint, ftADT, ftArray, ftReference, ftDataSet, ftOraBlob, ftOraClob, ftVariant,
             ftInterface, ftIDispatch, ftGuid, ftTimeStamp, ftFMTBcd, ftFixedWideChar, ftWideMemo,
             ftOraTimeStamp, ftOraInterval, ftLongWord, ftShortint, ftByte, ftExtended, ftConnection, ftParams,
             ftStream, ftTimeStampOffset, ftObject, ftSingle)

VELMIRA_ENUM(TFieldAttribute, uint8_t, faHiddenCol, faReadonly, faRequired, faLink, faUnNamed, faFixed)
using TFieldAttributes = TSet<TFieldAttribute, 8>;

VELMIRA_ENUM(TIndexOption, uint8_t, ixPrimary, ixUnique, ixDescending, ixCaseInsensitive, ixExpression,
             ixNonMaintained)
using TIndexOptions = TSet<TIndexOption, 8>;

// Names of fields, definitions and indexes compare ignoring case.
inline bool SameFieldName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Hashes a name alike for all the names SameFieldName takes for it, without
// building a folded copy.
struct TFieldNameHash {
    std::size_t operator()(const QString& name) const noexcept;
};

struct TFieldNameEqual {
    bool operator()(const QString& a, const QString& b) const { return SameFieldName(a, b); }
};

// ---------------------------------------------------------------------------
// Field definitions

class TFieldDefs;

class TFieldDef : public TCollectionItem {
    VELMIRA_CLASS(TFieldDef, TCollectionItem)

public:
    explicit TFieldDef(TCollection* collection);
    ~TFieldDef() override;

    QString GetDisplayName() const override { return FName; }
    void SetDisplayName(const QString& value) override { SetName(value); }

    const QString& GetName() const { return FName; }
    void SetName(const QString& value);
    TFieldType GetDataType() const { return FDataType; }
    void SetDataType(TFieldType value);
    int32_t GetSize() const { return FSize; }
    void SetSize(int32_t value);
    int32_t GetPrecision() const { return FPrecision; }
    void SetPrecision(int32_t value);
    TFieldAttributes GetAttributes() const { return FAttributes; }
    void SetAttributes(TFieldAttributes value);
    bool GetRequired() const { return FAttributes.Contains(faRequired); }
    void SetRequired(bool value);
    // The column's position among its table's columns, from 1.
    int32_t GetFieldNo() const { return GetIndex() + 1; }
    // The columns of a nested table (ftDataSet), created on first use.
    TFieldDefs* GetChildDefs();
    bool HasChildDefs() const;
    // The definitions this one belongs to.
    TFieldDefs* GetFieldDefs() const;

    void Assign(TPersistent* source) override;

    // A field of the class that stands for the data type, owned by owner and
    // attached to the dataset; EDatabaseError for a type no field stands for.
    TField* CreateField(TComponent* owner, TDataSet* dataSet);

private:
    void Rename(const QString& value);

    QString FName;
    TFieldType FDataType = ftUnknown;
    int32_t FSize = 0;
    int32_t FPrecision = 0;
    TFieldAttributes FAttributes;
    std::unique_ptr<TFieldDefs> FChildDefs;
};

class TFieldDefs : public TOwnedCollection {
    VELMIRA_CLASS(TFieldDefs, TOwnedCollection)

public:
    // owner: the dataset, or the parent definition of a nested table.
    explicit TFieldDefs(TPersistent* owner);
    ~TFieldDefs() override;

    TFieldDef* GetItems(int32_t index) const;
    TFieldDef* AddFieldDef();
    // Adds a definition; EDatabaseError when the name is empty or taken.
    TFieldDef* Add(const QString& name, TFieldType dataType, int32_t size = 0, bool required = false);
    // By name ignoring case; null / -1 when absent.
    TFieldDef* Find(const QString& name) const;
    int32_t IndexOf(const QString& name) const;
    // Like Find but raises EDatabaseError "Campo '%s' não encontrado".
    TFieldDef* FieldDefByName(const QString& name) const;
    // The dataset these definitions (or their outermost parent) belong to.
    TDataSet* GetDataSet() const;
    // The definition whose ChildDefs these are; null at the top.
    TFieldDef* GetParentDef() const;

private:
    friend class TFieldDef;
    // A definition of these took a new name, or goes.
    void Renamed(TFieldDef* def, const QString& old);
    void Leaving(const TFieldDef* def);

    // The named definitions by name, the first of a name: built whole when
    // a name is first sought, then kept as definitions are named, so that
    // adding N definitions, each sought by its name first, costs no N²
    // searches. One that goes, or a name taken twice, has it built again.
    mutable std::unordered_map<QString, TFieldDef*, TFieldNameHash, TFieldNameEqual> FIndex;
    mutable bool FIndexValid = false;
};

// ---------------------------------------------------------------------------
// Index definitions

class TIndexDef : public TCollectionItem {
    VELMIRA_CLASS(TIndexDef, TCollectionItem)

public:
    explicit TIndexDef(TCollection* collection);

    QString GetDisplayName() const override { return FName; }
    void SetDisplayName(const QString& value) override { SetName(value); }

    const QString& GetName() const { return FName; }
    void SetName(const QString& value);
    // Field names separated by ";".
    const QString& GetFields() const { return FFields; }
    void SetFields(const QString& value);
    TIndexOptions GetOptions() const { return FOptions; }
    void SetOptions(TIndexOptions value);
    // Fields (among Fields) sorted descending, and compared ignoring case.
    const QString& GetDescFields() const { return FDescFields; }
    void SetDescFields(const QString& value);
    const QString& GetCaseInsFields() const { return FCaseInsFields; }
    void SetCaseInsFields(const QString& value);

    void Assign(TPersistent* source) override;

private:
    QString FName;
    QString FFields;
    TIndexOptions FOptions;
    QString FDescFields;
    QString FCaseInsFields;
};

class TIndexDefs : public TOwnedCollection {
    VELMIRA_CLASS(TIndexDefs, TOwnedCollection)

public:
    explicit TIndexDefs(TDataSet* dataSet);

    TIndexDef* GetItems(int32_t index) const;
    TIndexDef* AddIndexDef();
    TIndexDef* Add(const QString& name, const QString& fields, TIndexOptions options);
    TIndexDef* Find(const QString& name) const;
    int32_t IndexOf(const QString& name) const;
};
