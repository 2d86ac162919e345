// Every RTF file of the corpus (VELMIRA_RTF_CORPUS, by default ours in
// tests/data/rtf) is read, written out as text, as RTF again and as a
// picture, and checked against LibreOffice when it is installed: it gives
// the same text from the original, and reads our RTF to the same text,
// styles, colours, sizes and alignment.

#include "platform/graphics/PainterCanvas.h"
#include "platform/richtext/RichTextLayout.h"
#include "platform/richtext/RtfReader.h"
#include "platform/richtext/RtfWriter.h"

#include "tests/support/TestOutput.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iostream>

namespace {

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << qPrintable(path);
    file.write(data);
}

// A line per paragraph and line break; pictures leave no text, numbered
// paragraphs show their number.
QString DocumentText(const TRichTextDocument& d)
{
    QString text;
    for (int32_t p = 0; p < d.ParagraphCount(); ++p) {
        const TRichParaFormat& format = d.ParaFormat(p);
        if (format.Numbering != TRichNumbering::rnNone) {
            int32_t number = format.NumberingStart;
            for (int32_t q = p - 1; q >= 0 && d.ParaFormat(q).Numbering == format.Numbering; --q) {
                ++number;
            }
            text += RichNumberText(format.Numbering, number) + u' ';
        }
        QString line = d.Text().mid(d.ParagraphStart(p), d.ParagraphEnd(p) - d.ParagraphStart(p));
        line.remove(RichPictureChar);
        line.replace(RichLineBreak, u'\n');
        text += line + u'\n';
    }
    return text;
}

// Text compared line by line without indentation, list labels, tabs (a
// table's cells are lines of their own there) or empty lines.
QStringList Comparable(QString text)
{
    static const QRegularExpression label(QStringLiteral("^(?:[0-9]+|[a-zA-Z]{1,4})\\.\\s+|^[\u2022\u00B7]\\s*"));
    text.remove(QChar(0xFEFF));
    // LibreOffice 7.4 reads each space of a run of two or more as a
    // six-per-em space and a space; RTF has plain spaces there.
    text.replace(QStringLiteral("\u2006 "), QStringLiteral(" "));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\t', u'\n');
    text.replace(QChar(0x00A0), u' ');
    QStringList lines;
    for (QString line : text.split(u'\n')) {
        line = line.trimmed().remove(label).trimmed();
        if (!line.isEmpty()) {
            lines << line;
        }
    }
    return lines;
}

QImage Picture(const TRichTextDocument& d)
{
    const int32_t width = 605; // 160 mm at 96 dpi
    const TRect rect{0, 0, 160 * 1440 * 10 / 254, 1440 * 200};
    QImage measureImage(1, 1, QImage::Format_RGB32);
    TPainterCanvas measure(&measureImage);
    const int32_t height = FormatRichTextRange(d, TRichFormatRange{nullptr, &measure, rect, 0, -1}, false).Height;
    QImage image(width, std::max(height, 1), QImage::Format_RGB32);
    image.fill(Qt::white);
    TPainterCanvas canvas(&image);
    FormatRichTextRange(d, TRichFormatRange{&canvas, &canvas, rect, 0, -1}, true);
    return image;
}

// LibreOffice converting files into a folder; false when it is missing or
// made nothing (Writer not installed).
bool Convert(const QString& filter, const QStringList& files, const QString& outDir, const QString& profile)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty() || files.isEmpty()) {
        return false;
    }
    QProcess process;
    process.start(soffice, QStringList{QStringLiteral("-env:UserInstallation=file://") + profile,
                                       QStringLiteral("--headless"), QStringLiteral("--convert-to"), filter,
                                       QStringLiteral("--outdir"), outDir} +
                               files);
    process.waitForFinished(300000);
    return !QDir(outDir).entryList(QDir::Files).isEmpty();
}

TEST(RtfCorpus, ReadsWritesDrawsAndAgreesWithLibreOffice)
{
    const QByteArray corpusEnv = qgetenv("VELMIRA_RTF_CORPUS");
    const QString corpus = corpusEnv.isEmpty() ? TestOutput::DataPath(QStringLiteral("rtf")) : QString::fromLocal8Bit(corpusEnv);
    const QStringList names = QDir(corpus).entryList({QStringLiteral("*.rtf")}, QDir::Files, QDir::Name);
    ASSERT_FALSE(names.isEmpty()) << qPrintable(corpus);
    const QString out = TestOutput::Folder() + QStringLiteral("/rtf-corpus");
    QDir().mkpath(out);
    std::map<QString, TRichTextDocument> documents;
    QStringList ours;
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QString base = name.chopped(4);
        const TRichTextDocument document = ReadRichText(ReadFile(corpus + u'/' + name));
        const QByteArray written = WriteRtf(document);
        EXPECT_TRUE(ReadRtf(written) == document);
        WriteFile(out + u'/' + base + QStringLiteral(".txt"), DocumentText(document).toUtf8());
        WriteFile(out + u'/' + base + QStringLiteral(".rtf"), written);
        EXPECT_TRUE(Picture(document).save(out + u'/' + base + QStringLiteral(".png")));
        documents.emplace(base, document);
        ours << out + u'/' + base + QStringLiteral(".rtf");
    }
    std::cout << "RTF corpus: " << names.size() << " files" << std::endl;

    QTemporaryDir work;
    QStringList originals;
    for (const QString& name : names) {
        originals << corpus + u'/' + name;
    }
    const QString profile = work.path() + QStringLiteral("/profile");
    const QString textOfOriginals = work.path() + QStringLiteral("/original-txt");
    const QString rtfOfOurs = work.path() + QStringLiteral("/ours-rtf");
    if (!Convert(QStringLiteral("txt:Text (encoded):UTF8"), originals, textOfOriginals, profile)) {
        GTEST_SKIP() << "LibreOffice Writer (libreoffice-writer-nogui) is not installed";
    }
    ASSERT_TRUE(Convert(QStringLiteral("rtf:Rich Text Format"), ours, rtfOfOurs, profile));
    for (const auto& [base, document] : documents) {
        SCOPED_TRACE(base.toStdString());
        // LibreOffice reads past the NUL that ends our text, and nothing of a
        // file whose groups stay open.
        if (base != QStringLiteral("hand-nul") && base != QStringLiteral("hand-unclosed")) {
            EXPECT_EQ(Comparable(QString::fromUtf8(ReadFile(textOfOriginals + u'/' + base + QStringLiteral(".txt"))))
                          .join(u'|')
                          .toStdString(),
                      Comparable(DocumentText(document)).join(u'|').toStdString());
        }
        const TRichTextDocument again = ReadRichText(ReadFile(rtfOfOurs + u'/' + base + QStringLiteral(".rtf")));
        ASSERT_EQ(Comparable(DocumentText(again)).join(u'|').toStdString(),
                  Comparable(DocumentText(document)).join(u'|').toStdString());
        // Character by character where the texts agree, paragraph by paragraph.
        const int32_t length = std::min(again.Length(), document.Length());
        for (int32_t i = 0; i < length && again.Text()[i] == document.Text()[i]; ++i) {
            const TRichCharFormat& a = again.CharFormat(i);
            const TRichCharFormat& b = document.CharFormat(i);
            if (document.Text()[i].isSpace() || document.Text()[i] == RichPictureChar) {
                continue;
            }
            ASSERT_TRUE(a.Bold == b.Bold && a.Italic == b.Italic && a.Underline == b.Underline &&
                        a.HalfPoints == b.HalfPoints && a.Color == b.Color)
                << "character " << i << " '" << QString(document.Text()[i]).toStdString() << "': bold " << a.Bold
                << "/" << b.Bold << " italic " << a.Italic << "/" << b.Italic << " underline " << a.Underline << "/"
                << b.Underline << " size " << a.HalfPoints << "/" << b.HalfPoints << " colour " << a.Color << "/"
                << b.Color;
        }
        for (int32_t p = 0; p < std::min(again.ParagraphCount(), document.ParagraphCount()); ++p) {
            EXPECT_EQ(again.ParaFormat(p).Alignment, document.ParaFormat(p).Alignment) << "paragraph " << p;
        }
    }
}

} // namespace
