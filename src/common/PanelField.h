#pragma once

#include <algorithm>
#include <functional>
#include <type_traits>
#include <vector>

/// What a widget edits, in the widget's terms: a field of the action as it is, or a pair of functions.
template<class T>
struct PanelField {
    PanelField(T& field) : get([&field] { return field; }), set([&field](const T& value) { field = value; })
    {
    }
    PanelField(std::function<T()> get, std::function<void(const T&)> set)
        : get(std::move(get)), set(std::move(set))
    {
    }

    std::function<T()> get;
    std::function<void(const T&)> set;
};

/// For a check box that is ticked while the field is false.
inline PanelField<bool> inverted(bool& field)
{
    return {[&field] { return !field; }, [&field](bool ticked) { field = !ticked; }};
}

/// For a check box that is shown unticked while it does not apply. The field keeps its value.
inline PanelField<bool> tickedOnlyWhen(bool& field, std::function<bool()> applies)
{
    return {[&field, applies] { return field && applies(); }, [&field](bool ticked) { field = ticked; }};
}

/// The position of the field's value among `values`; -1 when it is none of them.
template<class T>
PanelField<int> indexAmong(T& field, const std::vector<std::type_identity_t<T>>& values)
{
    return {[&field, values] {
                const auto found = std::find(values.begin(), values.end(), field);
                return found == values.end() ? -1 : int(found - values.begin());
            },
            [&field, values](int index) {
                if (index >= 0 && index < int(values.size()))
                    field = values[index];
            }};
}

/// The same, but any other value shows as the first.
template<class T>
PanelField<int> indexOrFirst(T& field, const std::vector<std::type_identity_t<T>>& values)
{
    const PanelField<int> index = indexAmong(field, values);
    return {[get = index.get] { return std::max(get(), 0); }, index.set};
}
