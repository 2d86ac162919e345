#pragma once
// One synchronous HTTP GET on the calling thread, over libcurl: no event
// loop is needed, so a page-generating worker can fetch. No proxy is taken
// from the environment; at most a few redirects are followed, never from
// https down to http; a request that takes too long, or an answer larger
// than the limit, is a failure.

#include <QByteArray>
#include <QString>

#include <cstdint>

struct THttpLimits {
    int32_t ConnectSeconds = 10;
    int32_t TotalSeconds = 30;
    int64_t MaxBodyBytes = 16 * 1024 * 1024;
    int32_t MaxRedirects = 5;
};

struct THttpResult {
    // The transfer completed (whatever the status).
    bool Completed = false;
    int32_t Status = 0;
    QByteArray Body;
    // Why it did not complete.
    QString Error;
};

// Only http and https addresses are fetched.
THttpResult HttpGet(const QString& aUrl, const QString& aUserAgent, const THttpLimits& aLimits = {});
