#pragma once
// The page break: a component that ends the page at its place in a band, so
// that everything of the band below it goes to the next page. It prints
// nothing itself. As a stretchable it takes part in the band's vertical
// layout and can follow another stretchable through ShiftRelativeTo.

#include "report/model/ppStrtch.h"

class TppPageBreak : public TppStretchable {
    VELMIRA_CLASS(TppPageBreak, TppStretchable)

public:
    // As wide as its band, 13 screen pixels high in the designer, not
    // stretching.
    explicit TppPageBreak(TComponent* aOwner);

    // An invisible break left half done starts afresh.
    void Generate() override;
    bool HasColor() const override { return false; }
    bool HasFont() const override { return false; }
    // A page break never belongs to a region.
    void SetRegion(TppComponent*) override {}
    // First pass: the band ends its page here; second pass, on the new
    // page: the band goes on.
    void CalcSpaceUsed() override;
    // Following another object makes it stretch (move with the chain).
    void SetShiftRelativeTo(TppStretchable* aValue) override;
};

void RegisterPageBreakClasses();
