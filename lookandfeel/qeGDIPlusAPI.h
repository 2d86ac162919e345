#pragma once
// GDI+, bound by name at start: the platform's library (GdiPlus.h) unless
// it is switched off. One entry point missing, or a failing start-up,
// leaves GDI+ unavailable; the flag is then tried again at each check,
// nothing is raised, and the GDI+ classes stay unregistered.

#include "lookandfeel/qeCore.h"

#include "platform/graphics/GdiPlus.h"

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
// Binds the 109 entry points from the library the loader finds and starts
// GDI+; nothing when it is available.
void GPLoadLibrary();
// Shuts GDI+ down when it was started.
void GPUnloadLibrary();
// How many times loading was tried (for checks).
int32_t GPLoadAttempts();
// Where GPLoadLibrary finds the library: the platform's (null when switched
// off) unless a test gives another; an empty loader puts the platform's back.
using TqeGPLibraryLoader = std::function<const TGdiPlusExports*()>;
void GPSetLibraryLoader(TqeGPLibraryLoader loader);
// The 109 names bound, in their order.
const std::vector<QString>& GPEntryNames();

// The bound entry point of that name; EqeGdipException(GdiplusNotInitialized)
// when GDI+ is not available.
const std::any& GPBoundEntry(const char* name);
template <class F> F GPEntry(const char* name)
{
    return std::any_cast<F>(GPBoundEntry(name));
}
// Calls the bound entry point of the platform's name.
#define GP_CALL(name) GPEntry<decltype(&::name)>(#name)

// EqeGdipException for any status but Ok.
void GPCheckStatus(TqeGPStatus status);
void GPCheckStatus(GpStatus status);
// EqeGdipException(InvalidParameter) for false.
void GPCheckResult(bool value);
// clNone is 0 (transparent); any other colour alpha, red, green, blue.
uint32_t MakeGPColor(TColor color, uint8_t alpha = 255);
// Ok and the encoder's class for an installed encoder of that MIME type
// (ignoring case); GenericError without GDI+ or without a match.
TqeGPStatus GPFindEncoderByMimeType(const QString& mimeType, QUuid& classID);
// Looks the encoder up (status checked) while the identifier is empty.
void GPInitEncoder(const QString& mimeType, QUuid& classID);
// A new 32-bit premultiplied bitmap of that size (status checked); the
// caller disposes of it.
GpBitmap* GPCreateBitmap(int32_t width, int32_t height);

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
