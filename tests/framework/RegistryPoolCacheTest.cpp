/*
 * Exercises the shared lookups that framework code uses to find objects: the controller registry,
 * the pool, the cached component searches, event arguments and the id-keyed component map. The
 * tests register or search for an object, then replace, clear or destroy it, and check what a
 * handle taken earlier and a fresh lookup now answer. The rule running through them is that a
 * lookup does not own what it finds, so a destroyed object reads as null. The last test checks
 * that data records and components reach the same pooled objects.
 */
#include "common/FrameworkHost.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/World.h"
#include "framework/ComponentMap.h"
#include "framework/Controllers.h"
#include "framework/EventParam.h"
#include "framework/GameConfig.h"
#include "framework/Pool.h"
#include "framework/_BaseBehaviour.h"

#include <gtest/gtest.h>

using namespace Tovik;

namespace {

struct Record {
    int value = 0;
};
// Its default text is empty, so a value made by a custom factory can be told from a default one.
struct Other {
    std::string text;
};

class Marker : public Engine::Component {};
class Screen : public Engine::Component {};
class WinScreen : public Screen {};
struct Shown {
    virtual ~Shown() = default;
    int shown = 0;
};
// The screen base is not the first base here, so its address differs from the object's.
class LoseScreen : public Shown, public Screen {};

// Exposes the protected cached lookups.
class Seeker : public _BaseBehaviour {
public:
    using BaseBehaviour::SingleClear;
    using BaseBehaviour::SingleClearFind;
    using BaseBehaviour::SingleCreateIfNotExist;
    using BaseBehaviour::SingleFind;
    using BaseBehaviour::SingleGet;
    using BaseBehaviour::SingleGetChild;
};

class FrameworkStateTest : public ::testing::Test {
protected:
    // gtest builds a new fixture object for each TEST_F, so each test starts with its own host.
    TestSupport::FrameworkHost host;
};

TEST_F(FrameworkStateTest, ControllersKeepOnePerClassAndReadNullOnceDestroyed) {
    auto& go = Engine::World::Get().CreateGameObject("C");
    auto& first = go.AddComponent<Marker>();
    auto& second = go.AddComponent<Marker>();
    EXPECT_EQ(Controllers::Get<Marker>(), nullptr);
    Controllers::Add<Marker>(&first);
    // Same class, same slot: the later registration takes the place of the first.
    Controllers::Add<Marker>(&second);
    EXPECT_EQ(Controllers::Get<Marker>().Get(), &second);
    Engine::World::Get().DestroyImmediate(&second);
    // The first Marker still exists, but losing the second does not bring it back. The slot reads
    // null until something is added again.
    EXPECT_EQ(Controllers::Get<Marker>(), nullptr);

    Controllers::Add<Marker>(static_cast<Marker*>(nullptr));
    EXPECT_TRUE(host.HasLog("add null controller"));
    EXPECT_EQ(Controllers::Get<Marker>(), nullptr);
}

TEST_F(FrameworkStateTest, PoolMakesRecordsOnFirstReadAndKeepsRegistrations) {
    // This is a handle, not an owner. The pool holds the record, so replacing it further down
    // empties this handle.
    auto made = Pool::Get<Record>();
    made->value = 7;
    EXPECT_EQ(Pool::Get<Record>(), made);

    auto replacement = std::make_shared<Record>();
    Pool::Set(replacement);
    EXPECT_EQ(Pool::Get<Record>().Get(), replacement.get());
    EXPECT_FALSE(made) << "the record it replaced is gone";
    // A null registration is refused with a log line, and the replacement stays in place.
    Pool::Set(std::shared_ptr<Record>());
    EXPECT_TRUE(host.HasLog("Cannot set null object to Pool"));
    EXPECT_EQ(Pool::Get<Record>().Get(), replacement.get());

    // Factories make fresh values and register none.
    EXPECT_NE(Pool::GetCreate<Other>(), Pool::GetCreate<Other>());
    Pool::SetCreate<Other>([] { return std::make_shared<Other>(Other{"made"}); });
    EXPECT_EQ(Pool::GetCreate<Other>()->text, "made");
    // Get does not go through the factory set above. It makes its own default Other, hence the
    // empty text.
    EXPECT_EQ(Pool::Get<Other>()->text, "");

    // A screen registers under its concrete class only.
    auto& go = Engine::World::Get().CreateGameObject("S");
    auto& win = go.AddComponent<WinScreen>();
    Pool::Set(&typeid(win), static_cast<Screen*>(&win));
    EXPECT_EQ(Pool::Get<WinScreen>().Get(), &win);
    // An absent component class reads null, unlike Record and Other, which Get makes on the spot.
    EXPECT_EQ(Pool::Get<Screen>(), nullptr);
    auto& lose = go.AddComponent<LoseScreen>();
    // The pointer handed over is to the Screen part, which lies at an offset inside the object.
    // Get has to convert it back to the whole LoseScreen, as taking the raw address would point
    // into the middle of it.
    Pool::Set(&typeid(lose), static_cast<Screen*>(&lose));
    EXPECT_EQ(Pool::Get<LoseScreen>().Get(), &lose);
    Pool::ClearAllSingle();
    EXPECT_EQ(Pool::Get<WinScreen>(), nullptr);
}

TEST_F(FrameworkStateTest, PoolAnswersAnObjectOnlyAsWhatItIs) {
    auto& go = Engine::World::Get().CreateGameObject("S");
    auto& lose = go.AddComponent<LoseScreen>();
    // Under one of its interfaces, whose address differs from the object's.
    Pool::Set(&typeid(Shown), static_cast<Screen*>(&lose));
    ASSERT_NE(Pool::Get<Shown>().Get(), nullptr);
    EXPECT_EQ(Pool::Get<Shown>().Get(), static_cast<Shown*>(&lose));
    // Writing through the looked-up interface and reading the field on the object shows that the
    // handle points at the real Shown part.
    Pool::Get<Shown>()->shown = 3;
    EXPECT_EQ(lose.shown, 3);
    // Under a type it is not.
    Pool::Set(&typeid(WinScreen), static_cast<Screen*>(&lose));
    // Key and object disagree here, so the lookup answers null instead of handing out a wrongly
    // cast pointer.
    EXPECT_EQ(Pool::Get<WinScreen>().Get(), nullptr);
    Pool::Set(&typeid(Marker), static_cast<Screen*>(&lose));
    EXPECT_EQ(Pool::Get<Marker>().Get(), nullptr);
}

// Counts its destructions, so a test sees whether a holder kept one alive.
class Counted : public Screen {
public:
    ~Counted() override { ++destroyed; }
    // Static, so the count outlives the instances. A test has to reset it before relying on it.
    static inline int destroyed = 0;
};

TEST_F(FrameworkStateTest, LookupsNeverKeepADestroyedComponentAlive) {
    auto& world = Engine::World::Get();
    auto& go = world.CreateGameObject("Held");
    auto& counted = go.AddComponent<Counted>();
    auto& seeker = world.CreateGameObject("Seeker").AddComponent<Seeker>();
    Counted::destroyed = 0;
    Pool::Set(&counted);
    Controllers::Add(&counted);
    Engine::Ref<Counted> fromPool = Pool::Get<Counted>();
    Engine::Ref<Counted> fromRegistry = Controllers::Get<Counted>();
    // Found by its base class, so the search cache refers to the same object under another type
    // than the pool and the registry do.
    Engine::Ref<Screen> fromCache = Seeker::SingleFind<Screen>();
    EventParam param{EventArg(&counted), EventArg(fromPool)};
    ASSERT_EQ(fromCache.Get(), &counted);
    EXPECT_EQ(param.p0.As<Screen>(), &counted);
    (void)seeker;

    world.Destroy(&go);
    host.Step(); // destroyed at the frame's end
    EXPECT_EQ(Counted::destroyed, 1) << "no lookup kept it alive";
    EXPECT_FALSE(fromPool);
    EXPECT_FALSE(fromRegistry);
    EXPECT_FALSE(fromCache);
    // One argument was built from a raw pointer and the other from a handle. Both notice the
    // destruction.
    EXPECT_TRUE(param.sender.IsNull());
    EXPECT_EQ(param.p0.As<Counted>(), nullptr);
    EXPECT_FALSE(Pool::Get<Counted>());
    EXPECT_FALSE(Controllers::Get<Counted>());
}

TEST(EventArgTest, ReadsBackAsWhatTheValueIs) {
    // Neither struct has a virtual function, so a dynamic_cast on a type-erased pointer could not
    // recover the base. Reading back as Base has to work without it.
    struct Base {
        int id = 1;
    };
    struct Derived : Base {
        int more = 2;
    };
    auto derived = std::make_shared<Derived>();
    EventArg arg(derived);
    EXPECT_EQ(arg.As<Derived>(), derived.get());
    EXPECT_EQ(arg.As<Base>(), static_cast<Base*>(derived.get()));
    EXPECT_EQ(arg.As<Record>(), nullptr);
    EXPECT_EQ(arg.As<std::string>(), nullptr);
    // The argument does not share ownership, so dropping the last shared_ptr turns it null.
    derived.reset();
    EXPECT_TRUE(arg.IsNull());
    EXPECT_EQ(arg.As<Base>(), nullptr);
}

TEST_F(FrameworkStateTest, CachedLookupsSearchOnceUntilCleared) {
    auto& world = Engine::World::Get();
    auto& root = world.CreateGameObject("Root");
    auto& seeker = root.AddComponent<Seeker>();
    auto& child = world.CreateGameObject("Child", &root);

    // Nothing found is remembered as nothing, even after a Marker arrives.
    EXPECT_FALSE(seeker.SingleGet<Marker>());
    root.AddComponent<Marker>();
    EXPECT_FALSE(seeker.SingleGet<Marker>());

    child.SetActive(false);
    auto& hidden = child.AddComponent<Screen>();
    // The child is inactive, so the first call has to ask for inactive objects too, or nothing
    // would be found and that nothing would be cached.
    EXPECT_EQ(seeker.SingleGetChild<Screen>(true).Get(), &hidden);
    EXPECT_EQ(seeker.SingleGetChild<Screen>(false).Get(), &hidden); // the first call's flag holds

    EXPECT_FALSE(Seeker::SingleFind<WinScreen>());
    auto& win = world.CreateGameObject("Win").AddComponent<WinScreen>();
    EXPECT_FALSE(Seeker::SingleFind<WinScreen>());
    // Clearing the type also drops the result that the static SingleFind cached, so the next find
    // searches the world again.
    seeker.SingleClear<WinScreen>();
    EXPECT_EQ(Seeker::SingleFind<WinScreen>().Get(), &win);
    // A cached component destroyed later reads null, never dangles.
    world.DestroyImmediate(&win.gameObject());
    EXPECT_EQ(Seeker::SingleFind<WinScreen>().Get(), nullptr);

    int calls = 0;
    auto make = [&] {
        ++calls;
        return Record{5};
    };
    auto a = seeker.SingleCreateIfNotExist<Record>(make, "");
    // Factory first or key first, both overloads reach the same entry, so the factory runs once
    // for the two calls.
    auto b = seeker.SingleCreateIfNotExist<Record>(std::string_view{}, make);
    EXPECT_EQ(a, b);
    EXPECT_EQ(calls, 1);
    // Record's full name leads to the entry cached above, which holds a Record. Asking for an
    // Other there throws instead of creating one or overwriting the entry.
    EXPECT_THROW(
        seeker.SingleCreateIfNotExist<Other>([] { return Other{}; }, BaseBehaviour::FullName<Record>()),
        std::bad_cast);
    seeker.SingleClear<Record>();
    seeker.SingleCreateIfNotExist<Record>(make, "");
    EXPECT_EQ(calls, 2);

    // A keyed object stored as a derived type reads back as its base.
    struct Special : Record {
        int extra = 9;
    };
    auto special = std::make_shared<Special>();
    special->value = 4;
    seeker.SetSingleCreateIfNotExist(special, "special");
    auto asBase = seeker.SingleCreateIfNotExist<Record>("special", make);
    ASSERT_TRUE(asBase);
    EXPECT_EQ(asBase->value, 4);
    // Still 2: the stored object was found under its key, so the factory did not run.
    EXPECT_EQ(calls, 2);
    EXPECT_THROW(seeker.SingleCreateIfNotExist<Other>("special", [] { return Other{}; }), std::bad_cast);
}

TEST(ComponentMapTest, RecyclesRecordsAndCachesIdsUntilAChange) {
    ComponentMap<Record> map;
    map.AddNew(7).value = 70;
    map.AddNew(9);
    auto ids = map.GetArrayObjID();
    EXPECT_EQ(map.GetArrayObjID(), ids);
    map.Remove(42); // absent: caches stay fresh
    EXPECT_EQ(map.GetArrayObjID(), ids);

    Record* old = &map.Get(7);
    map.Remove(7);
    // Removing an id that is present drops the cached array, so this call builds a new one.
    EXPECT_NE(map.GetArrayObjID(), ids);
    EXPECT_EQ(ids->size(), 2u); // an array read earlier is left as it was
    // The record freed by id 7 is handed to id 8 just as it was left, so value still reads 70.
    // Code that calls AddNew must set the fields it relies on.
    Record& reused = map.AddNew(8);
    EXPECT_EQ(&reused, old);
    EXPECT_EQ(reused.value, 70);

    EXPECT_THROW(map.AddNew(8), std::invalid_argument);
    EXPECT_THROW(map.Get(7), std::out_of_range);
    // Unlike the array, which is a snapshot, the list is one object that lives on through
    // RemoveAll. A reference kept from earlier sees it become empty.
    const std::vector<int>* list = &map.GetListObjID();
    map.RemoveAll();
    EXPECT_FALSE(map.IsContain(8));
    EXPECT_EQ(&map.GetListObjID(), list);
    EXPECT_TRUE(map.GetListObjID().empty());
    // Two records were made in all: id 8 reused the one from id 7, and id 9 had the other.
    // RemoveAll returns both as spares.
    EXPECT_EQ(map.GetPool().SpareCount(), 2u);
}

} // namespace

#include "data/Game.h"
#include "data/IDataExt.h"
#include "data/PlayerSecret.h"

namespace {

// A component that reaches the shared records through its base's accessors.
class Reader : public _BaseBehaviour {
public:
    using _BaseBehaviour::Config;
    using _BaseBehaviour::Game;
    using _BaseBehaviour::PlayerData;
};

TEST_F(FrameworkStateTest, RecordsReachTheSameSharedObjectsAsComponents) {
    Tovik::PlayerSecret player;
    auto game = std::make_shared<Tovik::Game>();
    Pool::Set(game);
    EXPECT_EQ(IDataExt::Game(player).Get(), game.get());
    // The local player only gives access to the accessor. The answer is the pool's record, not
    // this object.
    EXPECT_EQ(IDataExt::PlayerData(player), Pool::Get<Tovik::PlayerSecret>());
    EXPECT_EQ(IDataExt::Config(*game), Pool::Get<GameConfig>());

    EXPECT_EQ(Reader::Game().Get(), game.get());
    EXPECT_EQ(Reader::PlayerData(), IDataExt::PlayerData(player));
    EXPECT_EQ(Reader::Config(), IDataExt::Config(player));
}

} // namespace
