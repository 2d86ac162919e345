#include "lookandfeel/qeGDIPlusAPI.h"

namespace {

int32_t Attempts = 0;

} // namespace

EqeGdipException::EqeGdipException(TqeGPStatus status)
    : EqeException(QStringLiteral("Invalid operation in GDI+ (Code: %1)").arg(int(status))), FStatus(status)
{
}

void GPLoadLibrary()
{
    // No gdiplus library exists on this platform to load and bind.
    ++Attempts;
}

bool GPCheckAvailable(bool showMessageAndHalt)
{
    GPLoadLibrary();
    if (showMessageAndHalt)
        throw EqeException(QStringLiteral("This application requires the Microsoft GDI+ library to be installed."));
    return false;
}

void GPUnloadLibrary() {}

int32_t GPLoadAttempts()
{
    return Attempts;
}

void GPCheckStatus(TqeGPStatus status)
{
    if (status != Ok)
        throw EqeGdipException(status);
}

void GPCheckResult(bool value)
{
    if (!value)
        throw EqeGdipException(InvalidParameter);
}

uint32_t MakeGPColor(TColor color, uint8_t alpha)
{
    if (color == clNone)
        return 0;
    const TRGBQuad q = ColorToQuad(color, alpha);
    return uint32_t(q.rgbReserved) << 24 | uint32_t(q.rgbRed) << 16 | uint32_t(q.rgbGreen) << 8 | q.rgbBlue;
}

TqeGPStatus GPFindEncoderByMimeType(const QString&, QUuid& classID)
{
    // Without GDI+ there is no encoder list to search.
    classID = QUuid();
    return GenericError;
}

VELMIRA_CLASS_INFO(TqeGPBase, table) {}

TqeGPBase::TqeGPBase()
{
    if (!GPCheckAvailable(false))
        throw EqeGdipException(GdiplusNotInitialized);
    FIsGPUsed = true;
}
