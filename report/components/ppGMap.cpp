/*
 * Puts a web map into a report: the map's properties become one query address, the answer is
 * fetched over HTTP as a PNG and handed to an ordinary image draw command. Markers are children of
 * a collection that is itself a child of the map, and each adds its own piece to the query.
 * Property changes are announced before and after the value is stored, then the design view is
 * invalidated. Nothing is fetched until the picture is asked for, by drawing or by a script, and
 * each such request downloads again. The RTTI class at the end opens the picture, the browser link
 * and AddMarker to scripts.
 */
#include "report/components/ppGMap.h"

#include "platform/core/Classes.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/ImageCodecs.h"
#include "platform/graphics/Picture.h"
#include "platform/net/HttpClient.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Streams.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppIniStorage.h"
#include "report/foundation/ppUtils.h"

#include <QUrl>

namespace {

// Map numbers are query text: full stops whatever the user's locale.
QString MapNumber(double aValue)
{
    // Six decimals are written even for round values, so 51.5 becomes 51.500000.
    return FormatFloat(QStringLiteral("##0.000000"), aValue, TFormatSettings::Invariant());
}

QString Encode(const QString& aText)
{
    // The encoded bytes are plain ASCII, so Latin-1 loses nothing. Reserved characters are escaped
    // too: an ampersand in a label becomes %26 and cannot start a new query parameter.
    return QString::fromLatin1(QUrl::toPercentEncoding(aText));
}

// Reads one value of the GMap section in the ini storage. A missing or blank value gives the
// default.
QString Setting(const QString& aIdent, const QString& aDefault)
{
    const QString value = TppIniStoragePlugIn::CreateInstance()->ReadString(QStringLiteral("GMap"), aIdent, aDefault);
    QString origin = value.trimmed().isEmpty() ? aDefault : value.trimmed();
    // Callers append a path that begins with a slash, so trailing slashes are cut to avoid a
    // double one.
    while (origin.endsWith(u'/'))
        origin.chop(1);
    return origin;
}

// Indexed by the ordinal of the map type, so the order must follow the enum. SetMapType keeps
// larger ordinals out.
const char* const MapTypeNames[] = {"roadmap", "satellite", "hybrid", "terrain"};
// Indexed by the ordinal of the marker size. msDefault has no entry here, and Definition must test
// for it before the lookup.
const char* const MarkerSizeNames[] = {"tiny", "small", "mid"};

// Accepts null because a marker has no map until its collection is placed in one.
void Refresh(TppGMap* aMap)
{
    if (aMap)
        aMap->InvalidateDesignControl();
}

} // namespace

QString ppGMapDefaultServiceURL()
{
    return QStringLiteral("https://maps.googleapis.com");
}

QString ppGMapDefaultBrowserURL()
{
    return QStringLiteral("https://www.google.com");
}

// ---------------------------------------------------------------------------
// TppGMapUtils

QString TppGMapUtils::ProcessAddress(const QString& aAddress)
{
    // Commas must survive as separators, so the address is cut at them and each part is encoded
    // alone. Spaces are spared by the encoding and then turned into plus signs, while a typed plus
    // has already become %2B. "12 High St, York" gives 12+High+St,York.
    QStringList parts = QString(aAddress).remove(u'"').split(u',');
    for (QString& part : parts)
        part = QString::fromLatin1(QUrl::toPercentEncoding(part.trimmed(), " ")).replace(u' ', u'+');
    return parts.join(u',');
}

QString TppGMapUtils::TColorToHex(TColor aColor)
{
    // A TColor keeps red in its lowest byte, while the service wants red first, so the bytes are
    // written from the lowest up: 0x0000FF becomes FF0000. Each byte is padded to two digits.
    const uint32_t rgb = ColorToRGB(aColor);
    return QStringLiteral("%1%2%3")
        .arg(rgb & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((rgb >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((rgb >> 16) & 0xFF, 2, 16, QLatin1Char('0'))
        .toUpper();
}

// ---------------------------------------------------------------------------
// TppMapCoordinates

VELMIRA_CLASS_INFO(TppMapCoordinates, table)
{
    using T = TppMapCoordinates;
    table.Property("Latitude", &T::GetLatitude, &T::SetLatitude);
    table.Property("Longitude", &T::GetLongitude, &T::SetLongitude);
}

// The owning component is either the map itself or one of its markers. The result is null for a
// marker outside a map.
TppGMap* TppMapCoordinates::GetGMap() const
{
    if (auto* map = dynamic_cast<TppGMap*>(FComponent))
        return map;
    auto* marker = dynamic_cast<TppGMapMarker*>(FComponent);
    return marker ? marker->GetGMap() : nullptr;
}

void TppMapCoordinates::Assign(TPersistent* aSource)
{
    auto* source = dynamic_cast<TppMapCoordinates*>(aSource);
    if (!source) {
        inherited::Assign(aSource);
        return;
    }
    // Going through the setters repeats the range checks and announces each coordinate that
    // differs separately.
    SetLatitude(source->FLatitude);
    SetLongitude(source->FLongitude);
}

// Stores a value already checked by the setter. The change is announced on the map, even when the
// coordinates belong to a marker; without a map the value is simply stored.
void TppMapCoordinates::Store(const QString& aName, double& aField, double aValue)
{
    TppGMap* map = GetGMap();
    if (map)
        map->BeforePropertyChange(aName);
    aField = aValue;
    if (!map)
        return;
    map->PropertyChange();
    map->InvalidateDesignControl();
}

void TppMapCoordinates::SetLatitude(double aValue)
{
    // Unchanged or out-of-range values leave the old one in place: 91 is ignored, 90 is kept. NaN
    // fails the range comparisons and is ignored as well.
    if (aValue != FLatitude && aValue >= -90 && aValue <= 90)
        Store(QStringLiteral("Latitude"), FLatitude, aValue);
}

void TppMapCoordinates::SetLongitude(double aValue)
{
    if (aValue != FLongitude && aValue >= -180 && aValue <= 180)
        Store(QStringLiteral("Longitude"), FLongitude, aValue);
}

QString TppMapCoordinates::Text() const
{
    // Latitude comes first, as in 51.500000,-0.120000.
    return MapNumber(FLatitude) + u',' + MapNumber(FLongitude);
}

// ---------------------------------------------------------------------------
// TppGMapMarker

VELMIRA_CLASS_INFO(TppGMapMarker, table)
{
    using T = TppGMapMarker;
    table.Property("Address", &T::GetAddress, &T::SetAddress);
    table.Property("Color", &T::GetColor, &T::SetColor).Default(clRed).TypeName("TColor");
    table.Property("Coordinates", &T::GetCoordinates, &T::SetCoordinates);
    table.Property("Icon", &T::GetIcon, &T::SetIcon);
    table.Property("MarkerLabel", &T::GetMarkerLabel, &T::SetMarkerLabel);
    // MarkerName has no field of its own; it reads and sets the component's name.
    table.Property("MarkerName", &T::GetMarkerName, &T::SetMarkerName);
    table.Property("Size", &T::GetSize, &T::SetSize).Default(msDefault);
    table.Property("UserName", &T::GetUserName, &T::SetUserName);
}

// The coordinates are given the marker as their component, which is how their changes find the
// map.
TppGMapMarker::TppGMapMarker(TComponent* aOwner)
    : TppRelative(aOwner), FCoordinates(std::make_unique<TppMapCoordinates>(this))
{
}

TppGMapMarker::~TppGMapMarker() = default;

TppGMap* TppGMapMarker::GetGMap() const
{
    auto* collection = dynamic_cast<TppGMapMarkerCollection*>(GetParent());
    return collection ? collection->GetGMap() : nullptr;
}

void TppGMapMarker::SetParentComponent(TComponent* aValue)
{
    // A parent of another class is ignored and the present one stays.
    if (auto* collection = dynamic_cast<TppGMapMarkerCollection*>(aValue))
        SetParent(collection);
}

// Announces on the marker, not on the map, and then has the map redrawn if there is one. An equal
// value does nothing.
template <class T> void TppGMapMarker::Change(const QString& aName, T& aField, const T& aValue)
{
    if (aField == aValue)
        return;
    BeforePropertyChange(aName);
    aField = aValue;
    PropertyChange();
    Refresh(GetGMap());
}

void TppGMapMarker::SetAddress(const QString& aValue)
{
    Change(QStringLiteral("Address"), FAddress, aValue);
}

void TppGMapMarker::SetColor(TColor aValue)
{
    Change(QStringLiteral("Color"), FColor, aValue);
}

void TppGMapMarker::SetIcon(const QString& aValue)
{
    Change(QStringLiteral("Icon"), FIcon, aValue);
}

void TppGMapMarker::SetMarkerLabel(const QString& aValue)
{
    Change(QStringLiteral("MarkerLabel"), FMarkerLabel, aValue);
}

void TppGMapMarker::SetSize(TppMarkerSizeType aValue)
{
    // A script may hand over any ordinal; only the named sizes are kept.
    if (aValue <= msDefault)
        Change(QStringLiteral("Size"), FSize, aValue);
}

void TppGMapMarker::SetCoordinates(TppMapCoordinates* aValue)
{
    if (!aValue)
        return;
    // Equal values are stopped here, before the marker announces anything.
    if (aValue->GetLatitude() == FCoordinates->GetLatitude() && aValue->GetLongitude() == FCoordinates->GetLongitude())
        return;
    BeforePropertyChange(QStringLiteral("Coordinates"));
    // The values are copied, so the caller keeps its object. For a marker in a map, Assign also
    // announces each changed coordinate on the map, in addition to the marker's own announcement.
    FCoordinates->Assign(aValue);
    PropertyChange();
    Refresh(GetGMap());
}

void TppGMapMarker::SetMarkerName(const QString& aValue)
{
    if (aValue == GetName())
        return;
    // Announced as Name, the property that really changes, and not as MarkerName.
    BeforePropertyChange(QStringLiteral("Name"));
    SetName(aValue);
    PropertyChange();
    Refresh(GetGMap());
}

// Builds one markers parameter, with its parts separated by %7C, the encoded vertical bar, and the
// location last. A red marker of default size, labelled Bank, at the address Rome gives
// &markers=color:0xFF0000%7Clabel:B%7CRome.
QString TppGMapMarker::Definition() const
{
    QString text = QStringLiteral("&markers=");
    // QString::arg also takes the %7 of %7C for a place marker. It replaces only the lowest
    // number, %1, so the separator survives; a second arg call here would destroy it.
    if (FSize != msDefault)
        text += QStringLiteral("size:%1%7C").arg(QLatin1String(MarkerSizeNames[FSize]));
    text += QStringLiteral("color:0x") + TppGMapUtils::TColorToHex(FColor);
    // Only the first character of the label is sent.
    if (!FMarkerLabel.isEmpty())
        text += QStringLiteral("%7Clabel:") + Encode(FMarkerLabel.left(1));
    if (!FIcon.isEmpty())
        text += QStringLiteral("%7Cicon:") + Encode(FIcon);
    // An address wins over the coordinates, which count only while the address is empty.
    text += QStringLiteral("%7C") + (FAddress.isEmpty() ? FCoordinates->Text() : TppGMapUtils::ProcessAddress(FAddress));
    return text;
}

// ---------------------------------------------------------------------------
// TppGMapMarkerCollection

VELMIRA_CLASS_INFO(TppGMapMarkerCollection, table) {}

TppGMap* TppGMapMarkerCollection::GetGMap() const
{
    return dynamic_cast<TppGMap*>(GetParent());
}

void TppGMapMarkerCollection::SetParentComponent(TComponent* aValue)
{
    if (auto* map = dynamic_cast<TppGMap*>(aValue))
        SetParent(map);
}

TppGMapMarker* TppGMapMarkerCollection::GetMarkers(int32_t aIndex) const
{
    return dynamic_cast<TppGMapMarker*>(GetChildForIndex(aIndex));
}

// Gives a nameless marker the first free GMapMarker number, then attaches it. With GMapMarker1 and
// GMapMarker3 taken, the new one is GMapMarker2.
int32_t TppGMapMarkerCollection::AddMarker(TppGMapMarker* aMarker)
{
    if (aMarker->GetName().isEmpty())
        for (int32_t n = 1;; ++n) {
            const QString name = QStringLiteral("GMapMarker%1").arg(n);
            // The name must be free among the collection's markers and also among the components
            // of the marker's owner, which may hold others.
            bool taken = IndexOf(name) >= 0;
            if (TComponent* owner = aMarker->GetOwner())
                taken = taken || owner->FindComponent(name);
            if (!taken) {
                aMarker->SetName(name);
                break;
            }
        }
    aMarker->SetParent(this);
    Refresh(GetGMap());
    // Relies on SetParent having appended the marker as the last child.
    return GetCount() - 1;
}

TppGMapMarker* TppGMapMarkerCollection::Add()
{
    auto* marker = static_cast<TppGMapMarker*>(CreateNamedComponent(this, TppGMapMarker::ClassInfo()));
    // The name is emptied so that AddMarker picks a free one.
    marker->SetName(QString());
    AddMarker(marker);
    return marker;
}

// Fills in the marker first and attaches it last, through AddMarker. An empty aName gets a
// generated name there.
int32_t TppGMapMarkerCollection::Add(const QString& aName, const QString& aAddress, TppMarkerSizeType aSize,
                                     TColor aColor, const QString& aLabel)
{
    auto* marker = static_cast<TppGMapMarker*>(CreateNamedComponent(this, TppGMapMarker::ClassInfo()));
    marker->SetName(aName);
    marker->SetAddress(aAddress);
    marker->SetMarkerLabel(aLabel);
    marker->SetColor(aColor);
    marker->SetSize(aSize);
    return AddMarker(marker);
}

void TppGMapMarkerCollection::Delete(int32_t aIndex)
{
    if (aIndex < 0 || aIndex >= GetCount())
        return;
    // Destroys the marker itself, so pointers to it kept elsewhere are no longer valid.
    delete GetMarkers(aIndex);
    Refresh(GetGMap());
}

int32_t TppGMapMarkerCollection::IndexOf(const QString& aMarkerName) const
{
    // Names are compared exactly, including case; the first match wins and -1 means none.
    for (int32_t i = 0; i < GetCount(); ++i)
        if (GetMarkers(i)->GetName() == aMarkerName)
            return i;
    return -1;
}

// ---------------------------------------------------------------------------
// TppGMap

VELMIRA_CLASS_INFO(TppGMap, table)
{
    using T = TppGMap;
    table.Property("Address", &T::GetAddress, &T::SetAddress);
    table.Property("APIKey", &T::GetAPIKey, &T::SetAPIKey);
    table.Property("AutoCenter", &T::GetAutoCenter, &T::SetAutoCenter).Default(false);
    table.Property("Coordinates", &T::GetCoordinates, &T::SetCoordinates);
    table.Property("MapType", &T::GetMapType, &T::SetMapType).Default(mtRoad);
    // The markers stream as the map's children; by name they are reached only.
    table.Property("Markers", &T::GetMarkers).Stored(false);
    table.Property("Params", &T::GetParams, &T::SetParams);
    table.Property("Scale", &T::GetScale, &T::SetScale).Default(1);
    table.Property("Visible", &T::GetVisible, &T::SetVisible).Default(true);
    table.Property("Zoom", &T::GetZoom, &T::SetZoom).Default(10);
}

TppGMap::TppGMap(TComponent* aOwner)
    : TppCustomComponent(aOwner), FCoordinates(std::make_unique<TppMapCoordinates>(this)),
      FParams(std::make_unique<TStrings>()), FMapImage(std::make_unique<TPicture>())
{
    // PropertiesToDrawCommand fills in only a command of this class.
    SetDrawCommandClass(TppDrawImage::ClassInfo());
    SetspHeight(200);
    SetspWidth(200);
}

TppGMap::~TppGMap() = default;

// The map's counterpart of the marker's Change: an equal value is dropped, any other is announced,
// stored and redrawn.
template <class T> void TppGMap::Change(const QString& aName, T& aField, const T& aValue)
{
    if (aField == aValue)
        return;
    BeforePropertyChange(aName);
    aField = aValue;
    PropertyChange();
    InvalidateDesignControl();
}

void TppGMap::SetAddress(const QString& aValue)
{
    Change(QStringLiteral("Address"), FAddress, aValue);
}

void TppGMap::SetAPIKey(const QString& aValue)
{
    Change(QStringLiteral("APIKey"), FAPIKey, aValue);
}

void TppGMap::SetAutoCenter(bool aValue)
{
    Change(QStringLiteral("AutoCenter"), FAutoCenter, aValue);
}

void TppGMap::SetMapType(TppMapType aValue)
{
    // The limit keeps the ordinal inside MapTypeNames, which MapAddress reads without a further
    // check.
    if (aValue <= mtTerrain)
        Change(QStringLiteral("MapType"), FMapType, aValue);
}

void TppGMap::SetScale(int32_t aValue)
{
    // Only negative values are refused; there is no upper limit here, and the number goes into the
    // query as it stands.
    if (aValue >= 0)
        Change(QStringLiteral("Scale"), FScale, aValue);
}

void TppGMap::SetZoom(int32_t aValue)
{
    if (aValue >= 0)
        Change(QStringLiteral("Zoom"), FZoom, aValue);
}

void TppGMap::SetParams(TStrings* aValue)
{
    // The lists are not compared, so every assignment counts as a change. Null empties the list,
    // and FParams itself stays the same object.
    BeforePropertyChange(QStringLiteral("Params"));
    if (aValue)
        FParams->Assign(static_cast<TPersistent*>(aValue));
    else
        FParams->Clear();
    PropertyChange();
    InvalidateDesignControl();
}

void TppGMap::SetCoordinates(TppMapCoordinates* aValue)
{
    // Null and equal coordinates are ignored; otherwise the values are copied into the map's own
    // object.
    if (!aValue || (aValue->GetLatitude() == FCoordinates->GetLatitude() &&
                    aValue->GetLongitude() == FCoordinates->GetLongitude()))
        return;
    BeforePropertyChange(QStringLiteral("Coordinates"));
    FCoordinates->Assign(aValue);
    PropertyChange();
    InvalidateDesignControl();
}

TppGMapMarkerCollection* TppGMap::GetMarkers()
{
    // A collection that is already the first child, as after loading a template, is preferred to
    // one created here. Only child 0 is looked at.
    if (GetChildCount() > 0)
        if (auto* first = dynamic_cast<TppGMapMarkerCollection*>(GetChildForIndex(0)))
            return first;
    // Created at first use, which is why reading the markers can change the map and the methods
    // that build the query are not const.
    if (!FMarkers) {
        FMarkers = static_cast<TppGMapMarkerCollection*>(CreateNamedComponent(this, TppGMapMarkerCollection::ClassInfo()));
        FMarkers->SetParent(this);
        // Asks to be told when the collection goes away, so that Notify can clear the pointer.
        AddNotify(FMarkers);
    }
    return FMarkers;
}

void TppGMap::Notify(TppCommunicator* aCommunicator, TppOperationType aOperation)
{
    inherited::Notify(aCommunicator, aOperation);
    // Without this FMarkers would point to a destroyed collection; cleared, it lets GetMarkers
    // create a new one.
    if (aOperation == ppopRemove && aCommunicator == FMarkers)
        FMarkers = nullptr;
}

TppGMapMarker* TppGMap::AddMarker(const QString& aName, const QString& aAddress, TppMarkerSizeType aSize,
                                  TColor aColor, const QString& aLabel)
{
    TppGMapMarkerCollection* markers = GetMarkers();
    // Add returns an index, which is turned back into the marker for the caller.
    return markers->GetMarkers(markers->Add(aName, aAddress, aSize, aColor, aLabel));
}

QString TppGMap::BuildAllMarkers()
{
    QString text;
    TppGMapMarkerCollection* markers = GetMarkers();
    for (int32_t i = 0; i < markers->GetCount(); ++i)
        text += markers->GetMarkers(i)->Definition();
    return text;
}

// Tells whether the user's Params set this name, ignoring case and surrounding spaces. MapAddress
// then leaves out its own value, so the name is not sent twice.
bool TppGMap::HasParam(const QString& aName) const
{
    for (int i = 0; i < FParams->GetCount(); ++i)
        if (FParams->GetNames(i).trimmed().compare(aName, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Joins the properties, the markers, the Params lines and the key, in that order. A map of York
// with the property defaults gives center=York&zoom=10&size=200x200&scale=1&maptype=roadmap, with
// marker pieces after it.
QString TppGMap::MapAddress()
{
    // Leaving out centre and zoom makes the service fit the view to the markers. With fewer than
    // two markers the map's own centre and zoom are still sent.
    const bool autoCenter = FAutoCenter && GetMarkers()->GetCount() > 1;
    QString query;
    if (!HasParam(QStringLiteral("center")) && !autoCenter)
        query += QStringLiteral("center=") +
                 (FAddress.isEmpty() ? FCoordinates->Text() : TppGMapUtils::ProcessAddress(FAddress));
    if (!HasParam(QStringLiteral("zoom")) && !autoCenter)
        query += QStringLiteral("&zoom=%1").arg(FZoom);
    if (!HasParam(QStringLiteral("size")))
        query += QStringLiteral("&size=%1x%2").arg(GetspWidth()).arg(GetspHeight());
    if (!HasParam(QStringLiteral("scale")))
        query += QStringLiteral("&scale=%1").arg(FScale);
    if (!HasParam(QStringLiteral("maptype")))
        query += QStringLiteral("&maptype=") + QLatin1String(MapTypeNames[FMapType]);
    query += BuildAllMarkers();
    for (int i = 0; i < FParams->GetCount(); ++i) {
        const QString line = FParams->GetStrings(i);
        // Only the first equals sign divides name from value; later ones belong to the value and
        // are encoded as %3D. The name is trimmed, the value is not. A line without an equals sign
        // is sent as a bare name.
        const qsizetype equals = line.indexOf(u'=');
        const QString param = equals < 0 ? Encode(line.trimmed())
                                         : Encode(line.left(equals).trimmed()) + u'=' + Encode(line.mid(equals + 1));
        query += (query.isEmpty() ? QString() : QStringLiteral("&")) + param;
    }
    // A key line in Params takes precedence over the APIKey property, and an empty key is not sent
    // at all.
    if (!HasParam(QStringLiteral("key")) && !FAPIKey.isEmpty())
        query += QStringLiteral("&key=") + Encode(FAPIKey);
    // When the centre is left out, the first piece brings its own ampersand, which must not follow
    // the question mark.
    if (query.startsWith(u'&'))
        query.remove(0, 1);
    return Setting(QStringLiteral("ServiceURL"), ppGMapDefaultServiceURL()) + QStringLiteral("/maps/api/staticmap?") +
           query;
}

QString TppGMap::GetBrowserURL()
{
    // The link shows only the place: an address as place/ and its text, otherwise the coordinates
    // with the zoom, such as @51.500000,-0.120000,10z. Markers, map type and Params play no part.
    const QString place = FAddress.isEmpty()
                              ? QStringLiteral("@%1,%2,%3z")
                                    .arg(MapNumber(FCoordinates->GetLatitude()), MapNumber(FCoordinates->GetLongitude()))
                                    .arg(FZoom)
                              : QStringLiteral("place/") + TppGMapUtils::ProcessAddress(FAddress);
    return Setting(QStringLiteral("BrowserURL"), ppGMapDefaultBrowserURL()) + QStringLiteral("/maps/") + place;
}

std::unique_ptr<TGraphic> TppGMap::SubstitutePicture(const QString& aText)
{
    // At least one pixel each way, so that a map of zero width or height still gets a bitmap.
    auto bitmap = std::make_unique<TBitmap>(std::max(GetspWidth(), 1), std::max(GetspHeight(), 1));
    TCanvas& canvas = *bitmap->GetCanvas();
    const TRect all{0, 0, bitmap->GetWidth(), bitmap->GetHeight()};
    canvas.FillSolidRect(all, clWhite);
    // Without FShowError the substitute is a plain white area and the text is dropped.
    if (FShowError) {
        canvas.GetBrush()->SetStyle(bsClear);
        // Centres the text: in a bitmap 200 wide, a text 80 wide starts at 100 - 40 = 60.
        const int32_t x = all.Right / 2 - canvas.TextWidth(aText) / 2;
        const int32_t y = all.Bottom / 2 - canvas.TextHeight(aText) / 2;
        canvas.TextRect(all, x, y, aText);
    }
    return bitmap;
}

std::unique_ptr<TGraphic> TppGMap::DecodePicture(const QByteArray& aBytes)
{
    // An answer that is no PNG picture is as unavailable as no answer.
    try {
        // Only PNG is decoded, so an image format chosen through Params that is not PNG also ends
        // in the substitute.
        auto png = std::make_unique<TPngImage>();
        TBytesStream stream(aBytes);
        png->LoadFromStream(stream);
        if (!png->GetEmpty())
            return png;
    } catch (const Exception&) {
    }
    return SubstitutePicture(QStringLiteral("Map Unavailable"));
}

std::unique_ptr<TGraphic> TppGMap::LoadPicture(const QString& aAddress)
{
    const THttpResult answer =
        HttpGet(aAddress, QStringLiteral("Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0"));
    // Any status but 200 counts as a failure, even when the request completed and brought a body.
    if (answer.Completed && answer.Status == 200)
        return DecodePicture(answer.Body);
    return SubstitutePicture(QStringLiteral("Map Unavailable"));
}

TPicture* TppGMap::GetMapImage()
{
    const std::unique_ptr<TGraphic> picture = LoadPicture(MapAddress());
    // The local picture is freed on return, so FMapImage must not depend on it afterwards. The
    // returned object stays the map's own, and its content is replaced by the next call.
    FMapImage->SetGraphic(picture.get());
    return FMapImage.get();
}

void TppGMap::PropertiesToDrawCommand(TppDrawCommand* aDrawCommand)
{
    inherited::PropertiesToDrawCommand(aDrawCommand);
    auto* image = dynamic_cast<TppDrawImage*>(aDrawCommand);
    if (!image)
        return;
    const TppRect& rect = GetPrintPosRect();
    image->SetLeft(rect.Left);
    image->SetTop(rect.Top);
    image->SetHeight(rect.Bottom - rect.Top);
    image->SetWidth(rect.Right - rect.Left);
    // At a scale of 2 the service returns twice the pixels each way, 400x400 for a 200x200 map,
    // and the picture must be fitted back into the map's rectangle.
    image->SetStretch(FScale > 1);
    // This is where the download happens, once for each draw command filled in.
    image->SetPicture(GetMapImage());
}

// ---------------------------------------------------------------------------
// TraTppGMapRTTI

VELMIRA_CLASS_INFO(TraTppGMapRTTI, table) {}

TClass TraTppGMapRTTI::RefClass() const
{
    return TppGMap::ClassInfo();
}

void TraTppGMapRTTI::GetPropList(TClass aClass, TraPropList& aPropList) const
{
    inherited::GetPropList(aClass, aPropList);
    // These are no entries of the class's property table, so they are added by hand; Markers
    // already stands in that table.
    aPropList.AddProp(QStringLiteral("MapImage"));
    aPropList.AddProp(QStringLiteral("BrowserURL"));
    aPropList.AddMethod(QStringLiteral("AddMarker"));
}

bool TraTppGMapRTTI::GetPropRec(TClass aClass, const QString& aPropName, TraPropRec& aPropRec) const
{
    if (ppSameText(aPropName, QStringLiteral("MapImage")))
        aPropRec = ClassPropToRec(aPropName, TPicture::ClassInfo(), true);
    else if (ppSameText(aPropName, QStringLiteral("Markers")))
        aPropRec = ClassPropToRec(aPropName, TppGMapMarkerCollection::ClassInfo(), true);
    else if (ppSameText(aPropName, QStringLiteral("BrowserURL")))
        aPropRec = PropToRec(aPropName, daString, true);
    else if (ppSameText(aPropName, QStringLiteral("AddMarker")))
        aPropRec = MethodToRec(aPropName, true);
    else
        return inherited::GetPropRec(aClass, aPropName, aPropRec);
    return true;
}

bool TraTppGMapRTTI::GetPropValue(TObject* aObject, const QString& aPropName, TraValueRef aValue) const
{
    auto* map = dynamic_cast<TppGMap*>(aObject);
    // Each read of MapImage by a script fetches the picture again.
    if (map && ppSameText(aPropName, QStringLiteral("MapImage")))
        aValue.Write(TraValue(static_cast<TObject*>(map->GetMapImage())));
    else if (map && ppSameText(aPropName, QStringLiteral("Markers")))
        aValue.Write(TraValue(static_cast<TObject*>(map->GetMarkers())));
    else if (map && ppSameText(aPropName, QStringLiteral("BrowserURL")))
        aValue.Write(TraValue(map->GetBrowserURL()));
    else
        return inherited::GetPropValue(aObject, aPropName, std::move(aValue));
    return true;
}

std::unique_ptr<TraParamList> TraTppGMapRTTI::GetParams(const QString& aMethodName) const
{
    if (!ppSameText(aMethodName, QStringLiteral("AddMarker")))
        return inherited::GetParams(aMethodName);
    // The order is a contract with CallMethod, which reads the arguments by position 0 to 4 and
    // writes the result to position 5.
    auto params = std::make_unique<TraParamList>();
    params->AddParam(QStringLiteral("aName"), daString);
    params->AddParam(QStringLiteral("aAddress"), daString);
    params->AddParam(QStringLiteral("aLabel"), daString);
    params->AddParam(QStringLiteral("aColor"), daInteger);
    params->AddParam(QStringLiteral("aSize"), daEnum, false, false, QStringLiteral("TppMarkerSizeType"));
    params->AddParam(QStringLiteral("Result"), daClass, false, false, QString(), TppGMapMarker::ClassInfo());
    return params;
}

bool TraTppGMapRTTI::CallMethod(TObject* aObject, const QString& aMethodName, bool aGet, TraParamList* aParams) const
{
    auto* map = dynamic_cast<TppGMap*>(aObject);
    if (!map || !aParams || !ppSameText(aMethodName, QStringLiteral("AddMarker")))
        return inherited::CallMethod(aObject, aMethodName, aGet, aParams);
    TraValue name, address, label, color, size;
    aParams->GetParamValue(0, &name);
    aParams->GetParamValue(1, &address);
    aParams->GetParamValue(2, &label);
    aParams->GetParamValue(3, &color);
    aParams->GetParamValue(4, &size);
    // Scripts pass label, colour and size, while the map's method takes size, colour and label, so
    // the values change places here. A size ordinal beyond msDefault is ignored by SetSize.
    TppGMapMarker* marker = map->AddMarker(name.AsString(), address.AsString(),
                                           static_cast<TppMarkerSizeType>(size.AsOrdinal()),
                                           static_cast<TColor>(color.AsOrdinal()), label.AsString());
    aParams->SetParamValue(5, TraValue(static_cast<TObject*>(marker)));
    return true;
}

void RegisterGMapClasses()
{
    // The initializer of a static local runs once, so further calls register nothing twice.
    static const bool registered = [] {
        RegisterClasses({TppGMap::ClassInfo(), TppMapCoordinates::ClassInfo(), TppGMapMarkerCollection::ClassInfo(),
                         TppGMapMarker::ClassInfo()});
        RegisterEnumType(QStringLiteral("TppMapType"), EnumTypeInfo(TTypeTag<TppMapType>{}));
        RegisterRTTIClass(RTTIClass<TraTppGMapRTTI>());
        RegisterComponentClass(TppGMap::ClassInfo(), QStringLiteral("Advanced Components"), 5, 0,
                               QStringLiteral("Google Map"), 0);
        return true;
    }();
    (void)registered;
}
