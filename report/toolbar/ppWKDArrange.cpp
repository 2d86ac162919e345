/*
 * Lays out a dock's toolbars through a list of TWork records, each pointing at a bar of the caller
 * and holding figures still in flux. Run sorts the bars, settles the row numbers for the whole
 * list, then goes row by row, where Measure may push the tail of a row into the next before that
 * one's turn. Stack comes last, since a row's offset depends on the thickness of the rows before
 * it. The order matters: later steps read Row, ActualRow, SpaceBefore and Size as earlier ones
 * left them.
 */
#include "report/toolbar/ppWKDArrange.h"

#include "report/toolbar/ppWKDCommon.h"

#include <algorithm>

namespace {

// Row counts for hidden bars too, while ActualRow is -1 for them and so keeps them out of
// measuring and placing. FullSize, MinSize and Size run along the dock, frame included. Bar points
// into the caller's vector, which must not be resized during a run.
struct TWork {
    TppWKArrangeBar* Bar = nullptr;
    int32_t Row = 0;
    int32_t ActualRow = -1;
    int32_t SpaceBefore = 0;
    int32_t FullSize = 0;
    int32_t MinSize = 0;
    int32_t Size = 0;
    int32_t Overlap = 0;
    int32_t Position = 0;
    bool Resized = false;
};

class TArrangement {
public:
    TArrangement(std::vector<TppWKArrangeBar>& bars, const TppWKArrangeParams& params)
        : FBars(bars), FParams(params)
    {
    }

    TppWKArrangeResult Run()
    {
        Sort();
        for (int32_t i : FResult.Order) {
            TWork w;
            w.Bar = &FBars[static_cast<size_t>(i)];
            w.Row = w.Bar->DockRow;
            w.ActualRow = w.Bar->VisibleChild ? w.Bar->DockRow : -1;
            FWork.push_back(w);
            FHighestRow = std::max(FHighestRow, w.Row);
        }
        OwnRows([this](const TWork& w) { return w.Bar->InsertRowBefore && !FParams.LimitToOneRow; });
        OwnRows([](const TWork& w) { return w.Bar->FullSize; });
        RemoveEmptyRows();
        // FHighestRow is read afresh on each turn, because Measure raises it when a row wraps; the
        // bars pushed down are then arranged with the next row.
        for (int32_t j = 0; j <= FHighestRow; ++j)
            ArrangeRow(j);
        for (size_t k = 0; k < FWork.size(); ++k) {
            auto& w = FWork[k];
            w.Bar->EffectiveRow = w.Row;
            w.Bar->EffectivePos = w.Position;
            if (FParams.Commit) {
                w.Bar->DockRow = w.Row;
                w.Bar->DockPos = w.Position;
            }
        }
        Stack();
        return std::move(FResult);
    }

private:
    int32_t Along(const TPoint& p) const { return FParams.Vertical ? p.Y : p.X; }
    int32_t Across(const TPoint& p) const { return FParams.Vertical ? p.X : p.Y; }

    void Sort()
    {
        std::vector<TppWKArrangeBar*> list;
        for (auto& bar : FBars)
            list.push_back(&bar);
        // A DragIndex outside the bars counts as no drag; FDrag then stays -1 and matches no
        // record.
        TppWKArrangeBar* drag =
            FParams.DragIndex >= 0 && FParams.DragIndex < static_cast<int32_t>(FBars.size())
                ? &FBars[static_cast<size_t>(FParams.DragIndex)]
                : nullptr;
        SortListWith<TppWKArrangeBar>(
            list,
            [](TppWKArrangeBar* a, TppWKArrangeBar* b, void*) {
                if (a->DockRow != b->DockRow)
                    return a->DockRow < b->DockRow ? -1 : 1;
                return a->DockPos < b->DockPos ? -1 : (a->DockPos > b->DockPos ? 1 : 0);
            },
            nullptr);
        if (drag && FParams.DragSplitting) {
            // A toolbar split off its row keeps its place in the list, so
            // that its neighbours do not change order under the mouse.
            list.erase(std::find(list.begin(), list.end(), drag));
            list.insert(list.begin() + FParams.DragIndex, drag);
        }
        for (auto* bar : list) {
            // FDrag becomes the dragged bar's place in the sorted list, not its index in the bars,
            // because later steps compare it with indices into FWork, which has the same order.
            const auto index = static_cast<int32_t>(bar - FBars.data());
            FResult.Order.push_back(index);
            if (bar == drag)
                FDrag = static_cast<int32_t>(FResult.Order.size()) - 1;
        }
    }

    // Opens up row j by moving records at index from or later one row down if they are in row j or
    // beyond. OwnRows skips the bar that is to keep row j; Measure starts at the first bar that
    // does not fit.
    void MoveDown(size_t from, int32_t j, bool skipSelf, size_t self)
    {
        for (size_t k = from; k < FWork.size(); ++k) {
            if (skipSelf && k == self)
                continue;
            auto& w = FWork[k];
            if (w.Row >= j)
                ++w.Row;
            if (w.ActualRow >= j)
                ++w.ActualRow;
        }
        ++FHighestRow;
    }

    // Leaves a qualifying bar alone in its row and sends the others down, even those that stood
    // before it. With A and B in row 0 and C in row 1, a qualifying B keeps row 0, A goes to 1 and
    // C to 2.
    void OwnRows(const std::function<bool(const TWork&)>& qualifies)
    {
        for (int32_t j = 0; j <= FHighestRow; ++j)
            for (size_t k = 0; k < FWork.size(); ++k) {
                if (FWork[k].Row != j || !qualifies(FWork[k]))
                    continue;
                const bool shared = std::any_of(FWork.begin(), FWork.end(), [&](const TWork& o) {
                    return &o != &FWork[k] && o.Row == j;
                });
                if (shared)
                    MoveDown(0, j, true, k);
            }
    }

    void RemoveEmptyRows()
    {
        // Bars in rows 0 and 2 end up in 0 and 1. After a removal j stays put, because the
        // following row has just taken its number. A row of hidden bars alone counts as occupied.
        for (int32_t j = 0; j <= FHighestRow;) {
            if (std::any_of(FWork.begin(), FWork.end(), [&](const TWork& w) { return w.Row == j; })) {
                ++j;
                continue;
            }
            for (auto& w : FWork) {
                if (w.Row > j)
                    --w.Row;
                if (w.ActualRow > j)
                    --w.ActualRow;
            }
            --FHighestRow;
        }
    }

    std::vector<size_t> RowMembers(int32_t j) const
    {
        std::vector<size_t> members;
        for (size_t k = 0; k < FWork.size(); ++k)
            if (FWork[k].ActualRow == j)
                members.push_back(k);
        return members;
    }

    // Takes back gaps so that the row's windows up to row[last] end by limit.
    int32_t TakeSpace(const std::vector<size_t>& row, size_t last, int32_t limit)
    {
        // Gaps of 10 and 30 before windows of 50 and 40 end the row at 130; for a limit of 100 the
        // last window gives its whole gap and the first keeps its 10. Sizes stay, so the row can
        // still pass the limit once the gaps are used up.
        int32_t end = 0;
        for (size_t m = 0; m <= last; ++m)
            end += FWork[row[m]].SpaceBefore + FWork[row[m]].Size;
        int32_t excess = end - limit;
        int32_t taken = 0;
        for (size_t m = last + 1; m-- > 0 && excess > 0;) {
            auto& w = FWork[row[m]];
            const int32_t give = std::min(excess, w.SpaceBefore);
            w.SpaceBefore -= give;
            excess -= give;
            taken += give;
        }
        return taken;
    }

    // Adds up the least length row j can take, chevron bars counting with MinSize and others in
    // full. Three bars of 90 without chevrons in a dock of 200 make 90, 180 and 270, so the third
    // wraps.
    void Measure(int32_t j)
    {
        int32_t runningMin = 0;
        int count = 0;
        for (size_t k = 0; k < FWork.size(); ++k) {
            auto& w = FWork[k];
            if (w.ActualRow != j)
                continue;
            w.FullSize = Along(w.Bar->BaseSize) + Along(w.Bar->NonClientSize);
            w.Size = w.FullSize;
            w.MinSize = std::min(w.Bar->MinShrunkSize, w.FullSize);
            runningMin += w.Bar->ShrinkMode == wksmChevron ? w.MinSize : w.FullSize;
            // The first bar of a row stays whatever its length; otherwise an oversized bar would
            // be pushed down without end. The moved bar is left out of FTotal and measured again
            // in its new row.
            if (count > 0 && runningMin > FParams.DockLength && !FParams.LimitToOneRow) {
                MoveDown(k, j, false, 0);
                return;
            }
            FTotal += w.FullSize;
            ++count;
        }
    }

    void ArrangeRow(int32_t j)
    {
        FTotal = 0;
        Measure(j);
        const auto row = RowMembers(j);
        if (row.empty())
            return;
        int32_t overflow = FTotal - FParams.DockLength;

        int32_t runningEnd = 0, lastEnd = 0, minPos = 0, extra = 0, dragRequest = 0;
        int dragInRow = -1;
        for (size_t m = 0; m < row.size(); ++m) {
            auto& w = FWork[row[m]];
            int32_t request =
                runningEnd == 0 && (w.Bar->FullSize || w.Bar->Stretch) ? 0 : w.Bar->DockPos + extra;
            if (static_cast<int32_t>(row[m]) == FDrag) {
                dragRequest = request;
                dragInRow = static_cast<int>(m);
            }
            // No window may start before the summed MinSize of those ahead of it. The drag request
            // is noted before this floor applies.
            request = std::max(request, minPos);
            // A request beyond the end so far becomes a gap, or, in an overflowing row, a shift of
            // the later requests. One that reaches into the previous window is an overlap: a
            // window of 100 at 0 followed by a request of 60 overlaps by 40.
            if (request > runningEnd) {
                if (overflow > 0)
                    extra += request - runningEnd;
                else
                    w.SpaceBefore = request - runningEnd;
                runningEnd = request;
            } else if (request < lastEnd) {
                w.Overlap = lastEnd - request;
            }
            runningEnd += w.Size;
            lastEnd = request + w.Size;
            minPos += w.MinSize;
        }

        // Windows before the dragged one give up gaps to let it move towards the start. If they
        // end at 90 and it asks for 70, they give up to 20, and the next window's gap grows by as
        // much, so that it stays where it was.
        if (overflow < 0 && dragInRow > 0) {
            const int32_t taken = TakeSpace(row, static_cast<size_t>(dragInRow - 1), dragRequest);
            if (static_cast<size_t>(dragInRow) + 1 < row.size())
                FWork[row[static_cast<size_t>(dragInRow) + 1]].SpaceBefore += taken;
        }
        TakeSpace(row, row.size() - 1, FParams.DockLength);

        if (overflow > 0)
            ShrinkOverlapped(row, overflow);
        // Remaining excess is taken from the end. A wrapping window gives way only when alone in
        // its row; windows that cannot shrink may leave the row longer than the dock.
        for (size_t m = row.size(); m-- > 0 && overflow > 0;) {
            auto& w = FWork[row[m]];
            const auto mode = w.Bar->ShrinkMode;
            if (mode == wksmChevron || (mode == wksmWrap && row.size() == 1)) {
                const int32_t give = std::min(overflow, w.Size - w.MinSize);
                w.Size -= give;
                overflow -= give;
            }
        }
        Place(row);
    }

    // Windows that overlap the one before them take their overlap from
    // earlier chevron windows of the row, back to the dragged one.
    void ShrinkOverlapped(const std::vector<size_t>& row, int32_t& overflow)
    {
        // In a dock of 200, a chevron window of 150 (least 50) followed by one of 100 that asks
        // for position 100 gives overflow 50 and overlap 50: the first shrinks to 100 and the
        // second lands where it asked. Overlap not yet met carries over to the next window.
        int32_t amount = 0;
        for (size_t m = 0; m < row.size(); ++m) {
            if (row.size() > 1 && static_cast<int32_t>(row[m]) == FDrag)
                FResult.DragCanSplit = true;
            amount = std::min(amount + FWork[row[m]].Overlap, overflow);
            for (size_t e = m; e-- > 0 && amount > 0;) {
                auto& w = FWork[row[e]];
                if (w.Bar->ShrinkMode == wksmChevron) {
                    const int32_t give = std::min(amount, w.Size - w.MinSize);
                    w.Size -= give;
                    overflow -= give;
                    amount -= give;
                }
                if (static_cast<int32_t>(row[e]) == FDrag)
                    break;
            }
        }
    }

    void Place(const std::vector<size_t>& row)
    {
        int32_t position = 0;
        for (size_t m = 0; m < row.size(); ++m) {
            auto& w = FWork[row[m]];
            // A widening window absorbs its own gap, and a stretching one the next window's too.
            // The absorbed gaps are zeroed, or position would count them twice.
            if (w.Bar->FullSize || w.Bar->Stretch) {
                w.Size += w.SpaceBefore;
                w.SpaceBefore = 0;
            }
            position += w.SpaceBefore;
            if (w.Bar->FullSize)
                w.Size = std::max(w.Size, FParams.DockLength);
            if (w.Bar->Stretch) {
                if (m + 1 < row.size()) {
                    auto& next = FWork[row[m + 1]];
                    w.Size += next.SpaceBefore;
                    next.SpaceBefore = 0;
                } else {
                    w.Size = std::max(w.Size, FParams.DockLength - position);
                }
            }
            w.Position = position;
            position += w.Size;
        }
    }

    void Stack()
    {
        int32_t offset = 0;
        for (int32_t j = 0; j <= FHighestRow; ++j) {
            const auto row = RowMembers(j);
            int32_t thickness = 0;
            for (size_t k : row) {
                auto& w = FWork[k];
                auto& bar = *w.Bar;
                const int32_t previous = bar.CurrentSize;
                bar.CurrentSize = w.Size < w.FullSize ? w.Size : 0;
                TPoint size;
                // A changed length is measured through ArrangedSize, also on the return to full
                // length, where CurrentSize is 0. A wrapping bar still shrunk to the same length
                // uses its present client size, as BaseSize describes it unshrunk.
                if (bar.ShrinkMode != wksmNone && bar.CurrentSize != previous) {
                    size = bar.ArrangedSize ? bar.ArrangedSize(bar.CurrentSize) : bar.BaseSize;
                    bar.NeedsArrange = true;
                } else if (bar.ShrinkMode == wksmWrap && w.Size < w.FullSize) {
                    size = bar.ClientSize;
                } else {
                    size = bar.BaseSize;
                }
                bar.LastRowSize = Across(size);
                thickness = std::max(thickness, bar.LastRowSize);
            }
            // A row without visible bars stays at thickness 0 and takes no frame, but still gets
            // its entry in RowSizes.
            if (thickness != 0)
                thickness += ppWKDockedFrameAcross;
            for (size_t k : row) {
                auto& w = FWork[k];
                w.Bar->Bounds = FParams.Vertical ? Bounds(offset, w.Position, thickness, w.Size)
                                                 : Bounds(w.Position, offset, w.Size, thickness);
            }
            FResult.RowSizes.push_back(thickness);
            offset += thickness;
        }
        FResult.Thickness = offset;
    }

    std::vector<TppWKArrangeBar>& FBars;
    const TppWKArrangeParams& FParams;
    TppWKArrangeResult FResult;
    std::vector<TWork> FWork;
    int32_t FHighestRow = -1;
    int32_t FDrag = -1;
    int32_t FTotal = 0;
};

} // namespace

TppWKArrangeResult ArrangeToolbarRows(std::vector<TppWKArrangeBar>& bars, const TppWKArrangeParams& params)
{
    return TArrangement(bars, params).Run();
}
