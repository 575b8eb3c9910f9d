#pragma once
// Rows of a sheet mapped onto the records of a configuration asset's list field, matching header texts
// to field names. A configuration asset is any described type with a list field of described records;
// cells are read by a visitor of the engine's field walker. Main thread only.
#include "data/JsonConvert.h"
#include "data/JsonDotNetModule.h"
#include "engine/core/Debug.h"
#include "engine/scene/FieldWalker.h"
#include "tools/GoogleSheetToCSV.h"

#include <charconv>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace _TovikModules {

struct ImportOutcome {
    enum class Status { Imported, NoListField, NoRows, BadCell };
    Status status = Status::NoRows;
    int changeCount = 0;
    // For a bad cell: the sheet row (the header is row 1), the column and why.
    std::string error;

    bool Imported() const { return status == Status::Imported; }
};

// Called now and then while rows are mapped: rows done, rows in all.
using ImportProgress = std::function<void(size_t done, size_t total)>;

class GoogleSheetUtility {
public:
    // Fills the asset's list field with one record per data row. `listToParse` names the field by its
    // address (the first list field of described records when null). The header row is removed from
    // csvData. A bad cell aborts: the asset keeps its old list and onLoadComplete is not called.
    template <class Asset>
    static ImportOutcome ParseCSVToConfigAsset(CsvRows& csvData, Asset& asset, std::string_view assetName,
                                               const std::function<void(bool)>& onLoadComplete = {},
                                               const void* listToParse = nullptr,
                                               const ImportProgress& progress = {});

    // The address of the asset's list field named `name` (a list of described records), or null.
    template <class Asset> static const void* FindListField(const Asset& asset, std::string_view name);

    // One cell into a value of the field's type. False when the cell gives no value (an empty cell of an
    // enumeration); throws std::invalid_argument when a number or an enumeration name does not read.
    template <class Field> static bool SetFieldValue(std::string_view cell, Field& value);

    // Absent lists (null) count 0; otherwise the difference of the counts plus the positions both lists
    // have whose records serialise differently.
    template <class Record>
    static int CalculateChange(const std::vector<Record>* previous, const std::vector<Record>* next);

    // A header cell as compared with lower-cased field names: the first parenthesised note removed,
    // spaces removed, trimmed, lower-cased.
    static std::string NormalizeHeader(std::string_view header);
    // "A", "B", ... "Z", "AA" for the column at a zero-based index.
    static std::string ColumnName(size_t index);

    static bool ParseFloat(std::string_view cell, double& out);
    static bool ParseInteger(std::string_view cell, long long& out);
    static bool IsBlank(std::string_view cell);
    static std::string LowerCase(std::string_view text);
    // Every space removed, then trimmed and lower-cased.
    static std::string CompactLower(std::string_view text);

private:
    template <class T> static constexpr bool IsRecordList() {
        if constexpr (Engine::FieldKindOf<T> == Engine::FieldKind::List) {
            return Engine::FieldKindOf<Engine::FieldElement<T>> == Engine::FieldKind::Record;
        } else {
            return false;
        }
    }

    // One cell into a field, by the field's kind; false when the cell gives no value.
    struct CellReader {
        bool Boolean(bool& value, const Engine::FieldPath&, std::string_view cell) const {
            value = !cell.empty();
            return true;
        }
        template <class T> bool Enumeration(T& value, const Engine::FieldPath&, std::string_view cell) const {
            if (cell.empty()) {
                return false;
            }
            if constexpr (!Engine::IsNamedEnum<T>) {
                throw std::invalid_argument("the enumeration has no described members");
            } else {
                const std::optional<T> found = Engine::EnumFromName<T>(
                    CompactLower(cell),
                    [](std::string_view name, std::string_view wanted) { return LowerCase(name) == wanted; });
                if (!found) {
                    throw std::invalid_argument("\"" + std::string(cell) +
                                                "\" is no member of the enumeration");
                }
                value = *found;
                return true;
            }
        }
        template <class T> bool Integer(T& value, const Engine::FieldPath&, std::string_view cell) const {
            long long parsed = 0;
            if (!cell.empty()) {
                if (!ParseInteger(cell, parsed) ||
                    parsed < static_cast<long long>(std::numeric_limits<T>::min()) ||
                    (parsed > 0 && static_cast<unsigned long long>(parsed) >
                                       static_cast<unsigned long long>(std::numeric_limits<T>::max()))) {
                    throw std::invalid_argument("\"" + std::string(cell) + "\" is not an integer in range");
                }
            }
            value = static_cast<T>(parsed);
            return true;
        }
        template <class T> bool Real(T& value, const Engine::FieldPath&, std::string_view cell) const {
            double parsed = 0;
            if (!cell.empty() && !ParseFloat(cell, parsed)) {
                throw std::invalid_argument("\"" + std::string(cell) + "\" is not a decimal number");
            }
            value = static_cast<T>(parsed);
            return true;
        }
        bool Text(std::string& value, const Engine::FieldPath&, std::string_view cell) const {
            value.assign(cell);
            return true;
        }
        // Any other kind takes its empty value.
        template <class T> bool Empty(T& value) const {
            value = T{};
            return true;
        }
        template <class T> bool Record(T& value, const Engine::FieldPath&, std::string_view) const {
            return Empty(value);
        }
        template <class T> bool List(T& value, const Engine::FieldPath&, std::string_view) const {
            return Empty(value);
        }
        template <class T> bool Map(T& value, const Engine::FieldPath&, std::string_view) const {
            return Empty(value);
        }
        template <class T> bool Optional(T& value, const Engine::FieldPath&, std::string_view) const {
            return Empty(value);
        }
        template <class T> bool Pointer(T& value, const Engine::FieldPath&, std::string_view) const {
            return Empty(value);
        }
        template <class T> bool Reference(T& value, const Engine::FieldPath&, std::string_view) const {
            return Empty(value);
        }
        template <class T> bool Other(T& value, const Engine::FieldPath&, std::string_view) const {
            return Empty(value);
        }
    };

    template <class Record> struct FieldSetter {
        std::string lowerName;
        void (*set)(Record&, std::string_view);
    };

    template <class Record> static std::vector<FieldSetter<Record>> Setters();

    template <class Record, class List>
    static ImportOutcome Import(CsvRows& csvData, List& list, std::string_view assetName,
                                const std::function<void(bool)>& onLoadComplete,
                                const ImportProgress& progress);
};

template <class Field> bool GoogleSheetUtility::SetFieldValue(std::string_view cell, Field& value) {
    return Engine::VisitValue(CellReader{}, value, Engine::FieldPath{}, cell);
}

template <class Record> std::vector<GoogleSheetUtility::FieldSetter<Record>> GoogleSheetUtility::Setters() {
    std::vector<FieldSetter<Record>> setters;
    Engine::ForEachFieldOf<Record>([&](auto field) {
        using Field = typename decltype(field)::Type;
        FieldSetter<Record> setter;
        setter.lowerName = LowerCase(field.name);
        setter.set = [](Record& record, std::string_view cell) {
            Field& value = decltype(field)::Of(record);
            if constexpr (Engine::FieldKindOf<Field> == Engine::FieldKind::List) {
                // Several columns of one name fill one list in column order.
                Engine::FieldElement<Field> item{};
                bool converted = SetFieldValue(cell, item);
                // A blank cell gives an enumeration no value, and a list of them cannot hold none.
                if (converted ||
                    Engine::FieldKindOf<Engine::FieldElement<Field>> != Engine::FieldKind::Enumeration) {
                    value.push_back(std::move(item));
                }
            } else {
                Field converted{};
                if (SetFieldValue(cell, converted)) {
                    value = std::move(converted);
                }
            }
        };
        setters.push_back(std::move(setter));
    });
    return setters;
}

template <class Asset>
const void* GoogleSheetUtility::FindListField(const Asset& asset, std::string_view name) {
    const void* found = nullptr;
    Engine::ForEachField(asset, [&](std::string_view fieldName, const auto& list) {
        if constexpr (IsRecordList<std::remove_cvref_t<decltype(list)>>()) {
            if (found == nullptr && name == fieldName) {
                found = &list;
            }
        }
    });
    return found;
}

template <class Asset>
ImportOutcome
GoogleSheetUtility::ParseCSVToConfigAsset(CsvRows& csvData, Asset& asset, std::string_view assetName,
                                          const std::function<void(bool)>& onLoadComplete,
                                          const void* listToParse, const ImportProgress& progress) {
    static_assert(Engine::FieldKindOf<Asset> == Engine::FieldKind::Record,
                  "ParseCSVToConfigAsset: describe the asset type with BOOST_DESCRIBE_STRUCT");
    ImportOutcome outcome;
    outcome.status = ImportOutcome::Status::NoListField;
    bool chosen = false;
    Engine::ForEachField(asset, [&](std::string_view, auto& list) {
        using Field = std::remove_cvref_t<decltype(list)>;
        if constexpr (IsRecordList<Field>()) {
            if (!chosen && (listToParse == nullptr || listToParse == static_cast<const void*>(&list))) {
                chosen = true;
                outcome =
                    Import<typename Field::value_type>(csvData, list, assetName, onLoadComplete, progress);
            }
        }
    });
    return outcome;
}

template <class Record, class List>
ImportOutcome GoogleSheetUtility::Import(CsvRows& csvData, List& list, std::string_view assetName,
                                         const std::function<void(bool)>& onLoadComplete,
                                         const ImportProgress& progress) {
    ImportOutcome outcome;
    if (csvData.empty()) {
        outcome.status = ImportOutcome::Status::NoRows;
        return outcome;
    }
    const std::vector<FieldSetter<Record>> setters = Setters<Record>();
    std::vector<std::string> header = std::move(csvData.front());
    csvData.erase(csvData.begin());

    struct Column {
        size_t index;
        const FieldSetter<Record>* setter;
    };
    std::vector<Column> columns;
    for (size_t i = 0; i < header.size(); ++i) {
        std::string key = NormalizeHeader(header[i]);
        for (const auto& setter : setters) {
            if (setter.lowerName == key) {
                columns.push_back({i, &setter});
                break;
            }
        }
    }

    List imported;
    imported.reserve(csvData.size());
    const size_t total = csvData.size();
    for (size_t r = 0; r < total; ++r) {
        const auto& row = csvData[r];
        Record& record = imported.emplace_back();
        bool blank = true;
        for (const Column& column : columns) {
            std::string_view cell =
                column.index < row.size() ? std::string_view(row[column.index]) : std::string_view();
            blank = blank && IsBlank(cell);
            try {
                column.setter->set(record, cell);
            } catch (const std::invalid_argument& e) {
                outcome.status = ImportOutcome::Status::BadCell;
                outcome.error = "row " + std::to_string(r + 2) + ", column " + ColumnName(column.index) +
                                " (\"" + header[column.index] + "\"): " + e.what();
                Engine::Debug::LogError(std::string(assetName) + " import aborted at " + outcome.error);
                return outcome;
            }
        }
        if (blank) {
            imported.pop_back();
        }
        if (progress && ((r + 1) % 4096 == 0 || r + 1 == total)) {
            progress(r + 1, total);
        }
    }

    if (onLoadComplete) {
        onLoadComplete(true);
    }
    outcome.status = ImportOutcome::Status::Imported;
    outcome.changeCount = CalculateChange(&list, &imported);
    Engine::Debug::Log(std::string(assetName) + " Change Count: " + std::to_string(outcome.changeCount));
    list = std::move(imported);
    return outcome;
}

template <class Record>
int GoogleSheetUtility::CalculateChange(const std::vector<Record>* previous,
                                        const std::vector<Record>* next) {
    if (previous == nullptr || next == nullptr) {
        size_t a = previous != nullptr ? previous->size() : 0;
        size_t b = next != nullptr ? next->size() : 0;
        return static_cast<int>(std::max(a, b));
    }
    const size_t common = std::min(previous->size(), next->size());
    int changes = static_cast<int>(std::max(previous->size(), next->size()) - common);
    Tovik::JsonDotNetModule json;
    for (size_t i = 0; i < common; ++i) {
        if (json.ToJson((*previous)[i]) != json.ToJson((*next)[i])) {
            ++changes;
        }
    }
    return changes;
}

} // namespace _TovikModules
