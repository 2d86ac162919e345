#pragma once
// The three objects only a PDF/A-1b file carries: the XMP metadata stream,
// the output intent and the sRGB colour profile it names. None of their
// streams is compressed or encrypted, so any archive tool reads them as they
// stand.

#include "report/pdf/ppPDFObject.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

class TppPDFSettings;
class TppPDFXref;

class TppPDFMetaData : public TppPDFObject {
public:
    void Write(TStream* aOutputStream, int32_t aReferenceNumber) override;

    // The 45 lines of the packet, UTF-8, each ending with CR LF.
    QByteArray XMPPacket() const;
    // "yyyy-mm-ddThh:nn:ss+hh:mm", the zone's offset at that moment.
    static QString FormatDate(const QDateTime& aDate);
    // A setting's text as XML character data.
    static QByteArray XMLText(const QString& aText);
    // The text without the characters XML cannot hold; the device cleans the
    // document texts with it so the information dictionary and the packet
    // stay equal.
    static QString XMLCharacters(const QString& aText);

    QDateTime CreationDate;
    // Not owned.
    const TppPDFSettings* PDFSettings = nullptr;
};

class TppPDFOutputIntent : public TppPDFObject {
public:
    explicit TppPDFOutputIntent(TppPDFXref& aXref) : FPDFXRef(aXref) {}
    // Writes itself, then adds the profile, which takes the next number.
    void Write(TStream* aOutputStream, int32_t aReferenceNumber) override;

private:
    TppPDFXref& FPDFXRef;
};

class TppPDFOutputProfile : public TppPDFObject {
public:
    void Write(TStream* aOutputStream, int32_t aReferenceNumber) override;
};

// The name of the profile resource the output intent embeds.
inline constexpr char ppSRGBProfileResource[] = "vysRGB";

// An ICC display profile of the sRGB colour space (version 2), computed
// from the standard's primaries, white point and tone curve.
QByteArray ppSRGBProfile();

// Registers the profile under its resource name; safe to call again.
void ppRegisterSRGBProfile();
