#pragma once
// The items grid's pictures: ImageListBPL holds, in this order, the
// ascending and descending sort arrows, the clear and ticked check box and
// the clear and set radio button, 16 x 16 each. One module serves every
// grid; the grid that made it frees it.

#include "platform/ui/Forms.h"
#include "platform/ui/ImgList.h"

class TBitmap;

class TdmBPL : public TDataModule {
    VELMIRA_CLASS(TdmBPL, TDataModule)

public:
    explicit TdmBPL(TComponent* owner);

    TImageList* ImageListBPL;
};

// The program's picture of that name (drawn for it and built in, magenta
// standing for transparent); EInvalidGraphic when there is none.
void CarregaFigura(TBitmap& bitmap, const QString& name);

// The image indexes of ImageListBPL.
enum TFiguraBPL : int32_t { fbSetaAsc, fbSetaDec, fbCheck, fbChecked, fbRadio, fbRadioSet };
