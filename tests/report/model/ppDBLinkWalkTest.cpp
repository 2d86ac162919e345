// The linked walk of a master and a detail pipeline, checked against the
// join that sqlite3 computes from the same tables: masters without details
// are skipped and every master shows exactly its details, in the detail's
// index order; a second walk, through the recorded link ranges, is equal.

#include "PipelineFixture.h"
#include "tests/support/TestOutput.h"

#include "platform/data/DBClient.h"
#include "report/model/ppDB.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace {

QString PacketFolder()
{
    // An unset and an empty variable both lead to the test data folder. The path needs no closing
    // slash, as the caller adds one.
    const QString folder = qEnvironmentVariable("VELMIRA_PIPELINE_LINKS");
    return folder.isEmpty() ? TestOutput::DataPath(QStringLiteral("pipelines")) : folder;
}

// The inner loop relies on the link: the detail's First and end of file must bound the current
// master's rows. A master shown without details would leave an M line with no D line after it,
// which the join never has.
QString LinkedWalk(TppDataPipeline* aMaster, TppDataPipeline* aDetail)
{
    QString text;
    for (aMaster->First(); !aMaster->GetEOF(); aMaster->Next()) {
        text += QStringLiteral("M\t%1\n").arg(aMaster->GetFieldValue(QStringLiteral("K")).AsString());
        for (aDetail->First(); !aDetail->GetEOF(); aDetail->Next())
            text += QStringLiteral("D\t%1\t%2\n")
                        .arg(aDetail->GetFieldValue(QStringLiteral("K")).AsString(),
                             aDetail->GetFieldValue(QStringLiteral("V")).AsString());
    }
    return text;
}

QString SqlText(const QString& aText)
{
    // Quotes are doubled on a copy, so it's becomes 'it''s' and the text cannot end the SQL
    // literal early.
    return QLatin1Char('\'') + QString(aText).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

QString SqlValue(TField* aField)
{
    // A number goes in unquoted. A null key becomes NULL, which equals nothing in the join and so
    // yields no row.
    return aField->IsNull() ? QStringLiteral("NULL") : aField->GetAsString();
}

// The tables as SQL, rows in the datasets' load order (their rowids).
QByteArray TablesAsSql(TClientDataSet* aMaster, TClientDataSet* aDetail)
{
    QString sql = QStringLiteral("CREATE TABLE master(K INTEGER);\nCREATE TABLE detail(K INTEGER, V TEXT);\n");
    // Without an index the rows come in load order, so the rowids that sqlite3 gives on insertion
    // follow it.
    aMaster->SetIndexFieldNames(QString());
    for (aMaster->First(); !aMaster->GetEOF(); aMaster->Next())
        sql += QStringLiteral("INSERT INTO master VALUES(%1);\n").arg(SqlValue(aMaster->FieldByName("K")));
    // The caller's index is put back afterwards, because the linked walk needs the detail ordered
    // by K.
    const QString detailIndex = aDetail->GetIndexFieldNames();
    aDetail->SetIndexFieldNames(QString());
    for (aDetail->First(); !aDetail->GetEOF(); aDetail->Next())
        sql += QStringLiteral("INSERT INTO detail VALUES(%1, %2);\n")
                   .arg(SqlValue(aDetail->FieldByName("K")), SqlText(aDetail->FieldByName("V")->GetAsString()));
    aDetail->SetIndexFieldNames(detailIndex);
    // The master's rowid is selected as well, so that two masters with equal keys can be told
    // apart.
    sql += QStringLiteral("SELECT m.rowid, m.K, d.V FROM master m JOIN detail d ON d.K = m.K "
                          "ORDER BY m.rowid, d.rowid;\n");
    return sql.toUtf8();
}

// Turns sqlite3's lines of rowid, key and value into the text LinkedWalk writes. A master line is
// added whenever the rowid changes.
QString JoinAsWalk(const QString& aJoin)
{
    QString text;
    QString lastMaster;
    for (const QString& line : aJoin.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList parts = line.split(QLatin1Char('|'));
        if (parts.size() < 3)
            continue;
        // Comparing rowids rather than keys gives two masters with key 5 an M line each.
        if (parts[0] != lastMaster)
            text += QStringLiteral("M\t%1\n").arg(parts[1]);
        lastMaster = parts[0];
        // A value may contain the separator: 1|5|a|b splits into four parts, and the last two are
        // joined again as a|b.
        text += QStringLiteral("D\t%1\t%2\n").arg(parts[1], parts.mid(2).join(QLatin1Char('|')));
    }
    return text;
}

} // namespace

TEST(PipelineLinks, WalkMatchesTheSqlJoinTwice)
{
    TComponent form(nullptr);
    auto* master = new TClientDataSet(&form);
    master->LoadFromFile(PacketFolder() + QStringLiteral("/master.xml"));
    auto* detail = new TClientDataSet(&form);
    detail->LoadFromFile(PacketFolder() + QStringLiteral("/detail.xml"));
    detail->SetIndexFieldNames(QStringLiteral("K"));
    // The export moves both cursors and switches the indexes, so it is finished before any
    // pipeline is attached.
    const std::optional<QString> join =
        RunTool(QStringLiteral("sqlite3"), {QStringLiteral(":memory:")}, TablesAsSql(master, detail));

    auto* masterSource = new TDataSource(&form);
    masterSource->SetDataSet(master);
    auto* detailSource = new TDataSource(&form);
    detailSource->SetDataSet(detail);
    auto* masterPipeline = new TppDBPipeline(&form);
    masterPipeline->SetName(QStringLiteral("ppMaster"));
    masterPipeline->SetDataSource(masterSource);
    auto* detailPipeline = new TppDBPipeline(&form);
    detailPipeline->SetName(QStringLiteral("ppDetail"));
    detailPipeline->SetDataSource(detailSource);
    masterPipeline->Open();
    detailPipeline->Open();
    detailPipeline->AddLink(masterPipeline, QStringLiteral("K"), QStringLiteral("K"));
    const std::vector<TppDataPipeline*> pipelines{masterPipeline, detailPipeline};
    // Both pipelines get the same list and are started before the first walk.
    masterPipeline->StartOfMainReport(pipelines);
    detailPipeline->StartOfMainReport(pipelines);

    const QString first = LinkedWalk(masterPipeline, detailPipeline);
    // Without recorded ranges the second walk would only repeat the first and prove nothing about
    // them.
    ASSERT_GT(detailPipeline->GetLinkRangeList()->GetCount(), 0);
    const QString second = LinkedWalk(masterPipeline, detailPipeline);
    QFile out(TestOutput::FilePath(QStringLiteral("link-walk.txt")));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(first.toUtf8());
    out.close();

    EXPECT_EQ(second, first);
    // The skip comes after the two walks are compared, so that check also runs where the tool is
    // absent.
    if (!join)
        GTEST_SKIP() << "sqlite3 is not installed";
    EXPECT_EQ(first, JoinAsWalk(*join));
}
