#pragma once
// The limits a control keeps its size within: the least and the greatest
// width and height; 0 leaves a side without a limit. A change tells the
// owner (OnChange), which then takes a size within the new limits.

#include "platform/core/Classes.h"

#include <cstdint>
#include <functional>

class TSizeConstraints : public TPersistent {
    VELMIRA_CLASS(TSizeConstraints, TPersistent)

public:
    int32_t GetMinWidth() const { return FMinWidth; }
    int32_t GetMinHeight() const { return FMinHeight; }
    int32_t GetMaxWidth() const { return FMaxWidth; }
    int32_t GetMaxHeight() const { return FMaxHeight; }
    // A negative limit raises ERangeError and changes nothing.
    void SetMinWidth(int32_t value);
    void SetMinHeight(int32_t value);
    void SetMaxWidth(int32_t value);
    void SetMaxHeight(int32_t value);
    void Assign(TPersistent* source) override;

    // The size brought within the limits; where a least and a greatest
    // limit cross, the greatest wins.
    void Apply(int32_t& width, int32_t& height) const;

    std::function<void(TObject*)> OnChange;

private:
    void SetLimit(int32_t& limit, int32_t value, const char* name);
    void Changed();

    int32_t FMinWidth = 0;
    int32_t FMinHeight = 0;
    int32_t FMaxWidth = 0;
    int32_t FMaxHeight = 0;
};
