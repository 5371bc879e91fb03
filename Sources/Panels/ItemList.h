// ItemList.h: ItemList, the outliner: every item of the scene as an indented hierarchy, one row
// per item, with toggles, expand control, kind icon, name, click selection, renaming, the item
// menu and drag and drop.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include <imgui.h>

namespace Plastivox {

class AbstractItem;
class SceneItem;

class ItemList {
public:
    ItemList();
    ItemList(const ItemList&) = delete;
    ItemList& operator=(const ItemList&) = delete;

    // Draws the panel into the current window: id of the child frame, its size ((0, 0) fills
    // the window).
    void operator()(const unsigned& id, const ImVec2& size);

    // The id of the item being renamed, 0 when none.
    std::uint64_t RenamingId() const { return mRenamingId; }

private:
    struct Row {
        SceneItem* Item;
        std::uint64_t Id;
        std::size_t Depth;
    };

    bool mRowsNeedRebuild() const;
    void mRebuildRows();

    void mDrawListItem(SceneItem& item, bool oddRow);
    void mDrawExpandControl(const AbstractItem& item);
    void mDrawIconButton(const char* label, const char* glyph, ImFont* font, const ImVec2& size, bool horizontal,
                         const std::function<void()>& action, const ImU32& color);
    void mHandleSelectionClick(const std::uint64_t& id);
    void mHandleRowClick(SceneItem& item);
    void mDrawItemMenu(SceneItem& item);
    void mRequestDelete();
    void mDrawRenameField(SceneItem& item);
    void mDrawRowDropTarget(SceneItem& item, const ImVec2& rowMin);
    void mDrawEdgeDropTargets(SceneItem& item, const ImVec2& rowStart);
    // The ids of a delivered "Item" payload that name registered scene items, in order.
    static std::vector<SceneItem*> mDroppedItems(const ImGuiPayload& payload);
    void mHighlight(const ImVec2& min, const ImVec2& max);

    int mDeleteRequested = 0;
    ImDrawList* mDrawList = nullptr;
    ImVec2 mWindowPos{0.0f, 0.0f};
    ImVec2 mRowSize{0.0f, 0.0f};
    std::uint64_t mLastClickedId = 0;
    std::uint64_t mPressedId = 0;
    std::uint64_t mRenamingId = 0;
    bool mCtrlAtPress = false;
    bool mShiftAtPress = false;
    bool mDragOrPopupActive = false;
    bool mReleaseHandled = false;
    ImVec2 mIconSize{0.0f, 0.0f};
    ImGuiStyle* mStyle = nullptr;
    ImGuiStyle mStyleCopy;
    std::string mDropText;
    const ImGuiPayload* mDropPayload = nullptr;
    std::unordered_set<ImGuiID> mHoveredIconButtons;
    // The rows of the expanded hierarchy, rebuilt every frame; only the visible ones are drawn.
    std::vector<Row> mRows;
    std::uint64_t mRowsVersion = ~std::uint64_t{0};
    std::size_t mRowsItemCount = 0;
    std::size_t mRowsExpandedCount = 0;
};

}  // namespace Plastivox
