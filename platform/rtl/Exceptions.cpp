#include "platform/rtl/Exceptions.h"

Exception::Exception(QString message) : FMessage(std::move(message)), FUtf8(FMessage.toUtf8()) {}

Exception::~Exception() = default;

void Exception::SetMessage(const QString& message)
{
    FMessage = message;
    FUtf8 = message.toUtf8();
}

const char* Exception::what() const noexcept { return FUtf8.constData(); }

void Abort() { throw EAbort(QStringLiteral("Operation aborted")); }
