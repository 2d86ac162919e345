#pragma once
// The field classes, one per kind of column: text, integers, floating and
// fixed-point numbers, Booleans, dates and times, binary and text blobs, and
// the nested-dataset field. Each keeps its value in the storage kind of
// TFieldData and offers the readings that make sense for it.

#include "platform/data/DB.h"

#include <QUuid>

class TStream;

class TStringField : public TField {
    VELMIRA_CLASS(TStringField, TField)

public:
    explicit TStringField(TComponent* owner);

    // Text longer than Size characters is refused (EDatabaseError naming
    // the field), never cut; "" stores null.
    QString GetAsString() const override;
    void SetAsString(const QString& value) override;
    int32_t GetAsInteger() const override;
    void SetAsInteger(int32_t value) override;
    int64_t GetAsLargeInt() const override;
    void SetAsLargeInt(int64_t value) override;
    double GetAsFloat() const override;
    void SetAsFloat(double value) override;
    Currency GetAsCurrency() const override;
    void SetAsCurrency(Currency value) override;
    // T, t, Y, y read as True and F, f, N, n as False; else EConvertError.
    bool GetAsBoolean() const override;
    void SetAsBoolean(bool value) override;
    TDateTime GetAsDateTime() const override;
    void SetAsDateTime(TDateTime value) override;
    Variant GetAsVariant() const override;
    void SetAsVariant(const Variant& value) override;

protected:
    bool KeepsData(const TFieldData& data) const override;
    std::optional<std::pair<qsizetype, qsizetype>> KeepsTextLengths() const override;
    std::optional<bool> KeepsKind(size_t kind) const override;
    int32_t DefaultDisplayWidth() const override { return GetSize(); }
};

class TWideStringField : public TStringField {
    VELMIRA_CLASS(TWideStringField, TStringField)

public:
    explicit TWideStringField(TComponent* owner);
};

// A GUID kept as its text, "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}" (Size 38).
class TGuidField : public TStringField {
    VELMIRA_CLASS(TGuidField, TStringField)

public:
    explicit TGuidField(TComponent* owner);

    // The all-zero GUID for a null field; EConvertError for text that is no GUID.
    QUuid GetAsGuid() const;
    // Stores the braced text.
    void SetAsGuid(const QUuid& value);
};

// The GUID a braced (or bare) text names; EConvertError for anything else.
QUuid StringToGUID(const QString& text);

// Numbers shown through DisplayFormat (and edited through EditFormat), both
// FormatFloat pictures; right-aligned.
class TNumericField : public TField {
    VELMIRA_CLASS(TNumericField, TField)

public:
    explicit TNumericField(TComponent* owner);

    // GetAsFloat of a field holding `data`: a stored row read without the cursor.
    static double FloatOf(const TFieldData& data);

    const QString& GetDisplayFormat() const { return FDisplayFormat; }
    void SetDisplayFormat(const QString& value);
    const QString& GetEditFormat() const { return FEditFormat; }
    void SetEditFormat(const QString& value);

    // Readings of the stored number, whatever its kind: integers are rounded
    // halves to even (ERangeError beyond the type's range).
    int32_t GetAsInteger() const override;
    void SetAsInteger(int32_t value) override;
    int64_t GetAsLargeInt() const override;
    double GetAsFloat() const override;
    Currency GetAsCurrency() const override;

protected:
    Extended GetAsExtended() const;
    // The picture for the text wanted: the display format for display (or
    // when no edit format is set), else the edit format.
    QString Picture(bool displayText) const;

private:
    QString FDisplayFormat;
    QString FEditFormat;
};

// Integers kept as 64-bit values; a value outside the field type's range
// raises EDatabaseError.
class TIntegerField : public TNumericField {
    VELMIRA_CLASS(TIntegerField, TNumericField)

public:
    explicit TIntegerField(TComponent* owner);

    QString GetAsString() const override;
    // Text is read by the user's locale; "" clears.
    void SetAsString(const QString& value) override;
    void SetAsLargeInt(int64_t value) override;
    void SetAsFloat(double value) override;
    void SetAsCurrency(Currency value) override;
    Variant GetAsVariant() const override;
    void SetAsVariant(const Variant& value) override;

    int64_t GetMinValue() const { return FMinValue; }
    int64_t GetMaxValue() const { return FMaxValue; }

protected:
    bool KeepsData(const TFieldData& data) const override;
    std::optional<bool> KeepsKind(size_t kind) const override;
    std::optional<std::pair<int64_t, int64_t>> KeepsIntegers() const override;
    QString GetFieldText(bool displayText) const override;
    int32_t DefaultDisplayWidth() const override { return 11; }
    void SetRange(int64_t minValue, int64_t maxValue);

private:
    int64_t FMinValue;
    int64_t FMaxValue;
};

class TSmallintField : public TIntegerField {
    VELMIRA_CLASS(TSmallintField, TIntegerField)

public:
    explicit TSmallintField(TComponent* owner);

protected:
    int32_t DefaultDisplayWidth() const override { return 6; }
};

class TWordField : public TIntegerField {
    VELMIRA_CLASS(TWordField, TIntegerField)

public:
    explicit TWordField(TComponent* owner);

protected:
    int32_t DefaultDisplayWidth() const override { return 6; }
};

// Numbered by the dataset when a record is inserted.
class TAutoIncField : public TIntegerField {
    VELMIRA_CLASS(TAutoIncField, TIntegerField)

public:
    explicit TAutoIncField(TComponent* owner);
};

class TLargeintField : public TIntegerField {
    VELMIRA_CLASS(TLargeintField, TIntegerField)

public:
    explicit TLargeintField(TComponent* owner);
    Variant GetAsVariant() const override;

protected:
    int32_t DefaultDisplayWidth() const override { return 15; }
};

// Double-precision values; without a display format they show with
// Precision significant digits, as money when Currency is set.
class TFloatField : public TNumericField {
    VELMIRA_CLASS(TFloatField, TNumericField)

public:
    explicit TFloatField(TComponent* owner);

    QString GetAsString() const override;
    // Text is read by the user's locale; "" clears.
    void SetAsString(const QString& value) override;
    void SetAsLargeInt(int64_t value) override;
    void SetAsFloat(double value) override;
    void SetAsCurrency(Currency value) override;
    Variant GetAsVariant() const override;
    void SetAsVariant(const Variant& value) override;

    bool GetCurrency() const { return FCurrency; }
    void SetCurrency(bool value);
    int32_t GetPrecision() const { return FPrecision; }
    void SetPrecision(int32_t value);

protected:
    bool KeepsData(const TFieldData& data) const override;
    std::optional<bool> KeepsKind(size_t kind) const override;
    QString GetFieldText(bool displayText) const override;
    int32_t DefaultDisplayWidth() const override { return 10; }

private:
    bool FCurrency = false;
    int32_t FPrecision = 15;
};

class TCurrencyField : public TFloatField {
    VELMIRA_CLASS(TCurrencyField, TFloatField)

public:
    explicit TCurrencyField(TComponent* owner);
};

// Fixed-point decimals with up to four places, kept as Currency; Size is the
// number of decimals.
class TBCDField : public TNumericField {
    VELMIRA_CLASS(TBCDField, TNumericField)

public:
    explicit TBCDField(TComponent* owner);

    QString GetAsString() const override;
    // Text is read by the user's locale; "" clears.
    void SetAsString(const QString& value) override;
    void SetAsLargeInt(int64_t value) override;
    void SetAsFloat(double value) override;
    void SetAsCurrency(Currency value) override;
    Variant GetAsVariant() const override;
    void SetAsVariant(const Variant& value) override;

    int32_t GetPrecision() const { return FPrecision; }
    void SetPrecision(int32_t value) { FPrecision = value; }

protected:
    QString GetFieldText(bool displayText) const override;
    int32_t DefaultDisplayWidth() const override { return 10; }

private:
    int32_t FPrecision = 0;
};

// Shown and read by DisplayValues, "True;False" unless set.
class TBooleanField : public TField {
    VELMIRA_CLASS(TBooleanField, TField)

public:
    explicit TBooleanField(TComponent* owner);

    QString GetAsString() const override;
    // The display values (or a leading part of one), ignoring case; "" clears.
    void SetAsString(const QString& value) override;
    bool GetAsBoolean() const override;
    void SetAsBoolean(bool value) override;
    Variant GetAsVariant() const override;
    void SetAsVariant(const Variant& value) override;

    const QString& GetDisplayValues() const { return FDisplayValues; }
    // "yes;no": the texts of True and of False (either may be empty).
    void SetDisplayValues(const QString& value);

protected:
    int32_t DefaultDisplayWidth() const override { return 5; }

private:
    QString TextOf(bool value) const;

    QString FDisplayValues;
    QString FTrueText = QStringLiteral("True");
    QString FFalseText = QStringLiteral("False");
};

// A TDateTime; shown with DisplayFormat (a FormatDateTime picture) or the
// locale's formats for the field type.
class TDateTimeField : public TField {
    VELMIRA_CLASS(TDateTimeField, TField)

public:
    explicit TDateTimeField(TComponent* owner);

    QString GetAsString() const override;
    // Parsed by the user's locale (StrToDate, StrToTime or StrToDateTime).
    void SetAsString(const QString& value) override;
    double GetAsFloat() const override;
    void SetAsFloat(double value) override;
    TDateTime GetAsDateTime() const override;
    void SetAsDateTime(TDateTime value) override;
    Variant GetAsVariant() const override;
    void SetAsVariant(const Variant& value) override;

    const QString& GetDisplayFormat() const { return FDisplayFormat; }
    void SetDisplayFormat(const QString& value);

protected:
    QString GetFieldText(bool displayText) const override;
    int32_t DefaultDisplayWidth() const override { return 18; }
    // A null, or a value SetAsDateTime stores as it is.
    bool KeepsData(const TFieldData& data) const override;
    std::optional<bool> KeepsKind(size_t kind) const override;

private:
    // What SetAsDateTime stores for the value.
    TDateTime Kept(TDateTime value) const;

    QString FDisplayFormat;
};

class TDateField : public TDateTimeField {
    VELMIRA_CLASS(TDateField, TDateTimeField)

public:
    explicit TDateField(TComponent* owner);

protected:
    int32_t DefaultDisplayWidth() const override { return 10; }
};

class TTimeField : public TDateTimeField {
    VELMIRA_CLASS(TTimeField, TDateTimeField)

public:
    explicit TTimeField(TComponent* owner);

protected:
    int32_t DefaultDisplayWidth() const override { return 10; }
};

// Binary data. AsString reads the bytes as single-byte (Windows-1252) text;
// the display text names the kind, in capitals when there is data.
class TBlobField : public TField {
    VELMIRA_CLASS(TBlobField, TField)

public:
    explicit TBlobField(TComponent* owner);

    QString GetAsString() const override;
    void SetAsString(const QString& value) override;
    Variant GetAsVariant() const override;
    void SetAsVariant(const Variant& value) override;

    // The value's bytes; a memo gives its text in its single-byte or UTF-16 coding.
    virtual QByteArray GetAsBytes() const;
    virtual void SetAsBytes(const QByteArray& value);
    // The whole value written to the stream at its position; read from the
    // stream's position to its end.
    void SaveToStream(TStream& stream) const;
    void LoadFromStream(TStream& stream);
    void SaveToFile(const QString& fileName) const;
    void LoadFromFile(const QString& fileName);
    int64_t GetBlobSize() const;

protected:
    QString GetFieldText(bool displayText) const override;
    int32_t DefaultDisplayWidth() const override { return 10; }
    // "BLOB", "MEMO" ...
    virtual QString KindName() const { return QStringLiteral("BLOB"); }
    // To a picture: the value read as a bitmap file (an empty value empties
    // the picture); EInvalidGraphic when it is none.
    void AssignTo(TPersistent* dest) override;
};

class TGraphicField : public TBlobField {
    VELMIRA_CLASS(TGraphicField, TBlobField)

public:
    explicit TGraphicField(TComponent* owner);

protected:
    QString KindName() const override { return QStringLiteral("GRAPHIC"); }
};

// Text blobs keep their value as text.
class TMemoField : public TBlobField {
    VELMIRA_CLASS(TMemoField, TBlobField)

public:
    explicit TMemoField(TComponent* owner);

    QString GetAsString() const override;
    void SetAsString(const QString& value) override;
    QByteArray GetAsBytes() const override;
    void SetAsBytes(const QByteArray& value) override;

protected:
    bool KeepsData(const TFieldData& data) const override;
    std::optional<std::pair<qsizetype, qsizetype>> KeepsTextLengths() const override;
    std::optional<bool> KeepsKind(size_t kind) const override;
    QString KindName() const override { return QStringLiteral("MEMO"); }
};

class TWideMemoField : public TMemoField {
    VELMIRA_CLASS(TWideMemoField, TMemoField)

public:
    explicit TWideMemoField(TComponent* owner);

    // UTF-16, little-endian.
    QByteArray GetAsBytes() const override;
    void SetAsBytes(const QByteArray& value) override;

protected:
    QString KindName() const override { return QStringLiteral("WIDEMEMO"); }
};

// The nested table of the record: a dataset attached through its DataSetField
// shows the rows of the master's current record.
class TDataSetField : public TField {
    VELMIRA_CLASS(TDataSetField, TField)

public:
    explicit TDataSetField(TComponent* owner);
    ~TDataSetField() override;

    TDataSet* GetNestedDataSet() const { return FNestedDataSet; }
    QString GetAsString() const override;
    Variant GetAsVariant() const override;

protected:
    QString GetFieldText(bool displayText) const override;

private:
    friend class TDataSet;
    TDataSet* FNestedDataSet = nullptr;
};

// A column kept as a data packet held it (see IsPacketValueType): read-only,
// its value read as text. A structure reads "(7; sete)", its members' texts
// in order; an array "[0,25; ; 1E+21]", each element's text, an element of
// several members in parentheses; a timestamp with offset its date and time
// followed by the offset ("04/04/2017 10:20:30 +05:45"). Numbers, dates and
// times in those texts follow the user's locale.
class TPacketValueField : public TField {
    VELMIRA_CLASS(TPacketValueField, TField)

public:
    explicit TPacketValueField(TComponent* owner);

    QString GetAsString() const override;
    Variant GetAsVariant() const override;

protected:
    int32_t DefaultDisplayWidth() const override { return 20; }
};

class TADTField : public TPacketValueField {
    VELMIRA_CLASS(TADTField, TPacketValueField)

public:
    explicit TADTField(TComponent* owner);
};

class TArrayField : public TPacketValueField {
    VELMIRA_CLASS(TArrayField, TPacketValueField)

public:
    explicit TArrayField(TComponent* owner);
};

class TSQLTimeStampOffsetField : public TPacketValueField {
    VELMIRA_CLASS(TSQLTimeStampOffsetField, TPacketValueField)

public:
    explicit TSQLTimeStampOffsetField(TComponent* owner);
};

// The field class that stands for a field type; null for types no field stands for.
TClass FieldClassOf(TFieldType type);
