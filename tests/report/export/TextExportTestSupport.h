#pragma once
// Pages built by hand for the text exports, and the bytes a device writes
// of them.

#include "XlsTestSupport.h"

#include "report/foundation/ppPage.h"

#include <QFile>

#include <memory>
#include <vector>

class TTestPages {
public:
    // The next page, numbered from 1.
    TppPage& NewPage(bool aLast)
    {
        auto page = std::make_unique<TppPage>(nullptr);
        page->SetAbsolutePageNo(static_cast<int32_t>(FPages.size()) + 1);
        page->SetLastPage(aLast);
        page->SetFinal(true);
        FPages.push_back(std::move(page));
        return *FPages.back();
    }

    TppPage& Last() const { return *FPages.back(); }

    std::vector<TppPage*> Pages() const
    {
        std::vector<TppPage*> pages;
        for (const auto& page : FPages)
            pages.push_back(page.get());
        return pages;
    }

private:
    std::vector<std::unique_ptr<TppPage>> FPages;
};

// The file the device writes of the pages, under the test's output name.
inline QByteArray ExportBytes(TppFileDevice& aDevice, const TTestPages& aPages, const QString& aName)
{
    const QString fileName = TestOutput::FilePath(aName);
    Export(aDevice, fileName, aPages.Pages());
    QFile file(fileName);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}
