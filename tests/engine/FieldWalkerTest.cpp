/*
 * Checks how the fields of a described class are listed, read, written and walked by name. A
 * sample class holds one field for each kind under test, plus a base class and a private member.
 * The first test goes through the list of entries, which write straight into the object, so it
 * checks both the returned result and the object itself. The second uses the compile-time walk,
 * which can also reach private fields.
 */
#include "engine/scene/FieldEntries.h"
#include "engine/play/HeadlessHost.h"
#include "engine/core/Vector.h"
#include "engine/scene/World.h"

#include <gtest/gtest.h>

namespace WalkerTest {

// The values are neither zero-based nor consecutive, so mistaking an enumerator's position for its
// value would show.
enum class Mood { Calm = 1, Angry = 5 };
BOOST_DESCRIBE_ENUM(Mood, Calm, Angry)
enum class Plain : uint8_t { A, B };

struct Item {
    int count = 0;
    std::string label;
};
BOOST_DESCRIBE_STRUCT(Item, (), (count, label))

struct Base {
    bool flag = false;
};
BOOST_DESCRIBE_STRUCT(Base, (), (flag))

class Sheet : public Base {
public:
    uint8_t small = 1;
    float ratio = 0.5f;
    Mood mood = Mood::Calm;
    Plain plain = Plain::B;
    std::optional<int> maybe;
    std::vector<Item> items{{1, "one"}, {2, "two"}};
    std::map<std::string, double> weights{{"a", 1.5}};
    Engine::Ref<Engine::GameObject> target;
    Engine::Vector3 where;

    int Secret() const { return secret; }

private:
    // Described in the private list below, so the plain entry list leaves it out while a walk over
    // the full field set reaches it.
    int secret = 7;
    BOOST_DESCRIBE_CLASS(Sheet, (Base), (small, ratio, mood, plain, maybe, items, weights, target, where), (),
                         (secret))
};

} // namespace WalkerTest

using namespace WalkerTest;
using Engine::FieldKind;
using Engine::FieldValue;

namespace {

// Returns a reference into the caller's vector, so that vector must outlive the result. This is
// why child lists are stored in named locals below before an entry is taken from them. An unknown
// name throws, which fails the test instead of returning a wrong entry.
const Engine::FieldEntry& Named(const std::vector<Engine::FieldEntry>& entries, std::string_view name) {
    for (const auto& e : entries) {
        if (e.Name() == name) {
            return e;
        }
    }
    throw std::out_of_range(std::string(name));
}

TEST(FieldEntries, ListFieldsWithKindsPathsAndCheckedAccess) {
    Engine::HeadlessHost host;
    Sheet sheet;
    sheet.target = Engine::Ref<Engine::GameObject>(&Engine::World::Get().CreateGameObject("Hero"));
    auto entries = Engine::FieldEntries(sheet);

    std::vector<std::pair<std::string, FieldKind>> listed;
    for (const auto& e : entries) {
        listed.emplace_back(e.Name(), e.Kind());
    }
    const std::vector<std::pair<std::string, FieldKind>> expected = {
        {"flag", FieldKind::Boolean},     {"small", FieldKind::Integer},     {"ratio", FieldKind::Real},
        {"mood", FieldKind::Enumeration}, {"plain", FieldKind::Enumeration}, {"maybe", FieldKind::Optional},
        {"items", FieldKind::List},       {"weights", FieldKind::Map},       {"target", FieldKind::Reference},
        {"where", FieldKind::Other}};
    EXPECT_EQ(listed, expected) << "public fields only, the base's first";

    // Each value is checked against the field before it is written.
    struct Case {
        const char* field;
        FieldValue value;
        bool accepted;
    };
    // The cases run in order on one object, and a refused value must leave the field as it was.
    // For the one-byte field, 300 and -1 are out of range while 200 fits; 1e39 is beyond what a
    // float can hold. An integer is accepted for a real field, but not for a boolean.
    const Case cases[] = {
        {"flag", FieldValue(int64_t{1}), false},         {"flag", FieldValue(true), true},
        {"small", FieldValue(int64_t{300}), false},      {"small", FieldValue(int64_t{-1}), false},
        {"small", FieldValue(int64_t{200}), true},       {"ratio", FieldValue(1e39), false},
        {"ratio", FieldValue(std::nan("")), false},      {"ratio", FieldValue(int64_t{2}), true},
        {"mood", FieldValue(std::string("Sad")), false}, {"mood", FieldValue(std::string("Angry")), true},
        {"plain", FieldValue(int64_t{256}), false},      {"target", FieldValue(std::string("x")), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Named(entries, c.field).Set(c.value), c.accepted) << c.field;
    }
    EXPECT_TRUE(sheet.flag);
    EXPECT_EQ(sheet.small, 200);
    EXPECT_EQ(sheet.ratio, 2.0f);
    EXPECT_EQ(sheet.mood, Mood::Angry);
    // 256 does not fit the one-byte underlying type and would wrap to 0, which is A. The field
    // still being B shows the value was refused, not cut down.
    EXPECT_EQ(sheet.plain, Plain::B);

    // As text, the way a text box shows and edits it.
    EXPECT_EQ(Named(entries, "mood").Text(), "Angry");
    EXPECT_EQ(Named(entries, "mood").Choices(), (std::vector<std::string_view>{"Calm", "Angry"}));
    EXPECT_EQ(Named(entries, "plain").Text(), "1") << "an enumeration without names shows its number";
    EXPECT_EQ(Named(entries, "target").Text(), "Hero");
    // Trailing characters make the whole text invalid; the leading 12 is not taken on its own.
    EXPECT_FALSE(Named(entries, "small").SetText("12x"));
    EXPECT_TRUE(Named(entries, "small").SetText("12"));
    EXPECT_EQ(sheet.small, 12);
    EXPECT_TRUE(Named(entries, "mood").SetText("Calm"));
    EXPECT_EQ(sheet.mood, Mood::Calm);

    const auto& maybe = Named(entries, "maybe");
    // An empty optional reads as monostate, which keeps it apart from one that holds 0.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(maybe.Get()));
    EXPECT_TRUE(maybe.SetText("4"));
    EXPECT_EQ(sheet.maybe, 4);
    EXPECT_FALSE(maybe.SetText("four"));
    // The failed edit keeps the earlier 4; it neither clears the optional nor stores a partial
    // result.
    EXPECT_EQ(sheet.maybe, 4);
    EXPECT_TRUE(maybe.SetText(""));
    EXPECT_FALSE(sheet.maybe.has_value());

    // Nested entries carry their path; a list asked again shows its new length.
    auto items = Named(entries, "items").Children();
    ASSERT_EQ(items.size(), 2u);
    // Indexes in a path count from 0, so the second item is items[1].
    const auto second = items[1].Children();
    const auto& label = Named(second, "label");
    EXPECT_EQ(label.Path(), "items[1].label");
    EXPECT_TRUE(label.SetText("deux"));
    EXPECT_EQ(sheet.items[1].label, "deux");
    // The entry for the list was made when it had two items. Asking it for children again gives
    // three, so it reads the live list.
    sheet.items.push_back({});
    EXPECT_EQ(Named(entries, "items").Children().size(), 3u);
    const auto weights = Named(entries, "weights").Children();
    const auto& weight = Named(weights, "a");
    EXPECT_EQ(weight.Path(), "weights.a");
    EXPECT_EQ(weight.Text(), "1.5");
}

TEST(FieldWalker, AWalkOfAllFieldsSeesPrivateOnesAndFindsThemByName) {
    Sheet sheet;
    std::vector<std::string_view> names;
    Engine::ForEachField<Engine::FieldSet::All>(sheet,
                                                [&](std::string_view name, auto&) { names.push_back(name); });
    EXPECT_EQ(names.back(), "secret");
    // The one extra field is the private one: ten entries in the plain list, eleven names in the
    // full walk.
    EXPECT_EQ(names.size(), Engine::FieldEntries(sheet).size() + 1);

    EXPECT_FALSE(Engine::VisitField(sheet, "secret", [](auto&) {}));
    EXPECT_TRUE(Engine::VisitField<Engine::FieldSet::All>(sheet, "secret", [](auto& field) {
        // The visitor is compiled for every field type in the class, and assigning 9 would not
        // compile for some of them, such as the map. The constexpr test keeps the assignment to
        // int fields.
        if constexpr (std::is_same_v<std::remove_cvref_t<decltype(field)>, int>) {
            field = 9;
        }
    }));
    EXPECT_EQ(sheet.Secret(), 9);
    EXPECT_EQ(Engine::EnumFromName<Mood>("Angry"), Mood::Angry);
    // Names are matched with case, and an unknown one gives an empty optional.
    EXPECT_EQ(Engine::EnumFromName<Mood>("angry"), std::nullopt);
    EXPECT_EQ(Engine::EnumName(static_cast<Mood>(3)), "");
}

} // namespace
