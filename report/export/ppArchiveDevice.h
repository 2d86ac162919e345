#pragma once
// "ArchiveFile" keeps the generated pages themselves: every page with its
// draw commands goes into one archive file (".raf"), a directory of
// {offset within the page area, absolute page number} entries ahead of the
// pages' component streams. The pages gather in a temporary file during the
// job and are appended behind the directory at its end.

#include "report/foundation/ppFileDevice.h"

#include <memory>

class TFileStream;

class TppArchiveDevice : public TppFileDevice {
    VELMIRA_CLASS(TppArchiveDevice, TppFileDevice)

public:
    explicit TppArchiveDevice(TComponent* aOwner);
    ~TppArchiveDevice() override;

    static QString DeviceName() { return QStringLiteral("ArchiveFile"); }
    QString DefaultExt() const override { return QStringLiteral("raf"); }
    QString DefaultExtFilter() const override { return QStringLiteral("Archive files|*.RAF|All files|*.*"); }
    QString DeviceDescription(int32_t aLanguageIndex) const override;

    // Only when StartPrintJob: the archive file, then the page store.
    void StartJob() override;
    // Only when EndPrintJob: the pages go behind the directory.
    void EndJob() override;

    // Only the last page keeps its outline.
    bool GetSaveCompleteOutlineOnly() const { return FSaveCompleteOutlineOnly; }
    void SetSaveCompleteOutlineOnly(bool aValue) { FSaveCompleteOutlineOnly = aValue; }

protected:
    void SavePageToFile(TppPage* aPage) override;
    // The page store goes with its temporary file, then the archive file.
    void FreeOutputStream() override;

private:
    std::unique_ptr<TFileStream> FPageStream;
    // Holds the page file while the job runs: a later run's sweep removes
    // it only once this run is gone.
    std::unique_ptr<THeldTempFile> FPageFileHold;
    bool FSaveCompleteOutlineOnly = true;
};

void RegisterArchiveDevices();
