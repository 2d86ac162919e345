#pragma once
// GDI+, bound by name at start when present. It is not present here: the
// availability flag stays false and is tried again at each check, nothing
// is raised, and the GDI+ classes stay unregistered. The one drawing road
// that would use GDI+ is taken only under WOW64, which this platform never
// is. The colour conversion, the status check and its exception work as
// everywhere.

#include "lookandfeel/qeCore.h"

#include <QUuid>

#include <cstdint>

VELMIRA_ENUM(TqeGPStatus, uint8_t, Ok, GenericError, InvalidParameter, OutOfMemory, ObjectBusy, InsufficientBuffer,
             NotImplemented, Win32Error, WrongState, Aborted, FileNotFound, ValueOverflow, AccessDenied,
             UnknownImageFormat, FontFamilyNotFound, FontStyleNotFound, NotTrueTypeFont,
             UnsupportedGdiplusVersion, GdiplusNotInitialized, PropertyNotFound, PropertyNotSupported)

class EqeGdipException : public EqeException {
public:
    explicit EqeGdipException(TqeGPStatus status);
    TqeGPStatus Status() const { return FStatus; }

private:
    TqeGPStatus FStatus;
};

// Loads GDI+ again when it is not available; the answer is the flag. Asked
// to halt, an unavailable GDI+ raises EqeException with the message the
// program ends with.
bool GPCheckAvailable(bool showMessageAndHalt = false);
// Looks for the library; there is none on this platform.
void GPLoadLibrary();
// Shuts GDI+ down when it was started (never, here).
void GPUnloadLibrary();
// How many times loading was tried (for checks).
int32_t GPLoadAttempts();

// EqeGdipException for any status but Ok.
void GPCheckStatus(TqeGPStatus status);
// EqeGdipException(InvalidParameter) for false.
void GPCheckResult(bool value);
// clNone is 0 (transparent); any other colour alpha, red, green, blue.
uint32_t MakeGPColor(TColor color, uint8_t alpha = 255);
// Ok and the encoder's class for an installed encoder of that MIME type
// (ignoring case); GenericError without GDI+ or without a match.
TqeGPStatus GPFindEncoderByMimeType(const QString& mimeType, QUuid& classID);

// The base of the GDI+ wrapper objects: creating one without GDI+ raises
// EqeGdipException(GdiplusNotInitialized), so no unbound call is made.
class TqeGPBase : public TObject {
    VELMIRA_CLASS(TqeGPBase, TObject)

public:
    TqeGPBase();
    bool IsGPUsed() const { return FIsGPUsed; }

private:
    bool FIsGPUsed = false;
};
