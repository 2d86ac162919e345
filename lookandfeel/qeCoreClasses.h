#pragma once
// Persistent objects that know their owner, the base of the library's
// settings and geometry objects.

#include "platform/core/Classes.h"

class TqaOwnedPersistent : public TPersistent {
    VELMIRA_CLASS(TqaOwnedPersistent, TPersistent)

public:
    explicit TqaOwnedPersistent(TPersistent* owner) : FOwner(owner) {}

    TPersistent* GetOwner() const override { return FOwner; }
    // From an object of this class (or a descendant) through DoAssign, from
    // anything else as any persistent object does.
    void Assign(TPersistent* source) override;

protected:
    // Descendants copy their data here.
    virtual void DoAssign(TPersistent* source);

private:
    TPersistent* FOwner;
};

class TqaInterfacedPersistent : public TPersistent {
    VELMIRA_CLASS(TqaInterfacedPersistent, TPersistent)

public:
    explicit TqaInterfacedPersistent(TPersistent* owner) : FOwner(owner) {}

    TPersistent* GetOwner() const override { return FOwner; }

private:
    TPersistent* FOwner;
};
