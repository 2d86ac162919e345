#pragma once
// Simple MAPI's calls and records, for senders written against them. There
// is no MAPI here: a message is handed to the desktop's mail composer through
// xdg-email, which always shows it to the user before it goes. The texts are
// UTF-16 throughout, so no name, subject or path is narrowed to a code page.

#include <QString>

#include <cstdint>

using LHANDLE = uintptr_t;

// Recipient classes.
inline constexpr uint32_t MAPI_ORIG = 0;
inline constexpr uint32_t MAPI_TO = 1;
inline constexpr uint32_t MAPI_CC = 2;
inline constexpr uint32_t MAPI_BCC = 3;

// Flags.
inline constexpr uint32_t MAPI_LOGON_UI = 0x1;
inline constexpr uint32_t MAPI_NEW_SESSION = 0x2;
inline constexpr uint32_t MAPI_DIALOG = 0x8;

// Results.
inline constexpr uint32_t SUCCESS_SUCCESS = 0;
inline constexpr uint32_t MAPI_E_FAILURE = 2;
inline constexpr uint32_t MAPI_E_LOGIN_FAILURE = 3;
inline constexpr uint32_t MAPI_E_ATTACHMENT_NOT_FOUND = 11;
inline constexpr uint32_t MAPI_E_INVALID_SESSION = 19;
inline constexpr uint32_t MAPI_E_INVALID_RECIPS = 25;
inline constexpr uint32_t MAPI_E_NOT_SUPPORTED = 26;

struct MapiRecipDesc {
    uint32_t ulReserved = 0;
    uint32_t ulRecipClass = MAPI_ORIG;
    QString lpszName;
    QString lpszAddress;
    uint32_t ulEIDSize = 0;
    const void* lpEntryID = nullptr;
};

struct MapiFileDesc {
    uint32_t ulReserved = 0;
    uint32_t flFlags = 0;
    uint32_t nPosition = 0;
    QString lpszPathName;
    // The name the recipient sees; the path's own name when empty.
    QString lpszFileName;
    const void* lpFileType = nullptr;
};

struct MapiMessage {
    uint32_t ulReserved = 0;
    QString lpszSubject;
    QString lpszNoteText;
    QString lpszMessageType;
    QString lpszDateReceived;
    QString lpszConversationID;
    uint32_t flFlags = 0;
    const MapiRecipDesc* lpOriginator = nullptr;
    uint32_t nRecipCount = 0;
    const MapiRecipDesc* lpRecips = nullptr;
    uint32_t nFileCount = 0;
    const MapiFileDesc* lpFiles = nullptr;
};

// A session when the desktop has xdg-email, else MAPI_E_LOGIN_FAILURE.
uint32_t MAPILogon(uintptr_t ulUIParam, const QString& lpszProfileName, const QString& lpszPassword,
                   uint32_t flFlags, uint32_t ulReserved, LHANDLE& lplhSession);
// Hands the message to the composer. Every attachment must exist
// (MAPI_E_ATTACHMENT_NOT_FOUND, nothing handed over); the composer reads
// copies in an outbox under the user's cache folder, since it opens them
// after this call returns (copies older than a day are pruned). A recipient
// a composer could take for an option or a link of its own is refused
// (MAPI_E_INVALID_RECIPS). xdg-email missing or finding no composer gives
// MAPI_E_NOT_SUPPORTED, a file it cannot find MAPI_E_ATTACHMENT_NOT_FOUND,
// any other failure MAPI_E_FAILURE.
uint32_t MAPISendMail(LHANDLE lhSession, uintptr_t ulUIParam, const MapiMessage& lpMessage, uint32_t flFlags,
                      uint32_t ulReserved);
uint32_t MAPILogoff(LHANDLE lhSession, uintptr_t ulUIParam, uint32_t flFlags, uint32_t ulReserved);
