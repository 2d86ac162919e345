#pragma once
// libcurl, loaded when a transfer first needs it: a program that never
// fetches or mails anything maps none of it, nor the TLS, LDAP and SSH
// libraries it brings along.

#include <QString>

#include <curl/curl.h>

#include <memory>

struct TCurlLibrary {
    decltype(&::curl_easy_init) EasyInit;
    decltype(&::curl_easy_cleanup) EasyCleanup;
    decltype(&::curl_easy_setopt) EasySetopt;
    decltype(&::curl_easy_perform) EasyPerform;
    decltype(&::curl_easy_getinfo) EasyGetinfo;
    decltype(&::curl_easy_strerror) EasyStrerror;
    decltype(&::curl_slist_append) SlistAppend;
    decltype(&::curl_slist_free_all) SlistFreeAll;
};

// The library, loaded and initialised once for the process; null when it
// cannot be, with the reason in error.
const TCurlLibrary* CurlLibrary(QString& error);

// A transfer handle, freed with the transfer, and the library it came from;
// no handle, with the reason in Error, when there is none.
struct TCurlTransfer {
    const TCurlLibrary* Library = nullptr;
    std::unique_ptr<CURL, decltype(&::curl_easy_cleanup)> Handle{nullptr, nullptr};
    QString Error;
};

TCurlTransfer NewCurlTransfer();
