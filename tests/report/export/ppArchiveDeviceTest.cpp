// The archive device over pages built by hand; the archive read back
// through its directory with our page-stream reader.

#include "TextExportTestSupport.h"

#include "platform/rtl/Files.h"
#include "platform/rtl/Streams.h"
#include "report/export/ppArchiveDevice.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppFileDeviceUtils.h"
#include "report/foundation/ppOutlineNode.h"
#include "tests/support/TestOutput.h"

#include <QDir>

#include <cstring>

namespace {

// Pages numbered from aFirst, each with a text, a shape and the outline.
TTestPages OutlinedPages(int32_t aFirst, int32_t aCount)
{
    TTestPages pages;
    for (int32_t i = 0; i < aCount; ++i) {
        TppPage& page = pages.NewPage(i == aCount - 1);
        page.SetAbsolutePageNo(aFirst + i);
        auto* text = new TppDrawText(nullptr);
        text->SetText(u"Página %1 — ação"_qs.arg(aFirst + i));
        text->SetLeft(1000 * i);
        text->SetPage(&page);
        auto* shape = new TppDrawShape(nullptr);
        shape->SetWidth(20000);
        shape->SetPage(&page);
        (new TppOutlineDrawCommand(nullptr))->SetPage(&page);
    }
    return pages;
}

struct TArchive {
    uint32_t PageArea = 0;
    std::vector<std::pair<uint32_t, uint32_t>> Entries;
    std::vector<std::unique_ptr<TppPage>> Pages;
};

uint32_t UInt32At(const QByteArray& aBytes, int64_t aAt)
{
    uint32_t value = 0;
    std::memcpy(&value, aBytes.constData() + aAt, 4);
    return value;
}

// The directory and every page it points to.
TArchive ReadArchive(const QString& aFileName)
{
    QFile file(aFileName);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    TArchive archive;
    archive.PageArea = UInt32At(bytes, 0);
    for (uint32_t at = 4; at < archive.PageArea; at += 8)
        archive.Entries.emplace_back(UInt32At(bytes, at), UInt32At(bytes, at + 4));
    for (const auto& entry : archive.Entries) {
        TBytesStream stream(bytes.mid(archive.PageArea + entry.first));
        archive.Pages.push_back(ppReadPage(stream));
    }
    return archive;
}

int64_t PageStreamSize(TppPage* aPage)
{
    TMemoryStream stream;
    ppWritePage(stream, aPage);
    return stream.GetSize();
}

// The archive's page files in the temporary folder; the tests that look
// at them give themselves a folder of their own (TOwnTempFolder), where no
// test running beside them makes or removes one.
QStringList ArcFiles()
{
    return QDir(HeldTempFolder(GetTempPath())).entryList({u"arc*.tmp"_qs}, QDir::Files);
}

}  // namespace

TEST(ppArchiveDevice, IsARegisteredFileDeviceOfArchives)
{
    EXPECT_TRUE(TppFileDeviceUtils::IsFileDevice(u"ArchiveFile"_qs));
    TppArchiveDevice device(nullptr);
    EXPECT_EQ(device.DefaultExt(), u"raf"_qs);
    EXPECT_EQ(device.DefaultExtFilter(), u"Archive files|*.RAF|All files|*.*"_qs);
    EXPECT_EQ(device.DeviceDescription(0), u"Arquivamento"_qs);
    EXPECT_TRUE(device.GetSaveCompleteOutlineOnly());
}

// The directory points at each page; the pages read back as sent, the
// outline kept by the last page only, and the pages sent keep theirs.
TEST(ppArchiveDevice, EveryPageReadsBackThroughTheDirectory)
{
    const TTestPages pages = OutlinedPages(5, 3);
    const TestOutput::TOwnTempFolder temp;
    const QStringList arcFilesBefore = ArcFiles();
    TppArchiveDevice device(nullptr);
    const QString fileName = TestOutput::FilePath(u"proposta.raf"_qs);
    Export(device, fileName, pages.Pages());
    ExportPdf(TestOutput::FilePath(u"proposta.pdf"_qs), pages.Pages());
    const TArchive archive = ReadArchive(fileName);
    EXPECT_EQ(archive.PageArea, 28u);
    ASSERT_EQ(archive.Entries.size(), 3u);
    std::vector<TppPage*> sent = pages.Pages();
    int64_t offset = 0;
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(archive.Entries[i].first, offset);
        EXPECT_EQ(archive.Entries[i].second, uint32_t(5 + i));
        EXPECT_NE(sent[i]->GetOutlineDrawCommand(), nullptr);
        TppPage expected(nullptr);
        expected.Assign(sent[i]);
        if (i < 2)
            delete expected.GetOutlineDrawCommand();
        QString message;
        EXPECT_TRUE(archive.Pages[i]->EqualTo(&expected, message)) << message.toStdString();
        EXPECT_EQ(archive.Pages[i]->GetOutlineDrawCommand() != nullptr, i == 2);
        offset += PageStreamSize(&expected);
    }
    EXPECT_EQ(ArcFiles(), arcFilesBefore);
}

TEST(ppArchiveDevice, EveryPageKeepsItsOutlineWhenAsked)
{
    const TTestPages pages = OutlinedPages(1, 3);
    TppArchiveDevice device(nullptr);
    device.SetSaveCompleteOutlineOnly(false);
    const QString fileName = TestOutput::FilePath(u"outlines.raf"_qs);
    Export(device, fileName, pages.Pages());
    for (const auto& page : ReadArchive(fileName).Pages)
        EXPECT_NE(page->GetOutlineDrawCommand(), nullptr);
}

// Pages that share one outline snapshot are archived to the same bytes as
// pages that each carry a copy of their own, so archives read the same
// outline whichever way the pages held it.
TEST(ppArchiveDevice, PagesSharingAnOutlineArchiveAsPagesWithCopiesOfTheirOwn)
{
    TppOutlineNode tree(nullptr);
    tree.SetNodeType(ntRoot);
    auto* report = dynamic_cast<TppOutlineNode*>(tree.Add());
    report->SetCaption(u"Principal"_qs);
    report->SetNodeType(ntReport);
    for (int32_t i = 1; i <= 3; ++i) {
        auto* node = dynamic_cast<TppOutlineNode*>(report->Add());
        node->SetCaption(u"Página %1"_qs.arg(i));
        node->SetNodeType(ntPage);
        node->SetPageReference(i);
    }
    const TppOutlineSnapshot snapshot = TppOutlineNode::SnapshotActiveRootNode(&tree);
    const TTestPages shared = OutlinedPages(1, 3);
    const TTestPages owned = OutlinedPages(1, 3);
    for (int32_t i = 0; i < 3; ++i) {
        dynamic_cast<TppOutlineDrawCommand*>(shared.Pages()[i]->GetOutlineDrawCommand())
            ->SetRootNode(TppOutlineNode::ShowSnapshot(snapshot));
        dynamic_cast<TppOutlineDrawCommand*>(owned.Pages()[i]->GetOutlineDrawCommand())
            ->SetRootNode(TppOutlineNode::CloneActiveRootNode(&tree));
    }
    for (const bool completeOnly : {true, false}) {
        QByteArray bytes[2];
        for (int32_t k = 0; k < 2; ++k) {
            TppArchiveDevice device(nullptr);
            device.SetSaveCompleteOutlineOnly(completeOnly);
            const QString fileName = TestOutput::FilePath(u"outline-%1.raf"_qs.arg(k));
            Export(device, fileName, (k == 0 ? shared : owned).Pages());
            QFile file(fileName);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            bytes[k] = file.readAll();
        }
        EXPECT_EQ(bytes[0], bytes[1]) << completeOnly;
    }
    const TArchive archive = ReadArchive(TestOutput::FilePath(u"outline-0.raf"_qs));
    auto* last = dynamic_cast<TppOutlineDrawCommand*>(archive.Pages.back()->GetOutlineDrawCommand());
    ASSERT_TRUE(last && last->GetRootNode());
    EXPECT_EQ(last->GetRootNode()->GetAbsoluteChildNodeCount(), 4);
}

// A cancelled job leaves neither the archive nor its page store.
TEST(ppArchiveDevice, ACancelledArchiveLeavesNoFile)
{
    const TTestPages pages = OutlinedPages(1, 2);
    const TestOutput::TOwnTempFolder temp;
    const QStringList arcFilesBefore = ArcFiles();
    TppArchiveDevice device(nullptr);
    const QString fileName = TestOutput::FilePath(u"cancelled.raf"_qs);
    device.SetFileName(fileName);
    device.StartJob();
    device.ReceivePage(pages.Pages()[0]);
    device.CancelJob();
    EXPECT_FALSE(QFileInfo::exists(fileName));
    EXPECT_EQ(ArcFiles(), arcFilesBefore);
}
