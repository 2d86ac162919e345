// The abstract pipeline's navigation over a dataset pipeline: ranges, moves,
// BOF and EOF, bookmark lists, master-detail skipping, field objects, the
// type mapping and the link comparison.

#include "PipelineFixture.h"

#include "platform/rtl/Streams.h"
#include "report/model/ppDB.h"

#include <gtest/gtest.h>

namespace {

// Drives pipelines over small in-memory tables and compares the records they visit, the events
// they raise and the state they report with lists worked out by hand. A form creates the table,
// dataset, data source and pipeline together, and most tests then change a range, a link or a
// bookmark before walking. Master and detail pipelines must first be told of the start of the
// report with the list of all pipelines, since that is where they find each other. The later tests
// cover field objects, reading and writing of values, and the comparison of a detail's key with
// its master's.
std::vector<std::vector<Variant>> Numbers(int aCount)
{
    std::vector<std::vector<Variant>> rows;
    for (int i = 1; i <= aCount; ++i)
        rows.push_back({Variant(int32_t(i)), Variant(QStringLiteral("n%1").arg(i))});
    return rows;
}

// Keeps a form and the table made from it together for one test. The form must stay declared
// before the table, because members are initialised in that order and the table comes from the
// form.
struct TNumbers {
    TPipelineForm Form;
    TPipelineTable Table;
    explicit TNumbers(int aCount)
        : Table(Form.AddTable(QStringLiteral("Numbers"), {{"N", ftInteger}, {"S", ftString, 10}}, Numbers(aCount)))
    {
    }
    TppDBPipeline* Pipeline() { return Table.Pipeline; }
};

QStringList Visited(TppDataPipeline* aPipeline)
{
    return Walk(aPipeline, QStringLiteral("N"));
}

} // namespace

TEST(PipelineNavigation, RangesAndDirections)
{
    // One range setting with the step and the visits it must lead to. The step is never set by the
    // test: it has to follow from where the range begins and ends. Count matters only to the
    // reCount cases, so the others pass 0.
    struct TCase {
        TppRangeBeginType Begin;
        TppRangeEndType End;
        int32_t Count;
        int32_t MoveBy;
        QStringList Visited;
    };
    const TCase cases[] = {
        {rbFirstRecord, reLastRecord, 0, 1, {"1", "2", "3", "4", "5"}},
        {rbLastRecord, reFirstRecord, 0, -1, {"5", "4", "3", "2", "1"}},
        {rbFirstRecord, reCount, 3, 1, {"1", "2", "3"}},
        {rbLastRecord, reCount, 2, -1, {"5", "4"}},
    };
    for (const TCase& c : cases) {
        // A new table for each case keeps position and range settings of one case out of the next.
        TNumbers numbers(5);
        TppDBPipeline* pipeline = numbers.Pipeline();
        pipeline->SetRangeBegin(c.Begin);
        pipeline->SetRangeEnd(c.End);
        pipeline->SetRangeEndCount(c.Count);
        EXPECT_EQ(pipeline->GetMoveBy(), c.MoveBy) << c.Begin << " " << c.End;
        EXPECT_EQ(Visited(pipeline), c.Visited) << c.Begin << " " << c.End;
    }
    // Beginning at the last record gives a step of -1 in the cases above, but not when the range
    // ends there too: with nothing to walk back over, the step stays 1.
    TNumbers numbers(2);
    numbers.Pipeline()->SetRangeBegin(rbLastRecord);
    numbers.Pipeline()->SetRangeEnd(reLastRecord);
    EXPECT_EQ(numbers.Pipeline()->GetMoveBy(), 1);
}

TEST(PipelineNavigation, CurrentRecordAloneAndCountedLast)
{
    TNumbers numbers(10);
    TppDBPipeline* pipeline = numbers.Pipeline();
    // Three steps from the first record lead to the one with N = 4.
    numbers.Table.DataSet->MoveBy(3);
    const TppBookmark current = pipeline->GetBookmark();
    // The pipeline has to be given the bookmark that rbCurrentRecord and reCurrentRecord refer to.
    pipeline->SetCurrentBookmark(current);
    pipeline->SetRangeBegin(rbCurrentRecord);
    pipeline->SetRangeEnd(reCurrentRecord);
    EXPECT_EQ(Visited(pipeline), QStringList{"4"});
    // Freed only after the walk, since the range still points at this record until then.
    pipeline->FreeBookmark(current);

    pipeline->SetRangeBegin(rbFirstRecord);
    pipeline->SetRangeEnd(reCount);
    pipeline->SetRangeEndCount(3);
    int nexts = 0;
    pipeline->OnNext = [&nexts](TObject*) { ++nexts; };
    // The walk above may have left this flag set. Clearing it first means that finding it below
    // shows Last put it there.
    pipeline->ExcludeState({ppdaLastRecord});
    pipeline->Last();
    // The range ends after three of the ten records, so Last has to step through the count,
    // raising OnNext each time, and cannot jump to the end of the dataset.
    EXPECT_EQ(nexts, 3);
    EXPECT_TRUE(pipeline->GetEOF());
    EXPECT_TRUE(pipeline->GetState().Contains(ppdaLastRecord));
}

TEST(PipelineNavigation, EmptyDataNeverMoves)
{
    TNumbers numbers(0);
    TppDBPipeline* pipeline = numbers.Pipeline();
    // An open pipeline without rows is marked as having no records, which differs from the empty
    // state of an inactive one.
    EXPECT_EQ(pipeline->GetState(), TppDataPipelineStates{ppdaNoRecords});
    int firsts = 0;
    pipeline->OnFirst = [&firsts](TObject*) { ++firsts; };
    pipeline->First();
    pipeline->Last();
    // Without records neither call may raise OnFirst, while both BOF and EOF hold, so a loop that
    // tests EOF ends before its first pass.
    EXPECT_EQ(firsts, 0);
    EXPECT_TRUE(pipeline->GetBOF());
    EXPECT_TRUE(pipeline->GetEOF());
}

TEST(PipelineNavigation, ClosedDataSourceLeavesThePipelineInactive)
{
    TPipelineForm form;
    TPipelineTable table = form.AddTable(QStringLiteral("T"), {{"N", ftInteger}}, {});
    // Both the pipeline and its dataset are closed first. With opening of the data source switched
    // off, Open then finds a closed dataset and has to leave it so, and the pipeline stays
    // inactive with no state flags at all.
    table.Pipeline->Close();
    table.DataSet->Close();
    table.Pipeline->SetOpenDataSource(false);
    table.Pipeline->Open();
    EXPECT_FALSE(table.Pipeline->GetActive());
    EXPECT_TRUE(table.Pipeline->GetState().Empty());
}

TEST(PipelineNavigation, IsLastRecordKeepsThePosition)
{
    TNumbers numbers(3);
    TppDBPipeline* pipeline = numbers.Pipeline();
    pipeline->First();
    EXPECT_FALSE(pipeline->IsLastRecord());
    // The value is read again after the question, because a look ahead that was not undone would
    // show here as 2.
    EXPECT_EQ(pipeline->GetFieldValue("N").AsInteger(), 1);
    pipeline->Next();
    pipeline->Next();
    EXPECT_TRUE(pipeline->IsLastRecord());
    EXPECT_EQ(pipeline->GetFieldValue("N").AsInteger(), 3);
}

TEST(PipelineNavigation, BookmarkListVisitsItsRecordsInListOrder)
{
    TNumbers numbers(5);
    TppDBPipeline* pipeline = numbers.Pipeline();
    std::vector<TppBookmark> marks;
    // The marks are taken out of table order on purpose: 4, 1, 3 can come back only if the list
    // decides the order, not the dataset.
    for (int target : {4, 1, 3}) {
        numbers.Table.DataSet->SetRecNo(target);
        marks.push_back(pipeline->GetBookmark());
    }
    for (TppBookmark mark : marks)
        pipeline->AddBookmark(mark);
    EXPECT_EQ(Visited(pipeline), (QStringList{"4", "1", "3"}));
    EXPECT_EQ(pipeline->GetTraversalCount(), 3);
    pipeline->First();
    pipeline->Next();
    pipeline->Next();
    // Two steps from the first mark lead to the third and last one, N = 3. Skipping from there has
    // nowhere to go and must leave the position alone.
    pipeline->Skip();
    EXPECT_EQ(pipeline->GetFieldValue("N").AsInteger(), 3);
    // Freeing the bookmarks drops the list and also empties the cache that holds the handles.
    pipeline->FreeBookmarks();
    EXPECT_EQ(pipeline->GetBookmarkList(), nullptr);
    EXPECT_EQ(pipeline->GetBookmarkCache().GetCount(), 0);
}

TEST(PipelineNavigation, MoveCountsRecordNoInTraversalDirection)
{
    TNumbers numbers(4);
    TppDBPipeline* pipeline = numbers.Pipeline();
    pipeline->SetRangeBegin(rbLastRecord);
    pipeline->SetRangeEnd(reFirstRecord);
    std::vector<int32_t> recordNos;
    for (pipeline->First(); !pipeline->GetEOF(); pipeline->Next())
        recordNos.push_back(pipeline->GetRecordNo());
    // The number counts records walked, not places in the table: going backwards over four
    // records, N = 4 is number 0 and N = 1 is number 3.
    EXPECT_EQ(recordNos, (std::vector<int32_t>{0, 1, 2, 3}));
}

// ---------------------------------------------------------------------------
// Bookmark handles

TEST(PipelineBookmarks, HandlesAreNeverReusedAndRefusedAtTheLimit)
{
    TNumbers numbers(3);
    TppDBPipeline* pipeline = numbers.Pipeline();
    const TppBookmark first = pipeline->GetBookmark();
    const TppBookmark second = pipeline->GetBookmark();
    EXPECT_GT(first, 0);
    EXPECT_NE(first, second);
    pipeline->FreeBookmark(first);
    // Freeing a handle twice, or one that was not handed out, must pass without effect.
    pipeline->FreeBookmark(first);
    pipeline->FreeBookmark(12345);
    const TppBookmark third = pipeline->GetBookmark();
    // The freed number is not given out again, so an old handle cannot come to mean another
    // record.
    EXPECT_GT(third, second);
    // Three handles were taken and one was freed, which leaves two.
    EXPECT_EQ(pipeline->GetBookmarkCache().GetCount(), 2);

    // Set one below the limit, the counter has a single handle left. The next request must raise,
    // because wrapping round would bring old numbers back.
    pipeline->BookmarkCache().SetLastKey(TppBookmarkList::MaxKey - 1);
    EXPECT_EQ(pipeline->GetBookmark(), TppBookmarkList::MaxKey);
    EXPECT_THROW(pipeline->GetBookmark(), EDataError);
}

TEST(PipelineBookmarks, GotoBookmarkOfADeletedRecordStepsFromTheStart)
{
    TNumbers numbers(5);
    TppDBPipeline* pipeline = numbers.Pipeline();
    numbers.Table.DataSet->SetRecNo(3);
    const TppBookmark mark = pipeline->GetBookmark();
    numbers.Table.DataSet->Delete();
    // The bookmarked record is gone, so the pipeline falls back on the traversal count and steps
    // that far from the start. One step from N = 1 gives N = 2.
    pipeline->SetTraversalCount(1);
    pipeline->GotoBookmark(mark);
    EXPECT_EQ(numbers.Table.DataSet->FieldByName("N")->GetAsInteger(), 2);
}

// ---------------------------------------------------------------------------
// Masters, details and skipping

TEST(PipelineMasters, CyclesAreRefused)
{
    TPipelineForm form;
    auto a = form.AddTable(QStringLiteral("A"), {{"K", ftInteger}}, {});
    auto b = form.AddTable(QStringLiteral("B"), {{"K", ftInteger}}, {});
    auto c = form.AddTable(QStringLiteral("C"), {{"K", ftInteger}}, {});
    b.Pipeline->SetMasterDataPipeline(a.Pipeline);
    c.Pipeline->SetMasterDataPipeline(b.Pipeline);
    // C already leads to A through B, so this would close a ring, and the next line is the
    // shortest ring of all. Both are ignored without an exception, and A keeps no master.
    a.Pipeline->SetMasterDataPipeline(c.Pipeline);
    a.Pipeline->SetMasterDataPipeline(a.Pipeline);
    EXPECT_EQ(a.Pipeline->GetMasterDataPipeline(), nullptr);
    try {
        // A has no master yet and none is passed, so there is nothing to link to. The text of the
        // message is part of what is checked.
        a.Pipeline->AddLink(nullptr, "K", "K");
        FAIL() << "AddLink without master";
    } catch (const EDataError& error) {
        EXPECT_EQ(error.Message(),
                  QStringLiteral("TppCustomDataPipeline.AddLink: Unable to create link, MasterDataPipeline is nil"));
    }
    // Destroying a master must clear the pointer in its detail, which would otherwise dangle.
    delete b.Pipeline;
    EXPECT_EQ(c.Pipeline->GetMasterDataPipeline(), nullptr);
}

TEST(PipelineMasters, LinkedDetailShowsTheKeysRun)
{
    TPipelineForm form;
    auto master = form.AddTable(QStringLiteral("M"), {{"K", ftInteger}},
                                {{Variant(1)}, {Variant(2)}, {Variant(3)}, {Variant(4)}});
    // The last argument orders the rows by K, so the rows of one key stand together. A linked walk
    // can then start at the first match and stop at the first other key.
    auto detail = form.AddTable(QStringLiteral("D"), {{"K", ftInteger}, {"V", ftString, 5}},
                                {{Variant(1), Variant(QStringLiteral("a"))},
                                 {Variant(1), Variant(QStringLiteral("b"))},
                                 {Variant(2), Variant(QStringLiteral("c"))},
                                 {Variant(4), Variant(QStringLiteral("d"))}},
                                QStringLiteral("K"));
    detail.Pipeline->AddLink(master.Pipeline, "K", "K");
    // With skipping allowed, the master would pass over record 3, which has no detail, and the
    // empty run could not be seen.
    detail.Pipeline->SetSkipWhenNoRecords(false);
    const std::vector<TppDataPipeline*> all{master.Pipeline, detail.Pipeline};
    // The pipelines take up their master and detail relations here, so this has to come before the
    // first move.
    master.Pipeline->StartOfMainReport(all);
    detail.Pipeline->StartOfMainReport(all);
    QStringList runs;
    for (master.Pipeline->First(); !master.Pipeline->GetEOF(); master.Pipeline->Next()) {
        runs << Walk(detail.Pipeline, "V").join(QLatin1Char(','));
        if (master.Pipeline->GetFieldValue("K").AsInteger() == 3) {
            EXPECT_TRUE(detail.Pipeline->GetNoLinkedData());
            EXPECT_EQ(detail.Pipeline->GetState(), TppDataPipelineStates{ppdaNoRecords});
        }
    }
    // Keys 1 and 2 give the runs a,b and c, key 3 has no rows and gives an empty text, and key 4
    // still finds d after the empty run.
    EXPECT_EQ(runs, (QStringList{"a,b", "c", "", "d"}));
}

TEST(PipelineMasters, SkippingNeedsEveryDetailToAllowIt)
{
    // Master record 1 has no row in either detail, record 2 has one only in One, and record 3 only
    // in Two. If both allow skipping, only record 1 is left out, since a single detail with rows
    // is enough to keep a master record. If Two forbids it, record 1 stays as well.
    for (bool secondAllows : {true, false}) {
        TPipelineForm form;
        auto master = form.AddTable(QStringLiteral("M"), {{"K", ftInteger}}, {{Variant(1)}, {Variant(2)}, {Variant(3)}});
        auto one = form.AddTable(QStringLiteral("One"), {{"K", ftInteger}}, {{Variant(2)}}, QStringLiteral("K"));
        auto two = form.AddTable(QStringLiteral("Two"), {{"K", ftInteger}}, {{Variant(3)}}, QStringLiteral("K"));
        one.Pipeline->AddLink(master.Pipeline, "K", "K");
        two.Pipeline->AddLink(master.Pipeline, "K", "K");
        two.Pipeline->SetSkipWhenNoRecords(secondAllows);
        const std::vector<TppDataPipeline*> all{master.Pipeline, one.Pipeline, two.Pipeline};
        for (TppDataPipeline* pipeline : all)
            pipeline->StartOfMainReport(all);
        const QStringList expected = secondAllows ? QStringList{"2", "3"} : QStringList{"1", "2", "3"};
        EXPECT_EQ(Walk(master.Pipeline, "K"), expected);
    }
}

TEST(PipelineMasters, MasterSourceMakesMasterAndDetail)
{
    TPipelineForm form;
    auto master = form.AddTable(QStringLiteral("M"), {{"K", ftInteger}}, {{Variant(1)}, {Variant(2)}});
    auto detail = form.AddTable(QStringLiteral("D"), {{"K", ftInteger}, {"V", ftString, 5}},
                                {{Variant(2), Variant(QStringLiteral("x"))},
                                 {Variant(1), Variant(QStringLiteral("y"))},
                                 {Variant(2), Variant(QStringLiteral("z"))}},
                                QStringLiteral("K"));
    // The relation is set up between the datasets only: no link is added and no master pipeline is
    // set. The detail must then show just the rows whose K equals the master's.
    detail.DataSet->SetMasterFields(QStringLiteral("K"));
    detail.DataSet->SetMasterSource(master.Source);
    EXPECT_EQ(detail.Pipeline->GetMasterDataSource(), master.Source);
    const std::vector<TppDataPipeline*> all{master.Pipeline, detail.Pipeline};
    master.Pipeline->StartOfMainReport(all);
    detail.Pipeline->StartOfMainReport(all);
    // The master pipeline is found at the start of the report, as the one in the list whose data
    // source is the detail dataset's master source.
    EXPECT_EQ(detail.Pipeline->GetMasterDataPipeline(), master.Pipeline);
    QStringList seen;
    for (master.Pipeline->First(); !master.Pipeline->GetEOF(); master.Pipeline->Next())
        seen << Walk(detail.Pipeline, "V").join(QLatin1Char(','));
    // For K = 1 the detail shows y; for K = 2 it shows x and z, which are not neighbours in the
    // order they were added.
    EXPECT_EQ(seen, (QStringList{"y", "x,z"}));

    // A pipeline without a data source must get through the start of the report too, and ends up
    // with no list of details.
    auto lone = form.AddPipeline(QStringLiteral("Lone"), nullptr);
    lone->StartOfMainReport(all);
    EXPECT_EQ(lone->GetDetailPipelines(), nullptr);
}

// ---------------------------------------------------------------------------
// Fields

TEST(PipelineFields, DefaultFieldObjects)
{
    TPipelineForm form;
    auto table = form.AddTable(QStringLiteral("Itens"), {{"A", ftInteger}, {"B", ftString, 8}, {"C", ftMemo}}, {});
    table.DataSet->FieldByName("B")->SetDisplayLabel(QStringLiteral("Bee"));
    // Drops field objects that may have been built before the label was changed. Asking for the
    // count builds them anew, this time with the label as alias.
    table.Pipeline->FreeFields();
    ASSERT_EQ(table.Pipeline->GetFieldCount(), 3);
    TppField* a = table.Pipeline->GetFieldForIndex(0);
    TppField* b = table.Pipeline->GetFieldForIndex(1);
    TppField* c = table.Pipeline->GetFieldForIndex(2);
    EXPECT_EQ(a->GetName(), QStringLiteral("ppItensppField1"));
    EXPECT_EQ(b->GetName(), QStringLiteral("ppItensppField2"));
    EXPECT_EQ(c->GetName(), QStringLiteral("ppItensppField3"));
    EXPECT_EQ(a->GetAlignment(), taRightJustify);
    EXPECT_EQ(b->GetFieldAlias(), QStringLiteral("Bee"));
    EXPECT_EQ(b->GetFieldLength(), 8);
    EXPECT_FALSE(c->GetSearchable());
    EXPECT_TRUE(b->GetSortable());
    // Lookups by name and by alias both ignore case.
    EXPECT_EQ(table.Pipeline->GetFieldForName(QStringLiteral("b")), b);
    EXPECT_EQ(table.Pipeline->GetFieldForAlias(QStringLiteral("bee")), b);

    // An alias equal to the field name follows a rename, so A becomes AA in both. B had an alias
    // of its own, Bee, and keeps it.
    a->SetFieldName(QStringLiteral("AA"));
    EXPECT_EQ(a->GetFieldAlias(), QStringLiteral("AA"));
    b->SetFieldName(QStringLiteral("BB"));
    EXPECT_EQ(b->GetFieldAlias(), QStringLiteral("Bee"));
    // The lookup by name has to know the new name at once, without the fields being built again.
    EXPECT_EQ(table.Pipeline->GetFieldForName(QStringLiteral("aa")), a);
}

TEST(PipelineFields, TypeMappingAndValues)
{
    TPipelineForm form;
    auto table = form.AddTable(
        QStringLiteral("Kinds"),
        {{"I", ftInteger}, {"W", ftWord}, {"F", ftFloat}, {"C", ftCurrency}, {"B", ftBoolean}, {"S", ftString, 10},
         {"D", ftDate}, {"L", ftLargeint}, {"G", ftGuid}, {"M", ftMemo}, {"X", ftBlob}, {"N", ftFloat}},
        {{Variant(7), Variant(9), Variant(1.5), Variant(Currency::FromRaw(22500)), Variant(true),
          Variant(QStringLiteral("ab  ")), Variant(46000.0), Variant(int64_t(1) << 40),
          Variant(QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}")), Variant(QStringLiteral("memo")),
          Null(), Null()}});
    TppDBPipeline* p = table.Pipeline;
    // No column is called Q, so the last entry checks that an unknown name gives dtNotKnown and
    // does not raise.
    const std::pair<const char*, TppDataType> types[] = {
        {"I", dtInteger}, {"W", dtLongint}, {"F", dtDouble}, {"C", dtCurrency}, {"B", dtBoolean}, {"S", dtString},
        {"D", dtDate},    {"L", dtLargeInt}, {"G", dtGUID},  {"M", dtMemo},     {"X", dtBLOB},    {"Q", dtNotKnown}};
    for (const auto& [name, type] : types)
        EXPECT_EQ(p->GetFieldDataType(QLatin1String(name)), type) << name;
    EXPECT_EQ(p->GetFieldValue("I").Type(), varInteger);
    EXPECT_EQ(p->GetFieldValue("C").Type(), varCurrency);
    EXPECT_EQ(p->GetFieldValue("D").Type(), varDate);
    EXPECT_EQ(p->GetFieldValue("L").AsInt64(), int64_t(1) << 40);
    EXPECT_EQ(p->GetFieldValue("S").AsString(), QStringLiteral("ab  "));
    // Trimming is a static setting shared by the pipelines, so it is switched back right after the
    // check to keep it out of other tests.
    TppDBPipeline::SetStringTrim(true);
    EXPECT_EQ(p->GetFieldValue("S").AsString(), QStringLiteral("ab"));
    TppDBPipeline::SetStringTrim(false);
    EXPECT_TRUE(VarIsNull(p->GetFieldValue("N")));
    // Read by alias, an empty number turns into 0, while read by name it stays Null. An empty BLOB
    // has no such default and stays Null either way.
    EXPECT_EQ(p->GetFieldValueForAlias("N").AsInteger(), 0);
    EXPECT_TRUE(VarIsNull(p->GetFieldValueForAlias("X")));
    EXPECT_EQ(p->GetFieldAsGuid("G").toString(QUuid::WithBraces).toUpper(),
              QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}"));
    // Text that is no GUID raises, whereas the same text asked for as a double quietly gives 0.
    EXPECT_THROW(p->GetFieldAsGuid("S"), EConvertError);
    EXPECT_EQ(p->GetFieldAsDouble("S"), 0);

    // Once the boolean field has display texts, the pipeline hands out the text and no longer the
    // boolean.
    dynamic_cast<TBooleanField*>(table.DataSet->FieldByName("B"))->SetDisplayValues(QStringLiteral("Sim;Não"));
    EXPECT_EQ(p->GetFieldValue("B").AsString(), QStringLiteral("Sim"));
}

TEST(PipelineFields, StreamsAndLocate)
{
    TPipelineForm form;
    auto table = form.AddTable(QStringLiteral("S"), {{"S", ftString, 10}, {"M", ftMemo}},
                               {{Variant(QStringLiteral("abcdefghij")), Variant(QStringLiteral("x"))},
                                {Variant(QStringLiteral("zz")), Null()}});
    TppDBPipeline* p = table.Pipeline;
    // The search text has 12 characters and the column holds 10. It must be cut to the column's
    // length to match the stored abcdefghij.
    EXPECT_TRUE(p->Locate("S", Variant(QStringLiteral("abcdefghijKL")), {}));
    EXPECT_EQ(table.DataSet->GetRecNo(), 1);

    TMemoryStream stream;
    p->GetFieldAsStream("M", stream);
    // Memo text is streamed as UTF-16, so the single letter x takes two bytes.
    EXPECT_EQ(stream.GetSize(), 2);
    const char16_t text[] = u"héllo";
    TMemoryStream in;
    // Builds 13 bytes: two to be passed over, ten that hold the five UTF-16 units of the word, and
    // one stray byte. Reading has to begin at the stream's current position, 2, and drop the last
    // byte, which is only half a unit.
    in.WriteBuffer("??", 2);
    in.WriteBuffer(text, 10);
    in.WriteBuffer("\x01", 1);
    in.SetPosition(2);
    // The dataset must be in edit mode before a field can be written.
    table.DataSet->Edit();
    p->SetFieldFromStream("M", in);
    table.DataSet->Post();
    EXPECT_EQ(table.DataSet->FieldByName("M")->GetAsString(), QStringLiteral("héllo"));
}

TEST(PipelineFields, LocateNeverSplitsASurrogatePair)
{
    TPipelineForm form;
    // The clef lies outside the basic plane and takes two UTF-16 units, which makes five in all. A
    // plain cut to the column's four would keep half of the pair, so the cut has to fall back to
    // abc, which is the stored value.
    const QString clef = QString::fromUtf16(u"abc\U0001D11E");
    auto table = form.AddTable(QStringLiteral("S"), {{"S", ftWideString, 4}}, {{Variant(QStringLiteral("abc"))}});
    EXPECT_TRUE(table.Pipeline->Locate("S", Variant(clef), {}));
}

// ---------------------------------------------------------------------------
// Link comparison

// Looked up between additions, as a pipeline building its fields asks, the
// fields answer by name and by alias as a collection indexed afresh: names
// without case, the later of two fields of one name, a renamed field by its
// new name only, none once cleared.
TEST(PipelineFields, LookupsBetweenAdditionsAnswerAsAFreshIndex)
{
    // The vector owns the fields and the collection only points to them, so clearing the
    // collection destroys none. Declared first, the vector also outlives the collection.
    std::vector<std::unique_ptr<TppField>> fields;
    TppFieldCollection collection;
    // Works out the expected answers by a plain scan of the collection. The scan does not stop at
    // a hit, so the later of two fields with one key wins, and a key that matches nothing, such as
    // Ausente, must give null.
    const auto expectFresh = [&](const QString& aStep) {
        SCOPED_TRACE(aStep.toStdString());
        for (const QString key : {"Codigo", "CODIGO", "Descricao", "Preco", "Nome", "Ausente"}) {
            SCOPED_TRACE(key.toStdString());
            TppField* byName = nullptr;
            TppField* byAlias = nullptr;
            for (int32_t i = 0; i < collection.GetCount(); ++i) {
                TppField* field = collection.GetItems(i);
                if (ppFieldKey(field->GetFieldName()) == ppFieldKey(key))
                    byName = field;
                if (ppFieldKey(field->GetFieldAlias()) == ppFieldKey(key))
                    byAlias = field;
            }
            EXPECT_EQ(collection.GetItemByFieldName(key), byName);
            EXPECT_EQ(collection.GetItemByFieldAlias(key), byAlias);
        }
    };
    const auto add = [&](const char* aName, const char* aAlias) {
        fields.push_back(std::make_unique<TppField>(nullptr));
        fields.back()->SetFieldName(QString::fromLatin1(aName));
        fields.back()->SetFieldAlias(QString::fromLatin1(aAlias));
        collection.Add(fields.back().get());
        expectFresh(QStringLiteral("added ") + QString::fromLatin1(aName));
    };
    expectFresh(QStringLiteral("empty"));
    add("Codigo", "Codigo");
    add("Descricao", "Nome");
    // Has the same key as the first field, since case is ignored. From here on both Codigo and
    // CODIGO must give this later field.
    add("codigo", "Preco");
    add("Preco", "Descricao");
    fields[1]->SetFieldName(QStringLiteral("Nome"));
    // The field was created without a pipeline to pass the change on, so the test tells the
    // collection itself. Descricao must then find nothing by name.
    collection.NameChanged(fields[1].get());
    expectFresh(QStringLiteral("renamed"));
    // Clashes twice: its name with the renamed field, its alias with that of the first one. As the
    // later addition it wins both.
    add("Nome", "CODIGO");
    // An empty update makes the collection index its fields again, which must not alter any
    // answer.
    collection.BeginUpdate();
    collection.EndUpdate();
    expectFresh(QStringLiteral("indexed again"));
    collection.Clear();
    expectFresh(QStringLiteral("cleared"));
    // Adding after a clear checks that no entry of the earlier fields is left in the index.
    add("Preco", "Codigo");
}

TEST(PipelineLinkCompare, CollationsNullsAndOrder)
{
    // One comparison of a detail value with a master value. The expected number is negative if the
    // detail sorts before the master, 0 if they match and positive if it sorts after.
    struct TCase {
        Variant Detail;
        Variant Master;
        TppCollationType Collation;
        bool CaseSensitive;
        TppNullCollationType Nulls;
        TppSortOrderType Order;
        int32_t Expected;
    };
    const Variant abc(QStringLiteral("abc"));
    const Variant ABC(QStringLiteral("ABC"));
    // Null against 1 gives -1 with nulls first and 1 with nulls last, and two nulls match. With
    // case respected, abc sorts after ABC in ASCII and binary order because small letters have the
    // higher codes. A descending order turns the sign round: 3 against 2 gives 1 ascending and -1
    // descending, while equal values stay 0.
    const TCase cases[] = {
        {Null(), Variant(1), ctANSI, false, ncNullsFirst, soAscending, -1},
        {Null(), Variant(1), ctANSI, false, ncNullsLast, soAscending, 1},
        {Variant(1), Null(), ctANSI, false, ncNullsFirst, soAscending, 1},
        {Null(), Null(), ctANSI, false, ncNullsLast, soAscending, 0},
        {abc, ABC, ctASCII, false, ncNullsFirst, soAscending, 0},
        {abc, ABC, ctASCII, true, ncNullsFirst, soAscending, 1},
        {abc, ABC, ctANSI, false, ncNullsFirst, soAscending, 0},
        {abc, ABC, ctBinary, false, ncNullsFirst, soAscending, 0},
        {abc, ABC, ctBinary, true, ncNullsFirst, soAscending, 1},
        {Variant(QStringLiteral("a")), Variant(QStringLiteral("b")), ctANSI, true, ncNullsFirst, soAscending, -1},
        {Variant(QStringLiteral("a")), Variant(QStringLiteral("b")), ctANSI, true, ncNullsFirst, soDescending, 1},
        {Variant(3), Variant(2), ctANSI, false, ncNullsFirst, soAscending, 1},
        {Variant(3), Variant(2), ctANSI, false, ncNullsFirst, soDescending, -1},
        {Variant(2), Variant(2), ctVariant, false, ncNullsFirst, soDescending, 0},
    };
    for (const TCase& c : cases) {
        TPipelineForm form;
        auto master = form.AddTable(QStringLiteral("M"), {{"K", ftString, 5}, {"I", ftInteger}}, {{Null(), Null()}});
        auto detail = form.AddTable(QStringLiteral("D"), {{"K", ftString, 5}, {"I", ftInteger}}, {{Null(), Null()}});
        // One string on either side is enough to choose the text column, since the other side may
        // be Null. Only the chosen column is written and linked.
        const bool text = ppVarIsString(c.Detail) || ppVarIsString(c.Master);
        const char* field = text ? "K" : "I";
        master.DataSet->Edit();
        master.DataSet->FieldByName(field)->SetAsVariant(c.Master);
        master.DataSet->Post();
        detail.DataSet->Edit();
        detail.DataSet->FieldByName(field)->SetAsVariant(c.Detail);
        detail.DataSet->Post();
        TppMasterFieldLink* link = detail.Pipeline->AddLink(master.Pipeline, field, field);
        // The link's settings are in place before the report starts and the keys are compared.
        link->SetCollationType(c.Collation);
        link->SetIsCaseSensitive(c.CaseSensitive);
        link->SetNullCollationType(c.Nulls);
        link->SetDetailSortOrder(c.Order);
        const std::vector<TppDataPipeline*> all{master.Pipeline, detail.Pipeline};
        detail.Pipeline->StartOfMainReport(all);
        EXPECT_EQ(detail.Pipeline->CheckLinkedData(), c.Expected)
            << c.Detail.AsString().toStdString() << " / " << c.Master.AsString().toStdString() << " collation "
            << c.Collation << " case " << c.CaseSensitive;
    }
}

TEST(PipelineLinkCompare, GuidCollations)
{
    // Equal node bytes, different leading values.
    const QString a = QStringLiteral("{00000002-0000-0000-0000-000000000001}");
    const QString b = QStringLiteral("{00000001-0000-0000-0000-000000000002}");
    // The detail has the higher first group, 2 against 1, but the lower last group, 1 against 2.
    // The plain GUID order decides by the first group and gives 1. SQL Server weighs the last
    // group first and gives -1.
    for (const auto& [collation, expected] : {std::pair{gcGuid, 1}, std::pair{gcMSSQLServer, -1}}) {
        TPipelineForm form;
        auto master = form.AddTable(QStringLiteral("M"), {{"G", ftGuid}}, {{Variant(b)}});
        auto detail = form.AddTable(QStringLiteral("D"), {{"G", ftGuid}}, {{Variant(a)}});
        TppMasterFieldLink* link = detail.Pipeline->AddLink(master.Pipeline, "G", "G");
        link->SetGuidCollationType(collation);
        const std::vector<TppDataPipeline*> all{master.Pipeline, detail.Pipeline};
        detail.Pipeline->StartOfMainReport(all);
        EXPECT_EQ(detail.Pipeline->CheckLinkedData(), expected) << collation;
    }
}

TEST(PipelineFields, TakenNamesAreSkippedUpToABound)
{
    TPipelineForm form;
    auto table = form.AddTable(QStringLiteral("Itens"), {{"A", ftInteger}, {"B", ftInteger}}, {});
    // Takes a name by putting a plain component that bears it on the form, where the pipeline's
    // field names must be unique.
    auto block = [&form](int aNumber) {
        (new TComponent(form.Form()))->SetName(QStringLiteral("ppItensppField%1").arg(aNumber));
    };
    table.Pipeline->FreeFields();
    // The first field gets number 1, and the second finds 2 taken and moves on to 3.
    block(2);
    ASSERT_EQ(table.Pipeline->GetFieldCount(), 2);
    EXPECT_EQ(table.Pipeline->GetFieldForIndex(1)->GetName(), QStringLiteral("ppItensppField3"));

    // Gives the names with 1 and 3 back, so that the loop can take 3 itself.
    table.Pipeline->FreeFields();
    // Together with the 2 taken above, this blocks every number from 2 to MaxNameAttempts + 1,
    // which is exactly MaxNameAttempts names. The first field still gets 1, but the second runs
    // out of attempts and must raise rather than search on.
    for (int number = 3; number <= TppCustomDataPipeline::MaxNameAttempts + 1; ++number)
        block(number);
    EXPECT_THROW(table.Pipeline->GetFieldCount(), EDataError);
}

TEST(PipelineLinkCompare, KeysAreReadOnlyWhenARecordNumberChanged)
{
    TPipelineForm form;
    auto master = form.AddTable(QStringLiteral("M"), {{"K", ftInteger}}, {{Variant(1)}, {Variant(2)}});
    auto detail = form.AddTable(QStringLiteral("D"), {{"K", ftInteger}}, {{Variant(1)}, {Variant(2)}},
                                QStringLiteral("K"));
    detail.Pipeline->AddLink(master.Pipeline, "K", "K");
    const std::vector<TppDataPipeline*> all{master.Pipeline, detail.Pipeline};
    master.Pipeline->StartOfMainReport(all);
    detail.Pipeline->StartOfMainReport(all);
    master.Pipeline->First();
    master.Pipeline->Next();
    int detailReads = 0;
    // Attached only after both pipelines have been positioned, so the reads needed to line them up
    // are not counted.
    detail.Pipeline->OnGetFieldValue = [&detailReads](TObject*, QString, Variant&) { ++detailReads; };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(detail.Pipeline->CheckLinkedData(), 0);
    // Neither pipeline has moved since, so five checks must reuse the earlier result without
    // reading the detail's key.
    EXPECT_EQ(detailReads, 0);
    // Moves the detail from key 2 back to key 1 while the master stays on 2. The changed record
    // number must cause a new read, and 1 against 2 is negative.
    detail.Pipeline->SkipBack();
    EXPECT_LT(detail.Pipeline->CheckLinkedData(), 0);
    EXPECT_GE(detailReads, 1);
}
