#pragma once
// The drawing records of a BIFF8 workbook. The globals carry the drawing
// group with the picture store, whose entries are known by the MD4 digest of
// their bytes; the worksheet carries one drawing whose shapes (pictures,
// lines, rectangles, ovals) each follow in an MSODRAWING record of their own,
// each with its OBJ record after it.

#include "platform/rtl/Streams.h"
#include "report/export/ppXLSRecordBif.h"

#include <cstdint>

class TGraphic;
class TppXLSBStoreEntry;
class TppXLSDrawingContainerInfo;
class TppXLSDrawingGroupInfo;
class TppXLSDrawingImage;
class TppXLSDrawingLine;
class TppXLSDrawingRectangle;
class TppXLSDrawingShape;

// A shape's anchor in the format's units: the offsets are 1/1024 of the
// column's width and 1/256 of the row's height.
struct TppMsoAnchor {
    uint16_t Col1 = 0;
    uint16_t Dx1 = 0;
    uint16_t Row1 = 0;
    uint16_t Dy1 = 0;
    uint16_t Col2 = 0;
    uint16_t Dx2 = 0;
    uint16_t Row2 = 0;
    uint16_t Dy2 = 0;
};

// The drawing records inside: an 8-byte header (version and instance, type,
// length) before each.
class TppMsoDrawingWriterBase {
public:
    static void AddHeader(TppBifData& aData, uint16_t aVersion, uint16_t aInstance, uint16_t aType, uint32_t aLength);
};

// The worksheet drawing's head: drawing container, drawing record, group
// container and the group's own shape.
class TppMsoDrawingWriterContainer : public TppMsoDrawingWriterBase {
public:
    static void Write(TppBifData& aData, const TppXLSDrawingContainerInfo& aContainer);
    static constexpr int32_t HeadSize = 80;
};

// The drawing group with its picture store; writing a picture fills its
// store entry's identifier.
class TppMsoDrawingWriterGroup : public TppMsoDrawingWriterBase {
public:
    static QByteArray Build(TppXLSDrawingGroupInfo& aGroup);
    // The picture record of an entry: its type, instance and data.
    static QByteArray PictureRecord(TppXLSBStoreEntry& aEntry, uint8_t& aPictureType);
};

class TppMsoDrawingWriterShapeImage : public TppMsoDrawingWriterBase {
public:
    static void Write(TppBifData& aData, const TppXLSDrawingImage& aImage, const TppMsoAnchor& aAnchor);
};

// Lines, rectangles and ovals as drawing shapes with line and fill properties.
class TppMsoDrawingWriterShape : public TppMsoDrawingWriterBase {
public:
    static void Write(TppBifData& aData, const TppXLSDrawingShape& aShape, const TppMsoAnchor& aAnchor);
};

class TppBifWriterMsoDrawingGroup : public TppBifWriterBase {
public:
    // Nothing when the group holds no shapes; else MSODRAWINGGROUP and
    // CONTINUE records of at most 8224 bytes.
    static void Write(TStream& aStream, TppXLSDrawingGroupInfo& aGroup);
};

class TppBifWriterMsoDrawing : public TppBifWriterBase {
public:
    // The worksheet's first shape: the drawing's head, then the shape.
    static void WriteContainer(TStream& aStream, const TppXLSDrawingContainerInfo& aContainer,
                               const TppXLSDrawingShape& aShape, const TppMsoAnchor& aAnchor);
    // Any later shape.
    static void WriteShape(TStream& aStream, const TppXLSDrawingShape& aShape, const TppMsoAnchor& aAnchor);
    // The head alone, without record header, to write it again in place.
    static void WriteContainer(TStream& aStream, const TppXLSDrawingContainerInfo& aContainer);
};

// OBJ records: the common sub-record (type, id, flags), a picture's two
// sub-records, and the end.
class TppBifWriterObjPicture : public TppBifWriterBase {
public:
    static void Write(TStream& aStream, const TppXLSDrawingShape& aShape);
};

class TppBifWriterObjLine : public TppBifWriterBase {
public:
    static void Write(TStream& aStream, const TppXLSDrawingShape& aShape);
};

class TppBifWriterObjRectangle : public TppBifWriterBase {
public:
    static void Write(TStream& aStream, const TppXLSDrawingShape& aShape);
};

class TppBifWriterObjOval : public TppBifWriterBase {
public:
    static void Write(TStream& aStream, const TppXLSDrawingShape& aShape);
};
