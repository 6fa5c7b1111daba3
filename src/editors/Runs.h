#pragma once

#include <vector>

/// Calls `visit(start, length, value)` for each run of equal values.
template<class Value, class Visit>
void forEachRun(const std::vector<Value>& values, Visit visit)
{
    const int size = int(values.size());
    for (int start = 0, end = 0; start < size; start = end) {
        while (end < size && values[end] == values[start])
            ++end;
        visit(start, end - start, values[start]);
    }
}
