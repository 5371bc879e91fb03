// ImageItemTest.cpp: the image item's attributes, loading (and failing to load) its file, and the
// re-bake requests it sends to environment parents.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Items/ImageItem.h"
#include "Items/Units.h"
#include "SceneModelFixture.h"
#include "Support/TestFiles.h"
#include "UserMessages.h"

namespace Plastivox {
namespace {

using Test::DataFile;
using SceneTest::TestItem;

// Drives an image item through file, opacity and parent changes and watches three results: the
// decoded image, the error messages and the re-bake requests. SetUp installs a recorder in the
// static RequestRebake hook, which appends the Id of the environment concerned to the list behind
// Rebakes. AddImage empties that list as its last step, so a test sees the requests caused by its
// own actions. SetFile also processes the changes, so the load has been tried by the time it
// returns.
class ImageItemTest : public SceneTest::SceneModelTest {
protected:
    void SetUp() override {
        SceneModelTest::SetUp();
        // The lambda captures nothing and the hook belongs to the class rather than to an item, so
        // the recorder writes to a static list. That list outlives a single test, hence the clear
        // below.
        ImageItem::RequestRebake = [](SceneItem& environment) { Rebakes().push_back(environment.Id); };
        Rebakes().clear();
    }
    void TearDown() override {
        // Taken out before the base teardown, so that nothing done there reaches the recorder and
        // no later fixture inherits it.
        ImageItem::RequestRebake = nullptr;
        SceneModelTest::TearDown();
    }

    static std::vector<std::uint64_t>& Rebakes() {
        static std::vector<std::uint64_t> rebakes;
        return rebakes;
    }

    // The item is always created under the root and then moved to the parent, if one is given.
    // Moving into an environment asks for a re-bake itself, which is why the list is cleared after
    // the move and the update.
    ImageItem* AddImage(SceneItem* parent = nullptr) {
        auto* image = new ImageItem(Root(), "Image");
        Registry::AddItem(image, false);
        if (parent) Registry::Reparent(image, parent);
        Registry::ProcessChanges();
        Rebakes().clear();
        return image;
    }
    // A plain test item that reports the Environment kind; test items added without that kind get
    // no requests. Its changes stay pending until the next ProcessChanges, which AddImage runs.
    TestItem* AddEnvironment() {
        auto* environment = new TestItem(Root(), "Environment", nullptr, ItemKind::Environment);
        Registry::AddItem(environment, false);
        return environment;
    }
    // Writing the path through the payload reference does not announce a change, so MarkChanged
    // has to follow before the changes are processed. Without it the new path would sit in the
    // attribute unloaded.
    static void SetFile(ImageItem& image, const std::string& path) {
        image.Attributes().Get(ImageItem::ImageFileKey).Get<File>().Path = path;
        image.Attributes().Get(ImageItem::ImageFileKey).MarkChanged();
        Registry::ProcessChanges();
    }
};

TEST_F(ImageItemTest, NewItemHasNoFileAndNoImage) {
    ImageItem* image = AddImage();
    EXPECT_EQ(image->TypeName, "ImageItem");
    EXPECT_EQ(image->Kind(), ItemKind::Image);
    EXPECT_TRUE(image->CanDelete());
    EXPECT_EQ(image->GetBoundingBox().Max, Vector3(0.0f));

    const Attribute& file = image->Attributes().Get(ImageItem::ImageFileKey);
    const TFile& payload = file.Get<File>();
    EXPECT_EQ(payload.Path, "");
    EXPECT_EQ(std::vector<std::string>(payload.Extensions.begin(), payload.Extensions.end()),
              (std::vector<std::string>{"jpg", "bmp", "tga", "hdr", "png"}));
    EXPECT_EQ(payload.FilterName, "Image Files");
    EXPECT_EQ(payload.Caption, "Open Image");
    const Attribute& opacity = image->Attributes().Get(ImageItem::OpacityKey);
    EXPECT_EQ(opacity.Get<Float>(), 1.0f);
    EXPECT_EQ(opacity.GetMeta<Float>("min")->Data, 0.0f);
    EXPECT_EQ(opacity.GetMeta<Float>("max")->Data, 1.0f);
    EXPECT_EQ(*opacity.GetMeta<int>("units"), Units::Percent);

    EXPECT_FALSE(image->GetImage().has_value());
    // Asking for a load with an empty path reports failure and leaves the image unset.
    EXPECT_FALSE(image->LoadImage());
    EXPECT_FALSE(image->GetImage().has_value());
}

TEST_F(ImageItemTest, PngWithAlphaLoadsWithItsSizeAndFormat) {
    ImageItem* image = AddImage();
    SetFile(*image, DataFile("ImageRGBA3x2.png"));
    ASSERT_TRUE(image->GetImage().has_value());
    const Image2D& decoded = *image->GetImage();
    EXPECT_EQ(decoded.Size(), Vector2i(3, 2));
    EXPECT_EQ(decoded.Format(), ImagePixelFormat::RGBA8);
    // Rows bottom-up: the file's bottom row (half-transparent white first) comes first.
    const std::uint8_t* first = decoded.Pixel(0, 0);
    EXPECT_EQ(first[0], 255);
    EXPECT_EQ(first[3], 128);
    // The second pixel of the bottom row is fully transparent. Row 1 is the file's top row, which
    // starts with red.
    EXPECT_EQ(decoded.Pixel(1, 0)[3], 0);
    EXPECT_EQ(decoded.Pixel(0, 1)[0], 255);
    EXPECT_EQ(decoded.Pixel(0, 1)[1], 0);
}

TEST_F(ImageItemTest, UnreadableFileKeepsThePreviousImageAndSaysWhy) {
    ImageItem* image = AddImage();
    SetFile(*image, DataFile("ImageRGBA3x2.png"));
    ASSERT_TRUE(image->GetImage().has_value());

    struct Case {
        const char* Name;
        std::string Path;
    };
    // The cases run on one item without reloading the good picture between them, so each failure
    // also has to leave it intact for the next.
    const Case cases[]{{"Missing", DataFile("NoSuchImage.png")},
                       {"Damaged", DataFile("ImageDamaged.png")},
                       {"NotAnImage", DataFile("QuadPlane.obj")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Emptied for each case, so that the single pending message below belongs to this load.
        UserMessages::Clear();
        ::testing::internal::CaptureStderr();
        SetFile(*image, c.Path);
        const std::string errors = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(errors.find(c.Path), std::string::npos) << errors;
        ASSERT_EQ(UserMessages::Pending().size(), 1u) << "shown in the window too";
        EXPECT_NE(UserMessages::Pending().front().find(c.Path), std::string::npos);
        ASSERT_TRUE(image->GetImage().has_value());
        EXPECT_EQ(image->GetImage()->Size(), Vector2i(3, 2));
        EXPECT_EQ(image->GetImage()->Format(), ImagePixelFormat::RGBA8);
    }

    UserMessages::Clear();
    // Clearing the path keeps the picture too, and names no file to complain about.
    ::testing::internal::CaptureStderr();
    SetFile(*image, "");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(image->GetImage()->Size(), Vector2i(3, 2));

    // A good file still replaces the picture after the failures; the grey one is decoded to a
    // single channel.
    SetFile(*image, DataFile("ImageGrey2x2.png"));
    EXPECT_EQ(image->GetImage()->Format(), ImagePixelFormat::R8);
    EXPECT_EQ(image->GetImage()->Size(), Vector2i(2, 2));
}

TEST_F(ImageItemTest, ReparentingAsksTheEnvironmentsItLeavesAndJoins) {
    TestItem* first = AddEnvironment();
    TestItem* second = AddEnvironment();
    auto* other = new TestItem(Root(), "Other");
    Registry::AddItem(other, false);
    ImageItem* image = AddImage(first);

    ASSERT_TRUE(Registry::Reparent(image, second));
    // The environment being left comes first, then the one being joined.
    EXPECT_EQ(Rebakes(), (std::vector<std::uint64_t>{first->Id, second->Id}));

    Rebakes().clear();
    ASSERT_TRUE(Registry::Reparent(image, other));
    EXPECT_EQ(Rebakes(), (std::vector<std::uint64_t>{second->Id}));

    Rebakes().clear();
    // Asked directly with the same plain item for both arguments, the image accepts and sends no
    // request, as no environment is involved.
    EXPECT_TRUE(image->AcceptParent(other, other));
    EXPECT_TRUE(Rebakes().empty());
}

TEST_F(ImageItemTest, FileAndOpacityChangesAskTheEnvironmentParent) {
    TestItem* environment = AddEnvironment();
    ImageItem* image = AddImage(environment);

    SetFile(*image, DataFile("ImageRGBA3x2.png"));
    EXPECT_EQ(Rebakes(), (std::vector<std::uint64_t>{environment->Id}));
    EXPECT_TRUE(image->GetImage().has_value());

    // An opacity change re-bakes but reads nothing: the path written behind the update's back
    // is not loaded.
    Rebakes().clear();
    image->Attributes().Get(ImageItem::ImageFileKey).Get<File>().Path = DataFile("ImageGrey2x2.png");
    image->Attributes().Get(ImageItem::OpacityKey).Set<Float>(0.5f);
    Registry::ProcessChanges();
    EXPECT_EQ(Rebakes(), (std::vector<std::uint64_t>{environment->Id}));
    // Still 3 x 2; loading the grey file would have made it 2 x 2.
    EXPECT_EQ(image->GetImage()->Size(), Vector2i(3, 2));
}

TEST_F(ImageItemTest, FileChangeUnderAnotherParentLoadsWithoutRebake) {
    auto* parent = new TestItem(Root(), "Parent");
    Registry::AddItem(parent, false);
    ImageItem* image = AddImage(parent);
    SetFile(*image, DataFile("ImageRGBA3x2.png"));
    EXPECT_TRUE(image->GetImage().has_value());
    // The file is loaded whatever the parent is; the request depends on the parent being an
    // environment.
    EXPECT_TRUE(Rebakes().empty());
}

}  // namespace
}  // namespace Plastivox
