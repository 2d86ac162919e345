#pragma once
// Named colour sets laid out as a grid, from which colour-picking controls
// take their colours and which turn a colour into a display name.

#include "platform/core/Classes.h"
#include "platform/graphics/Colors.h"

#include <functional>
#include <vector>

// A control that shows a colour set: told when the set's grid changes size.
class IppWKVColorPalette {
public:
    virtual ~IppWKVColorPalette() = default;
    virtual void ColorSetSizeChanged(int32_t colCount, int32_t rowCount) = 0;
};

class TppWKVCustomColorSet : public TComponent {
    VELMIRA_CLASS(TppWKVCustomColorSet, TComponent)

public:
    using TCSGetColorInfo = std::function<void(TObject* sender, int32_t col, int32_t row, TColor& color, QString& name)>;

    explicit TppWKVCustomColorSet(TComponent* owner);

    int32_t GetColCount() const { return FColCount; }
    void SetColCount(int32_t value) { UpdateSize(value, FRowCount); }
    int32_t GetRowCount() const { return FRowCount; }
    void SetRowCount(int32_t value) { UpdateSize(FColCount, value); }
    TColor GetColor(int32_t col, int32_t row);
    QString GetName(int32_t col, int32_t row);

    // The controls showing this set (not owned); each is told of a new size.
    void AddPalette(IppWKVColorPalette* palette);
    void RemovePalette(IppWKVColorPalette* palette);

    virtual void UpdateSize(int32_t colCount, int32_t rowCount);
    // "None" for clNone; else the name of the first cell of the same RGB
    // value (row by row), or "#RRGGBB" when it has none or no cell matches.
    virtual QString ColorToString(TColor color);
    // Base: no name and clNone, then OnGetColorInfo.
    virtual void GetColorInfo(int32_t col, int32_t row, TColor& color, QString& name);

    TCSGetColorInfo OnGetColorInfo;

private:
    std::vector<IppWKVColorPalette*> FPalettes;
    int32_t FColCount = 0;
    int32_t FRowCount = 0;
};

// The 40 named colours in 8 columns and 5 rows.
class TppWKVDefaultColorSet : public TppWKVCustomColorSet {
    VELMIRA_CLASS(TppWKVDefaultColorSet, TppWKVCustomColorSet)

public:
    explicit TppWKVDefaultColorSet(TComponent* owner);

    void GetColorInfo(int32_t col, int32_t row, TColor& color, QString& name) override;
};

// The shared default set, made on first use.
TppWKVDefaultColorSet* DefaultColorSet();
