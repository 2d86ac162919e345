#include "platform/net/HttpClient.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace {

void InitOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct TSink {
    QByteArray* Body;
    int64_t Limit;
    bool Overflow = false;
};

size_t Receive(char* aData, size_t aSize, size_t aCount, void* aSink)
{
    auto* sink = static_cast<TSink*>(aSink);
    const size_t bytes = aSize * aCount;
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
    InitOnce();
    const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) {
        result.Error = QStringLiteral("HttpGet: no transfer handle");
        return result;
    }
    const QByteArray url = aUrl.toUtf8();
    const QByteArray agent = aUserAgent.toUtf8();
    TSink sink{&result.Body, aLimits.MaxBodyBytes};
    CURL* h = curl.get();
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    curl_easy_setopt(h, CURLOPT_USERAGENT, agent.constData());
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_PROXY, "");
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, long(aLimits.MaxRedirects));
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, long(aLimits.ConnectSeconds));
    curl_easy_setopt(h, CURLOPT_TIMEOUT, long(aLimits.TotalSeconds));
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(aLimits.MaxBodyBytes));
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Receive);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
    const CURLcode code = curl_easy_perform(h);
    if (code != CURLE_OK) {
        result.Body.clear();
        result.Error = sink.Overflow || code == CURLE_FILESIZE_EXCEEDED
                           ? QStringLiteral("HttpGet: the answer is larger than %1 bytes").arg(aLimits.MaxBodyBytes)
                           : QStringLiteral("HttpGet: %1").arg(QString::fromUtf8(curl_easy_strerror(code)));
        return result;
    }
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    result.Status = int32_t(status);
    result.Completed = true;
    return result;
}
