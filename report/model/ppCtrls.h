#pragma once
// The report controls: TppCustomComponent places a component inside its
// band (or container) on the page; the text controls measure and print
// captions (TppLabel) and field values (TppDBText), and TppDBCalc prints a
// running total over a field.

#include "report/model/ppClass.h"

class TppCustomBand;

class TppCustomComponent : public TppComponent {
    VELMIRA_CLASS(TppCustomComponent, TppComponent)

public:
    // Keeps one byte per page: whether it still has to print.
    explicit TppCustomComponent(TComponent* aOwner);

    // Where the component prints on the page, relative to its band's
    // position; marks it out of space in a dynamic band that cannot hold it.
    virtual void CalcPrintPosRect();
    // Measures the space the content takes; nothing here.
    virtual void CalcSpaceUsed() {}

    void Generate() override;
    void SaveToCache(int32_t aCachePageNo) override;
    void RestoreFromCache(int32_t aCachePageNo) override;
    void DefineProperties(TFiler* aFiler) override;

protected:
    TppCustomBand* GetCustomBand() const;
};

void RegisterCtrlsClasses();
