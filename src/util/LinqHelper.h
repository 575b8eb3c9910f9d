#pragma once
// Query operations as plain index loops, so game code can filter, map and search every frame without
// hidden allocations. Operations that fill a container take it from the caller and clear it first; the
// overloads without one return a new container.
#include <functional>
#include <stdexcept>
#include <unordered_map>
#include <vector>

namespace Tovik::Linq {

class LinqHelper {
public:
    // The loops below read the count anew on every step, so a callback may grow or shrink the list.
    template <class List, class Action> static void Foreach(List& items, Action action) {
        for (size_t i = 0; i < items.size(); ++i) {
            action(items[i]);
        }
    }

    template <class T, class Func>
    static std::vector<T>& Where(const std::vector<T>& items, std::vector<T>& results, Func func) {
        results.clear();
        for (size_t i = 0; i < items.size(); ++i) {
            if (func(items[i])) {
                results.push_back(items[i]);
            }
        }
        return results;
    }
    template <class T, class Func> static std::vector<T> Where(const std::vector<T>& items, Func func) {
        std::vector<T> results;
        Where(items, results, func);
        return results;
    }

    template <class T, class Result, class Func>
    static std::vector<Result>& Select(const std::vector<T>& items, std::vector<Result>& results, Func func) {
        results.clear();
        for (size_t i = 0; i < items.size(); ++i) {
            results.push_back(func(items[i]));
        }
        return results;
    }
    template <class T, class Func> static auto Select(const std::vector<T>& items, Func func) {
        std::vector<std::decay_t<std::invoke_result_t<Func&, const T&>>> results;
        Select(items, results, func);
        return results;
    }

    template <class Source, class T>
    static std::vector<T>& ToList(const Source& source, std::vector<T>& results) {
        results.clear();
        results.insert(results.end(), std::begin(source), std::end(source));
        return results;
    }
    template <class Source> static auto ToList(const Source& source) {
        std::vector<std::decay_t<decltype(*std::begin(source))>> results;
        ToList(source, results);
        return results;
    }

    // A second item with the same key throws std::invalid_argument; the items before it stay in the map.
    template <class T, class Key, class KeySelector>
    static std::unordered_map<Key, T>& ToDictionary(const std::vector<T>& items,
                                                    std::unordered_map<Key, T>& dictionary,
                                                    KeySelector keySelector) {
        dictionary.clear();
        for (size_t i = 0; i < items.size(); ++i) {
            if (!dictionary.emplace(keySelector(items[i]), items[i]).second) {
                throw std::invalid_argument("ToDictionary: an item with the same key has already been added");
            }
        }
        return dictionary;
    }
    template <class T, class KeySelector>
    static auto ToDictionary(const std::vector<T>& items, KeySelector keySelector) {
        std::unordered_map<std::decay_t<std::invoke_result_t<KeySelector&, const T&>>, T> dictionary;
        ToDictionary(items, dictionary, keySelector);
        return dictionary;
    }

    template <class List, class T, class Accumulator>
    static T Aggregate(const List& items, T seed, Accumulator accumulator) {
        for (size_t i = 0; i < items.size(); ++i) {
            seed = accumulator(seed, items[i]);
        }
        return seed;
    }

    template <class List, class Func> static bool All(const List& items, Func func) {
        for (size_t i = 0; i < items.size(); ++i) {
            if (!func(items[i])) {
                return false;
            }
        }
        return true;
    }

    template <class List, class Func> static bool Any(const List& items, Func func) {
        for (size_t i = 0; i < items.size(); ++i) {
            if (func(items[i])) {
                return true;
            }
        }
        return false;
    }

    template <class List, class Func> static int FindIndex(const List& items, Func func) {
        for (size_t i = 0; i < items.size(); ++i) {
            if (func(items[i])) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }

    // The type's default value when nothing matches.
    template <class List, class Func> static auto Find(const List& items, Func func) {
        using T = std::decay_t<decltype(items[0])>;
        for (size_t i = 0; i < items.size(); ++i) {
            if (func(items[i])) {
                return T(items[i]);
            }
        }
        return T{};
    }

    // First, Last, Min and Max throw std::out_of_range on an empty list.
    template <class List> static const auto& First(const List& items) { return items.at(0); }
    template <class List> static const auto& Last(const List& items) { return items.at(items.size() - 1); }

    // The answer is a key, not an item. The key function runs once per item and once more on a replacement.
    template <class List, class Func> static auto Min(const List& items, Func func) {
        auto value = func(items.at(0));
        for (size_t i = 0; i < items.size(); ++i) {
            if (func(items[i]) < value) {
                value = func(items[i]);
            }
        }
        return value;
    }
    template <class List, class Func> static auto Max(const List& items, Func func) {
        auto value = func(items.at(0));
        for (size_t i = 0; i < items.size(); ++i) {
            if (func(items[i]) > value) {
                value = func(items[i]);
            }
        }
        return value;
    }

    template <class T, class Func> static float Sum(const std::vector<T>& items, Func func) {
        float sum = 0;
        const size_t count = items.size();
        for (size_t i = 0; i < count; ++i) {
            sum += func(items[i]);
        }
        return sum;
    }

    // Exchange sort in place: equal keys never swap, but the order of equal items is not kept in general.
    template <class T, class Func> static std::vector<T>& OrderBy(std::vector<T>& items, Func func) {
        const size_t count = items.size();
        for (size_t i = 0; i < count; ++i) {
            float keyI = func(items[i]);
            for (size_t j = i + 1; j < count; ++j) {
                float keyJ = func(items[j]);
                if (keyI > keyJ) {
                    std::swap(items[i], items[j]);
                    keyI = keyJ;
                }
            }
        }
        return items;
    }
};

} // namespace Tovik::Linq
