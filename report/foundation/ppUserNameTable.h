#pragma once
// The user names of the communicators one component owns, kept by name.
// Naming an object asks for every name it tries whether another object of
// the owner uses it already; with a form of thousands of components, naming
// a pipeline's default fields walked the form a few times per field. While a
// table stands (on the thread that made it), the owner's lookups are answered
// from it: the same answer a walk gives, the first communicator in the
// owner's order whose user name equals the text, ignoring ASCII case.
//
// The table follows the owner's components as they come, go and change
// order, and a communicator tells it when its own user name changes. A
// communicator whose user name is computed rather than stored (a band's or a
// report's) is asked for it at each lookup.

#include "platform/rtl/StrUtils.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <vector>

class TComponent;
class TppCommunicator;

class TppUserNameTable {
public:
    explicit TppUserNameTable(const TComponent* aOwner);
    ~TppUserNameTable();
    TppUserNameTable(const TppUserNameTable&) = delete;
    TppUserNameTable& operator=(const TppUserNameTable&) = delete;

    // The table standing for aOwner on this thread and free to answer (not
    // in the middle of one of its own lookups), or none.
    static TppUserNameTable* For(const TComponent* aOwner);
    // What the tables know of aCommunicator is no longer so: its user name
    // changed, or it comes or goes.
    static void Forget(const TppCommunicator* aCommunicator);

    TppCommunicator* Find(const QString& aUserName);

private:
    struct TEntry {
        const TComponent* Component;
        TppCommunicator* Communicator;
        // The stored user name; unused for a computed one.
        QString UserName;
        bool Computed;
    };

    // Brings the entries up to the owner's components: kept as far as they
    // still match, read again from there on.
    void Sync();
    void Record(int32_t aPosition);
    void Truncate(int32_t aPosition);
    void ForgetOne(const TppCommunicator* aCommunicator);

    const TComponent* FOwner;
    // The owner's count of list reshapes when the entries last matched it.
    uint64_t FReshapesSeen = 0;
    TppUserNameTable* FOuter;
    bool FBusy = false;
    std::vector<TEntry> FEntries;
    QHash<const TComponent*, int32_t> FPositionOf;
    // The first position of a communicator with a stored user name, by that
    // name, ignoring ASCII case as lookups compare it: the only one a lookup
    // answers, and the last of its name to go, as entries go from a position
    // to the end.
    QHash<TSameTextKey, int32_t> FPositions;
    // Positions of the communicators whose user name is computed, ascending.
    std::vector<int32_t> FComputed;
};
