#pragma once
// A component designer that answers a given form designer, as the design
// window hands one to the objects it designs.

#include "report/foundation/ppDsIntf.h"

class TTestComponentDesigner : public IppComponentDesigner {
public:
    explicit TTestComponentDesigner(TppFormDesigner* aForm) : FForm(aForm) {}
    TppFormDesigner* GetFormDesigner() const override { return FForm; }

private:
    TppFormDesigner* FForm;
};
