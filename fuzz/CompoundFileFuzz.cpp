// Compound files come from outside (workbooks, documents mailed around):
// whatever bytes they hold, opening one, walking every storage and reading
// every stream must neither crash, loop nor allocate beyond the file's size.
// What opens is written back and must open again with the same streams.

#include "platform/rtl/CompoundFile.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

using TStreams = std::vector<std::pair<QString, QByteArray>>;

// Every stream by its path; the order of a storage's elements is not kept.
void Walk(TStgStorage& storage, const QString& path, TStreams& streams)
{
    for (const QString& name : storage.ElementNames()) {
        IStreamPtr stream;
        if (storage.OpenStream(name, STGM_READ | STGM_SHARE_EXCLUSIVE, stream) == STG_S_OK) {
            QByteArray data(static_cast<qsizetype>(stream->Size()), '\0');
            uint32_t read = 0;
            stream->Read(data.data(), static_cast<uint32_t>(data.size()), &read);
            streams.emplace_back(path + name, data);
            continue;
        }
        IStoragePtr inner;
        if (storage.OpenStorage(name, STGM_READ | STGM_SHARE_EXCLUSIVE, inner) == STG_S_OK)
            Walk(*inner, path + name + QLatin1Char('/'), streams);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir folder;
    const QString path = folder.path() + QStringLiteral("/fuzz.cfb");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    file.close();

    TStreams streams;
    {
        IStoragePtr root;
        if (StgOpenStorage(path, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, root) != STG_S_OK)
            return 0;
        Walk(*root, QString(), streams);
        if (root->Commit() != STG_S_OK)
            std::abort();
    }
    IStoragePtr again;
    if (StgOpenStorage(path, STGM_READ | STGM_SHARE_EXCLUSIVE, again) != STG_S_OK)
        std::abort();
    TStreams reread;
    Walk(*again, QString(), reread);
    std::sort(streams.begin(), streams.end());
    std::sort(reread.begin(), reread.end());
    if (reread != streams)
        std::abort();
    return 0;
}
