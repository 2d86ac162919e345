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

bool ReadingOrLoading(const TComponent* aComponent)
{
    return aComponent->GetComponentState().Contains(csReading) ||
           aComponent->GetComponentState().Contains(csLoading);
}

// The band's components on the layer, in stacking order.
std::vector<TppComponent*> ComponentsOnLayer(TppBand* aBand, const TppDesignLayer* aLayer)
{
    std::vector<TppComponent*> result;
    for (int32_t i = 0; i < aBand->GetObjectCount(); ++i)
        if (TppComponent* component = aBand->GetObject(i); component->GetDesignLayer() == aLayer)
            result.push_back(component);
    return result;
}

} // namespace

// ---------------------------------------------------------------------------
// TppDesignLayer

VELMIRA_CLASS_INFO(TppDesignLayer, table)
{
    table.Property("ComponentOptions", &TppDesignLayer::GetComponentOptions, &TppDesignLayer::SetComponentOptions)
        .Default(TppComponentOptions{coAdd, coDelete, coSelect, coMove});
    table.Property("LayerOptions", &TppDesignLayer::GetLayerOptions, &TppDesignLayer::SetLayerOptions)
        .Default(TppLayerOptions{loSelect, loRename, loVisible, loDelete, loLoad, loSave});
    table.Property("OrderIndex", &TppDesignLayer::GetOrderIndex, &TppDesignLayer::SetOrderIndex).Stored(false);
    table.Property("UserName", &TppDesignLayer::GetUserName, &TppDesignLayer::SetUserName);
    table.Property("Visible", &TppDesignLayer::GetVisible, &TppDesignLayer::SetVisible).Default(true);
}

TppDesignLayer::TppDesignLayer(TComponent* aOwner) : TppRelative(aOwner) {}

TppDesignLayer::~TppDesignLayer() = default;

TppDesignLayer* TppDesignLayer::CreateBandLayer(TComponent* aOwner)
{
    auto* layer = new TppDesignLayer(aOwner);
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

TppCustomReport* TppDesignLayer::GetReport() const
{
    TppDesignLayers* layers = GetLayers();
    return layers ? layers->GetReport() : nullptr;
}

TppDesignLayer* TppDesignLayer::GetNextSibling() const
{
    TppDesignLayers* layers = GetLayers();
    const int32_t index = GetIndex();
    return layers && index >= 0 ? layers->GetItemForIndex(index + 1) : nullptr;
}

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
        if ((dynamic_cast<TppPageStyle*>(band) != nullptr) == (FLayerType == ltPage))
            aList.push_back(band);
    }
}

void TppDesignLayer::GetComponents(std::vector<TppComponent*>& aList) const
{
    std::vector<TppBand*> bands;
    GetBands(bands);
    for (TppBand* band : bands)
        for (TppComponent* component : ComponentsOnLayer(band, this))
            aList.push_back(component);
}

bool TppDesignLayer::IsValidLayerOption(TppLayerOptionType aOption) const
{
    const TComponentState& state = GetComponentState();
    if (state.Contains(csAncestor) || state.Contains(csInline))
        return aOption != loRename && aOption != loDelete && aOption != loLoad && aOption != loSave;
    return state.Contains(csDesigning) || FLayerOptions.Contains(aOption);
}

bool TppDesignLayer::IsValidComponentOption(TppComponentOptionType aOption) const
{
    return GetComponentState().Contains(csDesigning) || FComponentOptions.Contains(aOption);
}

void TppDesignLayer::SetLayerType(TppLayerType aValue)
{
    if (aValue == FLayerType || ReadingOrLoading(this))
        return;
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
    if (ReadingOrLoading(this))
        return;
    std::vector<TppComponent*> components;
    GetComponents(components);
    for (TppComponent* component : components)
        component->SetVisible(aValue);
}

void TppDesignLayer::SetOrderIndex(int32_t aValue)
{
    TppDesignLayers* layers = GetLayers();
    if (!layers || aValue < 0 || aValue >= layers->GetCount() - 1 || layers->GetForeground() == this)
        return;
    layers->MoveChild(GetIndex(), aValue);
}

void TppDesignLayer::AddChild(TppRelative* aChild)
{
    auto* component = dynamic_cast<TppComponent*>(aChild);
    if (!component) {
        inherited::AddChild(aChild);
        return;
    }
    if (std::find(FSaveComponentList.begin(), FSaveComponentList.end(), component) == FSaveComponentList.end())
        FSaveComponentList.push_back(component);
}

void TppDesignLayer::GetOtherChildren(const TppGetChildProc& aProc, TComponent* aRoot)
{
    inherited::GetOtherChildren(aProc, aRoot);
    if (!FSaveComponentsFlag)
        return;
    std::vector<TppComponent*> components;
    GetComponents(components);
    for (TppComponent* component : components)
        if (!component->GetRegion())
            aProc(component);
}

// Members of a region go with their region.
void TppDesignLayer::FreeComponents()
{
    std::vector<TppComponent*> components;
    GetComponents(components);
    std::erase_if(components, [](TppComponent* aComponent) { return aComponent->GetRegion() != nullptr; });
    for (TppComponent* component : components)
        delete component;
}

void TppDesignLayer::Transfer(TPersistent* aSource)
{
    auto* source = dynamic_cast<TppDesignLayer*>(aSource);
    if (!source)
        return;
    FreeComponents();
    FComponentOptions = source->FComponentOptions;
    FLayerOptions = source->FLayerOptions;
    FVisible = source->FVisible;
    SetLayerType(source->FLayerType);
    FSaveComponentList = std::move(source->FSaveComponentList);
    source->FSaveComponentList.clear();
    PlaceSavedComponents();
}

// Each component read from a layer file goes into the report band of its
// stored band type and group, on this layer, owned with the report.
void TppDesignLayer::PlaceSavedComponents()
{
    const std::vector<TppComponent*> components = std::exchange(FSaveComponentList, {});
    TppDesignLayers* layers = GetLayers();
    TppCustomReport* report = GetReport();
    if (!layers || !report) {
        for (TppComponent* component : components)
            delete component;
        return;
    }
    TppDesignLayer* selected = layers->GetSelectedItem();
    layers->SetSelectedItem(this);
    const auto restore = qScopeGuard([&] { layers->SetSelectedItem(selected); });
    for (TppComponent* component : components) {
        TppBand* band = report->GetBand(component->GetBandType(), component->GetGroupNo());
        if (!band) {
            delete component;
            continue;
        }
        // Only containers hold components; anything a file nests in another
        // control goes.
        if (!dynamic_cast<IppContainer*>(component))
            component->FreeChildren();
        component->SetDesignLayer(this);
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
            const int32_t value = GetEnumValue(TypeInfo<TppLayerType>(), r->ReadIdent());
            if (value >= 0)
                FLayerType = static_cast<TppLayerType>(value);
        },
        [this](TWriter* w) { w->WriteIdent(GetEnumName(FLayerType)); },
        !ancestor || ancestor->FLayerType != FLayerType);
    aFiler->DefineProperty(
        QStringLiteral("Index"), [this](TReader* r) { FSaveIndex = r->ReadInteger(); },
        [this](TWriter* w) { w->WriteInteger(GetIndex()); }, !ancestor || ancestor->GetIndex() != GetIndex());
}

// ---------------------------------------------------------------------------
// TppDesignLayers

VELMIRA_CLASS_INFO(TppDesignLayers, table) {}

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

void TppDesignLayers::SetParent(TppRelative* aValue)
{
    if (TppRelative* old = GetParent())
        old->RemoveEventNotify(this);
    inherited::SetParent(aValue);
    if (aValue)
        aValue->AddEventNotify(this);
}

TppDesignLayer* TppDesignLayers::Add(TppLayerType aLayerType)
{
    auto* layer = dynamic_cast<TppDesignLayer*>(CreateNamedComponent(this, TppDesignLayer::ClassInfo()));
    if (!layer)
        layer = new TppDesignLayer(GetOwner());
    layer->FLayerType = aLayerType;
    layer->SetUserName(layer->GetDefaultUserName());
    layer->SetParent(this);
    return layer;
}

void TppDesignLayers::AddChild(TppRelative* aChild)
{
    FAddingChild = true;
    const auto done = qScopeGuard([this] { FAddingChild = false; });
    inherited::AddChild(aChild);
    if (ReadingOrLoading(this))
        return;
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
    if (!GetReport() || layers.size() < 2)
        return;
    FIsUpdating = true;
    const auto done = qScopeGuard([this] { FIsUpdating = false; });
    std::vector<TppBand*> bands;
    layers.front()->GetBands(bands);
    for (TppBand* band : bands)
        for (auto layer = layers.rbegin(); layer != layers.rend(); ++layer) {
            const std::vector<TppComponent*> components = ComponentsOnLayer(band, *layer);
            for (auto component = components.rbegin(); component != components.rend(); ++component)
                (*component)->SendToBack();
        }
}

int32_t TppDesignLayers::RemoveChild(TppRelative* aChild)
{
    const bool destroying = GetComponentState().Contains(csDestroying);
    if (aChild == FSelectedItem && !destroying)
        FSelectedItem = aChild == GetForeground() ? nullptr : GetForeground();
    const int32_t index = inherited::RemoveChild(aChild);
    TppCustomReport* report = GetReport();
    if (!destroying && report && !report->GetComponentState().Contains(csDestroying) && !GetDefaultPageLayer())
        ppFreePageStyle(report);
    return index;
}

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

int32_t TppDesignLayers::IndexOfName(const QString& aName) const
{
    for (int32_t i = 0; i < GetCount(); ++i) {
        TppDesignLayer* layer = GetItemForIndex(i);
        if (ppSameText(layer->GetName(), aName) || ppSameText(layer->GetUserName(), aName))
            return i;
    }
    return -1;
}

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
    if (aValue >= 0 && aValue < GetCount())
        FSelectedItem = GetItemForIndex(aValue);
}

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

void TppDesignLayers::GetNames(TStrings* aStrings) const
{
    for (int32_t i = 0; i < GetCount(); ++i)
        aStrings->AddObject(GetItemForIndex(i)->GetUserName(), GetItemForIndex(i));
}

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
    if (GetCount() == 0) {
        const QString foreground = QStringLiteral("Foreground");
        TppDesignLayer* layer = Add(ltBanded);
        if (layer->IsValidUserName(foreground))
            layer->SetUserName(foreground);
    }
    if (GetCount() == 1 && report->GetBand(btPageStyle))
        Add(ltPage);
}

void TppDesignLayers::EnsurePageLayer()
{
    if (ReadingOrLoading(this) || !GetReport())
        return;
    if (GetCount() == 0)
        CreateDefaultLayers();
    else if (!GetDefaultPageLayer())
        Add(ltPage);
}

void TppDesignLayers::RemovePageLayers()
{
    for (int32_t i = GetCount() - 1; i >= 0; --i)
        if (TppDesignLayer* layer = GetItemForIndex(i); layer && layer->GetLayerType() == ltPage)
            delete layer;
}

void TppDesignLayers::EventNotify(TppCommunicator* aCommunicator, int32_t aEventID, TraParamList* aParams)
{
    if (dynamic_cast<TppPageStyle*>(aCommunicator)) {
        if (aEventID == ppevBandAdd)
            EnsurePageLayer();
        else if (aEventID == ppevBandRemove)
            RemovePageLayers();
    }
    inherited::EventNotify(aCommunicator, aEventID, aParams);
}

void TppDesignLayers::Convert(int32_t aVersionNo)
{
    if (aVersionNo > 14050)
        return;
    for (int32_t i = 0; i < GetCount(); ++i) {
        TppDesignLayer* layer = GetItemForIndex(i);
        const int32_t stored = layer->GetSaveIndex();
        if (stored >= 0 && stored < GetCount() && stored != layer->GetIndex())
            MoveChild(layer->GetIndex(), stored);
    }
    for (int32_t i = 0; i < GetCount(); ++i) {
        TppDesignLayer* layer = GetItemForIndex(i);
        if (layer->GetLayerType() == ltBanded && layer->GetUserName().startsWith(QLatin1String("Foreground"))) {
            MoveChild(i, GetCount() - 1);
            break;
        }
    }
}

// ---------------------------------------------------------------------------
// Page style and layer files

void ppCreatePageStyle(TppCustomReport* aReport)
{
    if (aReport->GetBand(btPageStyle))
        return;
    if (auto* style = dynamic_cast<TppPageStyle*>(CreateNamedComponent(aReport, TppPageStyle::ClassInfo())))
        style->SetReport(aReport);
}

void ppFreePageStyle(TppCustomReport* aReport)
{
    delete aReport->GetBand(btPageStyle);
}

void ppSaveDesignLayer(TppDesignLayer* aLayer, TStream& aStream)
{
    aLayer->FSaveComponentsFlag = true;
    const auto done = qScopeGuard([aLayer] { aLayer->FSaveComponentsFlag = false; });
    TMemoryStream binary;
    WriteComponentToStream(binary, aLayer);
    binary.SetPosition(0);
    ObjectBinaryToText(binary, aStream);
}

namespace {

// A layer file written by an export is text ("object ..."); binary streams
// begin with their signature.
QByteArray BinaryLayerFile(const QByteArray& aBytes)
{
    return aBytes.startsWith("TPF0") ? aBytes : ObjectTextToBinary(aBytes);
}

// The class the stream's root component names.
QString RootClassName(const QByteArray& aBinary)
{
    TBytesStream stream(aBinary);
    TReader reader(stream);
    reader.ReadSignature();
    TFilerFlags flags;
    int32_t childPos = 0;
    QString className;
    QString name;
    reader.ReadComponentHeader(flags, childPos, className, name);
    return className;
}

// A name for a component read from a layer file that neither the report's
// owner nor the file's other components use.
QString UniqueName(const TComponent* aComponent, const TComponent* aOwner, const TComponent* aLoaded)
{
    const QString base = ppComponentNameBase(aComponent);
    for (int32_t number = 1;; ++number) {
        const QString name = base + QString::number(number);
        if (!aOwner->FindComponent(name) && !aLoaded->FindComponent(name))
            return name;
    }
}

} // namespace

void ppLoadDesignLayer(TppDesignLayer* aLayer, TStream& aStream)
{
    const int64_t size = std::max<int64_t>(0, aStream.GetSize() - aStream.GetPosition());
    QByteArray bytes(static_cast<qsizetype>(size), '\0');
    aStream.ReadBuffer(bytes.data(), size);
    TComponent* owner = aLayer->GetOwner() ? aLayer->GetOwner() : aLayer;
    std::unique_ptr<TppDesignLayer> loaded;
    try {
        const QByteArray binary = BinaryLayerFile(bytes);
        const QString className = RootClassName(binary);
        const TPersistentClass rootClass = GetClass(className);
        if (!rootClass || !rootClass->InheritsFrom(TppDesignLayer::ClassInfo()))
            throw EFolioforgeError(QStringLiteral("ppLoadDesignLayer: o arquivo não contém uma camada (%1)").arg(className));
        loaded = std::make_unique<TppDesignLayer>(nullptr);
        TBytesStream stream(binary);
        TReader reader(stream);
        reader.OnSetName = [&](TReader*, TComponent* aComponent, QString& aName) {
            if (aComponent == loaded.get())
                return;
            if (owner->FindComponent(aName))
                aName = UniqueName(aComponent, owner, loaded.get());
        };
        reader.ReadRootComponent(loaded.get());
    } catch (const EFolioforgeError&) {
        throw;
    } catch (const Exception& error) {
        throw EFolioforgeError(QStringLiteral("ppLoadDesignLayer: ") + error.Message());
    }
    aLayer->Transfer(loaded.get());
}

// ---------------------------------------------------------------------------
// Adapter

namespace {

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
    TraDataType ParamType;
};
const TLayersMethod LayersMethods[] = {{"Items", "Name", daString}, {"ItemsByIndex", "Index", daInteger}};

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
    return TraNamedRTTI::GetPropRec(aClass, aPropName, aPropRec);
}

std::unique_ptr<TraParamList> TraTppDesignLayersRTTI::GetParams(const QString& aMethodName) const
{
    const TLayersMethod* method = FindLayersMethod(aMethodName);
    if (!method)
        return inherited::GetParams(aMethodName);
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
    if (!layers || !method)
        return inherited::CallMethod(aObject, aMethodName, aGet, aParams);
    if (!aParams)
        return true;
    TraValue key;
    aParams->GetParamValue(0, &key);
    TppDesignLayer* layer = method->ParamType == daString
                                ? layers->GetItemForName(key.AsString())
                                : layers->GetItemForIndex(static_cast<int32_t>(key.AsOrdinal()));
    aParams->SetParamValue(1, TraValue(layer));
    return true;
}

void RegisterDesignLayerClasses()
{
    static const bool registered = [] {
        RegisterRTTIClass(RTTIClass<TraTppDesignLayersRTTI>());
        RegisterClasses({TppDesignLayer::ClassInfo(), TppDesignLayers::ClassInfo()});
        return true;
    }();
    (void)registered;
}
