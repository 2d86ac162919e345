#pragma once
// The static map: a report component that prints a map picture fetched
// from a static-map image service. The map is described by a centre (an
// address or coordinates), zoom, size, scale, map type, markers and free
// extra query parameters; every print (and every read of MapImage) sends a
// new request, on the thread that generates the page. A failed request, or
// an answer that is no PNG picture, prints a white substitute picture
// saying "Map Unavailable".
//
// The service's and the browser's addresses (scheme, host and port) are the
// library's settings: section "GMap", keys "ServiceURL" and "BrowserURL".

#include "platform/graphics/Colors.h"
#include "report/foundation/ppRTTI.h"
#include "report/model/ppCtrls.h"

#include <QString>

#include <memory>

class TPicture;
class TStrings;
class TppGMap;
class TppGMapMarkerCollection;

VELMIRA_ENUM(TppMapType, uint8_t, mtRoad, mtSatellite, mtHybrid, mtTerrain)
VELMIRA_ENUM(TppMarkerSizeType, uint8_t, msTiny, msSmall, msMid, msDefault)

class TppMapCoordinates : public TPersistent {
    VELMIRA_CLASS(TppMapCoordinates, TPersistent)

public:
    // 51.477222, 0 (Greenwich).
    explicit TppMapCoordinates(TppCommunicator* aComponent = nullptr) : FComponent(aComponent) {}

    void Assign(TPersistent* aSource) override;
    // The owning map, or the map of the owning marker.
    TppGMap* GetGMap() const;
    double GetLatitude() const { return FLatitude; }
    // A value outside -90 .. 90 is ignored.
    void SetLatitude(double aValue);
    double GetLongitude() const { return FLongitude; }
    // A value outside -180 .. 180 is ignored.
    void SetLongitude(double aValue);
    // "latitude,longitude" with six decimals and full stops.
    QString Text() const;

private:
    void Store(const QString& aName, double& aField, double aValue);

    TppCommunicator* FComponent;
    double FLatitude = 51.477222;
    double FLongitude = 0;
};

class TppGMapMarker : public TppRelative {
    VELMIRA_CLASS(TppGMapMarker, TppRelative)

public:
    explicit TppGMapMarker(TComponent* aOwner);
    ~TppGMapMarker() override;

    TppGMap* GetGMap() const;
    const QString& GetAddress() const { return FAddress; }
    void SetAddress(const QString& aValue);
    TColor GetColor() const { return FColor; }
    void SetColor(TColor aValue);
    TppMapCoordinates* GetCoordinates() const { return FCoordinates.get(); }
    void SetCoordinates(TppMapCoordinates* aValue);
    const QString& GetIcon() const { return FIcon; }
    void SetIcon(const QString& aValue);
    const QString& GetMarkerLabel() const { return FMarkerLabel; }
    void SetMarkerLabel(const QString& aValue);
    QString GetMarkerName() const { return GetName(); }
    void SetMarkerName(const QString& aValue);
    TppMarkerSizeType GetSize() const { return FSize; }
    void SetSize(TppMarkerSizeType aValue);
    // "&markers=" with the size, colour, label, icon and position.
    QString Definition() const;
    void SetParentComponent(TComponent* aValue) override;

private:
    template <class T> void Change(const QString& aName, T& aField, const T& aValue);

    QString FAddress;
    std::unique_ptr<TppMapCoordinates> FCoordinates;
    TColor FColor = clRed;
    TppMarkerSizeType FSize = msDefault;
    QString FIcon;
    QString FMarkerLabel;
};

class TppGMapMarkerCollection : public TppRelative {
    VELMIRA_CLASS(TppGMapMarkerCollection, TppRelative)

public:
    explicit TppGMapMarkerCollection(TComponent* aOwner) : TppRelative(aOwner) {}

    TppGMap* GetGMap() const;
    int32_t GetCount() const { return GetChildCount(); }
    TppGMapMarker* GetMarkers(int32_t aIndex) const;
    // An unnamed marker gets the first free "GMapMarker<n>"; returns its index.
    virtual int32_t AddMarker(TppGMapMarker* aMarker);
    virtual TppGMapMarker* Add();
    virtual int32_t Add(const QString& aName, const QString& aAddress, TppMarkerSizeType aSize, TColor aColor,
                        const QString& aLabel);
    virtual void Delete(int32_t aIndex);
    virtual int32_t IndexOf(const QString& aMarkerName) const;
    void SetParentComponent(TComponent* aValue) override;
};

class TppGMapUtils {
public:
    // Parts between commas trimmed and joined with ",", blanks as "+",
    // double quotes dropped, everything else a query may not hold
    // percent-encoded (UTF-8).
    static QString ProcessAddress(const QString& aAddress);
    // "RRGGBB", system colours resolved.
    static QString TColorToHex(TColor aColor);
};

class TppGMap : public TppCustomComponent {
    VELMIRA_CLASS(TppGMap, TppCustomComponent)

public:
    // Road map, zoom 10, scale 1, 200 x 200 screen pixels.
    explicit TppGMap(TComponent* aOwner);
    ~TppGMap() override;

    const QString& GetAddress() const { return FAddress; }
    void SetAddress(const QString& aValue);
    const QString& GetAPIKey() const { return FAPIKey; }
    void SetAPIKey(const QString& aValue);
    bool GetAutoCenter() const { return FAutoCenter; }
    void SetAutoCenter(bool aValue);
    TppMapCoordinates* GetCoordinates() const { return FCoordinates.get(); }
    void SetCoordinates(TppMapCoordinates* aValue);
    TppMapType GetMapType() const { return FMapType; }
    void SetMapType(TppMapType aValue);
    TStrings* GetParams() const { return FParams.get(); }
    void SetParams(TStrings* aValue);
    int32_t GetScale() const { return FScale; }
    // Negative values are ignored (also for Zoom).
    void SetScale(int32_t aValue);
    int32_t GetZoom() const { return FZoom; }
    void SetZoom(int32_t aValue);
    bool GetShowError() const { return FShowError; }
    void SetShowError(bool aValue) { FShowError = aValue; }
    // The first child, made on first use.
    TppGMapMarkerCollection* GetMarkers();
    TppGMapMarker* AddMarker(const QString& aName, const QString& aAddress, TppMarkerSizeType aSize, TColor aColor,
                             const QString& aLabel);
    QString BuildAllMarkers();

    // The request address: the service's static-map endpoint and the query.
    virtual QString MapAddress();
    // The map on the service's web site.
    QString GetBrowserURL();
    // Fetched anew on every read.
    virtual TPicture* GetMapImage();
    // White, with the text centred when ShowError is on; the caller owns it.
    virtual std::unique_ptr<TGraphic> SubstitutePicture(const QString& aText);
    // The PNG at the address, or the substitute picture.
    virtual std::unique_ptr<TGraphic> LoadPicture(const QString& aAddress);
    // The PNG the bytes hold, or the substitute picture for anything else.
    std::unique_ptr<TGraphic> DecodePicture(const QByteArray& aBytes);
    void PropertiesToDrawCommand(TppDrawCommand* aDrawCommand) override;
    void Notify(TppCommunicator* aCommunicator, TppOperationType aOperation) override;

private:
    template <class T> void Change(const QString& aName, T& aField, const T& aValue);
    bool HasParam(const QString& aName) const;

    QString FAddress;
    QString FAPIKey;
    std::unique_ptr<TppMapCoordinates> FCoordinates;
    TppMapType FMapType = mtRoad;
    std::unique_ptr<TStrings> FParams;
    int32_t FScale = 1;
    int32_t FZoom = 10;
    std::unique_ptr<TPicture> FMapImage;
    bool FShowError = true;
    bool FAutoCenter = false;
    TppGMapMarkerCollection* FMarkers = nullptr;
};

class TraTppGMapRTTI : public TraTppComponentRTTI {
    VELMIRA_CLASS(TraTppGMapRTTI, TraTppComponentRTTI)

public:
    TraTppGMapRTTI() = default;
    TClass RefClass() const override;
    void GetPropList(TClass aClass, TraPropList& aPropList) const override;
    bool GetPropRec(TClass aClass, const QString& aPropName, TraPropRec& aPropRec) const override;
    bool GetPropValue(TObject* aObject, const QString& aPropName, TraValueRef aValue) const override;
    std::unique_ptr<TraParamList> GetParams(const QString& aMethodName) const override;
    bool CallMethod(TObject* aObject, const QString& aMethodName, bool aGet, TraParamList* aParams) const override;
};

// The service and browser addresses when the settings name none.
QString ppGMapDefaultServiceURL();
QString ppGMapDefaultBrowserURL();

void RegisterGMapClasses();
