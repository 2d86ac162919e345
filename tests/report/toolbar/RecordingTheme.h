#pragma once
// A theme for tests: it logs every call with the records it was given and
// paints plain, distinct colours, so tests can check what a control asked
// for and screenshots show where each part went. Metrics answer from
// tables the test may change.

#include "report/toolbar/ppWKVThemes.h"

#include <QString>
#include <QStringList>

#include <map>

class TRecordingTheme : public TppWKVTheme {
public:
    explicit TRecordingTheme(const QString& aName);
    ~TRecordingTheme() override;

    // The calls of every recording theme alive, in order.
    static QStringList& Log();
    // The metrics every recording theme answers (index to value).
    static std::map<int32_t, int32_t>& IntegerMetrics();
    static std::map<int32_t, int32_t> DefaultIntegerMetrics();
    static std::map<int32_t, bool>& BooleanMetrics();
    static int32_t& ShadowType();
    // The border of a floating view (3 on each side unless a test changes it).
    static TPoint& FloatingBorder();
    // The colour of a view (the recording theme's own unless a test changes it).
    static TColor& ViewColorAnswer();
    // How many recording themes were made and freed so far.
    static int32_t& Created();
    static int32_t& Freed();

    TPoint GetImageOffset(TCanvas& canvas, const TppWKVItemInfo& itemInfo, TCustomImageList* imageList) override;
    TColor GetItemColor(const TppWKVItemInfo& itemInfo) override;
    TColor GetItemTextColor(const TppWKVItemInfo& itemInfo) override;
    TColor GetItemImageBackground(const TppWKVItemInfo& itemInfo) override;
    void GetMargins(int32_t marginID, TppWKVMargins& margins) override;
    int32_t GetPopupShadowType() override;
    void GetViewBorder(int32_t viewType, TPoint& border) override;
    TColor GetViewColor(int32_t viewType) override;
    void GetViewMargins(int32_t viewType, TppWKVMargins& margins) override;
    void PaintBackgnd(TCanvas& canvas, const TRect& aDockRect, const TRect& aRect, const TRect& aClipRect,
                      TColor aColor, bool transparent, int32_t aViewType) override;
    void PaintButton(TCanvas& canvas, const TRect& aRect, const TppWKVItemInfo& itemInfo) override;
    void PaintCaption(TCanvas& canvas, const TRect& aRect, const TppWKVItemInfo& itemInfo, const QString& aCaption,
                      uint32_t aFormat, bool rotated) override;
    void PaintCheckMark(TCanvas& canvas, TRect& aRect, const TppWKVItemInfo& itemInfo) override;
    void PaintChevron(TCanvas& canvas, TRect& aRect, const TppWKVItemInfo& itemInfo) override;
    void PaintEditFrame(TCanvas& canvas, const TRect& aRect, TppWKVItemInfo& itemInfo,
                        const TppWKVEditInfo& editInfo) override;
    void PaintEditButton(TCanvas& canvas, const TRect& aRect, TppWKVItemInfo& itemInfo,
                         TppWKVEditBtnInfo& buttonInfo) override;
    void PaintDock(TCanvas& canvas, const TRect& clientRect, const TRect& dockRect, int32_t dockPosition) override;
    void PaintDockPanelNCArea(TCanvas& canvas, TRect& r, const TppWKVDockPanelInfo& dockPanelInfo) override;
    void PaintDropDownArrow(TCanvas& canvas, const TRect& aRect, const TppWKVItemInfo& itemInfo) override;
    void PaintFloatingBorder(TCanvas& canvas, const TRect& aRect, const TppWKVWindowInfo& windowInfo) override;
    void PaintFrame(TCanvas& canvas, const TRect& aRect, const TppWKVItemInfo& itemInfo) override;
    void PaintImage(TCanvas& canvas, TRect& aRect, const TppWKVItemInfo& itemInfo, TCustomImageList* imageList,
                    int32_t imageIndex) override;
    void PaintMDIButton(TCanvas& canvas, TRect& aRect, const TppWKVItemInfo& itemInfo, uint32_t buttonKind) override;
    void PaintMenuItem(TCanvas& canvas, const TRect& aRect, TppWKVItemInfo& itemInfo) override;
    void PaintMenuItemFrame(TCanvas& canvas, const TRect& aRect, const TppWKVItemInfo& itemInfo) override;
    void PaintPageScrollButton(TCanvas& canvas, const TRect& aRect, int32_t buttonType, bool hot) override;
    void PaintPopupNCArea(TCanvas& canvas, TRect& r, const TppWKVPopupInfo& popupInfo) override;
    void PaintSeparator(TCanvas& canvas, TRect& aRect, TppWKVItemInfo& itemInfo, bool horizontal,
                        bool lineSeparator) override;
    void PaintToolbarNCArea(TCanvas& canvas, TRect& r, const TppWKVToolbarInfo& windowInfo) override;
    void PaintFrameControl(TCanvas& canvas, TRect& r, int32_t kind, int32_t state, void* params) override;
    void PaintStatusBar(TCanvas& canvas, TRect& r, int32_t part) override;
    int32_t GetIntegerMetrics(int32_t index) override;
    bool GetBooleanMetrics(int32_t index) override;
    void WKVMessage(TMessage& message) override;

private:
    void Record(const QString& call);
};

// "ViewType=0x1001 Options=0x21 Enabled Pushed Hover=2 ..." for the log.
QString DescribeItemInfo(const TppWKVItemInfo& info);
QString DescribeRect(const TRect& r);
