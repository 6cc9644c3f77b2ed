#pragma once
// The quicksort of the lists and the column tables: Hoare partition around the value in the middle
// of each range (taken before the range is partitioned). The caller supplies the access to its
// items, so the same walk sorts a plain list and the rows of a table of columns.
#include <cstdint>

namespace core::detail {

// Sorts positions left..right. pivotAt(p) copies the key at position p; compare(p, pivot) is
// negative, zero or positive; swap(p, q) exchanges two positions.
//
// The smaller side of each split is sorted by recursion and the larger one by the loop, so the
// stack stays within log2(n) frames; the ranges split exactly as a plain recursion splits them,
// so the result is the same. The scans are held inside the range: a comparator that is not a
// consistent order cannot walk them out of the storage (with a consistent one the bounds never bind).
template <typename PivotAt, typename Compare, typename Swap>
void hoareQuickSort(std::int64_t left, std::int64_t right, const PivotAt& pivotAt, const Compare& compare, const Swap& swap) {
    while (left < right) {
        std::int64_t i = left, j = right;
        const auto pivot = pivotAt(left + (right - left) / 2);
        do {
            while (i < right && compare(i, pivot) < 0) ++i;
            while (j > left && compare(j, pivot) > 0) --j;
            if (i <= j) {
                swap(i, j);
                ++i;
                --j;
            }
        } while (i <= j);
        if (j - left < right - i) {
            if (left < j) hoareQuickSort(left, j, pivotAt, compare, swap);
            left = i;
        } else {
            if (i < right) hoareQuickSort(i, right, pivotAt, compare, swap);
            right = j;
        }
    }
}

}  // namespace core::detail
