#pragma once
// Regions: framed areas of a band that hold other controls, stretch with
// them and shift relative to one another. A control whose parent becomes a
// region is one of the region's contained objects (the container keeps its
// objects as its children), prints inside it and is streamed with it.

#include "report/model/ppStrtch.h"

class TppCustomRegion : public TppStretchableContainer {
    VELMIRA_CLASS(TppCustomRegion, TppStretchableContainer)

public:
    explicit TppCustomRegion(TComponent* aOwner);
};

class TppRegion : public TppCustomRegion {
    VELMIRA_CLASS(TppRegion, TppCustomRegion)

public:
    // Edited by its caption, which follows its user name.
    explicit TppRegion(TComponent* aOwner);
};

void RegisterRegionClasses();
