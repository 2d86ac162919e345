/*
 * Keeps the objects of a PDF job, gives each its number, key and output as it arrives, and lists
 * their offsets at the end. Adding an object also writes it, so the output stream has to be set
 * beforehand. Clear empties the job so that another can start.
 */
#include "report/pdf/ppPDFXRef.h"

#include "report/pdf/ppPDFAction.h"
#include "report/pdf/ppPDFEncrypt.h"
#include "report/pdf/ppPDFFont.h"
#include "report/pdf/ppPDFXObject.h"

TppPDFXref::TppPDFXref()
    : FImageManager(std::make_unique<TppPDFImageManager>()), FFontManager(std::make_unique<TppPDFFontManager>())
{
}

TppPDFXref::~TppPDFXref()
{
    Clear();
}

void TppPDFXref::SetOutputStream(TStream* aValue)
{
    FOutput.SetTarget(aValue);
    FOutputStream = aValue ? &FOutput : nullptr;
}

void TppPDFXref::Add(std::unique_ptr<TppPDFObject> aPDFObject)
{
    TppPDFObject* object = aPDFObject.get();
    FObjects.push_back(std::move(aPDFObject));
    if (auto* xObject = dynamic_cast<TppPDFXObject*>(object))
        FXObjects.push_back(xObject);
    if (auto* action = dynamic_cast<TppPDFAction*>(object))
        FActions.push_back(action);
    object->SetKey(FKey);
    // The object is already in the list, so the count is its number; objects it adds while writing
    // get later ones.
    object->Write(FOutputStream, GetPDFObjectCount());
    // Every object after the encryption dictionary is encrypted with its key.
    if (dynamic_cast<TppPDFEncrypt*>(object))
        FKey = object->GetKey();
}

void TppPDFXref::WriteXref()
{
    // XObjects settle their offsets in SaveXObject, which must therefore have run before this.
    TStream& output = *FOutputStream;
    TppPDFUtils::WriteLine(output, "xref");
    TppPDFUtils::WriteLine(output, "0 " + QByteArray::number(GetPDFObjectCount() + 1));
    TppPDFUtils::WriteLine(output, "0000000000 65535 f");
    for (const auto& object : FObjects)
        TppPDFUtils::WriteLine(output, QByteArray::number(object->GetOffset()).rightJustified(10, '0') + " 00000 n");
}

int32_t TppPDFXref::PageRefForPageNo(int32_t aPageNo) const
{
    for (const auto& object : FObjects)
        if (const auto* page = dynamic_cast<const TppPDFPage*>(object.get()); page && page->PageNo == aPageNo)
            return page->GetReferenceNumber();
    return 0;
}

void TppPDFXref::Clear()
{
    FKey = {};
    // Discarding comes first, because changing the stream would write the kept block to the old
    // one.
    FOutput.Discard();
    SetOutputStream(nullptr);
    FXObjects.clear();
    FActions.clear();
    FImageManager->Clear();
    FFontManager->Clear();
    while (!FObjects.empty())
        FObjects.pop_back();
}
