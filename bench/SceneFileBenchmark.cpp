// SceneFileBenchmark.cpp: saving and loading a scene with a mesh of a million vertices whose
// morph layer displaces every vertex, and loading scenes of many small items.
//
// BM_SceneSave1M and BM_SceneLoad1M report "vsRaw": their time over the raw work on the same
// array (zstd at level 9 and base64 for the save; base64 and zstd back for the load), measured
// once per process. Everything else a save or a load does should add little to that.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include <benchmark/benchmark.h>
#include <zstd.h>

#include "BenchSupport.h"
#include "Effects/DeformStack.h"
#include "Effects/VertexMorphEffect.h"
#include "Items/CameraItem.h"
#include "Items/MeshItem.h"
#include "Items/NullItem.h"
#include "Items/Registry.h"
#include "Items/Scene.h"
#include "SceneFile/Base64.h"
#include "SceneFile/ItemClassRegistry.h"
#include "SceneFile/LoadScene.h"
#include "SceneFile/RegisterItemClasses.h"
#include "SceneFile/SaveScene.h"
#include "SceneFile/WriteScene.h"

namespace Plastivox {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kSide = 1000;  // a 1000 x 1000 grid

std::filesystem::path ScenePath() { return Bench::TempPath("scene.plasto"); }

// The million-vertex scene, built once: a camera, the grid mesh, its stack and a morph layer
// with a displacement for every vertex.
VertexMorphEffect* BigScene() {
    static VertexMorphEffect* morph = nullptr;
    if (morph && Registry::FindSceneItem(morph->Id) == morph) return morph;
    RegisterItemClasses();
    Registry::NewScene("World");
    Registry::AddItem(new CameraItem(Registry::SceneRoot, "Camera", 47.92f, 1.0f, 0.01f, 1000.0f), true);
    MeshItem* mesh = Bench::AddGridMesh("Grid", kSide, kSide, [](std::uint32_t x, std::uint32_t z) {
        return Vector3{float(x) / kSide - 0.5f, 0.0f, float(z) / kSide - 0.5f};
    }, true);
    DeformStack* stack = Bench::AddBoundStack(mesh);
    morph = new VertexMorphEffect(Registry::SceneRoot, "Morph");
    Registry::AddItem(morph, true);
    Registry::Reparent(morph, stack);
    Registry::ProcessChanges();
    MeshProperty3* displacement = morph->GetMorph();
    for (std::size_t i = 0; i != displacement->Size(); ++i) {
        const float x = float(i % kSide), z = float(i / kSide);
        (*displacement)[i] = Vector3{0.01f * std::sin(x * 0.1f), 0.05f * std::cos(z * 0.07f) * std::sin(x * 0.03f), 0.0f};
    }
    Attribute* record = morph->Attributes().Find(VertexMorphEffect::MorphKey);
    record->MarkChanged();
    Registry::ProcessChanges();
    return morph;
}

// The raw work on the morph array, best of five, once per process.
struct RawTimes {
    double Encode = 0.0;
    double Decode = 0.0;
};

const RawTimes& Raw() {
    static const RawTimes times = [] {
        const MeshProperty3& array = *BigScene()->GetMorph();
        const std::size_t size = array.Size() * sizeof(Vector3);
        RawTimes best{1e9, 1e9};
        for (int run = 0; run != 5; ++run) {
            auto start = Clock::now();
            std::string frame(ZSTD_compressBound(size), '\0');
            frame.resize(ZSTD_compress(frame.data(), frame.size(), array.Data.Data(), size, 9));
            std::string text = Base64Encode(frame);
            benchmark::DoNotOptimize(text.data());
            best.Encode = std::min(best.Encode, std::chrono::duration<double>(Clock::now() - start).count());
            start = Clock::now();
            std::string bytes;
            Base64Decode(text, bytes);
            std::string raw(ZSTD_getFrameContentSize(bytes.data(), bytes.size()), '\0');
            ZSTD_decompress(raw.data(), raw.size(), bytes.data(), bytes.size());
            benchmark::DoNotOptimize(raw.data());
            best.Decode = std::min(best.Decode, std::chrono::duration<double>(Clock::now() - start).count());
        }
        return best;
    }();
    return times;
}

void BM_SceneSave1M(benchmark::State& state) {
    BigScene();
    const double raw = Raw().Encode;
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = Clock::now();
        const std::string error = SaveScene(ScenePath());
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        if (!error.empty()) state.SkipWithError(error.c_str());
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t{kSide} * kSide);
    state.counters["vsRaw"] = seconds / double(state.iterations()) / raw;
}
BENCHMARK(BM_SceneSave1M)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SceneLoad1M(benchmark::State& state) {
    BigScene();
    const double raw = Raw().Decode;
    if (const std::string error = SaveScene(ScenePath()); !error.empty()) state.SkipWithError(error.c_str());
    std::vector<std::string> warnings;
    // Once untimed: the first load also deletes the scene the file was made from.
    LoadScene(ScenePath(), &warnings);
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = Clock::now();
        const std::string error = LoadScene(ScenePath(), &warnings);
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        if (!error.empty()) state.SkipWithError(error.c_str());
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t{kSide} * kSide);
    state.counters["vsRaw"] = seconds / double(state.iterations()) / raw;
    std::filesystem::remove(ScenePath());
}
BENCHMARK(BM_SceneLoad1M)->Unit(benchmark::kMillisecond)->UseRealTime();

// n nulls (and a camera), every other one parented under a random earlier one.
std::string SmallItemsScene(std::size_t n) {
    RegisterItemClasses();
    Registry::NewScene("World");
    Registry::AddItem(new CameraItem(Registry::SceneRoot, "Camera", 47.92f, 1.0f, 0.01f, 1000.0f), true);
    std::mt19937 random{static_cast<std::uint32_t>(n)};
    std::vector<SceneItem*> items;
    for (std::size_t i = 0; i != n; ++i) {
        auto* null = new NullItem(Registry::SceneRoot, "Null " + std::to_string(i), Color4{0.5f, 1.0f, 0.5f, 0.75f},
                                  Color4{1.0f, 1.0f, 1.0f, 0.75f});
        Registry::AddItem(null, true);
        if (i % 2 == 1) Registry::Reparent(null, items[random() % items.size()]);
        items.push_back(null);
    }
    Registry::ProcessChanges();
    std::ostringstream text;
    WriteScene(text);
    return text.str();
}

void BM_SceneLoadSmallItems(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const std::string text = SmallItemsScene(n);
    std::vector<std::string> warnings;
    for (auto _ : state) {
        const std::string error = LoadSceneFromMemory(text, "small.plasto", &warnings);
        if (!error.empty()) state.SkipWithError(error.c_str());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(n));
    Registry::NewScene("World");
}
BENCHMARK(BM_SceneLoadSmallItems)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace Plastivox
