// RegistryBenchmark.cpp: change processing of one edit under a parent with 10,000 children, and
// registering 10,000 items that all ask for one name.
#include <cstdint>
#include <string>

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

// Every item is named "Cube" and gets the next free suffix: one walk of the scene per item.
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

}  // namespace
}  // namespace Plastivox
