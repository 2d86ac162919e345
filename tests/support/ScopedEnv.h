#pragma once
// An environment variable holds a value of the test's while the guard lives,
// then what it held before (or nothing). A null value leaves it unset.
// Header only, as the tests that use it link nothing else of it.

#include <QByteArray>
#include <QtGlobal>

class ScopedEnv {
public:
    ScopedEnv(const char* name, const QByteArray& value)
        : FName(name), FHad(qEnvironmentVariableIsSet(name)), FOld(qgetenv(name))
    {
        Put(value);
    }
    ~ScopedEnv() { Put(FHad ? FOld : QByteArray()); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    void Put(const QByteArray& value) const
    {
        if (value.isNull())
            qunsetenv(FName);
        else
            qputenv(FName, value);
    }

    const char* FName;
    bool FHad;
    QByteArray FOld;
};
