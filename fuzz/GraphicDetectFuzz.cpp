// Pictures arrive from fields as arbitrary bytes: naming their type must
// leave the stream where it was, and loading them into a data image (type
// detected, graphic class chosen, image decoded) must end in a picture or an
// empty one, never a crash or an over-read. The data image measures text,
// so the fonts are read before the first input, as for the drawing targets.

#include "fuzz/FuzzApplication.h"
#include "platform/data/DBClient.h"
#include "platform/data/Fields.h"
#include "platform/graphics/Picture.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"
#include "report/model/ppCtrls.h"
#include "report/model/ppDBPipe.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// One table of one BLOB column, its pipeline and a data image reading it.
struct TImageTable {
    TComponent Form{nullptr};
    TClientDataSet* DataSet = nullptr;
    TppDBImage* Image = nullptr;

    TImageTable()
    {
        DataSet = new TClientDataSet(&Form);
        DataSet->GetFieldDefs()->Add(QStringLiteral("IMG"), ftBlob, 0);
        DataSet->CreateDataSet();
        DataSet->SetLogChanges(false);
        DataSet->Append();
        DataSet->Post();
        auto* source = new TDataSource(&Form);
        source->SetDataSet(DataSet);
        auto* pipeline = new TppDBPipeline(&Form);
        pipeline->SetDataSource(source);
        pipeline->Open();
        Image = new TppDBImage(&Form);
        Image->SetDataPipeline(pipeline);
        Image->SetDataField(QStringLiteral("IMG"));
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A table of its own for each input: a client table keeps every version
    // of an edited record until it is closed, which over a fuzzing run of
    // edits to the same row adds up to gigabytes.
    TImageTable table;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    TBytesStream stream(bytes);
    stream.SetPosition(static_cast<int64_t>(size / 2));
    TppGraphicDetector::GetGraphicType(stream);
    if (stream.GetPosition() != static_cast<int64_t>(size / 2))
        std::abort();

    table.DataSet->Edit();
    dynamic_cast<TBlobField*>(table.DataSet->GetFields(0))->SetAsBytes(bytes);
    table.DataSet->Post();
    TPicture* picture = table.Image->GetPicture();
    if (picture->GetGraphic() && (picture->GetWidth() < 0 || picture->GetHeight() < 0))
        std::abort();
    return 0;
}
