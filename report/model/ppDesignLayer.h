#pragma once
// Design layers. Every component of a report lies on a layer; the report's
// TppDesignLayers (a child of the report) holds its layers in stacking
// order, the first at the back and the last, the foreground, in front. Band
// layers hold components of the ordinary bands, page layers those of the
// page style. A layer carries its components' visibility and the options an
// end-user designer is allowed, and travels to and from a layer file: the
// text form of a component stream with the layer as root and its components
// as children (ppSaveDesignLayer, ppLoadDesignLayer).

#include "report/foundation/ppCollectionBase.h"
#include "report/foundation/ppRTTINames.h"
#include "report/foundation/ppRelatv.h"
#include "report/model/ppTmplat.h"

#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TStream;
class TStrings;
class TppBand;
class TppComponent;
class TppComponentCollection;
class TppCustomReport;
class TppDesignLayers;
class TppDesignLayerTemplate;

VELMIRA_ENUM(TppLayerType, uint8_t, ltPage, ltBanded)
VELMIRA_ENUM(TppLayerOptionType, uint8_t, loSelect, loRename, loVisible, loDelete, loLoad, loSave)
VELMIRA_ENUM(TppComponentOptionType, uint8_t, coAdd, coDelete, coSelect, coMove)
using TppLayerOptions = TSet<TppLayerOptionType>;
using TppComponentOptions = TSet<TppComponentOptionType>;

class TppDesignLayer : public TppRelative {
    VELMIRA_CLASS(TppDesignLayer, TppRelative)

public:
    explicit TppDesignLayer(TComponent* aOwner);
    ~TppDesignLayer() override;

    static TppDesignLayer* CreateBandLayer(TComponent* aOwner);
    static TppDesignLayer* CreatePageLayer(TComponent* aOwner);

    // The layers above it, and the report above those; none elsewhere.
    TppDesignLayers* GetLayers() const;
    TppCustomReport* GetReport() const;
    // The bands its components lie in: every band but the page style for a
    // band layer, the page style for a page layer.
    void GetBands(std::vector<TppBand*>& aList) const;
    virtual void GetComponents(TppComponentCollection& aList) const;

    // An end user's designer may do only what the options allow; a layer of
    // an inherited form is never renamed, deleted, loaded or saved.
    bool IsValidLayerOption(TppLayerOptionType aOption) const;
    bool IsValidComponentOption(TppComponentOptionType aOption) const;

    TppComponentOptions GetComponentOptions() const { return FComponentOptions; }
    void SetComponentOptions(const TppComponentOptions& aValue) { FComponentOptions = aValue; }
    TppLayerOptions GetLayerOptions() const { return FLayerOptions; }
    void SetLayerOptions(const TppLayerOptions& aValue) { FLayerOptions = aValue; }
    TppLayerType GetLayerType() const { return FLayerType; }
    // A page layer brings the report's page style; the last page layer
    // turned into a band layer takes it away.
    void SetLayerType(TppLayerType aValue);
    bool GetVisible() const { return FVisible; }
    // Shows or hides every component of the layer.
    void SetVisible(bool aValue);
    int32_t GetOrderIndex() const { return GetIndex(); }
    // Ignored for the foreground and for places outside the others.
    void SetOrderIndex(int32_t aValue);
    TppDesignLayer* GetNextSibling() const;
    int32_t GetSaveIndex() const { return FSaveIndex; }
    // The layer's file; inside a report it first takes the settings of the
    // report's template.
    TppDesignLayerTemplate* GetTemplate();
    // The components read from a layer file, waiting for Transfer.
    const std::vector<TppComponent*>& GetSaveComponents() const { return FSaveComponentList; }

    QString GetDefaultUserName() override;
    // A component handed to a layer is one read from a layer file.
    void AddChild(TppRelative* aChild) override;
    void Notify(TppCommunicator* aCommunicator, TppOperationType aOperation) override;
    // The layer takes the other's options, visibility and type, and its
    // current components are replaced by the ones the other read from a
    // layer file, each into the report band it names.
    void Transfer(TPersistent* aSource) override;
    void DefineProperties(TFiler* aFiler) override;

protected:
    // While saved to a layer file its components are its children.
    void GetOtherChildren(const TppGetChildProc& aProc, TComponent* aRoot) override;

private:
    friend class TppDesignLayers;
    friend class TppDesignLayerTemplate;
    void FreeComponents();
    void PlaceSavedComponents();

    TppComponentOptions FComponentOptions{coAdd, coDelete, coSelect, coMove};
    TppLayerOptions FLayerOptions{loSelect, loRename, loVisible, loDelete, loLoad, loSave};
    TppLayerType FLayerType = ltPage;
    std::vector<TppComponent*> FSaveComponentList;
    bool FSaveComponentsFlag = false;
    int32_t FSaveIndex = -1;
    bool FVisible = true;
    std::unique_ptr<TppDesignLayerTemplate> FTemplate;
};

class TppDesignLayers : public TppRelative {
    VELMIRA_CLASS(TppDesignLayers, TppRelative)

public:
    // Listens for page style bands coming and going.
    explicit TppDesignLayers(TComponent* aOwner);

    virtual void EnsurePageLayer();
    virtual void RemovePageLayers();
    virtual TppDesignLayer* GetItemForName(const QString& aName) const;

    // A new layer of the type, with its default user name, at the back.
    TppDesignLayer* Add(TppLayerType aLayerType);
    void Remove(const QString& aName);
    void Clear();
    // By component name or user name, without regard to case; -1 when none.
    int32_t IndexOfName(const QString& aName) const;
    TppDesignLayer* GetItemForIndex(int32_t aIndex) const;
    int32_t GetCount() const { return GetChildCount(); }
    TppDesignLayer* GetForeground() const;
    // The page layer nearest the foreground below it; none without one.
    TppDesignLayer* GetDefaultPageLayer() const;
    int32_t GetPageLayerCount() const;
    TppCustomReport* GetReport() const;
    bool GetIsUpdating() const { return FIsUpdating; }

    // The layer a designer works on: the foreground unless one is chosen.
    TppDesignLayer* GetSelectedItem();
    void SetSelectedItem(TppDesignLayer* aValue) { FSelectedItem = aValue; }
    int32_t GetSelectedIndex();
    void SetSelectedIndex(int32_t aValue);
    bool CheckLayerOption(TppLayerOptionType aOption);
    bool CheckComponentOption(TppComponentOptionType aOption);
    // The user names with the layers as objects, in layer order.
    void GetNames(TStrings* aStrings) const;
    void GetVisibleNames(TStrings* aStrings) const;

    // Under a report without layers: one band layer "Foreground"; a page
    // layer too when the report has a page style.
    void CreateDefaultLayers();
    // Designs of older versions stored each layer's index apart from its
    // place, and the foreground need not have been the last.
    void Convert(int32_t aVersionNo);

    // New layers go to the back.
    void AddChild(TppRelative* aChild) override;
    // Components are stacked layer by layer in each band.
    void MoveChild(int32_t aCurIndex, int32_t aNewIndex) override;
    int32_t RemoveChild(TppRelative* aChild) override;
    void SetParent(TppRelative* aValue) override;
    void EventNotify(TppCommunicator* aCommunicator, int32_t aEventID, TraParamList* aParams) override;

private:
    void Restack(TppLayerType aLayerType);
    bool LoadingTemplate() const;

    bool FAddingChild = false;
    bool FIsUpdating = false;
    TppDesignLayer* FSelectedItem = nullptr;
};

// A list of layers. It owns none of them, and a layer that is freed leaves
// it, as a component leaves a component collection.
class TppDesignLayerCollection : public TppComponentCollectionBase {
    VELMIRA_CLASS(TppDesignLayerCollection, TppComponentCollectionBase)

public:
    TppDesignLayerCollection() = default;

    int32_t Add(TppDesignLayer* aDesignLayer);
    TppDesignLayer* GetItemForIndex(int32_t aIndex) const;
    // -1 when absent.
    int32_t IndexOf(TppDesignLayer* aDesignLayer) const;
    // The former index, or -1.
    int32_t Remove(TppDesignLayer* aDesignLayer);
};

// The adapter of the layers: their count, the default page layer, the
// foreground, and the layers by name ("Items") and by index ("ItemsByIndex").
class TraTppDesignLayersRTTI : public TraNamedRTTI<TraTppRelativeRTTI, TppDesignLayers> {
    VELMIRA_CLASS(TraTppDesignLayersRTTI, TraTppRelativeRTTI)

public:
    TraTppDesignLayersRTTI();

    void GetPropList(TClass aClass, TraPropList& aPropList) const override;
    TClass RefClass() const override;
    bool GetPropRec(TClass aClass, const QString& aPropName, TraPropRec& aPropRec) const override;
    std::unique_ptr<TraParamList> GetParams(const QString& aMethodName) const override;
    bool CallMethod(TObject* aObject, const QString& aMethodName, bool aGet, TraParamList* aParams) const override;
};

// The report's page style, made or freed as page layers come and go.
void ppCreatePageStyle(TppCustomReport* aReport);
void ppFreePageStyle(TppCustomReport* aReport);

// The template of a layer file (".ltm"): the layer as root with its
// components (a region with its members) as children, in a file, a stream or
// a database record, read under the layer's owner. A file whose root is no
// design layer, or that holds more than the layer, is refused; a load that
// fails leaves the layer and its components as they were, one that succeeds
// replaces them with the file's, each in the report band of its stored band
// type and group (those the report lacks are dropped); clashing names are
// made unique.
class TppDesignLayerTemplate : public TppTemplate {
    VELMIRA_CLASS(TppDesignLayerTemplate, TppTemplate)

public:
    explicit TppDesignLayerTemplate(TppDesignLayer* aDesignLayer);
    ~TppDesignLayerTemplate() override;

    TppDesignLayer* GetDesignLayer() const { return FDesignLayer; }
    // The layer goes back to a new layer's state, without components.
    void New() override;
    // The layer written to, or read from, the place the user picks in the
    // save or open dialog, with the report template's settings; without a
    // target, where the report keeps its template (a file for a layer
    // without report). A layer file is always text.
    void Export(TppSaveToType aTarget);
    void Export();
    void ExportToFile();
    void Import(TppSaveToType aTarget);
    void Import();
    void ImportFromFile();

protected:
    bool BeforeLoad() override;
    void PrepareStream(TStream& aStream) override;
    void ReaderSetName(TReader* aReader, TComponent* aComponent, QString& aName) override;
    void ComponentRead(TComponent* aComponent) override;
    void AfterLoad(bool aSuccess) override;
    bool BeforeSave() override;
    void AfterSave(bool aSuccess) override;

private:
    // aWork with the report template's settings and aTarget as the place;
    // the place goes back afterwards, also after a failure.
    void WithReportSettings(TppSaveToType aTarget, const std::function<void()>& aWork);
    TppSaveToType ReportTarget() const;

    TppDesignLayer* FDesignLayer;
    TppDesignLayer* FNewDesignLayer = nullptr;
    std::unique_ptr<TComponent> FReadOwner;
};

// Writes the layer file: the text form of the stream of the layer with its
// components (a region with its members).
void ppSaveDesignLayer(TppDesignLayer* aLayer, TStream& aStream);
// Reads a layer file in either form from the stream's position through the
// layer's template; a file that cannot be read raises EFolioforgeError and
// leaves the layer as it was.
void ppLoadDesignLayer(TppDesignLayer* aLayer, TStream& aStream);

void RegisterDesignLayerClasses();
