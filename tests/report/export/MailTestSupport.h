#pragma once
// A report for the e-mail tests whose pages are made by hand.

#include "XlsTestSupport.h"

#include "report/foundation/ppPrinterSetup.h"
#include "report/foundation/ppProd.h"

#include <memory>
#include <vector>

// A report whose pages are made by hand: each print hands the publisher its
// pages, a text of its name on each.
class TMailedReport : public TppProducer {
public:
    TMailedReport(const QString& aName, int32_t aPageCount, TComponent* aOwner = nullptr) : TppProducer(aOwner)
    {
        GetPrinterSetup()->SetDocumentName(aName);
        for (int32_t i = 1; i <= aPageCount; ++i) {
            FPages.push_back(NewPage(i, i == aPageCount));
            AddText(*FPages.back(), 0, 0, dtString, aName, aName + QStringLiteral(" página ") + QString::number(i));
        }
        SetDeviceType(QStringLiteral("ArchiveFile"));
        SetTextFileName(QStringLiteral("/nowhere/kept.txt"));
        SetShowPrintDialog(true);
        // The export tests run without an application to process messages.
        SetEnableProcessMessages(false);
    }

    void RequestPage(TObject*, TObject*) override
    {
        ++Prints;
        for (const auto& page : FPages)
            GetPublisher()->ReceivePage(page.get());
    }
    bool HasEmailGroups() override { return EmailGroups; }
    // A report's own Print asks for its parameters; the counted calls show
    // which road a print took.
    void Print() override
    {
        ++PrintCalls;
        TppProducer::Print();
    }

    bool EmailGroups = false;
    int Prints = 0;
    int PrintCalls = 0;

private:
    std::vector<std::unique_ptr<TppPage>> FPages;
};

