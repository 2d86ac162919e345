#pragma once
// The document: every object of a job in the order it was added, numbered
// densely from 1, and the cross-reference table that lists their offsets.
// It owns the objects, the image entries and the font and image managers.

#include "platform/rtl/Streams.h"
#include "report/foundation/ppZLibCompressor.h"
#include "report/pdf/ppPDFObject.h"
#include "report/pdf/ppPDFOutput.h"

#include <memory>
#include <vector>

class TppPDFAction;
class TppPDFFontManager;
class TppPDFImageManager;
class TppPDFXObject;

class TppPDFXref {
public:
    TppPDFXref();
    ~TppPDFXref();
    TppPDFXref(const TppPDFXref&) = delete;
    TppPDFXref& operator=(const TppPDFXref&) = delete;

    // Numbers the object (the next number), gives it the document's key and
    // lets it write; an object may add further objects while it writes.
    template <class T> T* AddObject(std::unique_ptr<T> aPDFObject)
    {
        T* object = aPDFObject.get();
        Add(std::move(aPDFObject));
        return object;
    }
    // "xref", the free entry and one 20-byte line per object.
    void WriteXref();
    // Frees every object of the job and forgets what output is not yet
    // written; the page count stays.
    void Clear();
    void IncPageNumber() { ++FPageCount; }

    int32_t GetPDFObjectCount() const { return static_cast<int32_t>(FObjects.size()); }
    TppPDFObject& GetPDFObjectForIndex(int32_t aIndex) const { return *FObjects[aIndex]; }
    int32_t GetPDFXObjectCount() const { return static_cast<int32_t>(FXObjects.size()); }
    TppPDFXObject& GetPDFXObjectForIndex(int32_t aIndex) const { return *FXObjects[aIndex]; }
    int32_t GetPDFActionCount() const { return static_cast<int32_t>(FActions.size()); }
    TppPDFAction& GetPDFActionForIndex(int32_t aIndex) const { return *FActions[aIndex]; }
    // The number of the page object of the absolute page, 0 when the file
    // holds no such page.
    int32_t PageRefForPageNo(int32_t aPageNo) const;
    TppPDFImageManager& GetPDFImageManager() const { return *FImageManager; }
    TppPDFFontManager& GetPDFFontManager() const { return *FFontManager; }
    int32_t GetPageCount() const { return FPageCount; }
    // A form field / a signature field was met.
    bool GetFormPDF() const { return FFormPDF; }
    void SetFormPDF(bool aValue) { FFormPDF = aValue; }
    bool GetSigPDF() const { return FSigPDF; }
    void SetSigPDF(bool aValue) { FSigPDF = aValue; }
    // The file's stream seen through the document's kept output block:
    // what is written reaches the file when the block fills, at FlushOutput
    // and when another stream is set.
    TStream* GetOutputStream() const { return FOutputStream; }
    void SetOutputStream(TStream* aValue);
    void FlushOutput() { FOutput.Flush(); }
    const TppPDFKey& GetKey() const { return FKey; }
    // Kept from page to page and file to file, so their memory is reused
    // rather than given back and touched anew.
    TppZLibCompressor& GetCompressor() { return FCompressor; }
    TppPDFContentBuffer& GetContentBuffer() { return FContentBuffer; }

private:
    void Add(std::unique_ptr<TppPDFObject> aPDFObject);

    TppPDFKey FKey;
    TStream* FOutputStream = nullptr;
    TppPDFOutput FOutput;
    std::vector<std::unique_ptr<TppPDFObject>> FObjects;
    std::vector<TppPDFXObject*> FXObjects;
    std::vector<TppPDFAction*> FActions;
    std::unique_ptr<TppPDFImageManager> FImageManager;
    std::unique_ptr<TppPDFFontManager> FFontManager;
    TppZLibCompressor FCompressor;
    TppPDFContentBuffer FContentBuffer;
    int32_t FPageCount = 0;
    bool FFormPDF = false;
    bool FSigPDF = false;
};
