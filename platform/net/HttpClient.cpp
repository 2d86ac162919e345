/*
 * Fetches one address into memory and reports either a status with its body or an error text.
 * HttpGet checks the scheme, takes a handle from NewCurlTransfer, sets the limits and runs the
 * transfer on the calling thread. During EasyPerform curl passes each piece of the answer to
 * Receive, which appends it to the result's body through a TSink.
 */
#include "platform/net/HttpClient.h"

#include "platform/net/CurlLibrary.h"

namespace {

// Receive can tell curl just that it stopped; Overflow lets HttpGet tell an oversized answer from
// other write errors.
struct TSink {
    QByteArray* Body;
    int64_t Limit;
    bool Overflow = false;
};

size_t Receive(char* aData, size_t aSize, size_t aCount, void* aSink)
{
    auto* sink = static_cast<TSink*>(aSink);
    const size_t bytes = aSize * aCount;
    // Tested before appending, so the body stays within Limit. With a limit of 10 and 8 bytes
    // held, 2 more fit, while 3 more make 11 and none of them is kept. Returning less than was
    // offered makes curl abort the transfer.
    if (int64_t(sink->Body->size()) + int64_t(bytes) > sink->Limit) {
        sink->Overflow = true;
        return 0;
    }
    sink->Body->append(aData, qsizetype(bytes));
    return bytes;
}

} // namespace

THttpResult HttpGet(const QString& aUrl, const QString& aUserAgent, const THttpLimits& aLimits)
{
    THttpResult result;
    const bool secure = aUrl.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive);
    if (!secure && !aUrl.startsWith(QStringLiteral("http://"), Qt::CaseInsensitive)) {
        result.Error = QStringLiteral("HttpGet: only http and https addresses are fetched");
        return result;
    }
    const TCurlTransfer transfer = NewCurlTransfer();
    if (!transfer.Handle) {
        result.Error = QStringLiteral("HttpGet: %1").arg(transfer.Error);
        return result;
    }
    const TCurlLibrary* lib = transfer.Library;
    const QByteArray url = aUrl.toUtf8();
    const QByteArray agent = aUserAgent.toUtf8();
    TSink sink{&result.Body, aLimits.MaxBodyBytes};
    CURL* h = transfer.Handle.get();
    lib->EasySetopt(h, CURLOPT_URL, url.constData());
    lib->EasySetopt(h, CURLOPT_USERAGENT, agent.constData());
    // Keeps curl from using signals for its timeouts, which would be unsafe in a program with
    // several threads.
    lib->EasySetopt(h, CURLOPT_NOSIGNAL, 1L);
    lib->EasySetopt(h, CURLOPT_PROXY, "");
    lib->EasySetopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    lib->EasySetopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    lib->EasySetopt(h, CURLOPT_MAXREDIRS, long(aLimits.MaxRedirects));
    lib->EasySetopt(h, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    lib->EasySetopt(h, CURLOPT_CONNECTTIMEOUT, long(aLimits.ConnectSeconds));
    lib->EasySetopt(h, CURLOPT_TIMEOUT, long(aLimits.TotalSeconds));
    // Stops a transfer early when the server announces its size; Receive covers answers whose
    // length is not known beforehand.
    lib->EasySetopt(h, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(aLimits.MaxBodyBytes));
    lib->EasySetopt(h, CURLOPT_WRITEFUNCTION, &Receive);
    lib->EasySetopt(h, CURLOPT_WRITEDATA, &sink);
    const CURLcode code = lib->EasyPerform(h);
    if (code != CURLE_OK) {
        // A failed transfer may have delivered part of the body already; callers get none of it.
        result.Body.clear();
        result.Error = sink.Overflow || code == CURLE_FILESIZE_EXCEEDED
                           ? QStringLiteral("HttpGet: the answer is larger than %1 bytes").arg(aLimits.MaxBodyBytes)
                           : QStringLiteral("HttpGet: %1").arg(QString::fromUtf8(lib->EasyStrerror(code)));
        return result;
    }
    long status = 0;
    lib->EasyGetinfo(h, CURLINFO_RESPONSE_CODE, &status);
    result.Status = int32_t(status);
    // An HTTP error is no curl error here: a 404 arrives as Completed with Status 404 and its page
    // in Body.
    result.Completed = true;
    return result;
}
