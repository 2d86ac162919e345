#pragma once
// The component model: persistent objects that can be assigned, components
// that own and free each other and hear of each other's death, owned
// collections of items, and the registry of classes by name that component
// streaming creates objects from.

#include "platform/core/System.h"
#include "platform/core/TypInfo.h"
#include "platform/rtl/StringList.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

// The component streaming (ComponentStream.h) reads and writes through these.
class TFiler;
class TReader;
class TWriter;

using TPersistentClass = TClass;
using TComponentClass = TClass;
using TCollectionItemClass = TClass;

class TPersistent : public TObject {
    VELMIRA_CLASS(TPersistent, TObject)

public:
    // Copies the source's state: asks the source to assign itself to this
    // object (AssignTo); EConvertError when neither side knows how.
    virtual void Assign(TPersistent* source);
    // The object that streams and names this one, if any.
    virtual TPersistent* GetOwner() const;
    // The dotted name the designer and the streaming use ("Form1.Label1").
    virtual QString GetNamePath() const;
    // Declares the values the object streams beside its published
    // properties, through TFiler::DefineProperty and DefineBinaryProperty.
    virtual void DefineProperties(TFiler* filer);

protected:
    virtual void AssignTo(TPersistent* dest);

private:
    [[noreturn]] void AssignError(TPersistent* source);
};

VELMIRA_ENUM(TComponentStateItem, uint8_t, csLoading, csReading, csWriting, csDestroying, csDesigning,
             csAncestor, csUpdating, csFixups, csFreeNotification, csInline, csDesignInstance)
using TComponentState = TSet<TComponentStateItem>;

VELMIRA_ENUM(TOperation, uint8_t, opInsert, opRemove)

// Text alignment, shared by fields, labels, grid columns and report controls.
VELMIRA_ENUM(TAlignment, uint8_t, taLeftJustify, taRightJustify, taCenter)

// A component is owned by its owner, which frees it (last inserted first) when
// it is freed itself. Components in different owners that refer to each other
// ask for free notification, so each hears (Notification with opRemove) when
// the other goes; an owner tells all its components of every component
// inserted into it or removed from it.
//
class TComponent;
using TGetChildProc = std::function<void(TComponent* child)>;

// The destructor marks the component csDestroying before it notifies and
// frees its components; a descendant whose own destructor must already see
// the flag calls Destroying() first.
class TComponent : public TPersistent {
    VELMIRA_CLASS(TComponent, TPersistent)

public:
    using TCreateArg = TComponent*;

    explicit TComponent(TComponent* owner);
    ~TComponent() override;

    TComponent* GetOwner() const override;
    QString GetNamePath() const override;

    const QString& GetName() const { return FName; }
    // A valid identifier or empty, unique (ignoring case) among the owner's
    // components; EComponentError otherwise.
    virtual void SetName(const QString& newName);
    intptr_t GetTag() const { return FTag; }
    void SetTag(intptr_t value) { FTag = value; }
    const TComponentState& GetComponentState() const { return FComponentState; }

    int32_t GetComponentCount() const { return static_cast<int32_t>(FComponents.size()); }
    // EListError for an index outside the list.
    TComponent* GetComponent(int32_t index) const;
    // The place in the owner's list, -1 without owner; setting it clamps.
    int32_t GetComponentIndex() const;
    void SetComponentIndex(int32_t value);
    // Counts the changes to the list of owned components other than a new one
    // at its end (one leaving, one moving): a reader that remembers the list
    // knows from an unchanged count that at most new ones came at the end.
    uint64_t GetComponentListReshapes() const { return FComponentListReshapes; }
    // The owned component of that name, ignoring case; null when none.
    TComponent* FindComponent(const QString& name) const;

    // Takes the component over (from its previous owner, if any).
    void InsertComponent(TComponent* component);
    // Lets the component go without freeing it; the caller then owns it.
    void RemoveComponent(TComponent* component);
    // Frees every owned component, the last inserted first.
    void DestroyComponents();
    // Marks this component and all it owns as being destroyed.
    void Destroying();

    // Links this component and the other so each is told when the other is freed.
    void FreeNotification(TComponent* component);
    void RemoveFreeNotification(TComponent* component);

    // Marks the component as being loaded from a stream; Loaded ends it.
    void Loading();
    virtual void Loaded();
    virtual void Updating();
    virtual void Updated();
    void SetDesigning(bool value, bool setChildren = true);

    // The streaming's parent, for components that live inside another one.
    virtual bool HasParent() const;
    virtual TComponent* GetParentComponent() const;
    virtual void SetParentComponent(TComponent* value);

    // Streaming. GetChildren hands the components written as children to
    // proc: the root gives the components it owns that have no streaming
    // parent. Children read from the stream are owned by GetChildOwner
    // (null: the reader's root) and get GetChildParent as parent.
    virtual void GetChildren(const TGetChildProc& proc, TComponent* root);
    virtual TComponent* GetChildOwner();
    virtual TComponent* GetChildParent();
    // True for a component that frees the children the streaming hangs
    // under it (a tree of nodes): they are read without owner, so a large
    // tree does not make its owner tell every new node to all the others.
    virtual bool FreesReadChildren() const;
    // A child read with a position asks to be put there; nothing by default.
    virtual void SetChildOrder(TComponent* child, int32_t order);
    // Reads or writes the component's properties and children.
    virtual void ReadState(TReader* reader);
    virtual void WriteState(TWriter* writer);
    // Streams the design position as "Left" and "Top".
    void DefineProperties(TFiler* filer) override;
    // The design position: left in the low 16 bits, top in the high 16 bits.
    int32_t GetDesignInfo() const { return FDesignInfo; }
    void SetDesignInfo(int32_t value) { FDesignInfo = value; }

protected:
    // Told of components inserted into or removed from the owner, and of the
    // death of linked components; passes the news on to the owned components.
    virtual void Notification(TComponent* component, TOperation operation);
    // For a component that looks at none of the components its owner owns
    // beside it: the owner tells it nothing of their coming and going, so an
    // owner of thousands of such components (a dataset's fields) does not
    // tell each of every other. Its Notification still hears of its own
    // linked components' death.
    void IgnoreSiblings();
    virtual void ChangeName(const QString& newName);
    virtual void ValidateRename(TComponent* component, const QString& curName, const QString& newName);

private:
    struct TNameIndex;

    void Insert(TComponent* component);
    void Remove(TComponent* component);
    // Owners of many components keep them by name as well (naming a new
    // component asks its owner whether the name is taken): indexed again
    // from the list, or dropped below the size that needs it.
    void IndexNames();
    void RemoveNotification(TComponent* component);
    void RemoveFreeNotifications();

    // The reader and writer mark the component csReading / csWriting.
    friend class TReader;
    friend class TWriter;

    TComponent* FOwner = nullptr;
    QString FName;
    intptr_t FTag = 0;
    int32_t FDesignInfo = 0;
    TComponentState FComponentState;
    std::vector<TComponent*> FComponents;
    std::unique_ptr<TNameIndex> FNameIndex;
    uint64_t FComponentListReshapes = 0;
    std::vector<TComponent*> FFreeNotifies;
    bool FIgnoresSiblings = false;
    // How many of FComponents ignore their siblings.
    size_t FIgnoringSiblings = 0;
};

// Letters (any alphabet), digits and "_", not starting with a digit: what
// component and method names may be.
bool IsValidIdent(const QString& ident);

// Builds a component through its class reference (the virtual constructor);
// the owner frees it, or the caller when there is no owner. EComponentError
// for a class that is no component class or cannot be built.
TComponent* CreateComponent(TComponentClass cls, TComponent* owner);
// Builds an object of a class whose constructor takes no argument.
std::unique_ptr<TObject> CreateObject(TClass cls);

class TCollectionItem;

// A list of items of one class that it owns and frees.
class TCollection : public TPersistent {
    VELMIRA_CLASS(TCollection, TPersistent)

public:
    // itemClass: TCollectionItem or a descendant (EArgumentException otherwise).
    explicit TCollection(TCollectionItemClass itemClass);
    ~TCollection() override;

    TCollectionItemClass GetItemClass() const { return FItemClass; }
    int32_t GetCount() const { return static_cast<int32_t>(FItems.size()); }
    // EListError for an index outside the list.
    TCollectionItem* GetItem(int32_t index) const;
    // Assigns the value to the item at that index.
    void SetItem(int32_t index, TCollectionItem* value);

    TCollectionItem* Add();
    // Inserts at 0..Count.
    TCollectionItem* Insert(int32_t index);
    void Delete(int32_t index);
    void Clear();
    TCollectionItem* FindItemID(int32_t id) const;

    // Updates are held back until the outermost EndUpdate.
    virtual void BeginUpdate();
    virtual void EndUpdate();

    void Assign(TPersistent* source) override;
    QString GetNamePath() const override;

protected:
    // Called after a change: item is the item that changed, or null when the
    // whole collection did.
    virtual void Update(TCollectionItem* item);
    void Changed();

private:
    friend class TCollectionItem;
    void InsertItem(TCollectionItem* item);
    void RemoveItem(TCollectionItem* item);
    // The owner's published property that holds this collection.
    QString PropName() const;

    TCollectionItemClass FItemClass;
    std::vector<TCollectionItem*> FItems;
    int32_t FNextID = 0;
    int32_t FUpdateCount = 0;
};

class TCollectionItem : public TPersistent {
    VELMIRA_CLASS(TCollectionItem, TPersistent)

public:
    using TCreateArg = TCollection*;

    // Joins the collection (which then frees the item) when one is given.
    explicit TCollectionItem(TCollection* collection);
    ~TCollectionItem() override;

    TCollection* GetOwner() const override;
    QString GetNamePath() const override;

    TCollection* GetCollection() const { return FCollection; }
    // Moves the item to another collection (which gives it a new ID), or out
    // of every collection when null; EListError when the collection takes
    // items of another class.
    void SetCollection(TCollection* value);
    // Unique in the collection and never reused.
    int32_t GetID() const { return FID; }
    int32_t GetIndex() const;
    // Moves the item; EListError for an index outside the list.
    void SetIndex(int32_t value);
    virtual QString GetDisplayName() const;
    virtual void SetDisplayName(const QString& value);

protected:
    // Tells the collection of a change of this item (or of all items).
    void Changed(bool allItems);

private:
    friend class TCollection;
    TCollection* FCollection = nullptr;
    int32_t FID = 0;
};

// A collection whose owner is known to the streaming and the designer.
class TOwnedCollection : public TCollection {
    VELMIRA_CLASS(TOwnedCollection, TCollection)

public:
    TOwnedCollection(TPersistent* owner, TCollectionItemClass itemClass);
    TPersistent* GetOwner() const override;

private:
    TPersistent* FOwner;
};

// A string list of the component model: lines, each with an optional
// object, that can be assigned, published as a property, handed to scripts
// and streamed. It is the platform's TStringList as well, so every routine
// that takes a TStringList& takes it too. The plain list has no virtual
// destructor: a TStrings is freed as itself, never through a TStringList*.
// Streaming keeps the lines as the value "Strings", a list of strings; in
// the text form "Lines.Strings = ('a' 'b')" for a property Lines.
class TStrings : public TPersistent, public TStringList {
    VELMIRA_CLASS(TStrings, TPersistent)

public:
    TStrings() = default;

    // From another TStrings its lines and objects; anything else as any
    // persistent object does.
    void Assign(TPersistent* source) override;
    // The lines and objects of any string list, as one change.
    void Assign(const TStringList& source);
    // "Strings", written when there are lines (or, against an ancestor,
    // when they differ from its lines).
    void DefineProperties(TFiler* filer) override;

private:
    void ReadData(TReader* reader);
    void WriteData(TWriter* writer);
};

// Classes known by name to the component streaming. Registering a class also
// registers its ancestors up to TPersistent; registering it again does
// nothing, while a different class of the same name raises EFilerError.
// Names are compared ignoring case. Safe to call from any thread.
void RegisterClass(TPersistentClass cls);
void RegisterClasses(std::initializer_list<TPersistentClass> classes);
void UnRegisterClass(TPersistentClass cls);
// EClassNotFound when no class of that name is registered.
TPersistentClass FindClass(const QString& className);
// Null when no class of that name is registered.
TPersistentClass GetClass(const QString& className);
