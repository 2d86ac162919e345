/*
 * Turns measured viewer sizes into rectangles, visibility flags and total sizes for one view.
 * Visibility is settled first, then lengths are summed, viewers that don't fit go behind the
 * chevron, and a moving cursor places the rest line by line. The finished picture is then
 * mirrored, cut to the height limit and completed with line breaks and the chevron. All steps work
 * on one shared result and a running total length, so each relies on what the earlier ones left
 * there and their order can't be changed freely.
 */
#include "report/toolbar/ppWKDLayout.h"

#include <algorithm>

namespace {

class TLayout {
public:
    TLayout(const std::vector<TppWKLayoutInput>& items, const TppWKLayoutParams& params)
        : FItems(items), FParams(params), FVertical(params.Orientation == wkvoVertical)
    {
        // One record per item at the same index; every step relies on this pairing.
        FResult.Records.resize(items.size());
        // The total starts at the requested minimum and only grows while viewers are placed;
        // LimitHeight alone may cut it.
        FResult.TotalSize = {std::max(0, params.MinTotalSize.X), std::max(0, params.MinTotalSize.Y)};
    }

    TppWKLayoutResult Run()
    {
        DecideVisibility();
        HideTrailingSeparators();
        Measure();
        HideBehindChevron();
        // Hiding viewers for the chevron can leave a separator at the end again. The first call
        // ran before Measure, which restarts FTotalLength at zero, while this one has to keep that
        // total right.
        HideTrailingSeparators();
        // Taken before Position, which stretches viewers and turns separators into line breaks.
        // The length in BaseSize was set by Measure and still counts what went behind the chevron;
        // the thickness covers only the viewers left.
        int32_t across = 0;
        for (size_t i = 0; i < Count(); ++i)
            if (Rec(i).Show)
                across = std::max(across, Across(Rec(i).R));
        (FVertical ? FResult.BaseSize.X : FResult.BaseSize.Y) = across;
        Position();
        // Uses FFlowEnd instead of TotalSize, because a wrapped layout has already widened
        // TotalSize to the wrap offset.
        FResult.FlowLength = std::max(FFlowEnd, 0) + (FVertical ? FParams.Margins.Bottom : FParams.Margins.Right);
        // The cursor started at the left and top margins, so only the far margins are missing.
        // They must be in before Mirror, which flips around the full width.
        FResult.TotalSize.X += FParams.Margins.Right;
        FResult.TotalSize.Y += FParams.Margins.Bottom;
        // Columns of a vertical view are built from left to right; flipping them puts the first
        // column at the right.
        if (FVertical)
            Mirror();
        // Must precede StretchLineBreaks and PlaceChevron, which read the final TotalSize.
        LimitHeight();
        if (FParams.IsToolbar)
            StretchLineBreaks();
        PlaceChevron();
        if (FResult.BaseSize.X == 0 || FResult.BaseSize.Y == 0) {
            FResult.BaseSize = {ppWKMinViewWidth, ppWKMinViewHeight};
            FResult.TotalSize.X = std::max(FResult.TotalSize.X, ppWKMinViewWidth);
            FResult.TotalSize.Y = std::max(FResult.TotalSize.Y, ppWKMinViewHeight);
        }
        return std::move(FResult);
    }

private:
    size_t Count() const { return FItems.size(); }
    TppWKLayoutRecord& Rec(size_t i) { return FResult.Records[i]; }
    const TppWKLayoutInput& Item(size_t i) const { return FItems[i]; }
    bool IsSeparator(size_t i) const { return Item(i).Kind == lkSeparator; }
    int32_t Along(const TRect& r) const { return FVertical ? r.Height() : r.Width(); }
    int32_t Across(const TRect& r) const { return FVertical ? r.Width() : r.Height(); }
    int32_t& AlongOf(TPoint& p) const { return FVertical ? p.Y : p.X; }

    // Separators show only after a shown non-separator. Starting with prevSeparator true drops a
    // leading one, and hidden items leave the flag alone: separator, A, separator, hidden B,
    // separator, C becomes A, separator, C. The chevron stays hidden until PlaceChevron.
    void DecideVisibility()
    {
        bool prevSeparator = true;
        for (size_t i = 0; i < Count(); ++i) {
            auto& rec = Rec(i);
            switch (Item(i).Kind) {
            case lkChevron:
                break;
            case lkControl:
                rec.Show = Item(i).Visible && !FParams.ChevronPopup;
                if (rec.Show)
                    prevSeparator = false;
                break;
            case lkEmbeddedGroup:
                // Outside customizing the group itself takes no place; while customizing it is
                // treated like an ordinary item.
                if (!FParams.Customizing)
                    break;
                [[fallthrough]];
            default:
                rec.Show = Item(i).Visible;
                if (rec.Show && IsSeparator(i) && prevSeparator)
                    rec.Show = false;
                if (rec.Show)
                    prevSeparator = IsSeparator(i);
            }
        }
    }

    // Walks back from the end and stops at the first shown viewer that is not a separator.
    void HideTrailingSeparators()
    {
        for (size_t i = Count(); i-- > 0;) {
            if (!Rec(i).Show)
                continue;
            if (!IsSeparator(i))
                break;
            Rec(i).Show = false;
            FTotalLength -= Along(Rec(i).R);
        }
    }

    // Needs two passes, since the shared width is known only after all sharing viewers were seen.
    // Widths 40 and 60 that share both become 60, so a horizontal view counts 120 for them, not
    // 100.
    void Measure()
    {
        int32_t sharedWidth = 0;
        for (size_t i = 0; i < Count(); ++i) {
            auto& rec = Rec(i);
            if (!rec.Show)
                continue;
            rec.R = Rect(0, 0, std::max(0, Item(i).Width), std::max(0, Item(i).Height));
            if (Item(i).SharesWidth && Item(i).Kind != lkControl) {
                rec.SameWidth = true;
                sharedWidth = std::max(sharedWidth, rec.R.Right);
            }
        }
        FTotalLength = 0;
        for (size_t i = 0; i < Count(); ++i) {
            auto& rec = Rec(i);
            if (rec.SameWidth)
                rec.R.Right = sharedWidth;
            if (rec.Show)
                FTotalLength += Along(rec.R);
        }
        AlongOf(FResult.BaseSize) = FTotalLength;
    }

    size_t ShownNonSeparators() const
    {
        size_t n = 0;
        for (size_t i = 0; i < Count(); ++i)
            if (FResult.Records[i].Show && !IsSeparator(i))
                ++n;
        return n;
    }

    // Once Measure has run, viewers must be hidden through here or with the same subtraction, or
    // FTotalLength no longer matches the shown ones.
    void Hide(size_t i)
    {
        Rec(i).Show = false;
        FTotalLength -= Along(Rec(i).R);
    }

    // Priority lists the most important first, so it is searched from the back. A negative or too
    // large index fails the range test, as the cast makes a negative one huge. If the list holds
    // no shown viewer the answer is -1, even when unlisted viewers still show.
    int LowestPriorityCandidate() const
    {
        if (!FParams.Priority.empty()) {
            for (auto it = FParams.Priority.rbegin(); it != FParams.Priority.rend(); ++it) {
                const auto i = static_cast<size_t>(*it);
                if (i < Count() && FResult.Records[i].Show && !IsSeparator(i))
                    return *it;
            }
            return -1;
        }
        for (size_t i = Count(); i-- > 0;)
            if (FResult.Records[i].Show && !IsSeparator(i))
                return static_cast<int>(i);
        return -1;
    }

    // Hides viewers until the rest plus the chevron fit. Three viewers of 30 with ChevronOffset 80
    // and ChevronSize 10 total 90, so the chevron is active and FLimit is 70; hiding one leaves 60
    // and the loop ends.
    void HideBehindChevron()
    {
        FChevron = -1;
        for (size_t i = 0; i < Count(); ++i)
            if (Item(i).Kind == lkChevron)
                FChevron = static_cast<int>(i);
        FResult.ChevronActive = FChevron >= 0 && FParams.ChevronOffset > 0 && FParams.ChevronOffset < FTotalLength;
        if (!FResult.ChevronActive)
            return;
        FLimit = FParams.ChevronOffset - FParams.ChevronSize;
        while (FLimit < FTotalLength) {
            // The last non-separator stays, even if it alone is longer than the limit.
            if (ShownNonSeparators() < 2)
                break;
            int last = -1;
            for (size_t i = Count(); i-- > 0;)
                if (Rec(i).Show) {
                    last = static_cast<int>(i);
                    break;
                }
            // A separator at the end goes before any real viewer is given up, and it is not marked
            // OffEdge.
            if (last >= 0 && IsSeparator(static_cast<size_t>(last))) {
                Hide(static_cast<size_t>(last));
            } else {
                const int victim = LowestPriorityCandidate();
                if (victim < 0)
                    break;
                const auto v = static_cast<size_t>(victim);
                Hide(v);
                Rec(v).OffEdge = true;
                // Controls never show in a chevron popup, as DecideVisibility sees to, so hiding
                // one gives that popup nothing to offer.
                if (Item(v).Kind != lkControl)
                    FResult.ChevronHasItems = true;
            }
            // The hidden viewer may have stood between two separators or before the first one.
            // Removing the surplus now shortens the total before another victim is chosen.
            bool prevSeparator = true;
            for (size_t i = 0; i < Count(); ++i) {
                if (!Rec(i).Show)
                    continue;
                if (IsSeparator(i) && prevSeparator) {
                    Hide(i);
                    continue;
                }
                prevSeparator = IsSeparator(i);
            }
        }
    }

    // The length of the shown viewers after i up to the next separator.
    int32_t LengthToNextSeparator(size_t i)
    {
        int32_t length = 0;
        for (size_t j = i + 1; j < Count(); ++j) {
            if (!Rec(j).Show)
                continue;
            if (IsSeparator(j))
                break;
            length += Along(Rec(j).R);
        }
        return length;
    }

    void Position()
    {
        const auto& m = FParams.Margins;
        FWrap = FParams.WrapOffset;
        // Zero or less means no wrapping. A positive offset stays at least 1, so a large margin
        // can't switch wrapping off.
        if (FWrap > 0)
            FWrap = std::max(1, FWrap - m.Right);
        FX = m.Left;
        FY = m.Top;
        bool prevToolbarSize = FParams.IsToolbar;
        for (size_t i = 0; i < Count(); ++i) {
            if (!Rec(i).Show || static_cast<int>(i) == FChevron)
                continue;
            const bool toolbarSize = Item(i).ToolbarSize;
            // The first menu-size viewer after toolbar-size ones starts at the left margin, below
            // everything placed so far.
            if (prevToolbarSize && !toolbarSize) {
                FX = m.Left;
                FY = FResult.TotalSize.Y;
            }
            prevToolbarSize = toolbarSize;
            Place(i);
            auto& r = Rec(i).R;
            // A separator that broke the line has no length along the axis, so this adds nothing
            // to the cursor Place has already moved on.
            if (toolbarSize && !FVertical)
                FX += r.Width();
            else
                FY += r.Height();
            FResult.TotalSize.X = std::max(FResult.TotalSize.X, r.Right);
            FResult.TotalSize.Y = std::max(FResult.TotalSize.Y, r.Bottom);
        }
        if (FLineStart >= 0)
            FinishLine(Count() - 1, true);
    }

    void MoveTo(TRect& r, int32_t x, int32_t y)
    {
        r = Bounds(x, y, r.Width(), r.Height());
    }

    // Puts viewer i at the cursor, first starting a new line if it doesn't fit. The caller
    // advances the cursor by the viewer's size afterwards.
    void Place(size_t i)
    {
        auto& rec = Rec(i);
        if (FLineStart < 0) {
            FLineStart = static_cast<int>(i);
            FLineWidth = FLineHeight = 0;
        }
        const int32_t pos = FVertical ? FY : FX;
        bool separatorBreak = false;
        if (FWrap > 0 && pos > 0) {
            const int32_t end = pos + Along(rec.R);
            // A separator breaks the line when the group after it won't fit, or when its own group
            // already wrapped and breaking is allowed. With FWrap 100, a separator ending at 66
            // breaks before a group of 40 (106) but not before one of 30 (96).
            if (IsSeparator(i) && ((FGroupWrapped && !Item(i).NoLineBreak) || end + LengthToNextSeparator(i) > FWrap)) {
                NewLine();
                // Copied because FinishLine resets both fields to zero.
                const int32_t lineWidth = FLineWidth, lineHeight = FLineHeight;
                if (i > 0)
                    FinishLine(i - 1, false);
                // The separator belongs to neither line, so FinishLine won't centre or stretch it.
                FLineStart = static_cast<int>(i) + 1;
                if (FVertical) {
                    FY = 0;
                    FX += lineWidth;
                    rec.R = Rect(0, 0, ppWKLineBreakSize, 0);
                } else {
                    FX = 0;
                    FY += lineHeight;
                    rec.R = Rect(0, 0, 0, ppWKLineBreakSize);
                }
                rec.LineBreak = true;
                separatorBreak = true;
            } else if (end > FWrap) {
                // Only non-separators get here: a separator whose end lies past FWrap has already
                // met the test above.
                NewLine();
                if (FVertical) {
                    FY = FParams.Margins.Top;
                    FX += FLineWidth;
                } else {
                    FX = FParams.Margins.Left;
                    FY += FLineHeight;
                }
                FGroupWrapped = true;
                if (i > 0)
                    FinishLine(i - 1, false);
                FLineStart = static_cast<int>(i);
            }
        }
        FLineHeight = std::max(FLineHeight, rec.R.Height());
        FLineWidth = std::max(FLineWidth, rec.R.Width());
        MoveTo(rec.R, std::max(FX, 0), std::max(FY, 0));
        if (separatorBreak) {
            if (FVertical) {
                FY = FParams.Margins.Top;
                FX += ppWKLineBreakSize;
            } else {
                FX = FParams.Margins.Left;
                FY += ppWKLineBreakSize;
            }
            FGroupWrapped = false;
        }
    }

    void NewLine()
    {
        FWrapped = true;
        ++FResult.WrappedLines;
    }

    void FinishLine(size_t last, bool isLastLine)
    {
        // In a horizontal view with WrapOffset 200 and a right margin of 2, FWrap is 198 and Run
        // adds the 2 back. A chevron popup keeps the width of its contents.
        if (FWrapped && !FParams.ChevronPopup)
            AlongOf(FResult.TotalSize) = std::max(AlongOf(FResult.TotalSize), FWrap);
        const size_t first = static_cast<size_t>(std::max(FLineStart, 0));
        for (size_t j = first; j <= last && j < Count(); ++j) {
            auto& rec = Rec(j);
            if (!rec.Show || static_cast<int>(j) == FChevron)
                continue;
            if (FParams.IsToolbar) {
                TPoint lineSize{FLineWidth, FLineHeight};
                // A single docked line fills the whole thickness, minimum included: in a row 30
                // high, a viewer 22 high moves down by 4.
                if (isLastLine && !FWrapped && FParams.Orientation != wkvoFloating)
                    lineSize = FResult.TotalSize;
                const bool stretch = IsSeparator(j) || Item(j).Stretch;
                if (FVertical) {
                    if (stretch)
                        rec.R.Right = rec.R.Left + lineSize.X;
                    else
                        MoveTo(rec.R, rec.R.Left + (lineSize.X - rec.R.Width()) / 2, rec.R.Top);
                } else {
                    if (stretch)
                        rec.R.Bottom = rec.R.Top + lineSize.Y;
                    else
                        MoveTo(rec.R, rec.R.Left, rec.R.Top + (lineSize.Y - rec.R.Height()) / 2);
                }
            } else if (!Item(j).ToolbarSize) {
                rec.R.Right = rec.R.Left + FLineWidth;
            }
        }
        // Measured before AlignRight, so the gap it opens does not count as flow.
        for (size_t j = first; j <= last && j < Count(); ++j)
            if (Rec(j).Show && !Rec(j).LineBreak && static_cast<int>(j) != FChevron)
                FFlowEnd = std::max(FFlowEnd, FVertical ? Rec(j).R.Bottom : Rec(j).R.Right);
        AlignRight(first, last);
        FLineStart = -1;
        FLineWidth = FLineHeight = 0;
    }

    // Shifts everything from the first right-aligned viewer to the end of the line by the free
    // space. With FWrap and the total at 200 and the last viewer ending at 150, that is 50.
    // Without wrapping FWrap is not positive, so nothing moves.
    void AlignRight(size_t first, size_t last)
    {
        int rightAligned = -1;
        int lastShown = -1;
        for (size_t j = first; j <= last && j < Count(); ++j) {
            if (!Rec(j).Show || static_cast<int>(j) == FChevron)
                continue;
            if (rightAligned < 0 && Item(j).RightAlign)
                rightAligned = static_cast<int>(j);
            lastShown = static_cast<int>(j);
        }
        if (rightAligned < 0)
            return;
        const auto& farRect = Rec(static_cast<size_t>(lastShown)).R;
        const int32_t gap =
            std::min(FWrap, AlongOf(FResult.TotalSize)) - (FVertical ? farRect.Bottom : farRect.Right);
        if (gap <= 0)
            return;
        for (size_t j = static_cast<size_t>(rightAligned); j <= static_cast<size_t>(lastShown); ++j) {
            auto& r = Rec(j).R;
            if (!Rec(j).Show)
                continue;
            if (FVertical)
                MoveTo(r, r.Left, r.Top + gap);
            else
                MoveTo(r, r.Left + gap, r.Top);
        }
    }

    void Mirror()
    {
        const int32_t width = FResult.TotalSize.X;
        for (auto& rec : FResult.Records)
            if (rec.Show)
                rec.R = Rect(width - rec.R.Right, rec.R.Top, width - rec.R.Left, rec.R.Bottom);
    }

    // With a total of 500 and a maximum of 300, the range is 200 and a requested offset of 250
    // becomes 200: the up arrow shows, the down arrow doesn't, and entries must lie between 19 and
    // 300.
    void LimitHeight()
    {
        const int32_t maxHeight = FParams.MaxHeight;
        FResult.ScrollOffset = 0;
        if (maxHeight <= 0 || FResult.TotalSize.Y <= maxHeight)
            return;
        const int32_t range = FResult.TotalSize.Y - maxHeight;
        const int32_t offset = std::clamp(FParams.ScrollOffset, 0, range);
        FResult.ScrollOffset = offset;
        FResult.ShowUpArrow = offset > 0;
        FResult.ShowDownArrow = offset < range;
        const int32_t top = FResult.ShowUpArrow ? ppWKScrollArrowBand : 0;
        const int32_t bottom = FResult.ShowDownArrow ? maxHeight - ppWKScrollArrowBand : maxHeight;
        for (auto& rec : FResult.Records) {
            if (rec.R.IsEmpty())
                continue;
            rec.R.Top -= offset;
            rec.R.Bottom -= offset;
            // An entry that is only partly inside is hidden whole, so nothing reaches into an
            // arrow band.
            if (rec.Show && (rec.R.Top < top || rec.R.Bottom > bottom)) {
                rec.Show = false;
                rec.Clipped = true;
            }
        }
        FResult.TotalSize.Y = maxHeight;
    }

    // Breaks were placed without length, because the full extent is known only after the last
    // line.
    void StretchLineBreaks()
    {
        for (auto& rec : FResult.Records)
            if (rec.Show && rec.LineBreak) {
                if (FVertical)
                    rec.R.Bottom = FResult.TotalSize.Y;
                else
                    rec.R.Right = FResult.TotalSize.X;
            }
    }

    void PlaceChevron()
    {
        if (!FResult.ChevronActive)
            return;
        auto& rec = Rec(static_cast<size_t>(FChevron));
        rec.Show = true;
        // With FLimit 70 and contents ending at 60 the chevron takes 70 to 80, ending at
        // ChevronOffset. Contents longer than the limit push it further out.
        const int32_t start = std::max(FLimit, AlongOf(FResult.TotalSize));
        if (FVertical)
            rec.R = Rect(0, start, FResult.TotalSize.X, start + FParams.ChevronSize);
        else
            rec.R = Rect(start, 0, start + FParams.ChevronSize, FResult.TotalSize.Y);
    }

    const std::vector<TppWKLayoutInput>& FItems;
    const TppWKLayoutParams& FParams;
    const bool FVertical;
    TppWKLayoutResult FResult;
    int32_t FTotalLength = 0;
    int FChevron = -1;
    int32_t FLimit = 0;
    int32_t FWrap = 0;
    int32_t FX = 0;
    int32_t FY = 0;
    // The index where the open line begins, or -1 when the next placed viewer has to open one.
    int FLineStart = -1;
    int32_t FLineWidth = 0;
    int32_t FLineHeight = 0;
    bool FWrapped = false;
    // Set when a line broke inside a group; the next separator that breaks a line clears it.
    bool FGroupWrapped = false;
    int32_t FFlowEnd = 0;
};

} // namespace

TppWKLayoutResult ComputeLayout(const std::vector<TppWKLayoutInput>& items, const TppWKLayoutParams& params)
{
    return TLayout(items, params).Run();
}
