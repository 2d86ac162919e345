/*
 * Keeps a report's layers in stacking order, ties them to the page style band and moves a single
 * layer to and from a layer file. The layers are children of the container and a layer finds its
 * report through that container, while its components stay in the report's bands and are collected
 * from there on demand. Page layers and the page style bring each other in and take each other
 * away, through RemoveChild, SetLayerType and the band events the container listens to. A load
 * reads the file into a second layer under a temporary owner; only after success does Transfer
 * empty the real layer and place the new components in the report's bands. The last part gives
 * scripts the layers by name and by index.
 */
#include "report/model/ppDesignLayer.h"

#include "platform/core/ComponentStream.h"
#include "platform/core/ObjectText.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Streams.h"
#include "report/foundation/ppRTTINames.h"
#include "report/foundation/ppUtils.h"
#include "report/model/ppBands.h"
#include "report/model/ppClass.h"

#include <QScopeGuard>

namespace {

// While a stream is being read, the values and the child order come from the stream. The setters
// and AddChild ask this first and then leave out their side effects, such as creating a page
// style, showing components or moving a new layer to the back.
bool ReadingOrLoading(const TComponent* aComponent)
{
    return aComponent->GetComponentState().Contains(csReading) ||
           aComponent->GetComponentState().Contains(csLoading);
}

} // namespace

// ---------------------------------------------------------------------------
// TppDesignLayer

VELMIRA_CLASS_INFO(TppDesignLayer, table)
{
    // A value equal to its default is left out of the stream, so a reader sees only what the
    // constructor left there. The defaults of ComponentOptions, LayerOptions and Visible therefore
    // have to stay equal to the initializers of their fields.
    table.Property("ComponentOptions", &TppDesignLayer::GetComponentOptions, &TppDesignLayer::SetComponentOptions)
        .Default(TppComponentOptions{coAdd, coDelete, coSelect, coMove});
    table.Property("LayerOptions", &TppDesignLayer::GetLayerOptions, &TppDesignLayer::SetLayerOptions)
        .Default(TppLayerOptions{loSelect, loRename, loVisible, loDelete, loLoad, loSave});
    // Not stored as a property: the place is written by DefineProperties as "Index", which is kept
    // aside in FSaveIndex until Convert uses it.
    table.Property("OrderIndex", &TppDesignLayer::GetOrderIndex, &TppDesignLayer::SetOrderIndex).Stored(false);
    table.Property("UserName", &TppDesignLayer::GetUserName, &TppDesignLayer::SetUserName);
    table.Property("Visible", &TppDesignLayer::GetVisible, &TppDesignLayer::SetVisible).Default(true);
}

TppDesignLayer::TppDesignLayer(TComponent* aOwner) : TppRelative(aOwner) {}

// The list is emptied before the first delete: a component being freed reports back through
// Notify, which erases from FSaveComponentList, and that must not be the vector this loop walks.
TppDesignLayer::~TppDesignLayer()
{
    // Components read from a file that never reached a band go with it.
    for (TppComponent* component : std::exchange(FSaveComponentList, {}))
        delete component;
}

// Created on first use and kept for the layer's lifetime. Root and report settings are applied
// again on each call, so a setting a caller wants to differ has to be made after fetching the
// template, as ppSaveDesignLayer does.
TppDesignLayerTemplate* TppDesignLayer::GetTemplate()
{
    if (!FTemplate)
        FTemplate = std::make_unique<TppDesignLayerTemplate>(this);
    // BeforeLoad points the root at its temporary owner, so the layer's real owner is set here
    // anew.
    FTemplate->SetRoot(GetOwner());
    if (TppCustomReport* report = GetReport())
        FTemplate->InitializeSettings(report->GetTemplate());
    return FTemplate.get();
}

TppDesignLayer* TppDesignLayer::CreateBandLayer(TComponent* aOwner)
{
    auto* layer = new TppDesignLayer(aOwner);
    // The type is set directly and before the name, because GetDefaultUserName takes both the
    // prefix and the count from it. CreatePageLayer can skip this step since ltPage is the field's
    // initial value.
    layer->FLayerType = ltBanded;
    layer->SetUserName(layer->GetDefaultUserName());
    return layer;
}

TppDesignLayer* TppDesignLayer::CreatePageLayer(TComponent* aOwner)
{
    auto* layer = new TppDesignLayer(aOwner);
    layer->SetUserName(layer->GetDefaultUserName());
    return layer;
}

TppDesignLayers* TppDesignLayer::GetLayers() const
{
    return dynamic_cast<TppDesignLayers*>(GetParent());
}

// A report found here implies that GetLayers gave a container as well; SetLayerType relies on this
// when it uses the container after checking only the report.
TppCustomReport* TppDesignLayer::GetReport() const
{
    TppDesignLayers* layers = GetLayers();
    return layers ? layers->GetReport() : nullptr;
}

TppDesignLayer* TppDesignLayer::GetNextSibling() const
{
    TppDesignLayers* layers = GetLayers();
    const int32_t index = GetIndex();
    // The index is checked because a layer without a place has -1, and -1 + 1 would wrongly give
    // the first layer as its sibling.
    return layers && index >= 0 ? layers->GetItemForIndex(index + 1) : nullptr;
}

// Counts the owner's other layers of the same type and starts one above that. With two other page
// layers the first try is PageLayer3; if IsValidUserName refuses it, PageLayer4 follows. Without
// an owner there is nothing to count and the name stays empty.
QString TppDesignLayer::GetDefaultUserName()
{
    const TComponent* owner = GetOwner();
    if (!owner)
        return {};
    int32_t number = 1;
    for (int32_t i = 0; i < owner->GetComponentCount(); ++i)
        if (auto* other = dynamic_cast<TppDesignLayer*>(owner->GetComponent(i));
            other && other != this && other->FLayerType == FLayerType)
            ++number;
    const QString prefix = FLayerType == ltBanded ? QStringLiteral("BandLayer") : QStringLiteral("PageLayer");
    while (!IsValidUserName(prefix + QString::number(number)))
        ++number;
    return prefix + QString::number(number);
}

void TppDesignLayer::GetBands(std::vector<TppBand*>& aList) const
{
    TppCustomReport* report = GetReport();
    if (!report)
        return;
    for (int32_t i = 0; i < report->GetBandCount(); ++i) {
        TppBand* band = report->GetTheBand(i);
        // Both sides are yes-or-no answers: a page layer takes the bands that are page styles, a
        // band layer those that are not.
        if ((dynamic_cast<TppPageStyle*>(band) != nullptr) == (FLayerType == ltPage))
            aList.push_back(band);
    }
}

void TppDesignLayer::GetComponents(TppComponentCollection& aList) const
{
    std::vector<TppBand*> bands;
    GetBands(bands);
    for (TppBand* band : bands)
        band->GetComponentsForDesignLayer(this, aList);
}

bool TppDesignLayer::IsValidLayerOption(TppLayerOptionType aOption) const
{
    const TComponentState& state = GetComponentState();
    // This comes before the designing check, so it holds in the designer too. For such a layer
    // only loSelect and loVisible are granted, and they are granted whatever FLayerOptions
    // contains.
    if (state.Contains(csAncestor) || state.Contains(csInline))
        return aOption != loRename && aOption != loDelete && aOption != loLoad && aOption != loSave;
    return state.Contains(csDesigning) || FLayerOptions.Contains(aOption);
}

bool TppDesignLayer::IsValidComponentOption(TppComponentOptionType aOption) const
{
    return GetComponentState().Contains(csDesigning) || FComponentOptions.Contains(aOption);
}

// Does nothing while the layer is read; the stream's type goes straight into FLayerType in
// DefineProperties. Outside a report only the field changes.
void TppDesignLayer::SetLayerType(TppLayerType aValue)
{
    if (aValue == FLayerType || ReadingOrLoading(this))
        return;
    // Stored before the container is asked below, so that a layer just turned into a band layer no
    // longer counts as the default page layer.
    FLayerType = aValue;
    TppDesignLayers* layers = GetLayers();
    TppCustomReport* report = GetReport();
    if (!report)
        return;
    if (aValue == ltPage)
        ppCreatePageStyle(report);
    else if (!layers->GetDefaultPageLayer())
        ppFreePageStyle(report);
}

void TppDesignLayer::SetVisible(bool aValue)
{
    if (aValue == FVisible)
        return;
    FVisible = aValue;
    // Components being read bring their own visibility, so only the layer's field is set here.
    if (ReadingOrLoading(this))
        return;
    TppComponentCollection components;
    GetComponents(components);
    for (int32_t i = 0; i < components.GetCount(); ++i)
        components.GetItemForIndex(i)->SetVisible(aValue);
}

void TppDesignLayer::SetOrderIndex(int32_t aValue)
{
    TppDesignLayers* layers = GetLayers();
    // The last place belongs to the foreground. With four layers the accepted values are 0 to 2; 3
    // is refused, and so is moving the layer that is now at 3.
    if (!layers || aValue < 0 || aValue >= layers->GetCount() - 1 || layers->GetForeground() == this)
        return;
    layers->MoveChild(GetIndex(), aValue);
}

// Components don't become children of the layer. They wait in FSaveComponentList, once each, until
// PlaceSavedComponents gives them a band; other relatives take the normal path.
void TppDesignLayer::AddChild(TppRelative* aChild)
{
    auto* component = dynamic_cast<TppComponent*>(aChild);
    if (!component) {
        inherited::AddChild(aChild);
        return;
    }
    if (std::find(FSaveComponentList.begin(), FSaveComponentList.end(), component) == FSaveComponentList.end())
        FSaveComponentList.push_back(component);
    // Asks for the component's removal notice, on which Notify drops it from the list. Without it
    // a component freed early would leave a dangling pointer for Transfer or the destructor.
    AddNotify(component);
}

// A component the reader gives up on is freed before it reaches a band.
void TppDesignLayer::Notify(TppCommunicator* aCommunicator, TppOperationType aOperation)
{
    inherited::Notify(aCommunicator, aOperation);
    if (aOperation == ppopRemove)
        std::erase(FSaveComponentList, aCommunicator);
}

void TppDesignLayer::GetOtherChildren(const TppGetChildProc& aProc, TComponent* aRoot)
{
    inherited::GetOtherChildren(aProc, aRoot);
    // The flag is set only between BeforeSave and AfterSave of the layer's own template. In other
    // saves the components are not reported as the layer's children.
    if (!FSaveComponentsFlag)
        return;
    TppComponentCollection components;
    GetComponents(components);
    // A component inside a region is skipped, because it goes out with its region and would
    // otherwise be written twice.
    for (int32_t i = 0; i < components.GetCount(); ++i)
        if (!components.GetItemForIndex(i)->GetRegion())
            aProc(components.GetItemForIndex(i));
}

// Members of a region go with their region.
void TppDesignLayer::FreeComponents()
{
    TppComponentCollection components;
    GetComponents(components);
    // A freed component leaves the collection: the last one goes first.
    for (int32_t i = components.GetCount() - 1; i >= 0; --i)
        if (TppComponent* component = components.GetItemForIndex(i); !component->GetRegion())
            delete component;
}

// The source loses its waiting components to this layer; its options, visibility and type are
// copied. Name, user name and place in the stacking order are left as they are.
void TppDesignLayer::Transfer(TPersistent* aSource)
{
    auto* source = dynamic_cast<TppDesignLayer*>(aSource);
    if (!source)
        return;
    // Has to run before the type changes: GetComponents picks the bands by FLayerType, so with the
    // new type it would look in the wrong bands and leave the old components behind.
    FreeComponents();
    FComponentOptions = source->FComponentOptions;
    FLayerOptions = source->FLayerOptions;
    // Set directly, not through SetVisible, so the components that arrive keep the visibility they
    // were read with.
    FVisible = source->FVisible;
    // Comes before PlaceSavedComponents: a change to a page layer creates the page style, and
    // components stored for that band would be deleted if it did not exist yet.
    SetLayerType(source->FLayerType);
    FSaveComponentList = std::move(source->FSaveComponentList);
    source->FSaveComponentList.clear();
    PlaceSavedComponents();
}

// Each component read from a layer file goes into the report band of its
// stored band type and group, on this layer, owned with the report.
void TppDesignLayer::PlaceSavedComponents()
{
    // Taken out of the field first, since deleting a component below makes Notify erase from
    // FSaveComponentList while this loop is running.
    const std::vector<TppComponent*> components = std::exchange(FSaveComponentList, {});
    TppDesignLayers* layers = GetLayers();
    TppCustomReport* report = GetReport();
    // Without a report there are no bands to receive the components. This layer has already taken
    // them over, so it frees them.
    if (!layers || !report) {
        for (TppComponent* component : components)
            delete component;
        return;
    }
    // This layer is the selected one while its components are placed. The guard puts the former
    // selection back, also when placing one of them throws.
    TppDesignLayer* selected = layers->GetSelectedItem();
    layers->SetSelectedItem(this);
    const auto restore = qScopeGuard([&] { layers->SetSelectedItem(selected); });
    for (TppComponent* component : components) {
        // Looked up by the type and group number the component was read with. A component stored
        // for group 2 is deleted when the report has no such band for that group.
        TppBand* band = report->GetBand(component->GetBandType(), component->GetGroupNo());
        if (!band) {
            delete component;
            continue;
        }
        // Only containers hold components; anything a file nests in another
        // control goes.
        if (!dynamic_cast<IppContainer*>(component))
            component->FreeChildren();
        // The layer is assigned before the band, so the component already belongs to this layer
        // when the band receives it.
        component->SetDesignLayer(this);
        // A component from a file still belongs to the temporary owner, which AfterLoad destroys
        // right after Transfer. Changing the owner is what lets it outlive the load.
        if (component->GetOwner() != GetOwner())
            component->ChangeOwner(GetOwner());
        component->SetBand(band);
    }
}

void TppDesignLayer::DefineProperties(TFiler* aFiler)
{
    inherited::DefineProperties(aFiler);
    auto* ancestor = dynamic_cast<TppDesignLayer*>(aFiler->GetAncestor());
    aFiler->DefineProperty(
        QStringLiteral("LayerType"),
        [this](TReader* r) {
            // An identifier that names no layer type gives a negative value and leaves the type as
            // it was.
            const int32_t value = GetEnumValue(TypeInfo<TppLayerType>(), r->ReadIdent());
            if (value >= 0)
                FLayerType = static_cast<TppLayerType>(value);
        },
        [this](TWriter* w) { w->WriteIdent(GetEnumName(FLayerType)); },
        !ancestor || ancestor->FLayerType != FLayerType);
    // Written only where it differs from the ancestor's place. On reading the number is just
    // remembered; the layer is not moved until Convert runs.
    aFiler->DefineProperty(
        QStringLiteral("Index"), [this](TReader* r) { FSaveIndex = r->ReadInteger(); },
        [this](TWriter* w) { w->WriteInteger(GetIndex()); }, !ancestor || ancestor->GetIndex() != GetIndex());
}

// ---------------------------------------------------------------------------
// TppDesignLayers

VELMIRA_CLASS_INFO(TppDesignLayers, table) {}

// Selects the two band events this object wants to receive. SetParent does the other half by
// subscribing to the report, and EventNotify acts on them.
TppDesignLayers::TppDesignLayers(TComponent* aOwner) : TppRelative(aOwner)
{
    TppEvents events = GetEventNotifies();
    events.Include(static_cast<uint8_t>(ppevBandAdd));
    events.Include(static_cast<uint8_t>(ppevBandRemove));
    SetEventNotifies(events);
}

TppCustomReport* TppDesignLayers::GetReport() const
{
    return dynamic_cast<TppCustomReport*>(GetParent());
}

// While a template is read into the report, its bands and layers come and
// go as the template's content replaces the report's: the page style and
// the page layers must not follow one another then. The template's own
// transfer hands the layers over before the bands, so its events already
// find the right layers; what adds or frees a page style or a page layer
// during the load (its handlers) is what this keeps apart.
bool TppDesignLayers::LoadingTemplate() const
{
    const TppCustomReport* report = GetReport();
    return report && report->GetDesignState().Contains(pppcTemplateLoading);
}

void TppDesignLayers::SetParent(TppRelative* aValue)
{
    // The subscription follows the parent. The old one has to be fetched and left first, because
    // after the inherited call GetParent gives the new one.
    if (TppRelative* old = GetParent())
        old->RemoveEventNotify(this);
    inherited::SetParent(aValue);
    if (aValue)
        aValue->AddEventNotify(this);
}

TppDesignLayer* TppDesignLayers::Add(TppLayerType aLayerType)
{
    auto* layer = dynamic_cast<TppDesignLayer*>(CreateNamedComponent(this, TppDesignLayer::ClassInfo()));
    // Falls back to creating the layer directly under the container's owner if
    // CreateNamedComponent yields no design layer.
    if (!layer)
        layer = new TppDesignLayer(GetOwner());
    // Type and name are set before the parent: the default name depends on the type, and AddChild
    // reads the type to decide whether a page style is needed.
    layer->FLayerType = aLayerType;
    layer->SetUserName(layer->GetDefaultUserName());
    layer->SetParent(this);
    return layer;
}

void TppDesignLayers::AddChild(TppRelative* aChild)
{
    // Tells MoveChild not to restack for the move made below. The guard clears it even if adding
    // throws; left set, it would switch off restacking for later moves.
    FAddingChild = true;
    const auto done = qScopeGuard([this] { FAddingChild = false; });
    inherited::AddChild(aChild);
    if (ReadingOrLoading(this))
        return;
    // The inherited call appends, which would make the newcomer the foreground. With A and F
    // present, adding N gives A, F, N, and the move turns that into N, A, F. During reading the
    // stream's order is kept instead.
    MoveChild(GetChildCount() - 1, 0);
    auto* layer = dynamic_cast<TppDesignLayer*>(aChild);
    if (layer && layer->GetLayerType() == ltPage && GetReport())
        ppCreatePageStyle(GetReport());
}

void TppDesignLayers::MoveChild(int32_t aCurIndex, int32_t aNewIndex)
{
    inherited::MoveChild(aCurIndex, aNewIndex);
    if (FAddingChild)
        return;
    // After the move the moved layer is found at the new index. Only layers of its type share
    // bands, so only those are restacked.
    if (TppDesignLayer* moved = GetItemForIndex(aNewIndex))
        Restack(moved->GetLayerType());
}

// In each band of the type's layers, the components go to the back layer by
// layer from the foreground down, so the first layer ends at the back and
// each layer keeps its own order.
void TppDesignLayers::Restack(TppLayerType aLayerType)
{
    std::vector<TppDesignLayer*> layers;
    for (int32_t i = 0; i < GetCount(); ++i)
        if (GetItemForIndex(i)->GetLayerType() == aLayerType)
            layers.push_back(GetItemForIndex(i));
    // With fewer than two layers of the type no components can change their order relative to
    // another layer.
    if (!GetReport() || layers.size() < 2)
        return;
    FIsUpdating = true;
    const auto done = qScopeGuard([this] { FIsUpdating = false; });
    std::vector<TppBand*> bands;
    // Layers of one type in one report have the same bands, so the first layer's answer serves for
    // all in the list.
    layers.front()->GetBands(bands);
    for (TppBand* band : bands)
        for (auto layer = layers.rbegin(); layer != layers.rend(); ++layer) {
            // A fresh collection per layer and band keeps the loop apart from the band's own
            // order, which SendToBack changes.
            TppComponentCollection components;
            band->GetComponentsForDesignLayer(*layer, components);
            for (int32_t i = components.GetCount() - 1; i >= 0; --i)
                components.GetItemForIndex(i)->SendToBack();
        }
}

// Also takes care of the selection and the page style, both of which are left alone while the
// container itself is destroyed.
int32_t TppDesignLayers::RemoveChild(TppRelative* aChild)
{
    const bool destroying = GetComponentState().Contains(csDestroying);
    if (aChild == FSelectedItem && !destroying)
        FSelectedItem = aChild == GetForeground() ? nullptr : GetForeground();
    const int32_t index = inherited::RemoveChild(aChild);
    TppCustomReport* report = GetReport();
    // Asked after the removal, so the layer just taken out no longer counts. The page style is
    // kept while the report is being destroyed or a template is loaded into it.
    if (!destroying && report && !report->GetComponentState().Contains(csDestroying) && !LoadingTemplate() &&
        !GetDefaultPageLayer())
        ppFreePageStyle(report);
    return index;
}

// An unknown name gives null, and deleting null does nothing.
void TppDesignLayers::Remove(const QString& aName)
{
    delete GetItemForName(aName);
}

void TppDesignLayers::Clear()
{
    FreeChildren();
}

TppDesignLayer* TppDesignLayers::GetItemForName(const QString& aName) const
{
    return GetItemForIndex(IndexOfName(aName));
}

// Searches from the back, so if two layers match, the one further back wins. A layer can match by
// either of its two names.
int32_t TppDesignLayers::IndexOfName(const QString& aName) const
{
    for (int32_t i = 0; i < GetCount(); ++i) {
        TppDesignLayer* layer = GetItemForIndex(i);
        if (ppSameText(layer->GetName(), aName) || ppSameText(layer->GetUserName(), aName))
            return i;
    }
    return -1;
}

// Gives null outside the range, and callers build on that: IndexOfName's -1 becomes "no such
// layer" in GetItemForName, and an empty container has index -1 as its foreground.
TppDesignLayer* TppDesignLayers::GetItemForIndex(int32_t aIndex) const
{
    return aIndex >= 0 && aIndex < GetCount() ? dynamic_cast<TppDesignLayer*>(GetChildForIndex(aIndex)) : nullptr;
}

TppDesignLayer* TppDesignLayers::GetForeground() const
{
    return GetItemForIndex(GetCount() - 1);
}

TppDesignLayer* TppDesignLayers::GetDefaultPageLayer() const
{
    // Starts at the second to last index, since the last is the foreground. With a single layer
    // the start is -1 and the result is null, even if that layer is a page layer.
    for (int32_t i = GetCount() - 2; i >= 0; --i)
        if (GetItemForIndex(i)->GetLayerType() == ltPage)
            return GetItemForIndex(i);
    return nullptr;
}

int32_t TppDesignLayers::GetPageLayerCount() const
{
    int32_t count = 0;
    for (int32_t i = 0; i < GetCount(); ++i)
        count += GetItemForIndex(i)->GetLayerType() == ltPage ? 1 : 0;
    return count;
}

// Remembers the foreground as the selection on first use, so a layer that later becomes the
// foreground does not change it. Null only if there are no layers.
TppDesignLayer* TppDesignLayers::GetSelectedItem()
{
    if (!FSelectedItem)
        FSelectedItem = GetForeground();
    return FSelectedItem;
}

int32_t TppDesignLayers::GetSelectedIndex()
{
    TppDesignLayer* selected = GetSelectedItem();
    return selected ? selected->GetIndex() : -1;
}

void TppDesignLayers::SetSelectedIndex(int32_t aValue)
{
    // An index outside the range leaves the selection as it is.
    if (aValue >= 0 && aValue < GetCount())
        FSelectedItem = GetItemForIndex(aValue);
}

// With no layer to ask, the option counts as allowed; the same goes for CheckComponentOption.
bool TppDesignLayers::CheckLayerOption(TppLayerOptionType aOption)
{
    TppDesignLayer* selected = GetSelectedItem();
    return !selected || selected->IsValidLayerOption(aOption);
}

bool TppDesignLayers::CheckComponentOption(TppComponentOptionType aOption)
{
    TppDesignLayer* selected = GetSelectedItem();
    return !selected || selected->IsValidComponentOption(aOption);
}

// Appends to the list without clearing it first.
void TppDesignLayers::GetNames(TStrings* aStrings) const
{
    for (int32_t i = 0; i < GetCount(); ++i)
        aStrings->AddObject(GetItemForIndex(i)->GetUserName(), GetItemForIndex(i));
}

// Goes by the loVisible option, that is, whether the user may change the visibility; a hidden
// layer is listed too if its option allows it.
void TppDesignLayers::GetVisibleNames(TStrings* aStrings) const
{
    for (int32_t i = 0; i < GetCount(); ++i)
        if (GetItemForIndex(i)->IsValidLayerOption(loVisible))
            aStrings->AddObject(GetItemForIndex(i)->GetUserName(), GetItemForIndex(i));
}

void TppDesignLayers::CreateDefaultLayers()
{
    TppCustomReport* report = GetReport();
    if (!report)
        return;
    // The container is asked again after this block, so the single layer just added here also gets
    // a page layer if the report has a page style. Add puts that one at index 0 and "Foreground"
    // stays last.
    if (GetCount() == 0) {
        const QString foreground = QStringLiteral("Foreground");
        TppDesignLayer* layer = Add(ltBanded);
        if (layer->IsValidUserName(foreground))
            layer->SetUserName(foreground);
    }
    if (GetCount() == 1 && report->GetBand(btPageStyle))
        Add(ltPage);
}

// The answer to a page style being added. A container without layers gets the default set, which
// includes the foreground; otherwise a page layer is added only if none lies below the foreground.
void TppDesignLayers::EnsurePageLayer()
{
    if (ReadingOrLoading(this) || !GetReport() || LoadingTemplate())
        return;
    if (GetCount() == 0)
        CreateDefaultLayers();
    else if (!GetDefaultPageLayer())
        Add(ltPage);
}

void TppDesignLayers::RemovePageLayers()
{
    if (LoadingTemplate())
        return;
    // Runs from the end because each deleted layer leaves the container and shifts the indexes
    // after it.
    for (int32_t i = GetCount() - 1; i >= 0; --i)
        if (TppDesignLayer* layer = GetItemForIndex(i); layer && layer->GetLayerType() == ltPage)
            delete layer;
}

void TppDesignLayers::EventNotify(TppCommunicator* aCommunicator, int32_t aEventID, TraParamList* aParams)
{
    // Only page styles matter here; events of other bands go on to the inherited handler without
    // touching the layers.
    if (dynamic_cast<TppPageStyle*>(aCommunicator)) {
        if (aEventID == ppevBandAdd)
            EnsurePageLayer();
        else if (aEventID == ppevBandRemove)
            RemovePageLayers();
    }
    inherited::EventNotify(aCommunicator, aEventID, aParams);
}

// First puts the layers at their stored places, then brings the foreground to the end. The second
// step has to come last, since a move to a stored index could push another layer behind the
// foreground.
void TppDesignLayers::Convert(int32_t aVersionNo)
{
    if (aVersionNo > 14050)
        return;
    for (int32_t i = 0; i < GetCount(); ++i) {
        TppDesignLayer* layer = GetItemForIndex(i);
        const int32_t stored = layer->GetSaveIndex();
        // FSaveIndex is -1 if the stream held no index, and such a layer is not moved; nor is one
        // whose stored place no longer exists.
        if (stored >= 0 && stored < GetCount() && stored != layer->GetIndex())
            MoveChild(layer->GetIndex(), stored);
    }
    for (int32_t i = 0; i < GetCount(); ++i) {
        TppDesignLayer* layer = GetItemForIndex(i);
        // A prefix test, so a numbered name such as "Foreground1" is found as well. Only the first
        // match is moved, and the loop ends there because the move has changed the indexes.
        if (layer->GetLayerType() == ltBanded && layer->GetUserName().startsWith(QLatin1String("Foreground"))) {
            MoveChild(i, GetCount() - 1);
            break;
        }
    }
}

// ---------------------------------------------------------------------------
// TppDesignLayerCollection

VELMIRA_CLASS_INFO(TppDesignLayerCollection, table) {}

int32_t TppDesignLayerCollection::Add(TppDesignLayer* aDesignLayer)
{
    return FInnerList.Add(aDesignLayer);
}

TppDesignLayer* TppDesignLayerCollection::GetItemForIndex(int32_t aIndex) const
{
    // The cast needs no check because Add accepts nothing but design layers.
    return static_cast<TppDesignLayer*>(FInnerList.GetItem(aIndex));
}

int32_t TppDesignLayerCollection::IndexOf(TppDesignLayer* aDesignLayer) const
{
    return FInnerList.IndexOf(aDesignLayer);
}

int32_t TppDesignLayerCollection::Remove(TppDesignLayer* aDesignLayer)
{
    return FInnerList.Remove(aDesignLayer);
}

// ---------------------------------------------------------------------------
// Page style and layer files

void ppCreatePageStyle(TppCustomReport* aReport)
{
    // A page style already there is kept, so callers can ask for one without looking first.
    if (aReport->GetBand(btPageStyle))
        return;
    if (auto* style = dynamic_cast<TppPageStyle*>(CreateNamedComponent(aReport, TppPageStyle::ClassInfo())))
        style->SetReport(aReport);
}

void ppFreePageStyle(TppCustomReport* aReport)
{
    delete aReport->GetBand(btPageStyle);
}

// ---------------------------------------------------------------------------
// TppDesignLayerTemplate

VELMIRA_CLASS_INFO(TppDesignLayerTemplate, table) {}

TppDesignLayerTemplate::TppDesignLayerTemplate(TppDesignLayer* aDesignLayer)
    : TppTemplate(aDesignLayer), FDesignLayer(aDesignLayer)
{
    SetFileExtension(QStringLiteral("ltm"));
    SetFileFilter(QStringLiteral("Design layer (*.ltm)|*.ltm"));
}

TppDesignLayerTemplate::~TppDesignLayerTemplate() = default;

// The layer keeps its kind: a band layer turned page layer would leave the
// bands without their layer.
void TppDesignLayerTemplate::New()
{
    // A temporary layer with default options and no waiting components. Transferring it empties
    // the real layer; as the type is equal, SetLayerType returns early and the page style is not
    // touched.
    TppDesignLayer fresh(nullptr);
    fresh.FLayerType = FDesignLayer->FLayerType;
    FDesignLayer->Transfer(&fresh);
    inherited::New();
}

// The settings are taken first and the place is remembered after that, so what comes back at the
// end is the place as it stands with the report's settings.
void TppDesignLayerTemplate::WithReportSettings(TppSaveToType aTarget, const std::function<void()>& aWork)
{
    if (TppCustomReport* report = FDesignLayer->GetReport())
        InitializeSettings(report->GetTemplate());
    const TppSaveToType saveTo = GetSaveTo();
    SetSaveTo(aTarget);
    const auto restore = qScopeGuard([this, saveTo] { SetSaveTo(saveTo); });
    aWork();
}

TppSaveToType TppDesignLayerTemplate::ReportTarget() const
{
    TppCustomReport* report = FDesignLayer->GetReport();
    return report ? report->GetTemplate()->GetSaveTo() : stFile;
}

void TppDesignLayerTemplate::Export(TppSaveToType aTarget)
{
    // An empty description is filled with the layer's user name before the dialog is shown.
    // Cancelling ends the work without saving.
    WithReportSettings(aTarget, [this, aTarget] {
        if (GetDescription().isEmpty())
            SetDescription(FDesignLayer->GetUserName());
        if (!ShowSaveDialog())
            return;
        // Only a file is forced to text here; for other targets the template's format is not
        // changed.
        if (aTarget == stFile)
            SetFormat(ftASCII);
        Save();
    });
}

void TppDesignLayerTemplate::Export()
{
    Export(ReportTarget());
}

void TppDesignLayerTemplate::ExportToFile()
{
    Export(stFile);
}

void TppDesignLayerTemplate::Import(TppSaveToType aTarget)
{
    WithReportSettings(aTarget, [this] {
        if (!ShowOpenDialog())
            return;
        Load();
        // Reached only after Load returns, so a cancelled dialog or a load that throws does not
        // mark the report as modified.
        if (TppCustomReport* report = FDesignLayer->GetReport())
            report->SetModified(true);
    });
}

void TppDesignLayerTemplate::Import()
{
    Import(ReportTarget());
}

void TppDesignLayerTemplate::ImportFromFile()
{
    Import(stFile);
}

// The file is read under an owner of its own, so nothing it names can
// reach a component of the report's form; its components join the layer's
// owner only when the whole file has been read.
bool TppDesignLayerTemplate::BeforeLoad()
{
    // The inherited check goes first: if it refuses, neither the temporary owner nor the loading
    // flag has been set.
    if (!inherited::BeforeLoad())
        return false;
    FReadOwner = std::make_unique<TComponent>(nullptr);
    SetRoot(FReadOwner.get());
    FNewDesignLayer = nullptr;
    FDesignLayer->DSInclude({pppcTemplateLoading});
    return true;
}

void TppDesignLayerTemplate::ReaderSetName(TReader* aReader, TComponent* aComponent, QString& aName)
{
    inherited::ReaderSetName(aReader, aComponent, aName);
    // The first component to be named has to be the file's layer, and its name is left unchecked
    // because Transfer does not copy it. Later ones are checked for clashes below.
    if (!FNewDesignLayer) {
        FNewDesignLayer = dynamic_cast<TppDesignLayer*>(aComponent);
        if (!FNewDesignLayer)
            throw EInvalidTemplateError(QStringLiteral("O arquivo não contém uma camada (%1).")
                                            .arg(aComponent->ClassName()));
        return;
    }
    const TComponent* owner = FDesignLayer->GetOwner();
    // Looks in both owners: the layer's, where the component will end up, and the temporary one,
    // which holds what this file has already brought in.
    const auto taken = [&](const QString& aCandidate) {
        return (owner && owner->FindComponent(aCandidate)) || FReadOwner->FindComponent(aCandidate);
    };
    if (!taken(aName))
        return;
    const QString base = ppComponentNameBase(aComponent);
    // Tries numbers from 1 upwards: with the base "Label" and both Label1 and Label2 taken, the
    // component becomes Label3.
    int32_t number = 1;
    while (taken(base + QString::number(number)))
        ++number;
    aName = base + QString::number(number);
}

// A binary layer file may end right after its layer, as the stream of a
// single component does; the reader wants the list end a template carries,
// and a second one after it is never read.
void TppDesignLayerTemplate::PrepareStream(TStream& aStream)
{
    if (GetFormat() != ftBinary)
        return;
    const char listEnd = 0;
    aStream.Seek(0, soEnd);
    aStream.WriteBuffer(&listEnd, 1);
}

// A layer file holds one layer and nothing beside it.
void TppDesignLayerTemplate::ComponentRead(TComponent* aComponent)
{
    if (aComponent != FNewDesignLayer)
        throw EInvalidTemplateError(QStringLiteral("O arquivo contém mais de uma camada."));
}

void TppDesignLayerTemplate::AfterLoad(bool aSuccess)
{
    // A failed read leaves the layer with its own components.
    if (aSuccess && FNewDesignLayer)
        FDesignLayer->Transfer(FNewDesignLayer);
    // Has to follow Transfer. Destroying the temporary owner frees the file's layer and, after a
    // failed read, the components read so far; those already transferred have a new owner by then.
    FNewDesignLayer = nullptr;
    FReadOwner.reset();
    FDesignLayer->DSExclude({pppcTemplateLoading});
    inherited::AfterLoad(aSuccess);
}

bool TppDesignLayerTemplate::BeforeSave()
{
    // From here until AfterSave, GetOtherChildren reports the layer's components as its children,
    // which is what puts them into the layer file.
    FDesignLayer->FSaveComponentsFlag = true;
    return inherited::BeforeSave();
}

void TppDesignLayerTemplate::AfterSave(bool aSuccess)
{
    FDesignLayer->FSaveComponentsFlag = false;
    inherited::AfterSave(aSuccess);
}

// Text format and offset 0 apply to this one call. The guard puts the template's former values
// back, also if saving throws.
void ppSaveDesignLayer(TppDesignLayer* aLayer, TStream& aStream)
{
    TppDesignLayerTemplate* layerTemplate = aLayer->GetTemplate();
    const TppFormatType format = layerTemplate->GetFormat();
    const int32_t offset = layerTemplate->GetOffset();
    const auto restore = qScopeGuard([&] {
        layerTemplate->SetFormat(format);
        layerTemplate->SetOffset(offset);
    });
    layerTemplate->SetFormat(ftASCII);
    layerTemplate->SetOffset(0);
    layerTemplate->SaveToStream(aStream);
}

void ppLoadDesignLayer(TppDesignLayer* aLayer, TStream& aStream)
{
    TppDesignLayerTemplate* layerTemplate = aLayer->GetTemplate();
    const int32_t offset = layerTemplate->GetOffset();
    const auto restore = qScopeGuard([&] { layerTemplate->SetOffset(offset); });
    layerTemplate->SetOffset(0);
    // Errors of the library's own type pass through unchanged. Other exceptions are turned into
    // that type with the function's name in front, so a caller has one type to catch.
    try {
        layerTemplate->LoadFromStream(aStream);
    } catch (const EFolioforgeError&) {
        throw;
    } catch (const Exception& error) {
        throw EFolioforgeError(QStringLiteral("ppLoadDesignLayer: ") + error.Message());
    }
}

// ---------------------------------------------------------------------------
// Adapter

namespace {

// Built on the first call and kept, so the constructor and GetPropList work from the same table.
const std::vector<TAdapterName<TppDesignLayers>>& LayersNames()
{
    using T = TppDesignLayers;
    static const std::vector<TAdapterName<T>> names = {
        {"Count", daInteger, nullptr, nullptr, [](T& t) { return TraValue(t.GetCount()); }, {}},
        {"DefaultPageLayer", daClass, nullptr, &TppDesignLayer::ClassInfo,
         [](T& t) { return TraValue(t.GetDefaultPageLayer()); }, {}},
        {"Foreground", daClass, nullptr, &TppDesignLayer::ClassInfo,
         [](T& t) { return TraValue(t.GetForeground()); }, {}},
    };
    return names;
}

// The indexed methods and their one parameter.
struct TLayersMethod {
    const char* Name;
    const char* Param;
    // Also decides the lookup in CallMethod: daString searches by name, other types by index.
    TraDataType ParamType;
};
const TLayersMethod LayersMethods[] = {{"Items", "Name", daString}, {"ItemsByIndex", "Index", daInteger}};

// Null means the name belongs to neither indexed method, and the callers then turn to the base
// class.
const TLayersMethod* FindLayersMethod(const QString& aName)
{
    for (const TLayersMethod& method : LayersMethods)
        if (ppSameText(aName, QLatin1String(method.Name)))
            return &method;
    return nullptr;
}

} // namespace

VELMIRA_CLASS_INFO(TraTppDesignLayersRTTI, table) {}

TraTppDesignLayersRTTI::TraTppDesignLayersRTTI() : TraNamedRTTI(LayersNames()) {}

void TraTppDesignLayersRTTI::GetPropList(TClass aClass, TraPropList& aPropList) const
{
    inherited::GetPropList(aClass, aPropList);
    for (const auto& name : LayersNames())
        aPropList.AddProp(QLatin1String(name.Name));
    for (const TLayersMethod& method : LayersMethods)
        aPropList.AddMethod(QLatin1String(method.Name));
}

TClass TraTppDesignLayersRTTI::RefClass() const
{
    return TppDesignLayers::ClassInfo();
}

bool TraTppDesignLayersRTTI::GetPropRec(TClass aClass, const QString& aPropName, TraPropRec& aPropRec) const
{
    if (const TLayersMethod* method = FindLayersMethod(aPropName)) {
        aPropRec = MethodToRec(QLatin1String(method->Name), true);
        return true;
    }
    // Names TraNamedRTTI outright, because that is the base that was given the table of
    // LayersNames.
    return TraNamedRTTI::GetPropRec(aClass, aPropName, aPropRec);
}

std::unique_ptr<TraParamList> TraTppDesignLayersRTTI::GetParams(const QString& aMethodName) const
{
    const TLayersMethod* method = FindLayersMethod(aMethodName);
    if (!method)
        return inherited::GetParams(aMethodName);
    // The order is fixed: CallMethod reads the key from parameter 0 and writes the layer to
    // parameter 1.
    auto params = std::make_unique<TraParamList>();
    params->AddParam(QLatin1String(method->Param), method->ParamType, false, true);
    params->AddParam(QStringLiteral("Result"), daClass, false, false, QString(), TppDesignLayer::ClassInfo());
    return params;
}

bool TraTppDesignLayersRTTI::CallMethod(TObject* aObject, const QString& aMethodName, bool aGet,
                                        TraParamList* aParams) const
{
    auto* layers = dynamic_cast<TppDesignLayers*>(aObject);
    const TLayersMethod* method = FindLayersMethod(aMethodName);
    // Another kind of object or an unfamiliar method name is left to the base adapter.
    if (!layers || !method)
        return inherited::CallMethod(aObject, aMethodName, aGet, aParams);
    // The method is known, so the call counts as handled even though there is no key to read and
    // no place for a result.
    if (!aParams)
        return true;
    TraValue key;
    aParams->GetParamValue(0, &key);
    TppDesignLayer* layer = method->ParamType == daString
                                ? layers->GetItemForName(key.AsString())
                                : layers->GetItemForIndex(static_cast<int32_t>(key.AsOrdinal()));
    // An unknown name or an index outside the range puts a null layer into the result instead of
    // failing the call.
    aParams->SetParamValue(1, TraValue(layer));
    return true;
}

void RegisterDesignLayerClasses()
{
    // The initializer of a static local runs once, so repeated calls do not register the adapter
    // and the classes again.
    static const bool registered = [] {
        RegisterRTTIClass(RTTIClass<TraTppDesignLayersRTTI>());
        RegisterClasses({TppDesignLayer::ClassInfo(), TppDesignLayers::ClassInfo()});
        return true;
    }();
    (void)registered;
}
