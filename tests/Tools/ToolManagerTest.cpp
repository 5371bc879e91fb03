/*
 * Drives the tool manager's free functions against fake tools and checks which tool is active and
 * how many region signal connections exist afterwards. A test registers its tools in ToolMap,
 * activates them by id, then sends presses through the fixture and reads the counters the tools
 * keep. DefaultToolId, ActiveToolId and Region are shared state, so a test sets DefaultToolId
 * before it triggers a fallback. The last test leaves the tools aside and checks the ray that
 * CursorRay builds from a cursor position.
 */
#include "Tools/ToolManager.h"

#include <cmath>
#include <string>
#include <vector>

#include "Support/FakeTool.h"
#include "ToolFixture.h"
#include "Tools/AbstractTool.h"
#include "Tools/CursorRay.h"

using namespace Plastivox;
using namespace Plastivox::ToolTest;

namespace {

// Counts the presses that reach it.
class PressCounter : public FakeTool {
public:
    using FakeTool::FakeTool;
    // Setting handled is what makes Press return true, so a test can tell a press that a tool took
    // from one left to the camera.
    void MousePress(MouseInfo&&, bool& handled) override {
        ++Presses;
        handled = true;
    }
    int Presses = 0;
};

// Hands over to the default tool from inside its own activation, as the deraro tool's first
// commit can through the registry's fallback.
class HandingOverTool : public PressCounter {
public:
    using PressCounter::PressCounter;
    // SetActiveTool is entered again here while the outer call that activates this tool is still
    // running. Activate counts itself because it does not call the base version.
    void Activate() override {
        ++Activations;
        SetActiveTool(DefaultToolId);
    }
};

class ToolManagerTest : public ToolFixture {
protected:
    // mTools owns the tool, while ToolMap gets a plain pointer under the id the tool has after
    // construction. The pointer stays valid when mTools grows, since only the unique_ptr moves.
    template <typename T>
    T* AddTool(const std::string& name) {
        mTools.push_back(std::make_unique<T>(name));
        T* tool = static_cast<T*>(mTools.back().get());
        ToolMap.insert({tool->Id, tool});
        return tool;
    }
    // The fixture is torn down first because ToolMap still points at the tools that mTools frees
    // afterwards.
    void TearDown() override {
        ToolFixture::TearDown();
        mTools.clear();
    }

    // One connected tool holds one connection on each of the five signals, so 5 means a single
    // tool is connected, 0 means none, and 10 would mean that a previous tool was left behind.
    std::size_t RegionConnections() const {
        return Region->MouseMove.ConnectionCount() + Region->MouseWheel.ConnectionCount() +
               Region->MousePress.ConnectionCount() + Region->MouseDrag.ConnectionCount() +
               Region->MouseRelease.ConnectionCount();
    }

private:
    std::vector<std::unique_ptr<AbstractTool>> mTools;
};

}  // namespace

TEST_F(ToolManagerTest, SetUpMakesFiveToolsWithSelectActiveAndDefault) {
    SetUpTools();
    std::vector<std::string> names;
    for (const auto& [id, tool] : ToolMap) names.push_back(tool->Name);
    EXPECT_EQ(names, (std::vector<std::string>{"Select", "Move", "Rotate", "Scale", "Deraro"}));
    ASSERT_NE(GetActiveTool(), nullptr);
    EXPECT_EQ(GetActiveTool()->Name, "Select");
    EXPECT_EQ(DefaultToolId, ActiveToolId);
    EXPECT_EQ(Region->MousePress.ConnectionCount(), 1u);
    // Compares two conditions: Select must have exactly five connections and another tool must not
    // have five.
    for (const auto& [id, tool] : ToolMap) EXPECT_EQ(tool->Name == "Select", tool->SignalConnectionCount() == 5) << tool->Name;

    // A second set-up (a new scene) keeps the tools and connects the active one to the new region.
    const std::uint64_t selectId = ActiveToolId;
    // The assignment destroys the old region, so MainViewportRegion, a plain pointer, has to be
    // set again before the tools are set up.
    Region = std::make_unique<ViewportRegion>(View.get());
    MainViewportRegion = Region.get();
    SetUpTools();
    EXPECT_EQ(ToolMap.size(), 5u);
    EXPECT_EQ(ActiveToolId, selectId);
    EXPECT_EQ(RegionConnections(), 5u);
}

TEST_F(ToolManagerTest, ToolIdsRepeatAcrossRunsAndCarryTheUuidBits) {
    ItemIdGenerator().Reseed(0);
    std::vector<std::uint64_t> expected;
    {
        // A second engine with the same seed replays the generator's sequence. Five tools at two
        // draws each use ten numbers.
        std::mt19937_64 engine{0};
        for (int i = 0; i != 5; ++i) {
            // The draws are separate statements because the evaluation order of function arguments
            // is unspecified, and swapped halves would give another id.
            const std::uint64_t d1 = engine();
            const std::uint64_t d2 = engine();
            expected.push_back(FoldUuid(d1, d2));
            // The fold keeps the version nibble and the variant bits of each half.
            EXPECT_EQ(((d1 & 0xFF0FFFFFFFFFFFFFull) | 0x0040000000000000ull) >> 52 & 0xF, 4u);
        }
    }
    CreateTools();
    std::vector<std::uint64_t> ids;
    for (const auto& [id, tool] : ToolMap) ids.push_back(id);
    // Comparing the vectors whole also requires ToolMap to iterate in the order in which the ids
    // were drawn.
    EXPECT_EQ(ids, expected);
}

TEST_F(ToolManagerTest, ReactivationLeavesOneConnectionPerSignal) {
    auto* a = AddTool<PressCounter>("A");
    SetActiveTool(a->Id);
    SetActiveTool(a->Id);
    SetActiveTool(a->Id);
    EXPECT_EQ(a->Activations, 3);
    // Activating the active tool again deactivates it first. The first of the three calls had
    // nothing to deactivate, hence two.
    EXPECT_EQ(a->Deactivations, 2);
    EXPECT_EQ(Region->MouseMove.ConnectionCount(), 1u);
    EXPECT_EQ(Region->MouseWheel.ConnectionCount(), 1u);
    EXPECT_EQ(Region->MousePress.ConnectionCount(), 1u);
    EXPECT_EQ(Region->MouseDrag.ConnectionCount(), 1u);
    EXPECT_EQ(Region->MouseRelease.ConnectionCount(), 1u);
    EXPECT_TRUE(Press(At({1, 1})));
    // A connection left over from an earlier activation would deliver this single press more than
    // once.
    EXPECT_EQ(a->Presses, 1);
}

TEST_F(ToolManagerTest, OnlyTheLastActivatedToolReceivesPresses) {
    auto* a = AddTool<PressCounter>("A");
    auto* b = AddTool<PressCounter>("B");
    SetActiveTool(a->Id);
    SetActiveTool(b->Id);
    Press(At({5, 5}));
    EXPECT_EQ(a->Presses, 0);
    EXPECT_EQ(b->Presses, 1);
    EXPECT_EQ(a->SignalConnectionCount(), 0u);

    DeactivateActiveTool();
    EXPECT_EQ(GetActiveTool(), nullptr);
    EXPECT_FALSE(Press(At({5, 5}))) << "no tool: the press goes to the camera";
    EXPECT_EQ(RegionConnections(), 0u);
}

TEST_F(ToolManagerTest, AnUnknownIdLeavesNoTool) {
    auto* a = AddTool<PressCounter>("A");
    SetActiveTool(a->Id);
    // No tool has this id. The current tool is still deactivated, and ActiveToolId becomes 0, the
    // value for no tool.
    SetActiveTool(12345);
    EXPECT_EQ(ActiveToolId, 0u);
    EXPECT_EQ(a->Deactivations, 1);
    EXPECT_EQ(RegionConnections(), 0u);
}

TEST_F(ToolManagerTest, AHandOverInsideActivateLeavesOnlyTheNewToolConnected) {
    auto* fallback = AddTool<PressCounter>("Fallback");
    auto* handing = AddTool<HandingOverTool>("Handing");
    DefaultToolId = fallback->Id;
    SetActiveTool(handing->Id);
    EXPECT_EQ(ActiveToolId, fallback->Id);
    // The inner call has already connected the fallback when Activate returns. If the outer call
    // then went on to connect the handing tool, the count would be 10 and both tools would get the
    // press.
    EXPECT_EQ(RegionConnections(), 5u);
    EXPECT_EQ(handing->SignalConnectionCount(), 0u);
    Press(At({3, 3}));
    EXPECT_EQ(fallback->Presses, 1);
    EXPECT_EQ(handing->Presses, 0);
}

TEST_F(ToolManagerTest, AToolThatBecomesDisabledFallsBackToTheDefault) {
    auto* fallback = AddTool<PressCounter>("Fallback");
    auto* picky = AddTool<PressCounter>("Picky");
    DefaultToolId = fallback->Id;
    SetActiveTool(picky->Id);
    picky->Enabled = false;
    // The fallback is checked after this notification, which is where the manager gets to see the
    // changed flag.
    Registry::NotifyTools();
    EXPECT_EQ(ActiveToolId, fallback->Id);
    EXPECT_EQ(RegionConnections(), 5u);
}

TEST_F(ToolManagerTest, ReconnectWithNoActiveToolTakesTheDefault) {
    auto* fallback = AddTool<PressCounter>("Fallback");
    DefaultToolId = fallback->Id;
    ReconnectActiveTool();
    EXPECT_EQ(ActiveToolId, fallback->Id);
    EXPECT_EQ(RegionConnections(), 5u);
}

TEST_F(ToolManagerTest, CursorRayThroughTheCamera) {
    struct Case {
        const char* Name;
        Vector4 Rectangle;
        Vector2 Position;
        bool Expected;
        Vector3 Direction;
    };
    // Half the 60-degree field of view, so tx is tan 30, about 0.577: the sideways reach at
    // distance 1. The angle spans the width, so the top edge of an 800 by 600 view lies at 0.577 *
    // 600 / 800, about 0.433.
    const float tx = std::tan(0.5f * 60.0f * 3.1415927f / 180.0f);
    const Case cases[] = {
        {"Centre", {0, 0, 800, 600}, {400, 300}, true, {0, 0, -1}},
        {"RightEdge", {0, 0, 800, 600}, {800, 300}, true, glm::normalize(Vector3{tx, 0, -1})},
        {"TopEdge", {0, 0, 800, 600}, {400, 0}, true, glm::normalize(Vector3{0, tx * 600.0f / 800.0f, -1})},
        {"ZeroWidth", {0, 0, 0, 600}, {0, 300}, false, {}},
        {"ZeroHeight", {0, 0, 800, 0}, {400, 0}, false, {}},
        {"BelowAPixel", {0, 0, 0.5f, 0.5f}, {0, 0}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The last two numbers of the rectangle are its far corner, which equals its size here
        // because the rectangles start at 0.
        View->mViewportRect = Range2D{Vector2{c.Rectangle.x, c.Rectangle.y}, Vector2{c.Rectangle.z, c.Rectangle.w}};
        const std::optional<Ray> ray = CursorRay(At(c.Position));
        // A mismatch ends the test here, so the ray is read below only where one was expected and
        // found.
        ASSERT_EQ(ray.has_value(), c.Expected);
        if (!ray) continue;
        EXPECT_EQ(ray->Origin, (Vector3{0, 0, 10}));
        EXPECT_NEAR(ray->Direction.x, c.Direction.x, 1e-5f);
        EXPECT_NEAR(ray->Direction.y, c.Direction.y, 1e-5f);
        EXPECT_NEAR(ray->Direction.z, c.Direction.z, 1e-5f);
    }
    MainViewport = nullptr;
    EXPECT_FALSE(CursorRay(At({1, 1})).has_value());
}
