#include "platform/rtl/Exceptions.h"

#include <cstring>
#include <libintl.h>

Exception::Exception(QString message) : FMessage(std::move(message)), FUtf8(FMessage.toUtf8()) {}

Exception::~Exception() = default;

void Exception::SetMessage(const QString& message)
{
    FMessage = message;
    FUtf8 = message.toUtf8();
}

const char* Exception::what() const noexcept { return FUtf8.constData(); }

QString FailureMessage(const std::exception_ptr& failure, const QString& unknown)
{
    try {
        std::rethrow_exception(failure);
    } catch (const Exception& error) {
        return error.Message();
    } catch (const std::exception& error) {
        return QString::fromLocal8Bit(error.what());
    } catch (...) {
        return unknown;
    }
}

void Abort() { throw EAbort(QStringLiteral("Operation aborted")); }

QString SysErrorMessage(int errorCode)
{
    char buffer[256] = {};
    // The GNU variant answers the message, which need not be in the buffer.
    return QString::fromLocal8Bit(strerror_r(errorCode, buffer, sizeof buffer));
}

QString LocalSystemMessage(const QString& text)
{
    // The C library's messages are its catalog's keys: a message it has is
    // answered in the session's language, any other text as it came.
    const QByteArray english = text.toLocal8Bit();
    return QString::fromLocal8Bit(dgettext("libc", english.constData()));
}
