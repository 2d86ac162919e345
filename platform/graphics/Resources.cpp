/*
 * Keeps a process-wide table of byte arrays keyed by lower-cased name, with one mutex held through
 * each insertion and lookup.
 */
#include "platform/graphics/Resources.h"

#include "platform/rtl/StrUtils.h"

#include <QHash>

#include <mutex>

namespace {

struct TResources {
    std::mutex Lock;
    QHash<QString, QByteArray> Items;
};

TResources& Resources()
{
    // Built on first use, so registrations made while static objects initialise find the table and
    // its lock ready.
    static TResources resources;
    return resources;
}

} // namespace

void RegisterResource(const QString& name, const QByteArray& bytes)
{
    std::lock_guard lock(Resources().Lock);
    const QString key = LowerCase(name);
    if (!Resources().Items.contains(key))
        Resources().Items.insert(key, bytes);
}

std::optional<QByteArray> FindResource(const QString& name)
{
    std::lock_guard lock(Resources().Lock);
    const auto found = Resources().Items.constFind(LowerCase(name));
    if (found == Resources().Items.constEnd())
        return std::nullopt;
    return *found;
}
