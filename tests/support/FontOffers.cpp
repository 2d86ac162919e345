/*
 * Runs one test again in a child process for each set of font folders, under a fontconfig file
 * written for that set. The file's path goes into the environment handed to StartTestAlone, so
 * this process keeps its own configuration.
 */
#include "tests/support/FontOffers.h"

#include "tests/support/TestAlone.h"
#include "tests/support/TestOutput.h"

#include <QFile>

#include <algorithm>
#include <iostream>

std::vector<TFontOffer> FallbackFontOffers()
{
    const QString liberation = QStringLiteral("/usr/share/fonts/truetype/liberation2");
    return {
        {QStringLiteral("truetype"), {liberation, QStringLiteral("/usr/share/fonts/truetype/dejavu")}},
        {QStringLiteral("cff"), {liberation, QStringLiteral("/usr/share/fonts/opentype/urw-base35")}},
        {QStringLiteral("alone"), {liberation}},
    };
}

QString FontconfigFile(const QString& aName, const QStringList& aFolders)
{
    QByteArray text = "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n";
    for (const QString& folder : aFolders)
        text += "<dir>" + folder.toUtf8() + "</dir>\n";
    // Named after the caller's name, as "fonts-cff-cache" for the offer cff, so that no offer uses
    // the cache another one filled.
    text += "<cachedir>" + TestOutput::FilePath(aName + QStringLiteral("-cache")).toUtf8() + "</cachedir>\n";
    text += "</fontconfig>\n";
    const QString fileName = TestOutput::FilePath(aName + QStringLiteral(".conf"));
    QFile file(fileName);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The file is flushed and closed as it goes out of scope on return, so a child started
    // afterwards reads it whole.
    file.write(text);
    return fileName;
}

void ExpectPassedUnderEachOffer(const QString& aTest, const char* aVariable, const std::vector<TFontOffer>& aOffers)
{
    for (const TFontOffer& offer : aOffers) {
        SCOPED_TRACE(offer.Name.toStdString());
        // One missing folder leaves out the whole offer: cff without urw-base35 would run with
        // Liberation alone, which is what the last offer already covers.
        if (!std::all_of(offer.Folders.begin(), offer.Folders.end(), [](const QString& f) { return QFile::exists(f); })) {
            std::cout << "[ SKIPPED  ] the fonts offered as " << offer.Name.toStdString() << " are not installed\n";
            continue;
        }
        const QString name = QStringLiteral("fonts-") + offer.Name;
        QProcessEnvironment restricted;
        restricted.insert(QStringLiteral("FONTCONFIG_FILE"), FontconfigFile(name, offer.Folders));
        std::unique_ptr<QProcess> child = StartTestAlone(aTest, aVariable, name, restricted);
        EXPECT_TRUE(PassedAlone(*child));
    }
}
