#pragma once
// The platform's exception families. Every failure the system raises derives
// from Exception and carries a user-readable Message; EAbort is the silent one
// that unwinds without being shown.

#include <QByteArray>
#include <QString>
#include <exception>

class Exception : public std::exception {
public:
    explicit Exception(QString message);
    ~Exception() override;
    Exception(const Exception&) = default;
    Exception& operator=(const Exception&) = default;

    const QString& Message() const { return FMessage; }
    void SetMessage(const QString& message);
    const char* what() const noexcept override;

private:
    QString FMessage;
    QByteArray FUtf8;
};

#define VELMIRA_EXCEPTION(Name, Base)          \
    class Name : public Base {                 \
    public:                                    \
        using Base::Base;                      \
    }

VELMIRA_EXCEPTION(EAbort, Exception);
VELMIRA_EXCEPTION(EConvertError, Exception);
VELMIRA_EXCEPTION(EArgumentException, Exception);
VELMIRA_EXCEPTION(EArgumentOutOfRangeException, EArgumentException);
VELMIRA_EXCEPTION(EInvalidOperation, Exception);
// A call of an operation a class declares but leaves to its descendants.
VELMIRA_EXCEPTION(EAbstractError, Exception);
VELMIRA_EXCEPTION(EInvalidPointer, Exception);
VELMIRA_EXCEPTION(EOutOfResources, Exception);
VELMIRA_EXCEPTION(EEncodingError, Exception);
VELMIRA_EXCEPTION(EMathError, Exception);
VELMIRA_EXCEPTION(EOverflow, EMathError);
VELMIRA_EXCEPTION(EZeroDivide, EMathError);
VELMIRA_EXCEPTION(EInvalidOp, EMathError);
VELMIRA_EXCEPTION(EIntError, Exception);
VELMIRA_EXCEPTION(EIntOverflow, EIntError);
VELMIRA_EXCEPTION(EDivByZero, EIntError);
VELMIRA_EXCEPTION(ERangeError, EIntError);
VELMIRA_EXCEPTION(EVariantError, Exception);
VELMIRA_EXCEPTION(EVariantTypeCastError, EVariantError);
VELMIRA_EXCEPTION(EVariantOverflowError, EVariantError);
VELMIRA_EXCEPTION(EInOutError, Exception);
VELMIRA_EXCEPTION(EStreamError, Exception);
VELMIRA_EXCEPTION(EFileStreamError, EStreamError);
VELMIRA_EXCEPTION(EFCreateError, EFileStreamError);
VELMIRA_EXCEPTION(EFOpenError, EFileStreamError);
VELMIRA_EXCEPTION(EReadError, EStreamError);
VELMIRA_EXCEPTION(EWriteError, EStreamError);
VELMIRA_EXCEPTION(EFilerError, EStreamError);
VELMIRA_EXCEPTION(EListError, Exception);
VELMIRA_EXCEPTION(EStringListError, Exception);
VELMIRA_EXCEPTION(EIniFileException, Exception);
VELMIRA_EXCEPTION(EThread, Exception);
VELMIRA_EXCEPTION(EComponentError, Exception);
VELMIRA_EXCEPTION(EClassNotFound, Exception);
// A broken contract between callers inside the program (a weight out of
// range, a nil list), not a fault of outside input.
VELMIRA_EXCEPTION(EAssertionFailed, Exception);
VELMIRA_EXCEPTION(EPropertyError, Exception);
VELMIRA_EXCEPTION(EParserError, Exception);
VELMIRA_EXCEPTION(EDBEditError, Exception);
VELMIRA_EXCEPTION(EDatabaseError, Exception);
VELMIRA_EXCEPTION(EDBClient, EDatabaseError);
VELMIRA_EXCEPTION(EInvalidGraphic, Exception);
VELMIRA_EXCEPTION(EInvalidGraphicOperation, Exception);
VELMIRA_EXCEPTION(EPrinter, Exception);
VELMIRA_EXCEPTION(EInvalidGridOperation, Exception);

// The message a caught failure carries: an Exception's own, a standard
// exception's what(), and aUnknown for anything else thrown.
QString FailureMessage(const std::exception_ptr& failure, const QString& unknown);

// Raises EAbort: unwinds the current operation without a message to the user.
[[noreturn]] void Abort();

// The system's message for an error number, in the user's language where
// the system has it: the C library's messages follow the session's locale.
QString SysErrorMessage(int errorCode);
// A system message that a library gave in English (Qt names a few error
// numbers in English whatever the locale), in the user's language where the
// system has the same message; any other text unchanged.
QString LocalSystemMessage(const QString& text);
