// Design layers: the default layers, new layers at the back with their
// default names, the order guard, visibility over the components, the page
// style following the page layers, restacking, and layer files written as
// text and read back in either form into another report.

#include "platform/core/ComponentStream.h"
#include "platform/core/ObjectText.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Streams.h"
#include "report/model/ppBands.h"
#include "report/model/ppCtrls.h"
#include "report/model/ppDesignLayer.h"
#include "report/foundation/ppRTTI.h"
#include "report/model/ppRegion.h"
#include "tests/report/model/ReportFixture.h"
#include "tests/support/TestOutput.h"

#include <QFile>
#include <QScopeGuard>

#include <gtest/gtest.h>

namespace {

// A report with its default bands and layers, all owned by one form.
struct TLayeredReport {
    // The form is a value member declared first, so it exists before the constructor body creates
    // the report on it. Its destructor frees the components it still owns, so Report and Layers
    // are plain pointers that must not be deleted a second time.
    TComponent Form{nullptr};
    TTestReport* Report = nullptr;
    TppDesignLayers* Layers = nullptr;

    TLayeredReport()
    {
        Report = new TTestReport(&Form);
        Report->SetName(QStringLiteral("rptProposta"));
        Report->SetEnableProcessMessages(false);
        Report->CreateDefaultBands();
        // GetDesignLayers makes the layers on first request, which gives a single layer, the
        // foreground. A test that needs a report without layers therefore cannot start from this
        // struct.
        Layers = Report->GetDesignLayers();
    }

    // Creates a component on the form and puts it on the given band. A null aLayer means the
    // foreground, whatever layer is selected at that moment. The layer is set after the band
    // because a component put on a band without a layer falls to the band's default one.
    template <class T> T* Add(TppBandType aBandType, const QString& aName, TppDesignLayer* aLayer = nullptr)
    {
        auto* component = new T(&Form);
        component->SetName(aName);
        component->SetBand(Report->GetBand(aBandType));
        component->SetDesignLayer(aLayer ? aLayer : Layers->GetForeground());
        component->mmSetBounds(1000, 1000, 20000, 5000);
        return component;
    }

    // Returns the layers' user names from back to front, so the last entry is the foreground. The
    // names are copied from the platform's TStrings into a QStringList, which compares in one
    // EXPECT_EQ and prints readably on failure.
    QStringList UserNames() const
    {
        TStrings names;
        Layers->GetNames(&names);
        QStringList result;
        for (int32_t i = 0; i < names.GetCount(); ++i)
            result << names.GetStrings(i);
        return result;
    }
};

// A second band layer behind the foreground, and labels on the detail band:
// A and C in front, B behind.
struct TTwoLayerReport : TLayeredReport {
    // These initialisers run in declaration order after the base constructor, so Layers is already
    // set, and Front and Back exist before the labels need them. The labels are created as A, B,
    // C, but the band stacks them B, A, C because Back lies below Front.
    TppDesignLayer* Front = Layers->GetForeground();
    TppDesignLayer* Back = Layers->Add(ltBanded);
    TppLabel* A = Add<TppLabel>(btDetail, QStringLiteral("lblA"), Front);
    TppLabel* B = Add<TppLabel>(btDetail, QStringLiteral("lblB"), Back);
    TppLabel* C = Add<TppLabel>(btDetail, QStringLiteral("lblC"), Front);
};

// Holds the engine scope for one test. The fixture object is built before the test body and
// destroyed after it, so the reports declared as locals in a body are gone before the scope ends.
class ppDesignLayerTest : public ::testing::Test {
protected:
    TTestEngineScope EngineScope;
};

} // namespace

// Index 0 is the rearmost layer and the highest index is the foreground. The test grows the list
// from one layer to three, tries the moves that must be refused and the one that is allowed, then
// checks that page layers and page style disappear together from either side.
TEST_F(ppDesignLayerTest, LayersStackNewOnesAtTheBackAndGuardTheForeground)
{
    TLayeredReport report;
    ASSERT_EQ(report.Layers->GetCount(), 1);
    TppDesignLayer* foreground = report.Layers->GetForeground();
    EXPECT_EQ(foreground->GetUserName(), QStringLiteral("Foreground"));
    EXPECT_EQ(foreground->GetLayerType(), ltBanded);
    EXPECT_EQ(report.Layers->GetSelectedItem(), foreground);

    // A page style brings a page layer below the foreground.
    ppCreatePageStyle(report.Report);
    ASSERT_NE(report.Report->GetBand(btPageStyle), nullptr);
    EXPECT_EQ(report.UserNames(), (QStringList{"PageLayer1", "Foreground"}));
    EXPECT_EQ(report.Layers->GetDefaultPageLayer(), report.Layers->GetItemForIndex(0));

    // Add puts the new layer at index 0, behind even the page layer. It is the third layer in the
    // list but is named BandLayer2, since Foreground is the other band layer and PageLayer1 does
    // not count towards its number.
    TppDesignLayer* second = report.Layers->Add(ltBanded);
    EXPECT_EQ(second->GetUserName(), QStringLiteral("BandLayer2"));
    EXPECT_EQ(second->GetIndex(), 0);
    // Lookup by user name ignores case: the layer is called BandLayer2 and is found as
    // "bandlayer2".
    EXPECT_EQ(report.Layers->IndexOfName(QStringLiteral("bandlayer2")), 0);

    // Three layers give the places 0 to 2. The foreground may not leave place 2 and no other layer
    // may enter it, and -1 lies outside the list, so the first three calls change nothing. The
    // last one moves the new layer from 0 to 1, which pushes PageLayer1 to the back.
    foreground->SetOrderIndex(0);
    EXPECT_EQ(report.Layers->GetForeground(), foreground) << "the foreground stays in front";
    second->SetOrderIndex(2);
    EXPECT_EQ(second->GetIndex(), 0) << "the last place is the foreground's";
    second->SetOrderIndex(-1);
    EXPECT_EQ(second->GetIndex(), 0);
    second->SetOrderIndex(1);
    EXPECT_EQ(report.UserNames(), (QStringList{"PageLayer1", "BandLayer2", "Foreground"}));

    // The last page layer takes the page style with it.
    report.Layers->Remove(QStringLiteral("PageLayer1"));
    EXPECT_EQ(report.Report->GetBand(btPageStyle), nullptr);
    EXPECT_EQ(report.Layers->GetPageLayerCount(), 0);

    // And a page style removed takes every page layer.
    ppCreatePageStyle(report.Report);
    // The new page style has already brought one page layer, so this makes two. Removing the style
    // must take both, not just the default one.
    report.Layers->Add(ltPage);
    EXPECT_EQ(report.Layers->GetPageLayerCount(), 2);
    ppFreePageStyle(report.Report);
    EXPECT_EQ(report.Layers->GetPageLayerCount(), 0);
    EXPECT_EQ(report.UserNames(), (QStringList{"BandLayer2", "Foreground"}));
}

// Checks the conversion for stored designs in which the foreground was not the last layer. Convert
// receives the version of the design and reorders the layers only when that version is old enough.
TEST_F(ppDesignLayerTest, OlderDesignsPutTheForegroundLast)
{
    TLayeredReport report;
    TppDesignLayer* second = report.Layers->Add(ltBanded);
    // MoveChild works on the raw child list and is not held back by the guard in SetOrderIndex. It
    // brings the foreground from 1 to 0 and leaves the second layer at 1, the order that Convert
    // has to repair.
    report.Layers->MoveChild(1, 0);
    report.Layers->Convert(14051);
    EXPECT_EQ(report.Layers->GetItemForIndex(1), second) << "newer designs keep their order";
    // The boundary lies between the two versions tried here: 14051 leaves the order as it is,
    // while 14050 puts the foreground back at the end and the other layer at 0.
    report.Layers->Convert(14050);
    EXPECT_EQ(report.Layers->GetForeground()->GetUserName(), QStringLiteral("Foreground"));
    EXPECT_EQ(report.Layers->GetItemForIndex(0), second);

    // The stored index is kept for that conversion.
    TBytesStream stream(ObjectTextToBinary(QByteArray("object ppDesignLayer9: TppDesignLayer\r\n"
                                                      "  LayerType = ltBanded\r\n  Index = 3\r\nend\r\n")));
    // This layer has no owner and belongs to no list, so a stored index of 3 cannot be applied as
    // a position. It has to survive reading as a separate value, which GetSaveIndex returns.
    TppDesignLayer stored(nullptr);
    ReadComponentFromStream(stream, &stored);
    EXPECT_EQ(stored.GetSaveIndex(), 3);
    EXPECT_EQ(stored.GetLayerType(), ltBanded);
}

TEST_F(ppDesignLayerTest, VisibilityAndStackingFollowTheLayers)
{
    TTwoLayerReport report;
    // A second label on the back layer, so that both the hiding and the stacking are checked with
    // more than one component per layer.
    auto* d = report.Add<TppLabel>(btDetail, QStringLiteral("lblD"), report.Back);

    // C is hidden on its own before its layer is touched. The check further down shows that this
    // separate state is not remembered once the layer is shown again.
    report.C->SetVisible(false);
    report.Back->SetVisible(false);
    EXPECT_FALSE(report.B->GetVisible());
    EXPECT_FALSE(d->GetVisible());
    EXPECT_TRUE(report.A->GetVisible());
    // Front is still visible here, so it is hidden first to make the following call a real change
    // from hidden to shown.
    report.Front->SetVisible(false);
    report.Front->SetVisible(true);
    EXPECT_TRUE(report.C->GetVisible()) << "showing a layer shows every component on it";

    // Moving a layer stacks the band layer by layer, each in its own order.
    TppBand* detail = report.Report->GetBand(btDetail);
    // The labels were created in the order A, B, C, d. The band must instead list the back layer's
    // labels first, B then d, followed by A and C from the front layer, with creation order kept
    // inside each layer.
    report.Back->SetOrderIndex(0);
    EXPECT_EQ(detail->FindObject(report.B), 0);
    EXPECT_EQ(detail->FindObject(d), 1);
    EXPECT_EQ(detail->FindObject(report.A), 2);
    EXPECT_EQ(detail->FindObject(report.C), 3);
}

// A layer's components come band by band into a collection, which compares
// by its items whatever their order and lets a freed component go.
TEST_F(ppDesignLayerTest, ALayersComponentsFormACollectionComparedWithoutOrder)
{
    TTwoLayerReport report;
    // Created after A and C but placed on the header, so its first place in the collection can
    // only come from the order of the bands, not from the order of creation.
    auto* e = report.Add<TppLabel>(btHeader, QStringLiteral("lblE"), report.Front);
    const auto fill = [](TppComponentCollection& aCollection, std::initializer_list<TppComponent*> aItems) {
        for (TppComponent* item : aItems)
            aCollection.Add(item);
    };

    TppComponentCollection onFront;
    report.Front->GetComponents(onFront);
    ASSERT_EQ(onFront.GetCount(), 3);
    EXPECT_EQ(onFront.GetItemForIndex(0), e) << "the header comes before the detail band";
    EXPECT_EQ(onFront.GetItemForIndex(1), report.A);
    EXPECT_EQ(onFront.GetItemForIndex(2), report.C);

    // The lists are initialised inside the braces of the array below, which keeps their backing
    // arrays alive as long as the array itself. Copying a TCase elsewhere would not extend that
    // lifetime and would leave its lists dangling.
    struct TCase {
        const char* Name;
        std::initializer_list<TppComponent*> Left, Right;
        bool Equal;
    };
    const TCase cases[] = {
        {"same items in another order", {report.C, report.A, e}, {e, report.A, report.C}, true},
        {"one item fewer", {report.A, report.C}, {report.A, report.C, e}, false},
        {"one item another", {report.A, report.C, report.B}, {report.A, report.C, e}, false},
        {"both empty", {}, {}, true}};
    // Each pair is compared in both directions. A check that merely looked for the left items on
    // the right would accept {A, C} against {A, C, e}, and only the reversed call would show the
    // difference.
    for (const TCase& test : cases) {
        TppComponentCollection left;
        TppComponentCollection right;
        fill(left, test.Left);
        fill(right, test.Right);
        EXPECT_EQ(left.EqualTo(right), test.Equal) << test.Name;
        EXPECT_EQ(right.EqualTo(left), test.Equal) << test.Name;
    }

    TppComponentCollection expected;
    fill(expected, {report.A, e});
    // The collection holds references without owning the components, so it must drop C when C is
    // freed. From here on report.C dangles and may not be used, while e and A remain in the
    // collection at 0 and 1.
    delete report.C;
    EXPECT_EQ(onFront.GetCount(), 2) << "a freed component leaves the collection";
    EXPECT_TRUE(onFront.EqualTo(expected));
    // Remove returns the place the item had, here 1 because e is at 0. Removing something that is
    // not in the collection returns -1 and changes nothing.
    EXPECT_EQ(onFront.Remove(report.A), 1);
    EXPECT_EQ(onFront.IndexOf(report.A), -1);
    EXPECT_EQ(onFront.Remove(report.A), -1);
}

// A band answers the components of the layer the designer works on, in
// stacking order: the foreground until another layer is chosen.
TEST_F(ppDesignLayerTest, ABandAnswersTheComponentsOfTheSelectedLayer)
{
    TTwoLayerReport report;
    auto* d = report.Add<TppLabel>(btDetail, QStringLiteral("lblD"), report.Back);
    TppBand* detail = report.Report->GetBand(btDetail);
    // A null selection falls back to the foreground, so the first case expects the same labels as
    // the third. The last case selects a layer with no component on the header and must give an
    // empty result rather than the labels of another band.
    const struct {
        TppDesignLayer* Selected;
        TppBand* Band;
        std::vector<TppComponent*> Expected;
    } cases[] = {
        {nullptr, detail, {report.A, report.C}},
        {report.Back, detail, {report.B, d}},
        {report.Front, detail, {report.A, report.C}},
        {report.Back, report.Report->GetBand(btHeader), {}},
    };
    for (const auto& c : cases) {
        report.Layers->SetSelectedItem(c.Selected);
        TppComponentCollection found;
        c.Band->GetComponentsForSelectedDesignLayer(found);
        // The items are copied into a vector because the collection's own EqualTo ignores order,
        // and the stacking order is part of what is checked here.
        std::vector<TppComponent*> components;
        for (int32_t i = 0; i < found.GetCount(); ++i)
            components.push_back(found.GetItemForIndex(i));
        EXPECT_EQ(components, c.Expected) << (c.Selected ? c.Selected->GetUserName().toStdString() : "none");
    }
}

// A list of layers finds them by place and back, and a freed layer leaves it.
TEST_F(ppDesignLayerTest, ALayerCollectionLetsAFreedLayerGo)
{
    TTwoLayerReport report;
    // In the report the layers now stand as third, Back, Front. The collection below keeps the
    // order of its own Add calls instead, Front, Back, third, so its indexes have nothing to do
    // with the layers' order in the report.
    TppDesignLayer* third = report.Layers->Add(ltBanded);
    TppDesignLayerCollection layers;
    EXPECT_EQ(layers.Add(report.Front), 0);
    EXPECT_EQ(layers.Add(report.Back), 1);
    EXPECT_EQ(layers.Add(third), 2);
    EXPECT_EQ(layers.GetItemForIndex(1), report.Back);
    EXPECT_EQ(layers.IndexOf(third), 2);

    // Freeing the layer closes the gap in the collection: third moves from 2 to 1, and to 0 once
    // Front is removed as well. report.Back dangles after this line.
    delete report.Back;
    ASSERT_EQ(layers.GetCount(), 2);
    EXPECT_EQ(layers.GetItemForIndex(1), third);
    EXPECT_EQ(layers.Remove(report.Front), 0);
    EXPECT_EQ(layers.Remove(report.Front), -1);
    EXPECT_EQ(layers.IndexOf(third), 0);
}

TEST_F(ppDesignLayerTest, LayerOptionsBindEndUsersOnly)
{
    TLayeredReport report;
    TppDesignLayer* layer = report.Layers->GetForeground();
    // The options are set on the layer but asked of the list, which holds no other layer than this
    // one. An option missing from the set, such as loRename, must come back as false.
    layer->SetLayerOptions(TppLayerOptions{loSelect, loVisible});
    EXPECT_FALSE(report.Layers->CheckLayerOption(loRename));
    EXPECT_TRUE(report.Layers->CheckLayerOption(loVisible));
    layer->SetComponentOptions(TppComponentOptions{coSelect});
    EXPECT_FALSE(report.Layers->CheckComponentOption(coMove));
}

// Saves a foreground with a header label, a line and a region holding a label, then loads it into
// reports that differ from the source. It checks what is replaced, what is kept, how names, owners
// and parents are settled, and that a second load does not pile up copies.
TEST_F(ppDesignLayerTest, ALayerFileCarriesItsComponentsIntoAnotherReport)
{
    TLayeredReport source;
    TppDesignLayer* layer = source.Layers->GetForeground();
    auto* label = source.Add<TppLabel>(btHeader, QStringLiteral("lblTitulo"));
    label->SetCaption(QStringLiteral("Proposta de preços"));
    auto* line = source.Add<TppLine>(btDetail, QStringLiteral("linSeparador"));
    line->SetPosition(lpLeft);
    auto* region = source.Add<TppRegion>(btDetail, QStringLiteral("rgnTotais"));
    auto* member = source.Add<TppLabel>(btDetail, QStringLiteral("lblTotal"));
    member->SetCaption(QStringLiteral("Total"));
    // The member now has the region as its parent but stays on the detail band as well. The band
    // therefore counts it as one of its own objects, which matters for the count of three after
    // loading.
    member->SetParent(region);

    TMemoryStream file;
    ppSaveDesignLayer(layer, file);
    // The constructor copies the bytes, so the text stays valid independently of the memory stream
    // and can be loaded several times below.
    const QByteArray text(static_cast<const char*>(file.Memory()), static_cast<int>(file.GetSize()));
    EXPECT_TRUE(text.startsWith("object ")) << text.left(40).toStdString();
    EXPECT_TRUE(text.contains("LayerType = ltBanded"));
    // The file is only written for the output folder. The loads that follow use the text held in
    // memory and do not depend on it.
    QFile output(TestOutput::FilePath(QStringLiteral("Foreground.ltm")));
    ASSERT_TRUE(output.open(QIODevice::WriteOnly));
    output.write(text);
    output.close();

    // Into another report whose header already has a "lblTitulo" on
    // another layer.
    TLayeredReport target;
    // This layer lies behind the foreground, which fixes the places checked later: the existing
    // label is object 0 on the header and the loaded one is object 1, on top of it.
    TppDesignLayer* other = target.Layers->Add(ltBanded);
    auto* existing = target.Add<TppLabel>(btHeader, QStringLiteral("lblTitulo"), other);
    target.Add<TppLabel>(btDetail, QStringLiteral("lblAntigo"));
    TppDesignLayer* into = target.Layers->GetForeground();
    // Every call wraps the bytes in a new stream, so each load starts reading at the beginning.
    const auto load = [&](const QByteArray& aBytes) {
        TBytesStream stream(aBytes);
        ppLoadDesignLayer(into, stream);
    };
    load(text);
    EXPECT_EQ(target.Form.FindComponent(QStringLiteral("lblAntigo")), nullptr) << "the layer's components are replaced";
    TppBand* header = target.Report->GetBand(btHeader);
    ASSERT_EQ(header->GetObjectCount(), 2);
    EXPECT_EQ(header->GetObject(0), existing) << "other layers keep theirs";
    auto* title = dynamic_cast<TppLabel*>(header->GetObject(1));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->GetCaption(), QStringLiteral("Proposta de preços"));
    EXPECT_NE(title->GetName(), QStringLiteral("lblTitulo")) << "a clashing name is made unique";
    EXPECT_EQ(title->GetOwner(), &target.Form);
    EXPECT_EQ(title->GetDesignLayer(), into);
    // The region's name is free in the target form, so it is kept and can be searched for. The
    // title above had to be found by its place on the band, because its name clashed and was
    // changed.
    auto* regionCopy = dynamic_cast<TppRegion*>(target.Form.FindComponent(QStringLiteral("rgnTotais")));
    ASSERT_NE(regionCopy, nullptr);
    EXPECT_EQ(regionCopy->GetBand(), target.Report->GetBand(btDetail));
    ASSERT_EQ(regionCopy->GetObjectCount(), 1);
    EXPECT_EQ(dynamic_cast<TppLabel*>(regionCopy->GetObject(0))->GetCaption(), QStringLiteral("Total"));
    auto* lineCopy = dynamic_cast<TppLine*>(target.Form.FindComponent(QStringLiteral("linSeparador")));
    ASSERT_NE(lineCopy, nullptr);
    EXPECT_EQ(lineCopy->GetPosition(), lpLeft);

    // Loading again replaces the region with its members.
    load(text);
    // The header still holds two labels: the one on the other layer and a single loaded title. Had
    // the first load's components stayed, there would be three here and more than three on the
    // detail band.
    ASSERT_EQ(header->GetObjectCount(), 2);
    EXPECT_EQ(target.Report->GetBand(btDetail)->GetObjectCount(), 3) << "line, region and its member";

    // The binary form reads the same.
    TLayeredReport binaryTarget;
    // The loader is not told which form it gets and has to recognise it from the bytes. The binary
    // data is made from the same text, so both forms describe the same layer.
    TBytesStream binary(ObjectTextToBinary(text));
    ppLoadDesignLayer(binaryTarget.Layers->GetForeground(), binary);
    EXPECT_NE(binaryTarget.Form.FindComponent(QStringLiteral("rgnTotais")), nullptr);
}

// A load that fails must leave the layer and its components as they were, while a readable file
// with unusable details is loaded as far as it fits the report.
TEST_F(ppDesignLayerTest, ForeignOrBrokenLayerFilesLeaveTheLayerAlone)
{
    TLayeredReport report;
    TppDesignLayer* layer = report.Layers->GetForeground();
    auto* label = report.Add<TppLabel>(btDetail, QStringLiteral("lblMantido"));
    // In order: a root object that is not a layer, a text that lacks its closing end, binary data
    // that stops after the class name, plain text that is no object at all, and empty input.
    const QByteArray cases[] = {
        QByteArray("object lblOutro: TppLabel\r\n  Caption = 'x'\r\nend\r\n"),
        QByteArray("object Camada: TppDesignLayer\r\n  UserName = 'Camada'\r\n"),
        QByteArray("TPF0\x0eTppDesignLayer"),
        QByteArray("not a stream"),
        QByteArray(),
    };
    for (const QByteArray& bytes : cases) {
        TBytesStream stream(bytes);
        // The same label object has to survive every failed load, still on its band and layer. The
        // old components may therefore not be removed before the whole file has proved readable.
        EXPECT_THROW(ppLoadDesignLayer(layer, stream), EFolioforgeError) << bytes.toStdString();
        EXPECT_EQ(label->GetBand(), report.Report->GetBand(btDetail)) << bytes.toStdString();
        EXPECT_EQ(label->GetDesignLayer(), layer);
    }

    // Components of a band the report lacks are dropped, stored values out
    // of range ignored.
    const QByteArray groupFile("object Camada: TppDesignLayer\r\n"
                               "  UserName = 'Camada'\r\n"
                               "  LayerType = ltBanded\r\n"
                               "  Index = 99\r\n"
                               "  Visible = False\r\n"
                               "  object lblGrupo: TppLabel\r\n"
                               "    BandType = 3\r\n"
                               "    GroupNo = 4\r\n"
                               "  end\r\n"
                               "  object lblDetalhe: TppLabel\r\n"
                               "    BandType = 4\r\n"
                               "  end\r\n"
                               "  object linSeparador: TppLine\r\n"
                               "    BandType = 4\r\n"
                               "    object lblDentro: TppLabel\r\n"
                               "      BandType = 4\r\n"
                               "    end\r\n"
                               "  end\r\n"
                               "end\r\n");
    TBytesStream stream(groupFile);
    ppLoadDesignLayer(layer, stream);
    // The label asks for a group band by its GroupNo, and this report has no groups, so there is
    // no band to put it on. Its neighbours on the detail band are loaded all the same.
    EXPECT_EQ(report.Form.FindComponent(QStringLiteral("lblGrupo")), nullptr);
    EXPECT_NE(report.Form.FindComponent(QStringLiteral("lblDetalhe")), nullptr);
    EXPECT_NE(report.Form.FindComponent(QStringLiteral("linSeparador")), nullptr);
    // The inner label names the same band as the line around it, so the band is not the reason it
    // is dropped. It is its parent, a line, that cannot take it.
    EXPECT_EQ(report.Form.FindComponent(QStringLiteral("lblDentro")), nullptr) << "a line holds no controls";
    EXPECT_EQ(layer->GetLayerType(), ltBanded);
    // Visible is a valid stored value and is taken over, unlike the index: 99 is no place in a
    // list of one layer, so the layer stays at 0, the last place.
    EXPECT_FALSE(layer->GetVisible());
    EXPECT_EQ(layer->GetIndex(), report.Layers->GetCount() - 1);
}

// Reaches the layers the way a script does, through the adapter registered for the class, with
// properties and methods given by name instead of through direct calls.
TEST_F(ppDesignLayerTest, ScriptsFindLayersByNameAndIndex)
{
    TLayeredReport report;
    ppCreatePageStyle(report.Report);
    TraRTTIClass adapter = TraRTTIClassRegistry::GetRTTIClass(TppDesignLayers::ClassInfo());
    ASSERT_NE(adapter, nullptr);
    EXPECT_EQ(adapter->ClassType(), TraTppDesignLayersRTTI::ClassInfo());
    int32_t count = 0;
    // The value is written through the pointer, so the variable must have the property's own type:
    // an int32_t for Count, and a TObject pointer for Foreground below. The page style's layer and
    // the foreground make the count two.
    ASSERT_TRUE(adapter->GetPropValue(report.Layers, QStringLiteral("Count"), &count));
    EXPECT_EQ(count, 2);
    TObject* foreground = nullptr;
    ASSERT_TRUE(adapter->GetPropValue(report.Layers, QStringLiteral("Foreground"), &foreground));
    EXPECT_EQ(foreground, report.Layers->GetForeground());

    // Items looks a layer up by user name without regard to case, ItemsByIndex by its place from
    // the back. An unknown name, or index 7 in a list of two, gives null as the result, while the
    // call itself still succeeds.
    const struct {
        const char* Method;
        TraValue Key;
        TppDesignLayer* Expected;
    } cases[] = {
        {"Items", TraValue(QStringLiteral("foreground")), report.Layers->GetForeground()},
        {"Items", TraValue(QStringLiteral("Nenhuma")), nullptr},
        {"ItemsByIndex", TraValue(int32_t(0)), report.Layers->GetDefaultPageLayer()},
        {"ItemsByIndex", TraValue(int32_t(7)), nullptr},
    };
    for (const auto& test : cases) {
        std::unique_ptr<TraParamList> params = adapter->GetParams(QLatin1String(test.Method));
        ASSERT_EQ(params->GetParamCount(), 2) << test.Method;
        // The parameter list holds pointers, not values: slot 0 points to the key and slot 1 to
        // where the result goes. The table is const, so the key is copied to a local, and both
        // locals must live until CallMethod returns.
        TraValue key = test.Key;
        TObject* result = nullptr;
        params->CreateValuePointer(0, &key);
        params->CreateValuePointer(1, &result);
        ASSERT_TRUE(adapter->CallMethod(report.Layers, QLatin1String(test.Method), true, params.get()));
        EXPECT_EQ(result, test.Expected) << test.Method << " " << test.Key.AsString().toStdString();
    }
}

// Builds its report by hand, because TLayeredReport asks for the layers in its constructor and
// this test starts with a report that has none. The label is on its band before any layer exists.
TEST_F(ppDesignLayerTest, TheReportOwnsItsLayersAndBandsNameTheDefaultOne)
{
    TComponent form(nullptr);
    auto* report = new TTestReport(&form);
    report->CreateDefaultBands();
    TppBand* detail = report->GetBand(btDetail);
    auto* label = new TppLabel(&form);
    label->SetBand(detail);
    EXPECT_EQ(detail->GetDefaultDesignLayer(), nullptr) << "no layers made by merely asking a band";
    EXPECT_FALSE(report->HasDesignLayers());

    TppDesignLayers* layers = report->GetDesignLayers();
    ASSERT_NE(layers, nullptr);
    EXPECT_EQ(layers->GetParent(), report);
    EXPECT_EQ(layers->GetOwner(), &form);
    // The layers are a child of the report while the form owns them, just as it owns the report.
    // Parent and owner are separate relations, and the replacement below changes only the parent.
    EXPECT_EQ(report->IndexOfChild(layers), 0);
    ASSERT_EQ(layers->GetCount(), 1);
    TppDesignLayer* foreground = layers->GetForeground();
    EXPECT_EQ(foreground->GetUserName(), QStringLiteral("Foreground"));
    EXPECT_EQ(detail->GetDefaultDesignLayer(), foreground);
    EXPECT_EQ(label->GetDesignLayer(), foreground) << "a component without layer lands on the default one";

    // The page style's components go to the page layer.
    ppCreatePageStyle(report);
    TppBand* style = report->GetBand(btPageStyle);
    ASSERT_NE(style, nullptr);
    ASSERT_NE(layers->GetDefaultPageLayer(), nullptr);
    EXPECT_EQ(style->GetDefaultDesignLayer(), layers->GetDefaultPageLayer());
    // Only the band is set here. The layer comes from the band's default, which for the page style
    // is the page layer and not the foreground.
    auto* watermark = new TppLabel(&form);
    watermark->SetBand(style);
    EXPECT_EQ(watermark->GetDesignLayer(), layers->GetDefaultPageLayer());

    // Other layers take the place of these, which go.
    const QString oldName = layers->GetName();
    auto* replacement = new TppDesignLayers(&form);
    replacement->SetName(QStringLiteral("NewLayers"));
    // Setting the parent is what triggers the exchange: the report takes the new layers and frees
    // the old ones. The old name was read beforehand for this reason, and layers and foreground
    // may not be used after this line.
    replacement->SetParent(report);
    EXPECT_EQ(report->GetDesignLayers(), replacement);
    EXPECT_EQ(form.FindComponent(oldName), nullptr);
    // Taking the parent away detaches the layers without freeing them, and HasDesignLayers does
    // not make new ones. The replacement is still alive, so it can be deleted by hand.
    replacement->SetParent(nullptr);
    EXPECT_FALSE(report->HasDesignLayers());
    delete replacement;
    delete report;
}

// A stored design: the report's layers come after its bands, and every
// component names its layer.
TEST_F(ppDesignLayerTest, LoadedComponentsFindTheirStoredLayers)
{
    // The reader creates objects from the class names in the stream, so the classes must be
    // registered before the first design is read.
    RegisterClasses({TTestReport::ClassInfo(), TDataModule::ClassInfo()});
    RegisterDesignLayerClasses();
    struct Case {
        const char* Name;
        QByteArray Layers;
        QStringList Expected; // the layer of lblFundo, then of lblFrente
    };
    const QByteArray twoLayers = "    object ppDesignLayers1: TppDesignLayers\n"
                                 "      object ppDesignLayer1: TppDesignLayer\n"
                                 "        UserName = 'Fundo'\n"
                                 "        LayerType = ltBanded\n"
                                 "        Index = 0\n"
                                 "      end\n"
                                 "      object ppDesignLayer2: TppDesignLayer\n"
                                 "        UserName = 'Foreground'\n"
                                 "        LayerType = ltBanded\n"
                                 "        Index = 1\n"
                                 "      end\n"
                                 "    end\n";
    const Case cases[] = {
        {"stored layers", twoLayers, {QStringLiteral("Fundo"), QStringLiteral("Foreground")}},
        // Without stored layers the report makes its default one; a name
        // that is not there leaves the component on the default layer.
        {"no stored layers", QByteArray(), {QStringLiteral("Foreground"), QStringLiteral("Foreground")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The labels come before the layers in the text, so at the moment a LayerName is read the
        // layer it names does not exist yet. The name has to be kept and resolved once the report
        // is complete.
        const QByteArray text = "object dmRelatorio: TDataModule\n"
                                "  object ppReport: TTestReport\n"
                                "    object ppDetailBand1: TppDetailBand\n"
                                "      object lblFundo: TppLabel\n"
                                "        LayerName = Fundo\n"
                                "      end\n"
                                "      object lblFrente: TppLabel\n"
                                "        LayerName = Foreground\n"
                                "      end\n"
                                "    end\n" +
                                c.Layers +
                                "  end\n"
                                "end\n";
        TBytesStream binary(ObjectTextToBinary(text));
        // Without an instance to fill, the reader creates the root itself and the caller owns it.
        // The report, bands, labels and layers are freed with the module at the end of each round.
        std::unique_ptr<TComponent> module(ReadComponentFromStream(binary, nullptr));
        auto* report = dynamic_cast<TTestReport*>(module->FindComponent(QStringLiteral("ppReport")));
        ASSERT_NE(report, nullptr);
        // This must hold before GetDesignLayers is called, since that call would make the layers
        // itself. It shows that loading creates the default layer even when the text stores none.
        ASSERT_TRUE(report->HasDesignLayers());
        for (int i = 0; i < 2; ++i) {
            auto* label = dynamic_cast<TppComponent*>(
                module->FindComponent(i == 0 ? QStringLiteral("lblFundo") : QStringLiteral("lblFrente")));
            ASSERT_NE(label, nullptr);
            auto* layer = dynamic_cast<TppDesignLayer*>(label->GetDesignLayer());
            ASSERT_NE(layer, nullptr);
            EXPECT_EQ(layer->GetUserName(), c.Expected[i]);
            // A matching user name is not enough: the layer must also belong to this report's own
            // list.
            EXPECT_EQ(layer->GetLayers(), report->GetDesignLayers());
        }
        EXPECT_EQ(report->GetDesignLayers()->GetForeground()->GetUserName(), QStringLiteral("Foreground"))
            << "the stored order holds";

        // Written back, the layers follow the bands and the names stay.
        TBytesStream stored;
        // The module is written in binary form and turned back into text, so that the order of the
        // objects and the layer names can be searched for directly.
        WriteComponentToStream(stored, module.get());
        const QByteArray written = ObjectBinaryToText(stored.GetBytes());
        EXPECT_LT(written.indexOf("TppDetailBand"), written.indexOf("TppDesignLayers")) << written.toStdString();
        EXPECT_TRUE(written.contains("LayerName = Foreground")) << written.toStdString();
    }
}

TEST_F(ppDesignLayerTest, NewComponentsStackOnTopOfTheSelectedLayerAndMovesStayInTheirLayer)
{
    TLayeredReport report;
    TppBand* detail = report.Report->GetBand(btDetail);
    TppDesignLayer* back = report.Layers->Add(ltBanded);
    // Joins the names of the band's objects from bottom to top, so the stacking can be compared as
    // one short string.
    const auto order = [&] {
        QStringList names;
        for (int32_t i = 0; i < detail->GetObjectCount(); ++i)
            names << detail->GetObject(i)->GetName();
        return names.join(u' ');
    };
    auto* front = report.Add<TppLabel>(btDetail, QStringLiteral("front"));
    report.Layers->SetSelectedItem(back);
    auto* first = report.Add<TppLabel>(btDetail, QStringLiteral("first"), back);
    EXPECT_EQ(order(), QStringLiteral("first front")) << "the first of a lower layer goes below the others";
    report.Add<TppLabel>(btDetail, QStringLiteral("second"), back);
    EXPECT_EQ(order(), QStringLiteral("first second front"));

    // Forward moves stop at the top of the layer, backward ones at its bottom.
    first->BringToFront();
    // Back holds first and second, and front lies above them on the foreground. First passes
    // second but stops below front, because a component cannot leave the range of its layer.
    EXPECT_EQ(order(), QStringLiteral("second first front"));
    // Front is alone on its layer, so the top and bottom of its range are the same place and
    // nothing moves.
    front->SendToBack();
    EXPECT_EQ(order(), QStringLiteral("second first front"));
    // Asks for second to go from 0 to 2, the place of front. The move ends at 1, the top of the
    // back layer, so first drops to 0 and front keeps its place.
    detail->MoveObject(0, 2);
    EXPECT_EQ(order(), QStringLiteral("first second front"));

    // The page style takes its components on the page layer even while a
    // band layer is selected.
    ppCreatePageStyle(report.Report);
    auto* watermark = new TppLabel(&report.Form);
    watermark->SetBand(report.Report->GetBand(btPageStyle));
    // The selection was still the back layer before the page style was made. It has now changed to
    // the page layer, and the label follows although no layer was set for it.
    EXPECT_EQ(report.Layers->GetSelectedItem(), report.Layers->GetDefaultPageLayer());
    EXPECT_EQ(watermark->GetDesignLayer(), report.Layers->GetDefaultPageLayer());
}

TEST_F(ppDesignLayerTest, AComponentMovedToAnotherLayerLeavesItsContainerAndTopsItsNewLayer)
{
    TLayeredReport report;
    TppBand* detail = report.Report->GetBand(btDetail);
    TppDesignLayer* back = report.Layers->Add(ltBanded);
    auto* region = report.Add<TppRegion>(btDetail, QStringLiteral("rgnTotais"));
    auto* member = report.Add<TppLabel>(btDetail, QStringLiteral("lblTotal"));
    member->SetParent(region);
    report.Add<TppLabel>(btDetail, QStringLiteral("lblOutro"), back);
    // Lists the band's objects from bottom to top. Members of a region appear here too, since the
    // band counts them along with the region itself.
    const auto order = [&] {
        QStringList names;
        for (int32_t i = 0; i < detail->GetObjectCount(); ++i)
            names << detail->GetObject(i)->GetName();
        return names.join(u' ');
    };
    ASSERT_EQ(order(), QStringLiteral("lblOutro rgnTotais lblTotal"));

    // The region takes its members to its new layer.
    region->SetDesignLayer(back);
    // Members always share the layer of their region, so moving the region moves them too. The
    // member keeps its parent because both end up on the same layer.
    EXPECT_EQ(member->GetDesignLayer(), back);
    EXPECT_EQ(member->GetParent(), region);
    region->SetDesignLayer(report.Layers->GetForeground());
    ASSERT_EQ(member->GetDesignLayer(), report.Layers->GetForeground());

    // Moving the member alone would put it on another layer than its region. It therefore leaves
    // the region, gets the band as its parent and goes on top of the back layer, above lblOutro
    // but still below the region on the foreground.
    member->SetDesignLayer(back);
    EXPECT_EQ(member->GetParent(), detail);
    EXPECT_EQ(member->GetRegion(), nullptr);
    EXPECT_EQ(order(), QStringLiteral("lblOutro lblTotal rgnTotais"));
}

TEST_F(ppDesignLayerTest, LayersBandsAndGroupsFollowTheReportToItsNewOwner)
{
    TLayeredReport report;
    auto* label = report.Add<TppLabel>(btHeader, QStringLiteral("lblTitulo"));
    auto* group = new TppGroup(&report.Form);
    group->SetReport(report.Report);
    TppDesignLayer* back = report.Layers->Add(ltBanded);
    // After the change of owner this component frees the report and what moved with it. It is
    // declared after the fixture struct and so is destroyed first, leaving the old form nothing of
    // the report to free again.
    TComponent other(nullptr);
    report.Report->ChangeOwner(&other);
    EXPECT_EQ(report.Report->GetOwner(), &other);
    EXPECT_EQ(report.Layers->GetOwner(), &other);
    EXPECT_EQ(back->GetOwner(), &other);
    EXPECT_EQ(report.Layers->GetForeground()->GetOwner(), &other);
    EXPECT_EQ(group->GetOwner(), &other);
    EXPECT_EQ(report.Report->GetBand(btHeader)->GetOwner(), &other);
    EXPECT_EQ(label->GetOwner(), &other);
    // The template's root is the report's owner, so it has to change along with it.
    EXPECT_EQ(report.Report->GetTemplate()->GetRoot(), &other);
}

// The layer's template keeps its layer file: saved and loaded by file name
// like a report's template, and New gives the layer back a new layer's state.
TEST_F(ppDesignLayerTest, TheLayersTemplateSavesLoadsAndRenewsTheLayer)
{
    TLayeredReport source;
    TppDesignLayer* layer = source.Layers->GetForeground();
    source.Add<TppLabel>(btHeader, QStringLiteral("lblTitulo"))->SetCaption(QStringLiteral("Proposta"));
    // A set that differs from a new layer's options, so that it can be told apart both after
    // loading and after New.
    layer->SetLayerOptions({loSelect});
    TppDesignLayerTemplate* layerTemplate = layer->GetTemplate();
    EXPECT_EQ(layerTemplate->GetFileExtension(), QStringLiteral("ltm"));
    EXPECT_EQ(layerTemplate->GetFileFilter(), QStringLiteral("Design layer (*.ltm)|*.ltm"));
    const QString path = TestOutput::FilePath(QStringLiteral("Template.ltm"));
    // File name and format have to be set before Save, which takes no arguments and works from
    // these settings.
    layerTemplate->SetFileName(path);
    layerTemplate->SetFormat(ftBinary);
    layerTemplate->Save();

    TLayeredReport target;
    TppDesignLayer* into = target.Layers->GetForeground();
    target.Add<TppLabel>(btDetail, QStringLiteral("lblAntigo"));
    // The loading template is given the file name but no format, although the file was saved as
    // binary.
    into->GetTemplate()->SetFileName(path);
    into->GetTemplate()->Load();
    EXPECT_EQ(target.Form.FindComponent(QStringLiteral("lblAntigo")), nullptr) << "the file's components replace the layer's";
    auto* title = dynamic_cast<TppLabel*>(target.Form.FindComponent(QStringLiteral("lblTitulo")));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->GetBand(), target.Report->GetBand(btHeader));
    EXPECT_EQ(title->GetCaption(), QStringLiteral("Proposta"));
    EXPECT_EQ(into->GetLayerOptions(), TppLayerOptions{loSelect});
    // The loading state is set on the layer only while the file is read. If it stayed, later
    // changes would still be treated as part of a load.
    EXPECT_FALSE(into->GetDesignState().Contains(pppcTemplateLoading));

    // New empties the layer and resets its options to the full set, but keeps its type: a band
    // layer does not become a page layer and brings no page style. The title pointer dangles after
    // this call.
    into->GetTemplate()->New();
    EXPECT_EQ(target.Form.FindComponent(QStringLiteral("lblTitulo")), nullptr);
    EXPECT_EQ(into->GetLayerOptions(), (TppLayerOptions{loSelect, loRename, loVisible, loDelete, loLoad, loSave}));
    EXPECT_EQ(into->GetLayerType(), ltBanded) << "a band layer stays one";
    EXPECT_EQ(target.Report->GetBand(btPageStyle), nullptr);
}

// A layer goes out through the save dialog as a text file under the report
// template's settings, and comes into another report through the open
// dialog, which marks that report changed; a cancelled dialog does
// nothing, and the template's place comes back either way.
TEST_F(ppDesignLayerTest, LayersGoOutAndComeInThroughTheFileDialogs)
{
    // A file left from an earlier run would make the check after the cancelled dialog fail, so the
    // path is cleared first.
    const QString path = TestOutput::FilePath(QStringLiteral("Exported.ltm"));
    QFile::remove(path);
    std::vector<TDialogRequest> asked;
    bool confirm = false;
    // Answers the dialogs in place of a user and records each request. It captures the locals by
    // reference, so confirm can be switched between two calls without installing another answerer.
    const TDialogAnswerer previous = TDialogSeam::SetAnswerer([&](const TDialogRequest& aRequest) {
        asked.push_back(aRequest);
        return TDialogAnswer(confirm ? mrOk : mrCancel, path);
    });
    // Puts the earlier answerer back even when an ASSERT leaves the test early. The guard is
    // declared after the locals the answerer refers to, so it runs before they are destroyed.
    const auto restore = qScopeGuard([&previous] { TDialogSeam::SetAnswerer(previous); });

    TLayeredReport source;
    source.Add<TppLabel>(btHeader, QStringLiteral("lblTitulo"))->SetCaption(QStringLiteral("Proposta"));
    // The report's template is set to binary so that the check on the exported file means
    // something: a layer export must come out as text regardless of this setting.
    source.Report->GetTemplate()->SetFormat(ftBinary);
    TppDesignLayerTemplate* exporter = source.Layers->GetForeground()->GetTemplate();
    exporter->ExportToFile();
    EXPECT_FALSE(QFile::exists(path)) << "cancelled";
    confirm = true;
    exporter->Export();

    // Both the cancelled and the confirmed call reached the dialog, which shows that ExportToFile
    // and Export each ask for a file name. The name offered is the layer's user name.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].Kind, dkSaveFile);
    EXPECT_EQ(asked[0].FileName, source.Layers->GetForeground()->GetUserName());
    EXPECT_EQ(exporter->GetSaveTo(), stFile);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("object ")) << "a layer file is text";

    TLayeredReport target;
    // The place is set to the database so that it differs from the file used by the import. If the
    // import did not restore it, the last check would find stFile.
    target.Report->GetTemplate()->SetSaveTo(stDatabase);
    // Cleared right before the import, so that a true value afterwards can only come from the
    // import and not from building the report.
    target.Report->SetModified(false);
    TppDesignLayerTemplate* importer = target.Layers->GetForeground()->GetTemplate();
    importer->ImportFromFile();

    EXPECT_EQ(asked.back().Kind, dkOpenFile);
    auto* title = dynamic_cast<TppLabel*>(target.Form.FindComponent(QStringLiteral("lblTitulo")));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->GetCaption(), QStringLiteral("Proposta"));
    EXPECT_TRUE(target.Report->GetModified());
    EXPECT_EQ(importer->GetSaveTo(), stDatabase) << "the report template's place, taken for the call";
}

// While the report reads a template its bands and layers are replaced
// wholesale: the page style and the page layers leave each other alone
// then, and follow each other again afterwards.
TEST_F(ppDesignLayerTest, WhileATemplateLoadsThePageStyleAndThePageLayersLeaveEachOtherAlone)
{
    struct TOutcome {
        int32_t PageLayers;
        bool PageStyle;
    };
    // Each road is run twice, with the result expected in normal use and the one expected while a
    // template loads. In normal use both sides change together; while loading only the side acted
    // on changes, as in {1, false} when the style alone is freed.
    const struct {
        const char* Road;
        bool WithPageLayer;
        std::function<void(TLayeredReport&)> Act;
        TOutcome Idle, Loading;
    } roads[] = {
        {"page style freed", true, [](TLayeredReport& r) { ppFreePageStyle(r.Report); }, {0, false}, {1, false}},
        {"page layer freed", true, [](TLayeredReport& r) { delete r.Layers->GetDefaultPageLayer(); }, {0, false},
         {0, true}},
        {"page style made", false, [](TLayeredReport& r) { ppCreatePageStyle(r.Report); }, {1, true}, {0, true}},
    };
    for (const auto& road : roads)
        for (const bool loading : {false, true}) {
            TLayeredReport report;
            // The page layer is added before the loading state is set, so it still brings the page
            // style with it. The two roads that free something therefore start with both in place.
            if (road.WithPageLayer)
                report.Layers->Add(ltPage);
            if (loading)
                report.Report->DSInclude(TppDesignStates{pppcTemplateLoading});
            road.Act(report);
            // The state is taken off before the results are read, so both runs are checked under
            // normal conditions. In the idle run it was never set and this has no effect.
            report.Report->DSExclude(TppDesignStates{pppcTemplateLoading});
            const TOutcome& expected = loading ? road.Loading : road.Idle;
            const std::string name = road.Road + std::string(loading ? ", loading" : "");
            EXPECT_EQ(report.Layers->GetPageLayerCount(), expected.PageLayers) << name;
            EXPECT_EQ(report.Report->GetBand(btPageStyle) != nullptr, expected.PageStyle) << name;
        }
}
