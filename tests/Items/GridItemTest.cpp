// GridItemTest.cpp: the grid's attributes, the lines it builds for each half size and when it
// rebuilds them.
#include <cmath>
#include <set>

#include <gtest/gtest.h>

#include "Core/Math.h"
#include "Items/GridItem.h"
#include "SceneModelFixture.h"

namespace Plastivox {
namespace {

// Builds grids of different half sizes and checks their attributes, line meshes and build counter
// from the CPU side, with nothing drawn. AddGrid registers a new grid and processes the pending
// changes, so the tests read attributes and line data after an update. The lines of both
// directions share one square lattice of vertices, so LinePositions finds the lines by collecting
// the distinct coordinates along an axis. The three axis lines are separate meshes, checked by
// their end points.
class GridItemTest : public SceneTest::SceneModelTest {
protected:
    GridItem* AddGrid(int halfSize = 10) {
        auto* grid = new GridItem(Root(), "Grid", halfSize, Color4{0.0f, 0.0f, 0.0f, 48.0f / 255.0f});
        Registry::AddItem(grid, false);
        Registry::ProcessChanges();
        return grid;
    }
};

// The distinct whole-unit coordinates of the grid's vertices along one axis.
std::set<int> LinePositions(const MeshData& grid, int axis) {
    // Rounded to the nearest integer, since a cast alone would turn 0.9999999 into 0. The set
    // drops repeats and sorts: the nine vertices of half size 1 give -1, 0 and 1 on axis 0.
    std::set<int> positions;
    for (const Vector3& p : grid.Positions) positions.insert(static_cast<int>(std::lround(p[axis])));
    return positions;
}

TEST_F(GridItemTest, AttributesAndRules) {
    GridItem* grid = AddGrid();
    // Created as "Grid"; the number is part of the name once the item has been added.
    EXPECT_EQ(grid->Name, "Grid (1)");
    EXPECT_EQ(grid->TypeName, "GridItem");
    EXPECT_EQ(grid->Kind(), ItemKind::Grid);
    EXPECT_FALSE(grid->CanDelete());
    EXPECT_FALSE(grid->AcceptParent(Root(), Root()));

    const AttributeMap& attributes = grid->Attributes();
    const Attribute& halfSize = attributes.Get(GridItem::HalfSizeKey);
    EXPECT_EQ(halfSize.Get<Integer>(), 10);
    EXPECT_EQ(halfSize.GetMeta<Integer>("min")->Data, 1);
    EXPECT_EQ(halfSize.GetMeta<Integer>("max")->Data, 100);
    const Attribute& color = attributes.Get(GridItem::ColorKey);
    EXPECT_EQ(color.Get<ColorRgba>(), Color4(0.0f, 0.0f, 0.0f, 48.0f / 255.0f));
    EXPECT_TRUE(color.Meta.empty());

    // Only the transform coordinates and the nine transform attributes come before the grid's own.
    auto record = attributes.begin();
    EXPECT_TRUE(record->Hidden);
    // Each step moves on first and then checks, so the loop ends on the ninth transform attribute
    // and the next increment lands on HalfSize.
    for (int i = 0; i != 9; ++i) {
        ++record;
        EXPECT_TRUE(record->Hidden) << record->Name;
    }
    EXPECT_EQ((++record)->Name, "HalfSize");
    EXPECT_EQ((++record)->Name, "Color");

    // Refused by the registry as well.
    auto* parent = new SceneTest::TestItem(Root(), "Parent");
    Registry::AddItem(parent, false);
    EXPECT_FALSE(Registry::Reparent(grid, parent));
    EXPECT_EQ(grid->GetParent(), Root());
}

TEST_F(GridItemTest, HalfSizeOneGivesThreeLinesEachWay) {
    GridItem* grid = AddGrid(1);
    const MeshData& data = grid->GridData();
    EXPECT_EQ(data.Primitive, MeshPrimitive::Lines);
    EXPECT_EQ(data.VertexCount(), 9u);
    EXPECT_EQ(data.IndexCount(), 24u);  // 6 lines of two segments
    EXPECT_EQ(LinePositions(data, 0), (std::set<int>{-1, 0, 1}));
    EXPECT_EQ(LinePositions(data, 2), (std::set<int>{-1, 0, 1}));
    for (const Vector3& p : data.Positions) {
        EXPECT_NEAR(p.y, 0.0f, 1.0e-6f);  // in the XZ plane
        EXPECT_NEAR(p.x, std::round(p.x), 1.0e-6f);
        EXPECT_NEAR(p.z, std::round(p.z), 1.0e-6f);
    }

    // From the negative to the positive end, indexed by axis. The Y line stands upright although
    // the grid itself lies flat.
    const Vector3 ends[3][2]{{{-1, 0, 0}, {1, 0, 0}}, {{0, -1, 0}, {0, 1, 0}}, {{0, 0, -1}, {0, 0, 1}}};
    for (int axis = 0; axis != 3; ++axis) {
        SCOPED_TRACE(axis);
        const MeshData& line = grid->AxisData(axis);
        EXPECT_EQ(line.Primitive, MeshPrimitive::Lines);
        ASSERT_EQ(line.Positions.size(), 2u);
        EXPECT_EQ(line.Positions[0], ends[axis][0]);
        EXPECT_EQ(line.Positions[1], ends[axis][1]);
    }
}

TEST_F(GridItemTest, LineCountsPerHalfSize) {
    struct Case {
        const char* Name;
        int HalfSize;
        int Lines;  // each way
    };
    // 0 counts as 1; 100 and more, and negative values (compared unsigned), as 100.
    const Case cases[]{{"Zero", 0, 3}, {"One", 1, 3}, {"Two", 2, 5}, {"Default", 10, 21}, {"NinetyNine", 99, 199},
                       {"Hundred", 100, 201}, {"TwoHundredFifty", 250, 201}, {"Negative", -5, 201}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        GridItem* grid = AddGrid(c.HalfSize);
        const MeshData& data = grid->GridData();
        const auto lines = static_cast<std::size_t>(c.Lines);
        EXPECT_EQ(data.VertexCount(), lines * lines);
        // A line through n vertices has n - 1 segments of two indices each, and there are n lines
        // each way: n = 5 gives 2 * 5 * 4 * 2 = 80.
        EXPECT_EQ(data.IndexCount(), 4 * lines * (lines - 1));
        // Taken back from the line count, because the half size passed in may have been clamped:
        // -5 gives 201 lines and so h = 100.
        const int h = (c.Lines - 1) / 2;
        EXPECT_EQ(*LinePositions(data, 0).begin(), -h);
        EXPECT_EQ(*LinePositions(data, 2).rbegin(), h);
        EXPECT_EQ(LinePositions(data, 0).size(), lines);
        EXPECT_EQ(grid->AxisData(0).Positions[1], Vector3(float(h), 0, 0));
    }
}

TEST_F(GridItemTest, RebuildsOnlyWhenTheHalfSizeChanges) {
    GridItem* grid = AddGrid(3);
    // The baseline is read after AddGrid, so builds made while adding the grid do not count.
    const std::size_t builds = grid->BuildCount();

    grid->Attributes().Get(GridItem::ColorKey).Set<ColorRgba>(Color4{1.0f, 0.0f, 0.0f, 0.5f});
    Registry::ProcessChanges();
    EXPECT_EQ(grid->BuildCount(), builds);

    grid->Attributes().Get(GridItem::HalfSizeKey).Set<Integer>(4);
    Registry::ProcessChanges();
    EXPECT_EQ(grid->BuildCount(), builds + 1);
    // Half size 4 gives nine lines each way, so 9 * 9 vertices.
    EXPECT_EQ(grid->GridData().VertexCount(), 81u);
}

}  // namespace
}  // namespace Plastivox
