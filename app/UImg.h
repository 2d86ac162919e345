#pragma once
// The image module: the twelve picture lists the program's buttons draw
// their glyphs from. The lists and their pictures are not built in code:
// the module reads them from the component stream compiled into the
// program, as a form reads its stored layout.

#include "platform/ui/Forms.h"

class TCustomImageList;
class TqaImageList;

class TDMImg : public TDataModule {
    VELMIRA_CLASS(TDMImg, TDataModule)

public:
    // EReadError when the stored stream cannot be read.
    explicit TDMImg(TComponent* owner);
    ~TDMImg() override;

    TqaImageList* Img16x16 = nullptr;
    TqaImageList* ImgImpressao = nullptr;
    TqaImageList* ImgCadastro32x32 = nullptr;
    TqaImageList* Img24x24 = nullptr;
    TqaImageList* ImgCadastro26x26 = nullptr;
    TqaImageList* ImgGeral32x32 = nullptr;
    TqaImageList* ImgGeral26x26 = nullptr;
    TqaImageList* ImgGeral48x48 = nullptr;
    TqaImageList* imgTCE = nullptr;
    TqaImageList* ImgPopMenu = nullptr;
    TqaImageList* ImgBan16 = nullptr;
    TqaImageList* ImgPneu26x26 = nullptr;
};

// The program's image module while it exists.
extern TDMImg* DMImg;

// The list as the platform's image list, for units that name the enhanced
// controls, whose alignment names clash with the look-and-feel library's.
TCustomImageList* ListaDeImagens(TqaImageList* list);
