// RegistryBenchmark.cpp: change processing of one edit under a parent with 10,000 children,
// registering 10,000 items that all ask for one name, and asking for a unique name in a scene
// full of that name.
#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Items/Registry.h"
#include "Items/Scene.h"
#include "Items/SceneItem.h"

namespace Plastivox {
namespace {

class BenchItem : public SceneItem {
public:
    BenchItem(Scene* scene, std::string name) : SceneItem(scene, std::move(name), "BenchItem") {}
    ItemKind Kind() const override { return ItemKind::Null; }
    bool AcceptParent(AbstractItem*, AbstractItem*) override { return true; }
};

constexpr int kChildren = 10'000;

// The edit of one child queues the parent, whose processing queues every child once.
void BM_ProcessChangesWideParent(benchmark::State& state) {
    Registry::NewScene("World");
    auto* parent = new BenchItem(Registry::SceneRoot, "Parent");
    Registry::AddItem(parent, true);
    BenchItem* first = nullptr;
    for (int i = 0; i != kChildren; ++i) {
        auto* child = new BenchItem(Registry::SceneRoot, "Child " + std::to_string(i));
        Registry::AddItem(child, true);
        Registry::Reparent(child, parent);
        if (!first) first = child;
    }
    Registry::ProcessChanges();
    Attribute& x = first->Attributes().Get(SceneItem::PositionXKey);
    float value = 0.0f;
    for (auto _ : state) {
        x.Set<Float>(value += 1.0f);
        Registry::ProcessChanges();
    }
    state.SetItemsProcessed(state.iterations() * (kChildren + 1));
    Registry::NewScene("World");
}
BENCHMARK(BM_ProcessChangesWideParent)->Unit(benchmark::kMillisecond);

// Every item is named "Cube" and gets the next free suffix: a look-up in the name index per item,
// so the time per item stays the same from 1,000 to 10,000 items.
void BM_AddItemsOneRepeatedName(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        Registry::NewScene("World");
        state.ResumeTiming();
        for (int i = 0; i != count; ++i) Registry::AddItem(new BenchItem(Registry::SceneRoot, "Cube"), false);
    }
    state.SetItemsProcessed(state.iterations() * count);
    Registry::NewScene("World");
}
BENCHMARK(BM_AddItemsOneRepeatedName)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond);

// Cube, Cube (1) ... Cube (n-1) registered; each round frees one suffix low down, asks for the
// unique name and takes the suffix again: the cost of the name alone, whatever the scene's size.
void BM_UniqueNameInAFullScene(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Registry::NewScene("World");
    std::vector<BenchItem*> items;
    for (int i = 0; i != count; ++i) {
        items.push_back(new BenchItem(Registry::SceneRoot, i == 0 ? "Cube" : "Cube (" + std::to_string(i) + ")"));
        Registry::AddItem(items.back(), true);
    }
    std::size_t at = 1;
    for (auto _ : state) {
        BenchItem* item = items[at];
        const std::string name = item->Name;
        Registry::Rename(item, "Elsewhere");
        std::string unique = Registry::GetUniqueName("Cube");
        benchmark::DoNotOptimize(unique);
        Registry::Rename(item, name);
        at = at % (items.size() - 1) + 1;
    }
    state.SetItemsProcessed(state.iterations());
    Registry::NewScene("World");
}
BENCHMARK(BM_UniqueNameInAFullScene)->Arg(1'000)->Arg(10'000);

}  // namespace
}  // namespace Plastivox
