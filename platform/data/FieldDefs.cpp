/*
 * Holds the descriptions of a dataset's fields and indexes as collection items and turns a field
 * description into a live field component. Field definitions are looked up through a name index
 * that Find builds when first needed; each definition reports renames and its own destruction to
 * its collection, which then patches the index or marks it invalid for the next Find to rebuild.
 * Definitions can nest: a definition may own a child collection, whose dataset is found by
 * climbing back up the owners. Index definitions keep no such index and are searched by a plain
 * scan.
 */
#include "platform/data/FieldDefs.h"

#include "platform/data/DB.h"
#include "platform/data/Fields.h"

#include <utility>

namespace {

// Definitions are found by name, ignoring case.
template <class TDefs> int32_t IndexOfName(const TDefs& defs, const QString& name)
{
    // The first match wins, so among duplicate names the lowest position is returned.
    for (int32_t i = 0; i < defs.GetCount(); ++i)
        if (SameFieldName(defs.GetItems(i)->GetName(), name))
            return i;
    return -1;
}

template <class TDefs> auto FindByName(const TDefs& defs, const QString& name)
{
    const int32_t index = IndexOfName(defs, name);
    return index >= 0 ? defs.GetItems(index) : nullptr;
}

}  // namespace

// Names that compare alike have the same length and fold unit by unit (a
// surrogate pair to another pair); only where a unit folds to ASCII can it
// tell names apart, so every other unit counts as one and the same.
std::size_t TFieldNameHash::operator()(const QString& name) const noexcept
{
    std::size_t hash = static_cast<std::size_t>(name.size()) * 0x9E3779B97F4A7C15ull;
    for (const QChar unit : name) {
        const char16_t folded = unit.toCaseFolded().unicode();
        // The fold comes before the ASCII test because a unit outside ASCII can fold into it: the
        // Kelvin sign U+212A folds to "k" and must hash like "k" and "K". "É" and "é" both count
        // as 0x80; the collisions this allows are left to the map's comparison.
        hash = (hash ^ (folded < 0x80 ? folded : 0x80u)) * 0x100000001B3ull;
    }
    return hash;
}

// ---------------------------------------------------------------------------
// TFieldDef

VELMIRA_CLASS_INFO(TFieldDef, table)
{
    table.Property("Name", &TFieldDef::GetName, &TFieldDef::SetName);
    table.Property("Attributes", &TFieldDef::GetAttributes, &TFieldDef::SetAttributes).Default({});
    // HasChildDefs looks without creating anything, whereas GetChildDefs creates the collection on
    // its first call.
    table.Property("ChildDefs", &TFieldDef::GetChildDefs).Stored(&TFieldDef::HasChildDefs);
    table.Property("DataType", &TFieldDef::GetDataType, &TFieldDef::SetDataType).Default(ftUnknown);
    table.Property("Precision", &TFieldDef::GetPrecision, &TFieldDef::SetPrecision).Default(0);
    table.Property("Size", &TFieldDef::GetSize, &TFieldDef::SetSize).Default(0);
}

TFieldDef::TFieldDef(TCollection* collection) : TCollectionItem(collection) {}

TFieldDef::~TFieldDef()
{
    // Must happen in this destructor, while FName can still be read: Leaving looks the definition
    // up by name. A definition without a collection has nobody to tell.
    if (TFieldDefs* defs = GetFieldDefs())
        defs->Leaving(this);
}

void TFieldDef::Rename(const QString& value)
{
    // The new name is in place before the collection hears of it, since Renamed reads it from the
    // definition and gets only the old one as an argument. Changed is left to the caller, so
    // Assign can rename and still notify once.
    const QString old = std::exchange(FName, value);
    if (TFieldDefs* defs = GetFieldDefs())
        defs->Renamed(this, old);
}

void TFieldDef::SetName(const QString& value)
{
    Rename(value);
    Changed(false);
}

void TFieldDef::SetDataType(TFieldType value)
{
    FDataType = value;
    Changed(false);
}

void TFieldDef::SetSize(int32_t value)
{
    FSize = value;
    Changed(false);
}

void TFieldDef::SetPrecision(int32_t value)
{
    FPrecision = value;
    Changed(false);
}

void TFieldDef::SetAttributes(TFieldAttributes value)
{
    FAttributes = value;
    Changed(false);
}

void TFieldDef::SetRequired(bool value)
{
    if (value)
        FAttributes.Include(faRequired);
    else
        FAttributes.Exclude(faRequired);
    Changed(false);
}

TFieldDefs* TFieldDef::GetChildDefs()
{
    // Created on first use and owned by this definition. Passing this as the owner is what lets
    // GetParentDef and GetDataSet climb out of the child collection.
    if (!FChildDefs)
        FChildDefs = std::make_unique<TFieldDefs>(this);
    return FChildDefs.get();
}

bool TFieldDef::HasChildDefs() const
{
    return FChildDefs && FChildDefs->GetCount() > 0;
}

TFieldDefs* TFieldDef::GetFieldDefs() const
{
    // The unchecked cast relies on field definitions being placed only in a TFieldDefs. Null when
    // the definition belongs to no collection.
    return static_cast<TFieldDefs*>(GetCollection());
}

void TFieldDef::Assign(TPersistent* source)
{
    // A null source or one of another class gives null here and is left to the base class.
    auto* def = dynamic_cast<TFieldDef*>(source);
    if (!def) {
        inherited::Assign(source);
        return;
    }
    // Goes through Rename, not straight to FName, so that the collection's index follows the new
    // name.
    Rename(def->FName);
    FDataType = def->FDataType;
    FSize = def->FSize;
    FPrecision = def->FPrecision;
    FAttributes = def->FAttributes;
    // A source without children empties an existing child collection but does not destroy it, so
    // pointers obtained from GetChildDefs stay valid.
    if (def->HasChildDefs())
        GetChildDefs()->Assign(def->FChildDefs.get());
    else if (FChildDefs)
        FChildDefs->Clear();
    Changed(false);
}

TField* TFieldDef::CreateField(TComponent* owner, TDataSet* dataSet)
{
    // The data type alone picks the field class; a type that has none is reported with the field's
    // name and the type's name.
    TClass cls = FieldClassOf(FDataType);
    if (!cls)
        DatabaseError(QStringLiteral("Tipo de campo não suportado: '%1' (%2)").arg(FName, GetEnumName(FDataType)),
                      dataSet);
    auto* field = static_cast<TField*>(CreateComponent(cls, owner));
    field->SetFieldName(FName);
    // Size is passed on only for these types; an ftInteger definition with Size 4 leaves the new
    // field's size untouched.
    if (FDataType == ftString || FDataType == ftWideString || FDataType == ftBCD || IsBlobType(FDataType))
        field->SetSize(FSize);
    if (auto* bcd = dynamic_cast<TBCDField*>(field))
        bcd->SetPrecision(FPrecision);
    field->SetRequired(FAttributes.Contains(faRequired));
    field->SetReadOnly(FAttributes.Contains(faReadonly));
    field->SetVisible(!FAttributes.Contains(faHiddenCol));
    // Joins the dataset last, when name, size and flags are already set.
    field->SetDataSet(dataSet);
    return field;
}

// ---------------------------------------------------------------------------
// TFieldDefs

VELMIRA_CLASS_INFO(TFieldDefs, table) {}

TFieldDefs::TFieldDefs(TPersistent* owner) : TOwnedCollection(owner, TFieldDef::ClassInfo()) {}

// The definitions go while the index they tell of still stands.
TFieldDefs::~TFieldDefs()
{
    // No EndUpdate follows, since the collection itself is going away.
    BeginUpdate();
    Clear();
}

TFieldDef* TFieldDefs::GetItems(int32_t index) const
{
    return static_cast<TFieldDef*>(GetItem(index));
}

TFieldDef* TFieldDefs::AddFieldDef()
{
    // The index needs no change yet: unnamed definitions are not kept in it, and the later SetName
    // reports the name.
    return static_cast<TFieldDef*>(inherited::Add());
}

TFieldDef* TFieldDefs::Add(const QString& name, TFieldType dataType, int32_t size, bool required)
{
    // Both checks run before an item is created, so a refused name leaves the collection as it
    // was. The duplicate test ignores case: after "Id", "ID" is refused. SetName makes no such
    // test, so duplicates can still arise by renaming.
    if (name.isEmpty())
        DatabaseError(QStringLiteral("Nome de campo ausente"), GetDataSet());
    if (Find(name))
        DatabaseError(QStringLiteral("Nome de campo duplicado '%1'").arg(name), GetDataSet());
    TFieldDef* def = AddFieldDef();
    def->SetName(name);
    def->SetDataType(dataType);
    def->SetSize(size);
    def->SetRequired(required);
    return def;
}

int32_t TFieldDefs::IndexOf(const QString& name) const
{
    const TFieldDef* def = Find(name);
    return def ? def->GetIndex() : -1;
}

// Const, yet it may rebuild the cached index. Empty names are not indexed and take the scan
// instead. While building, try_emplace keeps the first definition of a name, which matches what
// the scan would return.
TFieldDef* TFieldDefs::Find(const QString& name) const
{
    if (name.isEmpty())
        return FindByName(*this, name);
    if (!FIndexValid) {
        FIndex.clear();
        for (int32_t i = 0; i < GetCount(); ++i)
            if (TFieldDef* def = GetItems(i); !def->GetName().isEmpty())
                FIndex.try_emplace(def->GetName(), def);
        FIndexValid = true;
    }
    const auto found = FIndex.find(name);
    return found == FIndex.end() ? nullptr : found->second;
}

// Patches the index where the outcome is certain and otherwise invalidates it. With "A", "B", "A"
// indexed, renaming the third to "C" just adds "C", as the "A" entry points to the first. Renaming
// the first to "C" invalidates, because "A" must now lead to the third. Renaming the third to "B"
// invalidates too, as the second holds that name. A newly added definition has an empty old name,
// so a run of Add calls with distinct names needs no rebuild.
void TFieldDefs::Renamed(TFieldDef* def, const QString& old)
{
    if (!FIndexValid)
        return;
    const auto before = old.isEmpty() ? FIndex.end() : FIndex.find(old);
    const auto taken = def->GetName().isEmpty() ? FIndex.end() : FIndex.find(def->GetName());
    // Another definition of the old name may come first now, or this one
    // before the one that held the new name.
    if ((before != FIndex.end() && before->second == def) || (taken != FIndex.end() && taken->second != def))
        FIndexValid = false;
    else if (!def->GetName().isEmpty())
        FIndex.try_emplace(def->GetName(), def);
}

void TFieldDefs::Leaving(const TFieldDef* def)
{
    // Only an entry pointing to this very definition would be left dangling. A later duplicate
    // that the index does not point to can go without a rebuild.
    if (!FIndexValid || def->GetName().isEmpty())
        return;
    const auto found = FIndex.find(def->GetName());
    if (found != FIndex.end() && found->second == def)
        FIndexValid = false;
}

TFieldDef* TFieldDefs::FieldDefByName(const QString& name) const
{
    // For callers that need the definition to exist: a missing name is reported as an error, where
    // Find answers null.
    TFieldDef* def = Find(name);
    if (!def)
        FieldNotFoundError(name, GetDataSet());
    return def;
}

TFieldDef* TFieldDefs::GetParentDef() const
{
    // Null for a top-level collection, whose owner is not a field definition.
    return dynamic_cast<TFieldDef*>(GetOwner());
}

TDataSet* TFieldDefs::GetDataSet() const
{
    // Climbs one level per call, from child collection to parent definition to the collection
    // holding it, until an owner is no field definition. The result is null if a parent stands in
    // no collection or the topmost owner is not a dataset.
    if (TFieldDef* parent = GetParentDef())
        return parent->GetFieldDefs() ? parent->GetFieldDefs()->GetDataSet() : nullptr;
    return dynamic_cast<TDataSet*>(GetOwner());
}

// ---------------------------------------------------------------------------
// TIndexDef, TIndexDefs

VELMIRA_CLASS_INFO(TIndexDef, table)
{
    table.Property("Name", &TIndexDef::GetName, &TIndexDef::SetName);
    table.Property("CaseInsFields", &TIndexDef::GetCaseInsFields, &TIndexDef::SetCaseInsFields);
    table.Property("DescFields", &TIndexDef::GetDescFields, &TIndexDef::SetDescFields);
    table.Property("Fields", &TIndexDef::GetFields, &TIndexDef::SetFields);
    table.Property("Options", &TIndexDef::GetOptions, &TIndexDef::SetOptions).Default({});
}

TIndexDef::TIndexDef(TCollection* collection) : TCollectionItem(collection) {}

void TIndexDef::SetName(const QString& value)
{
    FName = value;
    Changed(false);
}

void TIndexDef::SetFields(const QString& value)
{
    FFields = value;
    Changed(false);
}

void TIndexDef::SetOptions(TIndexOptions value)
{
    FOptions = value;
    Changed(false);
}

void TIndexDef::SetDescFields(const QString& value)
{
    FDescFields = value;
    Changed(false);
}

void TIndexDef::SetCaseInsFields(const QString& value)
{
    FCaseInsFields = value;
    Changed(false);
}

void TIndexDef::Assign(TPersistent* source)
{
    auto* def = dynamic_cast<TIndexDef*>(source);
    if (!def) {
        inherited::Assign(source);
        return;
    }
    // Fields are copied directly, not through the setters, so one change is notified instead of
    // five. No name index has to be told here.
    FName = def->FName;
    FFields = def->FFields;
    FOptions = def->FOptions;
    FDescFields = def->FDescFields;
    FCaseInsFields = def->FCaseInsFields;
    Changed(false);
}

VELMIRA_CLASS_INFO(TIndexDefs, table) {}

TIndexDefs::TIndexDefs(TDataSet* dataSet) : TOwnedCollection(dataSet, TIndexDef::ClassInfo()) {}

TIndexDef* TIndexDefs::GetItems(int32_t index) const
{
    return static_cast<TIndexDef*>(GetItem(index));
}

TIndexDef* TIndexDefs::AddIndexDef()
{
    return static_cast<TIndexDef*>(inherited::Add());
}

TIndexDef* TIndexDefs::Add(const QString& name, const QString& fields, TIndexOptions options)
{
    // Unlike TFieldDefs::Add, this accepts empty and repeated names; a search then returns the
    // first match.
    TIndexDef* def = AddIndexDef();
    def->SetName(name);
    def->SetFields(fields);
    def->SetOptions(options);
    return def;
}

int32_t TIndexDefs::IndexOf(const QString& name) const
{
    // Scans afresh on each call, so renaming or removing an index definition needs no bookkeeping.
    return IndexOfName(*this, name);
}

TIndexDef* TIndexDefs::Find(const QString& name) const
{
    return FindByName(*this, name);
}
