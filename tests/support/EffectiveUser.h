#pragma once
// This process acts as another user (its effective ids) while the guard
// lives: root can try what a user meets whom a file's permissions stop.
// Header only, as the tests that use it link nothing else of it.

#include <cstdlib>

#include <sys/types.h>
#include <unistd.h>

class TEffectiveUser {
public:
    TEffectiveUser(uid_t user, gid_t group) : FUser(::geteuid()), FGroup(::getegid())
    {
        FHolds = ::setegid(group) == 0 && ::seteuid(user) == 0;
    }
    ~TEffectiveUser()
    {
        if (::seteuid(FUser) != 0 || ::setegid(FGroup) != 0)
            std::abort();
    }
    TEffectiveUser(const TEffectiveUser&) = delete;
    TEffectiveUser& operator=(const TEffectiveUser&) = delete;
    bool Holds() const { return FHolds; }

private:
    uid_t FUser;
    gid_t FGroup;
    bool FHolds = false;
};

constexpr uid_t Nobody = 65534;
