// What the scripting adapters of the report controls describe, one table a
// adapter: every name with its type and whether it may be written, then
// reading, writing and calling through the adapter: the memo's text as a
// stream, the rich text's document as a stream and as lines, its stream
// methods, a component's design layer and a cacheable's cache stream.

#include "platform/rtl/Streams.h"
#include "report/foundation/ppRTFEngine.h"
#include "report/foundation/ppRTTI.h"
#include "report/model/ppCache.h"
#include "report/model/ppCtrls.h"
#include "report/model/ppDesignLayer.h"
#include "report/model/ppMemo.h"
#include "report/model/ppRichTx.h"
#include "tests/report/model/ReportFixture.h"

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

#include <vector>

namespace {

// One expected entry of an adapter's table. What TypeName is compared with depends on DataType,
// and for plain types such as daInteger or daString it is left empty and not compared.
struct TNameCase {
    const char* Name;
    TraDataType DataType;
    const char* TypeName; // the class or enumeration, or the method's parameters
    // Methods and events are expected as read-only too, so their rows say true.
    bool ReadOnly;
};

// Each name found, whatever its letter case, with the type and access of
// its case; a method lists its parameters by name.
void ExpectDescribed(TClass aClass, const std::vector<TNameCase>& aCases)
{
    // The registry finds the adapter by the class of the control, without an instance. A failing
    // ASSERT ends only this helper; the test that called it goes on.
    TraRTTIClass adapter = TraRTTIClassRegistry::GetRTTIClass(aClass);
    ASSERT_NE(adapter, nullptr);
    for (const TNameCase& c : aCases) {
        // Adds the entry's name to each failure message below, since the rows share the same lines
        // of code.
        SCOPED_TRACE(c.Name);
        TraPropRec rec;
        // Asked for in capitals, while the next check wants the name back as it was declared:
        // MEMOSTREAM must be found and reported as MemoStream.
        ASSERT_TRUE(adapter->GetPropRec(aClass, QString::fromLatin1(c.Name).toUpper(), rec));
        EXPECT_EQ(rec.Name, QLatin1String(c.Name));
        EXPECT_EQ(rec.DataType, c.DataType);
        EXPECT_EQ(rec.IsReadOnly, c.ReadOnly);
        if (c.DataType == daClass) {
            // Checked first because the next line follows the pointer.
            ASSERT_NE(rec.ClassType, nullptr);
            EXPECT_EQ(rec.ClassType->ClassName(), QLatin1String(c.TypeName));
        } else if (c.DataType == daEnum) {
            EXPECT_EQ(rec.EnumTypeName, QLatin1String(c.TypeName));
        } else if (c.DataType == daMethod) {
            QStringList params;
            // A method without parameters may have no list at all; the joined text is then empty
            // and matches the empty TypeName of SelectAll, for instance.
            if (const std::unique_ptr<TraParamList> list = adapter->GetParams(QLatin1String(c.Name)))
                for (int32_t i = 0; i < list->GetParamCount(); ++i)
                    params << list->GetParam(i)->Name + u':' + list->GetParamDataTypeDescription(i);
            EXPECT_EQ(params.join(u' '), QLatin1String(c.TypeName));
        }
    }
}

// Reads the whole stream from its start, one character per byte, which suits RTF. The position is
// left at the end, so a caller who reads on has to rewind.
QString StreamText(TStream* aStream)
{
    QByteArray bytes(static_cast<qsizetype>(aStream->GetSize()), '\0');
    aStream->Seek(0, soBeginning);
    aStream->ReadBuffer(bytes.data(), bytes.size());
    return QString::fromLatin1(bytes);
}

class ppAdapterNamesTest : public ::testing::Test {
protected:
    ppAdapterNamesTest() : Report(new TTestReport(&Form))
    {
        Report->SetEnableProcessMessages(false);
        // Creates the detail band that Add puts its components on.
        Report->CreateDefaultBands();
    }

    // The new component belongs to Form, so a test does not delete it.
    template <class T> T* Add()
    {
        auto* component = new T(&Form);
        component->SetBand(Report->GetBand(btDetail));
        component->mmSetBounds(1000, 1000, 120000, 8000);
        return component;
    }

    static TraRTTIClass Adapter(TObject* aObject)
    {
        // Goes by the object's actual class, as the registry is asked with ClassType and not with
        // the static type.
        return TraRTTIClassRegistry::GetRTTIClass(aObject->ClassType());
    }

    // Declared first, so the engine scope is in place before the report is created and ends after
    // Form has freed it.
    TTestEngineScope EngineScope;
    TComponent Form{nullptr};
    // Owned by Form, which is declared above it and therefore exists when the constructor creates
    // the report.
    TTestReport* Report;
};

} // namespace

TEST_F(ppAdapterNamesTest, TheMemoDescribesItsTextItsLinesAndItsStream)
{
    // Leading may be written, while mmLeading and spLeading are read-only; likewise Lines may be
    // written but PrintLines may not.
    ExpectDescribed(TppMemo::ClassInfo(), {
                                              {"CharWrap", daBoolean, "", false},
                                              {"Color", daEnum, "TColor", false},
                                              {"Leading", daSingle, "", false},
                                              {"Lines", daClass, "TStrings", false},
                                              {"MemoStream", daClass, "TMemoryStream", true},
                                              {"mmLeading", daInteger, "", true},
                                              {"spLeading", daInteger, "", true},
                                              {"PrintLines", daClass, "TStrings", true},
                                              {"TabStopPositions", daClass, "TStrings", false},
                                              {"Text", daString, "", false},
                                          });
    auto* memo = Add<TppMemo>();
    TraRTTIClass adapter = Adapter(memo);
    // Two lines with a letter outside ASCII, so that both line ends and wide characters pass
    // through the stream.
    ASSERT_TRUE(adapter->SetPropValue(memo, QStringLiteral("Text"), TraValue(QStringLiteral("Prazo\r\nPreço"))));
    TStream* stream = nullptr;
    // The value is returned through the address of a variable of the matching pointer type.
    ASSERT_TRUE(adapter->GetPropValue(memo, QStringLiteral("MemoStream"), &stream));
    ASSERT_EQ(stream, memo->GetMemoStream());
    // The text whole, as UTF-16 code units, from the start.
    const QString expected = memo->GetText();
    // Two bytes per code unit: the 12 units of Prazo, the line end and Preço would make 24 bytes.
    ASSERT_EQ(stream->GetSize(), expected.size() * 2);
    QString read(static_cast<qsizetype>(stream->GetSize() / 2), QChar());
    // The read has to start at the beginning, wherever the position of the stream was left.
    stream->Seek(0, soBeginning);
    stream->ReadBuffer(read.data(), stream->GetSize());
    EXPECT_EQ(read, expected);
    // Refused by returning false, even though the value offered is the memo's own stream.
    EXPECT_FALSE(adapter->SetPropValue(memo, QStringLiteral("MemoStream"), TraValue(stream)));
}

TEST_F(ppAdapterNamesTest, TheRichTextDescribesItsDocumentAsTextStreamAndLinesAndItsStreamMethods)
{
    // The two events at the end are described as methods: OnGetRichText with its Text parameter,
    // OnMailMerge with none.
    ExpectDescribed(TppRichText::ClassInfo(),
                    {
                        {"EndCharPos", daInteger, "", true},
                        {"Paragraph", daClass, "TppParaAttributes", true},
                        {"PlainText", daString, "", true},
                        {"RichText", daString, "", false},
                        {"RichTextStream", daClass, "TMemoryStream", true},
                        {"RichTextStrings", daClass, "TStrings", true},
                        {"SelAttributes", daClass, "TTextAttributes", true},
                        {"SelLength", daInteger, "", false},
                        {"SelStart", daInteger, "", false},
                        {"SelText", daString, "", false},
                        {"StartCharPos", daInteger, "", true},
                        {"FindText", daMethod,
                         "SearchStr:String StartPos:Integer Length:Integer WholeWord:Boolean MatchCase:Boolean "
                         "Result:Integer",
                         true},
                        {"LoadFromFile", daMethod, "aFileName:String", true},
                        {"LoadFromRTFStream", daMethod, "aStream:TStream", true},
                        {"SaveToFile", daMethod, "aFileName:String", true},
                        {"SaveToRTFStream", daMethod, "aStream:TStream", true},
                        {"SelectAll", daMethod, "", true},
                        {"OnGetRichText", daMethod, "Text:String", true},
                        {"OnMailMerge", daMethod, "", true},
                    });
    auto* source = Add<TppRichText>();
    TraRTTIClass adapter = Adapter(source);
    // A bold word, then plain text in the same paragraph, then a second paragraph after \par. This
    // is what the line, text and format checks below are built on.
    ASSERT_TRUE(adapter->SetPropValue(
        source, QStringLiteral("RichText"),
        TraValue(QStringLiteral("{\\rtf1\\ansi {\\b Proposta} 42\\par Prazo de entrega}"))));

    TStream* document = nullptr;
    ASSERT_TRUE(adapter->GetPropValue(source, QStringLiteral("RichTextStream"), &document));
    ASSERT_EQ(document, source->GetRichTextStream());
    // Only the opening is compared, as the control writes its own RTF, which need not equal the
    // source given.
    EXPECT_TRUE(StreamText(document).startsWith(QStringLiteral("{\\rtf"))) << StreamText(document).toStdString();
    TObject* lines = nullptr;
    ASSERT_TRUE(adapter->GetPropValue(source, QStringLiteral("RichTextStrings"), &lines));
    // The adapter returns a plain TObject, so the cast also proves that the object is a string
    // list.
    auto* strings = dynamic_cast<TStrings*>(lines);
    ASSERT_NE(strings, nullptr);
    // One line per paragraph: the bold and the plain part join into Proposta 42, and \par starts
    // the second line.
    EXPECT_EQ(strings->GetCount(), 2);
    EXPECT_EQ(strings->GetStrings(0), QStringLiteral("Proposta 42"));
    EXPECT_EQ(strings->GetStrings(1), QStringLiteral("Prazo de entrega"));

    // Saved into a caller's stream and loaded from it into another rich text.
    TMemoryStream saved;
    TStream* argument = &saved;
    const std::unique_ptr<TraParamList> saveParams = adapter->GetParams(QStringLiteral("SaveToRTFStream"));
    // Arguments are given by position and by the address of a variable; 0 is the stream, the only
    // parameter.
    saveParams->CreateValuePointer(0, &argument);
    // The method's name is spelled in another letter case here, and the call must still find it.
    ASSERT_TRUE(adapter->CallMethod(source, QStringLiteral("saveToRtfStream"), false, saveParams.get()));
    EXPECT_TRUE(StreamText(&saved).startsWith(QStringLiteral("{\\rtf")));
    auto* target = Add<TppRichText>();
    // StreamText left the position at the end, and loading from there would find no document.
    saved.Seek(0, soBeginning);
    // Here the argument is wrapped in a TraValue, while the saving call passed a bare pointer; the
    // adapter has to accept both.
    TraValue value(&saved);
    const std::unique_ptr<TraParamList> loadParams = adapter->GetParams(QStringLiteral("LoadFromRTFStream"));
    loadParams->CreateValuePointer(0, &value);
    ASSERT_TRUE(adapter->CallMethod(target, QStringLiteral("LoadFromRTFStream"), false, loadParams.get()));
    EXPECT_EQ(target->GetPlainText(), source->GetPlainText());
    // The plain text alone would not show that formatting survived, so the first character is
    // checked for the bold of the source.
    EXPECT_TRUE(target->GetRichEdit()->Document().CharFormat(0).Bold);

    // No stream given: the call says so and the document stays.
    TStream* none = nullptr;
    // The same parameter list is used again, now with a null stream in its first place.
    loadParams->CreateValuePointer(0, &none);
    EXPECT_THROW(adapter->CallMethod(target, QStringLiteral("LoadFromRTFStream"), false, loadParams.get()),
                 EInvalidOperation);
    // The failed call must not have emptied or changed what was loaded before.
    EXPECT_EQ(target->GetPlainText(), source->GetPlainText());
}

TEST_F(ppAdapterNamesTest, AComponentDescribesItsDesignLayerAndScriptsMoveItToAnother)
{
    // Band, Region and DesignLayer, which place the component, may be written. What tells of its
    // resulting place, such as BandType, Index or Parent, is read-only.
    ExpectDescribed(TppLabel::ClassInfo(), {
                                               {"Band", daClass, "TppBand", false},
                                               {"BandType", daEnum, "TppBandType", true},
                                               {"BringToFront", daMethod, "", true},
                                               {"SendToBack", daMethod, "", true},
                                               {"DesignLayer", daClass, "TppDesignLayer", false},
                                               {"Index", daInteger, "", true},
                                               {"ParentIndex", daInteger, "", true},
                                               {"GroupNo", daInteger, "", true},
                                               {"NextSibling", daClass, "TppComponent", true},
                                               {"Parent", daClass, "TComponent", true},
                                               {"ParentDataPipeline", daBoolean, "", false},
                                               {"Region", daClass, "TppComponent", false},
                                               {"ResetGroup", daClass, "TppGroup", true},
                                               {"AnchorLeftTop", daBoolean, "", false},
                                           });
    auto* label = Add<TppLabel>();
    TraRTTIClass adapter = Adapter(label);
    TppDesignLayers* layers = Report->GetDesignLayers();
    // Declared as TObject because the adapter hands out objects in general; the pointers are then
    // compared directly.
    TObject* layer = nullptr;
    ASSERT_TRUE(adapter->GetPropValue(label, QStringLiteral("DesignLayer"), &layer));
    EXPECT_EQ(layer, layers->GetForeground()) << "a component without a layer is on the band's default layer";
    // A second layer beside the foreground, so that the move has somewhere to go.
    TppDesignLayer* back = layers->Add(ltBanded);
    ASSERT_TRUE(adapter->SetPropValue(label, QStringLiteral("DesignLayer"), TraValue(back)));
    // Read from the label itself, which shows that the write through the adapter reached the
    // control.
    EXPECT_EQ(label->GetDesignLayer(), back);
    // Written in small letters to show that reading a value ignores case as well.
    ASSERT_TRUE(adapter->GetPropValue(label, QStringLiteral("designlayer"), &layer));
    EXPECT_EQ(layer, back);
}

TEST_F(ppAdapterNamesTest, ACacheableDescribesItsCacheStream)
{
    // All five are read-only, so a script may look at the cache but not replace it.
    ExpectDescribed(TppLabel::ClassInfo(), {
                                               {"CacheCount", daInteger, "", true},
                                               {"CachePageCount", daInteger, "", true},
                                               {"CachePosition", daInteger, "", true},
                                               {"CacheRecordSize", daInteger, "", true},
                                               {"CacheStream", daClass, "TStream", true},
                                           });
    auto* label = Add<TppLabel>();
    TraRTTIClass adapter = Adapter(label);
    // Local to the test, while the label lives until Form is destroyed. The label must be detached
    // from it before the test ends.
    TMemoryStream cache;
    label->SetCacheStream(&cache);
    TraValue read;
    // Read into a TraValue this time, where the earlier tests passed the address of a typed
    // pointer.
    ASSERT_TRUE(adapter->GetPropValue(label, QStringLiteral("CacheStream"), &read));
    EXPECT_EQ(read.AsStream(), &cache);
    label->SetCacheStream(nullptr);
    // Having no stream is a valid answer: the read succeeds and gives nullptr, unlike a failed
    // read, which returns false.
    ASSERT_TRUE(adapter->GetPropValue(label, QStringLiteral("CacheStream"), &read));
    EXPECT_EQ(read.AsStream(), nullptr);
    // Code can set the stream through SetCacheStream, but a write through the adapter is refused.
    EXPECT_FALSE(adapter->SetPropValue(label, QStringLiteral("CacheStream"), TraValue(&cache)));
}
