/*
 * Turns the report's pictures, lines, rectangles and ovals into the drawing records of a BIFF8
 * stream. The drawing data is a tree of records, each with its length in front, so inner parts are
 * mostly built in a buffer of their own and then copied behind a header that states their size.
 * The workbook side packs the picture store and shape totals into one block and cuts it over as
 * many records as needed. The worksheet side writes a fixed-size head with the first shape and
 * then one record per later shape. Because the head's lengths cover shapes that follow it, the
 * head can be written again once the totals are known.
 */
#include "report/export/ppXLSRecordMso.h"

#include "platform/graphics/Colors.h"
#include "platform/graphics/ImageCodecs.h"
#include "platform/graphics/Metafile.h"
#include "platform/rtl/Exceptions.h"
#include "report/export/ppXLSWorkbook.h"
#include "report/foundation/ppFileDeviceUtils.h"
#include "report/foundation/ppUnits.h"


namespace {

// These are types of BIFF records, which go to the stream through WriteRecord. The 0xF000 range
// below numbers the records nested inside the drawing data, which get their header from AddHeader
// instead.
constexpr uint16_t rtMsoDrawingGroup = 0x00EB;
constexpr uint16_t rtMsoDrawing = 0x00EC;
constexpr uint16_t rtObj = 0x005D;

constexpr uint16_t ftDggContainer = 0xF000;
constexpr uint16_t ftBStoreContainer = 0xF001;
constexpr uint16_t ftDgContainer = 0xF002;
constexpr uint16_t ftSpgrContainer = 0xF003;
constexpr uint16_t ftSpContainer = 0xF004;
constexpr uint16_t ftDgg = 0xF006;
constexpr uint16_t ftBSE = 0xF007;
constexpr uint16_t ftDg = 0xF008;
constexpr uint16_t ftSpgr = 0xF009;
constexpr uint16_t ftSp = 0xF00A;
constexpr uint16_t ftOpt = 0xF00B;
constexpr uint16_t ftClientAnchor = 0xF010;
constexpr uint16_t ftClientData = 0xF011;
constexpr uint16_t ftBlipEMF = 0xF01A;
constexpr uint16_t ftBlipJPEG = 0xF01D;
constexpr uint16_t ftBlipPNG = 0xF01E;

// Shape record flags: group, patriarch, horizontal flip, anchor, type.
constexpr uint32_t spGroup = 0x0001;
constexpr uint32_t spPatriarch = 0x0004;
constexpr uint32_t spFlipH = 0x0040;
constexpr uint32_t spHaveAnchor = 0x0200;
constexpr uint32_t spHaveShapeType = 0x0800;

// Picture types as a store entry holds them. The same number serves as the entry's header instance
// and as its first data byte.
constexpr uint8_t PictureEMF = 2;
constexpr uint8_t PicturePICT = 4;
constexpr uint8_t PictureJPEG = 5;
constexpr uint8_t PicturePNG = 6;

// Drawing lengths are in EMU, 914400 to the inch, so a point is 914400 / 72 = 12700.
constexpr int32_t EMUPerPoint = 12700;

// The bytes are copied out of the stream's memory because the stream ends with this function.
QByteArray Saved(TGraphic& aGraphic)
{
    TMemoryStream stream;
    aGraphic.SaveToStream(stream);
    return QByteArray(static_cast<const char*>(stream.Memory()), static_cast<qsizetype>(stream.GetSize()));
}

QByteArray DigestBytes(const TppMD4Type& aDigest)
{
    return QByteArray(reinterpret_cast<const char*>(aDigest.data()), static_cast<qsizetype>(aDigest.size()));
}

// Ends a shape's data. The anchor is 18 bytes, a 16-bit flag word and eight 16-bit values, and the
// order of the list is the order in the file: column, offset, row, offset for the first corner,
// then the same for the second. The client data record has length 0, since its content is the OBJ
// record that follows in the stream.
void AddAnchor(TppBifData& aData, const TppMsoAnchor& aAnchor)
{
    TppMsoDrawingWriterBase::AddHeader(aData, 0, 0, ftClientAnchor, 18);
    aData.Add16(2);
    for (uint16_t value : {aAnchor.Col1, aAnchor.Dx1, aAnchor.Row1, aAnchor.Dy1, aAnchor.Col2, aAnchor.Dx2,
                           aAnchor.Row2, aAnchor.Dy2})
        aData.Add16(value);
    TppMsoDrawingWriterBase::AddHeader(aData, 0, 0, ftClientData, 0);
}

struct TOption {
    uint16_t Id;
    uint32_t Value;
};

// Writes a property table. Each property takes 6 bytes, a 16-bit id and a 32-bit value, and the
// header's instance holds their number. A property with bit 0x8000 in its id has a byte count as
// its value, and its bytes come after the whole table, so aComplex must hold these pieces in the
// order of their properties.
void AddOptions(TppBifData& aData, const std::vector<TOption>& aOptions, const QByteArray& aComplex = {})
{
    TppMsoDrawingWriterBase::AddHeader(aData, 3, static_cast<uint16_t>(aOptions.size()), ftOpt,
                                       static_cast<uint32_t>(6 * aOptions.size() + aComplex.size()));
    for (const TOption& option : aOptions) {
        aData.Add16(option.Id);
        aData.Add32(option.Value);
    }
    aData.AddBytes(aComplex);
}

// Line styles of the model (0 solid, 1 dash, 2 dot, 3 dash-dot,
// 4 dash-dot-dot, 5 none) and weights (0 hairline, 1 single, 2 double,
// 3 thick) as drawing properties.
void AddLineOptions(std::vector<TOption>& aOptions, TColor aColor, int32_t aStyle, int32_t aWeight)
{
    // In EMU: 3175, 12700, 25400 and 38100, that is a quarter, one, two and three points. The
    // weight is clamped below so that a value out of range can't index past the table.
    static constexpr int32_t Widths[] = {EMUPerPoint / 4, EMUPerPoint, 2 * EMUPerPoint, 3 * EMUPerPoint};
    aOptions.push_back({0x01C0, static_cast<uint32_t>(ColorToRGB(aColor) & 0xFFFFFF)});
    aOptions.push_back({0x01CB, static_cast<uint32_t>(Widths[std::clamp(aWeight, 0, 3)])});
    // Style 5 and any unknown style fall back to solid here; whether the line shows at all is
    // decided by the next property.
    aOptions.push_back({0x01CE, static_cast<uint32_t>(aStyle >= 0 && aStyle <= 4 ? aStyle : 0)});
    // In a flag property the high word tells which flags are set by it and the low word gives
    // their values. Both values claim flag 0x0008, line visible; for style 5 it is claimed but
    // left 0, which turns the line off.
    aOptions.push_back({0x01FF, aStyle == 5 ? 0x00080000u : 0x00080008u});
}

// An OBJ record is a row of sub-records, each a 16-bit type and a 16-bit length before its data.
// The common one has 18 bytes: object type, id and flags make 6, the zeros 12. With the closing
// empty sub-record the data is 26 bytes, or 38 for a picture. Only the low 16 bits of ObjectId are
// kept.
void WriteObj(TStream& aStream, uint16_t aObjectType, const TppXLSDrawingShape& aShape, bool aPicture)
{
    TppBifData data;
    data.Add16(0x0015);
    data.Add16(18);
    data.Add16(aObjectType);
    data.Add16(static_cast<uint16_t>(aShape.ObjectId));
    data.Add16(0x6011);
    data.AddZeros(12);
    if (aPicture) {
        data.Add16(0x0007);
        data.Add16(2);
        data.Add16(0xFFFF);
        data.Add16(0x0008);
        data.Add16(2);
        data.Add16(0);
    }
    data.Add16(0);
    data.Add16(0);
    TppBifWriterBase::WriteRecord(aStream, rtObj, data);
}

}  // namespace

void TppMsoDrawingWriterBase::AddHeader(TppBifData& aData, uint16_t aVersion, uint16_t aInstance, uint16_t aType,
                                        uint32_t aLength)
{
    // The version takes the low 4 bits and the instance the upper 12. A picture shape with version
    // 2 and instance 75 (0x4B) gives 0x04B2. Version 15 marks a container, whose data is further
    // records.
    aData.Add16(static_cast<uint16_t>((aVersion & 0xF) | (aInstance << 4)));
    aData.Add16(aType);
    aData.Add32(aLength);
}

// ----------------------------------------------------------------- group

QByteArray TppMsoDrawingWriterGroup::PictureRecord(TppXLSBStoreEntry& aEntry, uint8_t& aPictureType)
{
    // The result includes the picture's own 8-byte header. As side effects the entry's IdMD4 is
    // set, and a metafile is switched to enhanced format before it is saved.
    TGraphic* blip = aEntry.GetBlip();
    TppBifData record;
    if (auto* metafile = dynamic_cast<TMetafile*>(blip)) {
        aPictureType = PictureEMF;
        metafile->SetEnhanced(true);
        const QByteArray bytes = Saved(*metafile);
        const QByteArray packed = TppFileDeviceUtils::CompressStream(bytes, TCompressionLevel::clDefault);
        // The digest is taken from the unpacked bytes, not from what is stored in the file.
        aEntry.IdMD4 = TppTYKR_md4::Digest(bytes);
        // The 50 bytes before the packed data are the digest (16), the unpacked size (4), the
        // bounds (16), the size in EMU (8), the packed size (4) and two single bytes. A field
        // added here must be counted in this length as well.
        AddHeader(record, 0, 0x3D4, ftBlipEMF, static_cast<uint32_t>(50 + packed.size()));
        record.AddBytes(DigestBytes(aEntry.IdMD4));
        record.Add32(static_cast<uint32_t>(bytes.size()));
        record.Add32(0);
        record.Add32(0);
        record.Add32(static_cast<uint32_t>(metafile->GetWidth()));
        record.Add32(static_cast<uint32_t>(metafile->GetHeight()));
        // The metafile gives hundredths of a millimetre: 2540 of them are 25.4 mm, one inch, and
        // become 914400 EMU.
        for (int32_t hundredths : {metafile->GetMMWidth(), metafile->GetMMHeight()})
            record.Add32(static_cast<uint32_t>(ppRoundToInt32(hundredths / 25.4L / 100 * 914400)));
        record.Add32(static_cast<uint32_t>(packed.size()));
        // Compression method 0 is deflate, and 0xFE says that no filter was applied.
        record.Add8(0);
        record.Add8(0xFE);
        record.AddBytes(packed);
        return record.Bytes();
    }
    // Whatever is neither a metafile nor a TPngImage is labelled JPEG. These formats are stored as
    // saved, without packing, after 17 bytes: the digest and one more byte.
    const bool png = dynamic_cast<TPngImage*>(blip) != nullptr;
    aPictureType = png ? PicturePNG : PictureJPEG;
    const QByteArray bytes = Saved(*blip);
    aEntry.IdMD4 = TppTYKR_md4::Digest(bytes);
    AddHeader(record, 0, png ? 0x6E0 : 0x46A, png ? ftBlipPNG : ftBlipJPEG, static_cast<uint32_t>(17 + bytes.size()));
    record.AddBytes(DigestBytes(aEntry.IdMD4));
    record.Add8(0);
    record.AddBytes(bytes);
    return record.Bytes();
}

QByteArray TppMsoDrawingWriterGroup::Build(TppXLSDrawingGroupInfo& aGroup)
{
    TppBifData store;
    TppXLSBStore& entries = *aGroup.GetBStore();
    for (int32_t i = 0; i < entries.GetCount(); ++i) {
        TppXLSBStoreEntry& entry = *entries.GetItems(i);
        uint8_t type = 0;
        // This call has to come before the entry's fields are written, since it yields the type,
        // the size and the digest they hold.
        const QByteArray picture = PictureRecord(entry, type);
        // The entry's own fields are 36 bytes and the picture record is embedded right after them,
        // so the length covers both.
        AddHeader(store, 2, type, ftBSE, static_cast<uint32_t>(36 + picture.size()));
        store.Add8(type);
        // The first type byte is for Windows and this one for the Macintosh, where PICT stands in
        // for an enhanced metafile.
        store.Add8(type == PictureEMF ? PicturePICT : type);
        store.AddBytes(DigestBytes(entry.IdMD4));
        store.Add16(0x00FF);
        store.Add32(static_cast<uint32_t>(picture.size()));
        store.Add32(static_cast<uint32_t>(entry.RefCount));
        store.Add32(0);
        store.AddZeros(4);
        store.AddBytes(picture);
    }
    TppBifData group;
    const int32_t clusters = aGroup.GetSpIdClusters()->GetCount();
    // Four 32-bit totals and 8 bytes per cluster: one cluster gives a length of 24.
    AddHeader(group, 0, 0, ftDgg, static_cast<uint32_t>(16 + 8 * clusters));
    group.Add32(static_cast<uint32_t>(aGroup.GetMaxShapeId() + 1));
    // The format stores the number of clusters plus one.
    group.Add32(static_cast<uint32_t>(clusters + 1));
    group.Add32(static_cast<uint32_t>(aGroup.GetShapeCount()));
    group.Add32(static_cast<uint32_t>(aGroup.GetDrawingCount()));
    for (int32_t i = 0; i < clusters; ++i) {
        group.Add32(static_cast<uint32_t>(aGroup.GetSpIdClusters()->GetItems(i)->DrawingId));
        group.Add32(static_cast<uint32_t>(aGroup.GetSpIdClusters()->GetItems(i)->ShapeCount));
    }
    // The store is left out when there are no pictures, as with a report that draws only lines and
    // boxes. Otherwise the instance of its header is the number of entries.
    if (entries.GetCount() > 0) {
        AddHeader(group, 15, static_cast<uint16_t>(entries.GetCount()), ftBStoreContainer,
                  static_cast<uint32_t>(store.Size()));
        group.AddBytes(store.Bytes());
    }
    TppBifData container;
    AddHeader(container, 15, 0, ftDggContainer, static_cast<uint32_t>(group.Size()));
    container.AddBytes(group.Bytes());
    return container.Bytes();
}

void TppBifWriterMsoDrawingGroup::Write(TStream& aStream, TppXLSDrawingGroupInfo& aGroup)
{
    if (aGroup.GetShapeCount() == 0)
        return;
    const QByteArray bytes = TppMsoDrawingWriterGroup::Build(aGroup);
    TppBifContinuedRecord record(aStream, rtMsoDrawingGroup);
    // Cuts the block wherever a record is full, even inside a field: 20000 bytes become records of
    // 8224, 8224 and 3552. A new record is started only while bytes remain, so a block of exactly
    // 8224 bytes leaves no empty CONTINUE record behind it.
    for (qsizetype at = 0; at < bytes.size();) {
        if (record.Room() == 0)
            record.NewRecord();
        const qsizetype part = std::min<qsizetype>(record.Room(), bytes.size() - at);
        record.Data().AddBytes(bytes.constData() + at, part);
        at += part;
    }
    record.Flush();
}

// -------------------------------------------------------------- worksheet

void TppMsoDrawingWriterContainer::Write(TppBifData& aData, const TppXLSDrawingContainerInfo& aContainer)
{
    // StreamedSize counts everything after this header: the 72 remaining bytes of the head and the
    // data of all shapes. The head is 80 bytes whatever its values are, which is what allows it to
    // be overwritten in place.
    AddHeader(aData, 15, 0, ftDgContainer, static_cast<uint32_t>(aContainer.StreamedSize));
    AddHeader(aData, 0, static_cast<uint16_t>(aContainer.DrawingID), ftDg, 8);
    aData.Add32(static_cast<uint32_t>(aContainer.ShapeCount));
    aData.Add32(static_cast<uint32_t>(aContainer.MaxShapeID));
    // The group container lies inside the drawing container, after the 16-byte drawing record and
    // its own 8-byte header, hence 24 less. With a single shape of 100 bytes, StreamedSize is 172
    // and this length 148. While StreamedSize is still 0, the length is written as 0 rather than
    // as a wrapped negative number.
    AddHeader(aData, 15, 0, ftSpgrContainer,
              aContainer.StreamedSize > 0 ? static_cast<uint32_t>(aContainer.StreamedSize - 24) : 0);
    // This container holds only the group's own shape: 8 + 16 bytes of group bounds and 8 + 8
    // bytes of shape record make 40. The shapes that follow are its siblings, not its children.
    AddHeader(aData, 15, 0, ftSpContainer, 40);
    AddHeader(aData, 1, 0, ftSpgr, 16);
    aData.AddZeros(16);
    AddHeader(aData, 2, 0, ftSp, 8);
    aData.Add32(static_cast<uint32_t>(aContainer.PatriarchShapeID));
    aData.Add32(spGroup | spPatriarch);
}

void TppMsoDrawingWriterShapeImage::Write(TppBifData& aData, const TppXLSDrawingImage& aImage,
                                          const TppMsoAnchor& aAnchor)
{
    // The picture's name three times: as picture name, shape name and description.
    QByteArray name;
    // Builds UTF-16LE by hand, low byte first, and closes it with a two-byte zero. "Picture1"
    // takes 16 + 2 = 18 bytes, and that count includes the terminator.
    for (QChar c : QStringLiteral("Picture%1").arg(aImage.ImageIndex)) {
        name.append(static_cast<char>(c.unicode() & 0xFF));
        name.append(static_cast<char>(c.unicode() >> 8));
    }
    name.append(2, '\0');
    const auto nameBytes = static_cast<uint32_t>(name.size());
    TppBifData shape;
    AddHeader(shape, 2, 75, ftSp, 8);
    shape.Add32(static_cast<uint32_t>(aImage.ShapeId));
    shape.Add32(spHaveAnchor | spHaveShapeType);
    // The properties stand in ascending order of their ids without the two top bits. 0x4104 refers
    // to the picture store, which counts from 1, so ImageIndex 0 becomes 1. The three ids with bit
    // 0x8000 carry the name's byte count, and the three copies of the name follow in the same
    // order.
    AddOptions(shape,
               {{0x007F, 0x01FB0080},
                {0x00BF, 0x00040004},
                {0x4104, static_cast<uint32_t>(aImage.ImageIndex + 1)},
                {0xC105, nameBytes},
                {0x013F, 0x00060000},
                {0x01BF, 0x00110000},
                {0x01FF, 0x00180010},
                {0x033F, 0x00180010},
                {0xC380, nameBytes},
                {0xC381, nameBytes},
                {0x03BF, 0x00020000}},
               name + name + name);
    AddAnchor(shape, aAnchor);
    AddHeader(aData, 15, 0, ftSpContainer, static_cast<uint32_t>(shape.Size()));
    aData.AddBytes(shape.Bytes());
}

void TppMsoDrawingWriterShape::Write(TppBifData& aData, const TppXLSDrawingShape& aShape, const TppMsoAnchor& aAnchor)
{
    // A shape that is neither a line nor a rectangle keeps type 1 and gets an empty property
    // table.
    std::vector<TOption> options;
    uint16_t shapeType = 1;
    uint32_t flags = spHaveAnchor | spHaveShapeType;
    if (const auto* line = dynamic_cast<const TppXLSDrawingLine*>(&aShape)) {
        shapeType = 20;
        // The anchor gives only the box around the line, which runs from top left to bottom right.
        // Flipping it gives the other diagonal.
        if (line->Quadrant == 1)
            flags |= spFlipH;
        AddLineOptions(options, line->LineColor, line->LineStyle, line->LineWeight);
        options.push_back({0x01BF, 0x00100000});
    } else if (const auto* rectangle = dynamic_cast<const TppXLSDrawingRectangle*>(&aShape)) {
        // An oval also passes the rectangle cast, so it is tested for first and its RoundedCorners
        // plays no part.
        shapeType = dynamic_cast<const TppXLSDrawingOval*>(&aShape) ? 3 : rectangle->RoundedCorners ? 2 : 1;
        options.push_back({0x0181, static_cast<uint32_t>(ColorToRGB(rectangle->FillColor) & 0xFFFFFF)});
        // Flag 0x0010 turns the fill on. With FillPattern 0 it is claimed but left 0, so the shape
        // stays hollow although its colour is written.
        options.push_back({0x01BF, rectangle->FillPattern != 0 ? 0x00100010u : 0x00100000u});
        AddLineOptions(options, rectangle->LineColor, rectangle->LineStyle, rectangle->LineWeight);
    }
    // The table must be in ascending order of ids. A line needs the sort, because its 0x01BF is
    // added after the line properties from 0x01C0 on.
    std::sort(options.begin(), options.end(), [](const TOption& a, const TOption& b) { return a.Id < b.Id; });
    TppBifData shape;
    AddHeader(shape, 2, shapeType, ftSp, 8);
    shape.Add32(static_cast<uint32_t>(aShape.ShapeId));
    shape.Add32(flags);
    AddOptions(shape, options);
    AddAnchor(shape, aAnchor);
    AddHeader(aData, 15, 0, ftSpContainer, static_cast<uint32_t>(shape.Size()));
    aData.AddBytes(shape.Bytes());
}

namespace {

void AddShape(TppBifData& aData, const TppXLSDrawingShape& aShape, const TppMsoAnchor& aAnchor)
{
    // Images must be told apart here, as the general shape writer emits no reference to the
    // picture store.
    if (const auto* image = dynamic_cast<const TppXLSDrawingImage*>(&aShape))
        TppMsoDrawingWriterShapeImage::Write(aData, *image, aAnchor);
    else
        TppMsoDrawingWriterShape::Write(aData, aShape, aAnchor);
}

}  // namespace

void TppBifWriterMsoDrawing::WriteContainer(TStream& aStream, const TppXLSDrawingContainerInfo& aContainer,
                                            const TppXLSDrawingShape& aShape, const TppMsoAnchor& aAnchor)
{
    // Head and first shape share one MSODRAWING record. The container lengths in the head run past
    // this record and also count the shapes in later ones.
    TppBifData data;
    TppMsoDrawingWriterContainer::Write(data, aContainer);
    AddShape(data, aShape, aAnchor);
    WriteRecord(aStream, rtMsoDrawing, data);
}

void TppBifWriterMsoDrawing::WriteShape(TStream& aStream, const TppXLSDrawingShape& aShape, const TppMsoAnchor& aAnchor)
{
    TppBifData data;
    AddShape(data, aShape, aAnchor);
    WriteRecord(aStream, rtMsoDrawing, data);
}

void TppBifWriterMsoDrawing::WriteContainer(TStream& aStream, const TppXLSDrawingContainerInfo& aContainer)
{
    TppBifData data;
    TppMsoDrawingWriterContainer::Write(data, aContainer);
    // Goes out at the stream's current position, without a record header. The caller has to place
    // the stream just behind the 4-byte header of the first MSODRAWING record, and to move it back
    // afterwards.
    aStream.WriteBuffer(data.Data(), data.Size());
}

void TppBifWriterObjPicture::Write(TStream& aStream, const TppXLSDrawingShape& aShape) { WriteObj(aStream, 8, aShape, true); }

void TppBifWriterObjLine::Write(TStream& aStream, const TppXLSDrawingShape& aShape) { WriteObj(aStream, 1, aShape, false); }

void TppBifWriterObjRectangle::Write(TStream& aStream, const TppXLSDrawingShape& aShape)
{
    WriteObj(aStream, 2, aShape, false);
}

void TppBifWriterObjOval::Write(TStream& aStream, const TppXLSDrawingShape& aShape) { WriteObj(aStream, 3, aShape, false); }
