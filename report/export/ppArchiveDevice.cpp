#include "report/export/ppArchiveDevice.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Streams.h"
#include "report/foundation/ppPage.h"
#include "report/foundation/ppResourceManager.h"

#include <limits>
#include <mutex>

VELMIRA_CLASS_INFO(TppArchiveDevice, table)
{
    table.Property("SaveCompleteOutlineOnly", &TppArchiveDevice::GetSaveCompleteOutlineOnly,
                   &TppArchiveDevice::SetSaveCompleteOutlineOnly)
        .Default(true);
}

namespace {

// The format's offsets are 32 bits wide: past that they would wrap and
// point into the wrong pages.
uint32_t ArchiveOffset(int64_t aPosition)
{
    if (aPosition > std::numeric_limits<uint32_t>::max())
        throw EPrintError(QStringLiteral("As páginas do arquivo de relatório passam de 4 GiB."));
    return static_cast<uint32_t>(aPosition);
}

}  // namespace

TppArchiveDevice::TppArchiveDevice(TComponent* aOwner) : TppFileDevice(aOwner) {}

TppArchiveDevice::~TppArchiveDevice()
{
    FreeOutputStream();
}

QString TppArchiveDevice::DeviceDescription(int32_t) const { return ppLoadStr(34); }

void TppArchiveDevice::StartJob()
{
    if (!GetStartPrintJob())
        return;
    TppFileDevice::StartJob();
    try {
        FPageFileHold = std::make_unique<THeldTempFile>(GetTempPath(), QStringLiteral("arc"));
        FPageStream = FPageFileHold->Open();
    } catch (const Exception& error) {
        // The store's own message names the file refused and the cause.
        throw EPrintError(error.Message());
    }
    if (TStream* file = GetFileStream())
        file->SetPosition(4);
}

void TppArchiveDevice::SavePageToFile(TppPage* aPage)
{
    TStream* file = GetFileStream();
    if (!file || !FPageStream)
        return;
    // The outline goes from the stored copy only: the page itself still
    // travels on to other devices.
    std::unique_ptr<TppPage> stored;
    TppPage* page = aPage;
    if (!aPage->GetLastPage() && FSaveCompleteOutlineOnly && aPage->GetOutlineDrawCommand()) {
        stored = std::make_unique<TppPage>(nullptr);
        stored->Assign(aPage);
        delete stored->GetOutlineDrawCommand();
        page = stored.get();
    }
    // The page is streamed in memory and stored in one write: streamed
    // straight into the file, each of its many small values was a write of
    // its own.
    TMemoryStream buffer;
    ppWritePage(buffer, page);
    try {
        file->WriteUInt32(ArchiveOffset(FPageStream->GetPosition()));
        file->WriteUInt32(static_cast<uint32_t>(aPage->GetAbsolutePageNo()));
        FPageStream->WriteBuffer(buffer.Memory(), buffer.GetSize());
    } catch (const EWriteError&) {
        FreeOutputStream();
        throw;
    }
}

void TppArchiveDevice::EndJob()
{
    if (!GetEndPrintJob())
        return;
    if (TStream* file = GetFileStream(); file && FPageStream) {
        const uint32_t pageArea = ArchiveOffset(file->GetPosition());
        ArchiveOffset(file->GetPosition() + FPageStream->GetSize());
        FPageStream->SetPosition(0);
        file->CopyFrom(*FPageStream, FPageStream->GetSize());
        file->SetPosition(0);
        file->WriteUInt32(pageArea);
    }
    TppFileDevice::EndJob();
}

void TppArchiveDevice::FreeOutputStream()
{
    FPageStream.reset();
    if (FPageFileHold) {
        FPageFileHold->Remove();
        FPageFileHold.reset();
    }
    TppFileDevice::FreeOutputStream();
}

void RegisterArchiveDevices()
{
    static std::once_flag once;
    std::call_once(once, [] { ppRegisterDeviceClass<TppArchiveDevice>(); });
}
