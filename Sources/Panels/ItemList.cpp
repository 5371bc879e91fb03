/*
 * Draws the scene hierarchy as a scrolling list and turns mouse and keyboard input on it into
 * changes in the Registry. Each call of operator() passes the cached rows in sight to
 * mDrawListItem, which lays a button over the full row, handles its clicks and then draws the
 * toggles, icon and name on top. Presses, drags and renames span several frames, so their state is
 * kept in members and in file-level flags shared by all lists. What the rows leave behind, a
 * finished release or a requested deletion, is settled after the last row.
 */
#include "Panels/ItemList.h"

#include <algorithm>
#include <cstring>

#include <fmt/format.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include "IconTable.h"
#include "Items/ItemKind.h"
#include "Items/Registry.h"
#include "Items/Scene.h"
#include "Items/SceneItem.h"
#include "Panels/CursorPositionStack.h"
#include "Tools/AbstractTool.h"
#include "Tools/ToolManager.h"
#include "UiFontSet.h"

namespace Plastivox {

namespace {

// A row press waits for its release; keyboard focus was asked for the current rename; the drop
// zone being drawn shows a preview.
bool OutlinerClickPending = false;
bool OutlinerRenameFocus = false;
bool OutlinerDropPreview = false;

struct KindLook {
    const char* Label;
    char32_t Glyph;
    ImU32 Color;
};

// Gives the icon, its colour and the label shown dimmed after the name, as in "Box : Mesh". In
// ImGui's default packing the bytes run alpha, blue, green, red: 0xFF84C781 is opaque with blue
// 0x84, green 0xC7 and red 0x81. A kind without a case gets the "Unknown" look.
KindLook LookOf(ItemKind kind) {
    switch (kind) {
        case ItemKind::Bone: return {"Bone", U'\uF5D7', 0xFFC5BEB0};
        case ItemKind::Camera: return {"Camera", U'\uF8A9', 0xFF84C781};
        case ItemKind::Effect: return {"Effect", U'\uF0E7', 0xFFACB64D};
        case ItemKind::Stack: return {"Stack", U'\uF5FD', 0xFFDAA89F};
        case ItemKind::Environment: return {"Environment", U'\uF03E', 0xFFDAA89F};
        case ItemKind::Grid: return {"Grid", U'\uF84C', 0xFFDAA89F};
        case ItemKind::Image: return {"Image", U'\uF1C5', 0xFFDAA89F};
        case ItemKind::Mesh: return {"Mesh", U'\uF1B2', 0xFFC4CB80};
        case ItemKind::Null: return {"Null", U'\uF067', 0xFFC4CB80};
        case ItemKind::SDF: return {"SDF", U'\uF5ED', 0xFFDAA89F};
        case ItemKind::Spline: return {"Spline", U'\uF55B', 0xFF81D5AE};
        case ItemKind::Volumetric: return {"Volumetric", U'\uF0C2', 0xFF81D5AE};
        case ItemKind::NoiseGenerator: return {"Null", U'\uF773', 0xFFC4CB80};
        case ItemKind::PBRMaterial:
        case ItemKind::MatCapMaterial: return {"Mesh", U'\uF436', 0xFFC4CB80};
        default: return {"Unknown", U'\uF2FD', 0xFFDAA89F};
    }
}

ImU32 WithAlpha(ImVec4 color, float factor) {
    color.w *= factor;
    return ImGui::ColorConvertFloat4ToU32(color);
}

// 25 % of the way to 255 on every channel, alpha included.
ImU32 Brighter(ImU32 color) {
    ImU32 result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        // For example, 132 becomes 132 + int(123 * 0.25) = 162, and 255 stays 255, so no channel
        // can overflow into the next.
        const int c = int((color >> shift) & 0xFF);
        result |= ImU32(c + int(float(255 - c) * 0.25f)) << shift;
    }
    return result;
}

// Plural ending for the drag texts: "1 Item", but "3 Items".
std::string Suffix() { return Registry::Selection.size() > 1 ? "s" : ""; }

}  // namespace

// mStyle follows the live style, including values pushed for a while; mStyleCopy keeps the values
// from construction, which mDrawItemMenu needs. An ImGui context must exist before an ItemList is
// made.
ItemList::ItemList() : mStyle{&ImGui::GetStyle()}, mStyleCopy{ImGui::GetStyle()} {}

// The two counts catch added or removed items and expanded or collapsed rows. A change that leaves
// both counts equal, such as a new order among siblings, shows only through HierarchyVersion, so
// code that makes one must raise it.
bool ItemList::mRowsNeedRebuild() const {
    return mRowsVersion != Registry::HierarchyVersion || mRowsItemCount != Registry::Items.size() ||
           mRowsExpandedCount != Registry::Expanded.size();
}

void ItemList::mRebuildRows() {
    mRows.clear();
    // The callback returns whether the item is expanded, so the children of a collapsed item get
    // no rows.
    Registry::ForEachItem([this](SceneItem* item, std::size_t& depth, bool&) {
        mRows.push_back({item, item->Id, depth});
        return Registry::Expanded.contains(item->Id);
    });
    // The three values compared by mRowsNeedRebuild are taken together with the rows they
    // describe.
    mRowsVersion = Registry::HierarchyVersion;
    mRowsItemCount = Registry::Items.size();
    mRowsExpandedCount = Registry::Expanded.size();
}

void ItemList::operator()(const unsigned& id, const ImVec2& size) {
    const float frame = ImGui::GetFrameHeight();
    mIconSize = ImVec2{frame, frame};
    if (ImGui::BeginChildFrame(id, size, ImGuiWindowFlags_HorizontalScrollbar)) {
        mDrawList = ImGui::GetWindowDrawList();
        mWindowPos = ImGui::GetWindowPos();
        // The content region's right end moves left as the list scrolls right; adding the scroll
        // offset back keeps the row width the same.
        mRowSize = ImVec2{ImGui::GetContentRegionMax().x + ImGui::GetScrollX(), frame};
        // Without vertical spacing each row advances by exactly the height given to the clipper.
        // The popup menu puts normal spacing back for itself.
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2{0.0f, 0.0f});

        // Rows are exactly one frame height apart, so only those in sight need drawing, and the
        // flattened hierarchy is rebuilt only when it may have changed: a frame costs what the
        // visible rows cost, not what the scene holds.
        if (mRowsNeedRebuild()) mRebuildRows();
        ImGuiListClipper clipper;
        clipper.Begin(int(mRows.size()), frame);
        while (clipper.Step()) {
            for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
                const Row& row = mRows[std::size_t(i)];
                // A row whose item went by a path the version does not see: start over next frame.
                if (Registry::Find(row.Id) != row.Item) {
                    mRowsVersion = ~std::uint64_t{0};
                    continue;
                }
                const float indent = float(row.Depth) * mIconSize.x;
                ImGui::Indent(indent);
                // The first row has the light shade; shades alternate by position in the list.
                mDrawListItem(*row.Item, i % 2 == 0);
                ImGui::Unindent(indent);
            }
        }
        clipper.End();
        ImGui::PopStyleVar();

        // A release ends a press whether or not its row was drawn this frame.
        if (OutlinerClickPending && !mReleaseHandled && (ImGui::IsMouseReleased(0) || ImGui::IsMouseReleased(1))) {
            OutlinerClickPending = false;
            mReleaseHandled = true;
        }
        // Cleared only after all rows are drawn: ImGui delivers a drop in the frame of the
        // release, so the rows must still offer their drop targets then.
        if (mReleaseHandled) {
            mReleaseHandled = false;
            mDragOrPopupActive = false;
        }
        // Deletion waits until the row loop is over, since the rows hold item pointers. The
        // changed item count makes the next frame rebuild them.
        if (mDeleteRequested == 1) {
            mDeleteRequested = 0;
            if (!Registry::Selection.empty()) Registry::DeleteItems();
            else Registry::PendingDelete.clear();  // nothing to delete: don't leave them for later
        }
        // The draw list and the positions are valid only inside this child window and this frame.
        mDrawList = nullptr;
        mWindowPos = ImVec2{0.0f, 0.0f};
        mRowSize = ImVec2{0.0f, 0.0f};
    }
    // ImGui wants the end call even when BeginChildFrame returned false.
    ImGui::EndChildFrame();
}

void ItemList::mHighlight(const ImVec2& min, const ImVec2& max) {
    mDrawList->AddRectFilled(min, max, WithAlpha(mStyle->Colors[ImGuiCol_DragDropTarget], 0.25f), 0.0f);
}

// Draws one row in layers: background, full-width button, then the controls above it.
// CursorPositionStack brings the cursor back to the row's start between the parts. oddRow selects
// the light shade and is true for the list positions 0, 2, 4 and so on.
void ItemList::mDrawListItem(SceneItem& item, bool oddRow) {
    const std::uint64_t id = item.Id;
    const float h = mIconSize.x;
    // Read before the clicks are handled, so it describes how this frame's row is built. A double
    // click sets mRenamingId below, and the later test of that member shows the text field in the
    // same frame.
    const bool renaming = mRenamingId == id;

    // Converts the cursor to screen coordinates: with the window at y 100, the cursor at 46 and a
    // scroll of 23, the row starts at 123.
    const ImVec2 rowMin{mWindowPos.x, mWindowPos.y + ImGui::GetCursorPosY() - ImGui::GetScrollY()};
    const ImVec2 rowMax{rowMin.x + mRowSize.x, rowMin.y + mRowSize.y};
    mDrawList->AddRectFilled(rowMin, rowMax, oddRow ? 0x05FFFFFF : 0x10000000, 0.0f);
    if (Registry::Selection.contains(id)) {
        mDrawList->AddRectFilled(rowMin, rowMax, ImGui::ColorConvertFloat4ToU32(mStyle->Colors[ImGuiCol_Header]), 0.0f);
    }

    ImGui::Indent(2.0f * h);
    CursorPositionStack::Push();
    const ImVec2 rowStart = ImGui::GetCursorPos();

    // A cursor x equal to the scroll offset lies on the window's left edge, so the button covers
    // the same area as the rectangle drawn from rowMin.
    ImGui::SetCursorPosX(ImGui::GetScrollX());
    // While renaming, a Dummy only takes up the space; a button would compete with the text field
    // for the mouse.
    if (renaming) ImGui::Dummy(mRowSize);
    else ImGui::InvisibleButton(fmt::format("Item##{:X}", id).c_str(), mRowSize);
    if (ImGui::IsItemHovered()) mDrawList->AddRectFilled(rowMin, rowMax, 0x05FFFFFF, 0.0f);

    if (!renaming) {
        mHandleRowClick(item);
        if (ImGui::BeginDragDropSource()) {
            mDragOrPopupActive = true;
            // The drag carries the whole selection, not just this row. The press has already
            // updated the selection, and ImGui copies the bytes, so the local vector may go away.
            std::vector<std::uint64_t> ids(Registry::Selection.begin(), Registry::Selection.end());
            ImGui::SetDragDropPayload("Item", ids.data(), ids.size() * sizeof(std::uint64_t), ImGuiCond_Always);
            ImGui::TextUnformatted(item.Name.c_str());
            ImGui::EndDragDropSource();
        }
    }
    // ImGui attaches a drop target to the last item, so this has to follow the row's button
    // directly.
    if (mDragOrPopupActive) mDrawRowDropTarget(item, rowMin);
    // Lets the controls drawn later over this button receive the mouse.
    ImGui::SetItemAllowOverlap();

    // Toggles in the three leftmost columns, the same in every row.
    CursorPositionStack::Pop();
    CursorPositionStack::Push();
    ImGui::SetCursorPosX(0.0f);
    const ImVec4 text = mStyle->Colors[ImGuiCol_Text];
    const ImU32 bright = WithAlpha(text, 0.75f);
    const ImU32 dim = WithAlpha(text, 0.125f);
    ImFont* icons = UiFonts.IconLight17;
    // Bright means "on" for each symbol: the check and the eye dim when the id is in Disabled or
    // Hidden, while the lock is bright when the id is in Locked.
    mDrawIconButton(fmt::format("ItemDisable##{:X}", id).c_str(), IconTable::Utf8(U'\uF00C').c_str(), icons, mIconSize, true,
                    [id] { Registry::ToggleDisabled(id); }, Registry::Disabled.contains(id) ? dim : bright);
    mDrawIconButton(fmt::format("ItemHide##{:X}", id).c_str(), IconTable::Utf8(U'\uF06E').c_str(), icons, mIconSize, true,
                    [id] { Registry::ToggleHidden(id); }, Registry::Hidden.contains(id) ? dim : bright);
    mDrawIconButton(fmt::format("ItemLock##{:X}", id).c_str(), IconTable::Utf8(U'\uF023').c_str(), icons, mIconSize, true,
                    [id] { Registry::ToggleLocked(id); }, Registry::Locked.contains(id) ? bright : dim);

    CursorPositionStack::Pop();
    CursorPositionStack::Push();
    mDrawExpandControl(item);

    const KindLook look = LookOf(item.Kind());
    mDrawIconButton(fmt::format("ItemIcon##{:X}", id).c_str(), IconTable::Utf8(look.Glyph).c_str(), icons, mIconSize, true,
                    {}, look.Color);
    if (ImGui::BeginDragDropSource()) {
        mDragOrPopupActive = true;
        // A separate payload type with this one id. The drop targets of this list accept only
        // "Item" and so ignore it.
        ImGui::SetDragDropPayload("Item ID", &id, sizeof(id), ImGuiCond_Always);
        ImGui::TextUnformatted(item.Name.c_str());
        ImGui::EndDragDropSource();
    }

    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + mStyle->ItemInnerSpacing.x);
    // Centres the text in the row: a row height of 23 and a font size of 17 move it down by 3.
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + (mIconSize.y - ImGui::GetFontSize()) * 0.5f);
    if (mRenamingId == id) {
        mDrawRenameField(item);
    } else {
        ImGui::TextUnformatted(item.Name.c_str());
        ImGui::SameLine(0.0f, -1.0f);
        if (UiFonts.Light17) ImGui::PushFont(UiFonts.Light17);
        ImGui::PushStyleColor(ImGuiCol_Text, WithAlpha(text, 0.5f));
        ImGui::TextUnformatted(fmt::format(" : {}", look.Label).c_str());
        ImGui::PopStyleColor();
        if (UiFonts.Light17) ImGui::PopFont();
    }

    CursorPositionStack::Pop();
    // Comes after the controls, because the edge zones lie over them and move the cursor, which is
    // set again right below.
    if (mDragOrPopupActive) mDrawEdgeDropTargets(item, rowStart);
    ImGui::SetCursorPos(rowStart);
    // Whatever was drawn, the next row starts one row height further down, as the clipper expects.
    ImGui::SetCursorPosY(rowStart.y + mRowSize.y);
    ImGui::Unindent(2.0f * h);
}

// Splits a click into press and release. The press selects at once but leaves an existing multiple
// selection alone, so that it can be dragged. A release without drag, popup, Ctrl or Shift then
// reduces it: with A, B and C selected, pressing B keeps all three and releasing leaves only B.
void ItemList::mHandleRowClick(SceneItem& item) {
    const std::uint64_t id = item.Id;
    const bool left = ImGui::IsItemClicked(0);
    const bool right = ImGui::IsItemClicked(1);
    if (left || right) {
        OutlinerClickPending = true;
        mPressedId = id;
        // The modifiers count as they were at the press, even if the key is let go before the
        // button.
        mCtrlAtPress = ImGui::GetIO().KeyCtrl;
        mShiftAtPress = ImGui::GetIO().KeyShift;
    }
    if (ImGui::IsMouseDoubleClicked(0) && ImGui::IsItemHovered()) mRenamingId = id;
    const std::string popup = fmt::format("ItemPopup##{:X}", id);
    if (right) {
        // Keeps the release of the right button from reducing the selection the menu is about to
        // act on.
        mDragOrPopupActive = true;
        ImGui::OpenPopup(popup.c_str());
    }
    // Called every frame, since an open popup must be submitted again each time; its id string has
    // to match the one given to OpenPopup.
    mDrawItemMenu(item);
    if (mPressedId == id) {
        mPressedId = 0;
        // A non-empty set means the pointer is over an icon button, so the press belongs to that
        // button and leaves the selection unchanged.
        if (mHoveredIconButtons.empty()) mHandleSelectionClick(id);
    }
    // This does not ask which row is under the mouse: the first row drawn after the release
    // handles it, which is why it passes mLastClickedId instead of its own id.
    if (OutlinerClickPending && (ImGui::IsMouseReleased(0) || ImGui::IsMouseReleased(1))) {
        OutlinerClickPending = false;
        // Set before the call below, where it makes mHandleSelectionClick clear the selection even
        // though the id is already in it.
        mReleaseHandled = true;
        if (!mDragOrPopupActive && !mCtrlAtPress && !mShiftAtPress && mHoveredIconButtons.empty() && mLastClickedId != 0) {
            mHandleSelectionClick(mLastClickedId);
        }
    }
}

void ItemList::mDrawItemMenu(SceneItem& item) {
    const std::uint64_t id = item.Id;
    // The list has set the spacing to zero, and without this the menu entries would be packed
    // together.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, mStyleCopy.ItemSpacing);
    if (ImGui::BeginPopup(fmt::format("ItemPopup##{:X}", id).c_str())) {
        const bool children = item.HasChildren();
        const bool expanded = Registry::Expanded.contains(id);
        ImGui::MenuItem("Clone", nullptr, false, false);
        // Delete works on the whole selection, whereas the hierarchy entries below work on the row
        // that was clicked.
        if (ImGui::MenuItem("Delete")) mRequestDelete();
        ImGui::Separator();
        if (ImGui::MenuItem("Select Hierarchy", nullptr, false, children)) Registry::SelectHierarchy(id);
        ImGui::Separator();
        if (ImGui::MenuItem("Expand Hierarchy", nullptr, false, children && !expanded)) Registry::ExpandHierarchy(id);
        if (ImGui::MenuItem("Collapse Hierarchy", nullptr, false, children && expanded)) Registry::CollapseHierarchy(id);
        ImGui::EndPopup();
    }
    ImGui::PopStyleVar();
}

// Only collects ids and sets the flag; operator() does the deletion after the rows. Besides the
// selected items it adds the direct children of a selected stack, and those direct children of a
// selected mesh that are stacks.
void ItemList::mRequestDelete() {
    mDeleteRequested = 1;
    for (const std::uint64_t id : Registry::Selection) {
        Registry::PendingDelete.insert(id);
        SceneItem* item = Registry::FindSceneItem(id);
        if (!item) continue;
        const bool stack = item->Kind() == ItemKind::Stack;
        const bool mesh = item->Kind() == ItemKind::Mesh;
        if (!stack && !mesh) continue;
        for (SceneItem* child = item->GetFirstChild(); child; child = child->GetNextSibling()) {
            if (stack || child->Kind() == ItemKind::Stack) Registry::PendingDelete.insert(child->Id);
        }
    }
}

void ItemList::mDrawExpandControl(const AbstractItem& item) {
    const auto* scene = dynamic_cast<const SceneItem*>(&item);
    if (!scene || !item.HasChildren()) {
        // Leaves the width of the missing arrow free, so icons of items at the same depth line up
        // with and without children.
        ImGui::SetCursorPosX(ImGui::GetCursorPosX() + mIconSize.x);
        return;
    }
    const std::uint64_t id = scene->Id;
    const char32_t glyph = Registry::Expanded.contains(id) ? U'\uF107' : U'\uF105';
    mDrawIconButton(fmt::format("ItemExpandControl##{:X}", id).c_str(), IconTable::Utf8(glyph).c_str(), UiFonts.IconLight17,
                    mIconSize, true, [id] { Registry::ToggleExpanded(id); }, WithAlpha(mStyle->Colors[ImGuiCol_Text], 0.75f));
}

// Draws a clickable glyph and moves the cursor past it, to the right or downwards. The action runs
// on the press, not on the release.
void ItemList::mDrawIconButton(const char* label, const char* glyph, ImFont* font, const ImVec2& size, bool horizontal,
                               const std::function<void()>& action, const ImU32& color) {
    const ImVec2 p = ImGui::GetCursorPos();
    ImGui::InvisibleButton(label, size);
    // An empty function marks an icon without an action, such as the kind icon; calling it would
    // throw.
    if (action && ImGui::IsItemClicked(0)) action();
    const bool hovered = ImGui::IsItemHovered();
    ImGui::SetCursorPos(p);
    if (font) ImGui::PushFont(font);
    const ImGuiID key = ImGui::GetID(label);
    // The set outlives the frame. A row handles its clicks before it draws its icons, so it sees
    // the hover state these calls left in the previous frame.
    if (hovered) mHoveredIconButtons.insert(key);
    else mHoveredIconButtons.erase(key);
    ImGui::PushStyleColor(ImGuiCol_Text, hovered ? Brighter(color) : color);
    const ImVec2 textSize = ImGui::CalcTextSize(glyph);
    // Centres the glyph: in a 24 wide button a 16 wide glyph starts 4 to the right.
    ImGui::SetCursorPos(ImVec2{p.x + (size.x - textSize.x) * 0.5f, p.y + (size.y - textSize.y) * 0.5f});
    ImGui::TextUnformatted(glyph);
    ImGui::PopStyleColor();
    if (font) ImGui::PopFont();
    // The button, not the glyph, is the last item: callers attach hover tests and drag sources.
    ImGui::SetCursorPos(p);
    ImGui::InvisibleButton(label, size);
    ImGui::SetCursorPos(p);
    if (horizontal) ImGui::SetCursorPosX(p.x + size.x);
    else ImGui::SetCursorPosY(p.y + size.y);
}

// Applies one click to the selection. Ctrl toggles the item, Shift adds the siblings between the
// last clicked item and this one, and a plain click replaces the selection, unless it is a press
// on an item already selected.
void ItemList::mHandleSelectionClick(const std::uint64_t& id) {
    if (mCtrlAtPress) {
        if (Registry::Selection.contains(id)) {
            Registry::Deselect(id);
            // With no last clicked item, a following Shift click has no anchor and adds only its
            // own item.
            mLastClickedId = 0;
            return;
        }
    } else if (mShiftAtPress) {
        SceneItem* anchor = mLastClickedId != 0 ? Registry::FindSceneItem(mLastClickedId) : nullptr;
        SceneItem* clicked = Registry::FindSceneItem(id);
        if (anchor && clicked) {
            std::vector<std::uint64_t> forwardIds, backwardIds;
            SceneItem* forward = anchor->GetNextSibling();
            SceneItem* backward = anchor->GetPreviousSibling();
            // Searches from the anchor in both directions at once, because it is not known on
            // which side the clicked item lies. With siblings A to E, anchor B and a click on E,
            // the forward list holds C and D when E is reached; both are selected here and E at
            // the end. Items under different parents skip the loop, so just the clicked one is
            // added.
            while ((forward || backward) && anchor->GetParent() == clicked->GetParent()) {
                if (forward) {
                    if (forward == clicked) {
                        for (const std::uint64_t range : forwardIds) Registry::Select(range);
                        break;
                    }
                    forwardIds.push_back(forward->Id);
                    forward = forward->GetNextSibling();
                }
                if (backward) {
                    if (backward == clicked) {
                        for (const std::uint64_t range : backwardIds) Registry::Select(range);
                        break;
                    }
                    backwardIds.push_back(backward->Id);
                    backward = backward->GetPreviousSibling();
                }
            }
        }
    } else if (!Registry::Selection.contains(id) || mReleaseHandled) {
        Registry::Selection.clear();
        if (AbstractTool* tool = GetActiveTool()) tool->Reactivate();
        SceneChanged = true;
    }
    Registry::Select(id);
    // Written last, because on a release id is a reference to mLastClickedId itself. The clicked
    // item is also the anchor for the next Shift click.
    mLastClickedId = id;
}

void ItemList::mDrawRenameField(SceneItem& item) {
    ImGui::PushItemWidth(ImGui::GetContentRegionAvail().x);
    // Focus is requested once per rename. Asking every frame would keep pulling it back, and the
    // field could not be left by clicking elsewhere.
    if (!OutlinerRenameFocus) {
        OutlinerRenameFocus = true;
        ImGui::SetKeyboardFocusHere(0);
    }
    // Reloaded from the name every frame; while the field is active, ImGui keeps the typed text in
    // its own buffer.
    std::string text = item.Name;
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2{0.0f, 0.0f});
    const bool entered = ImGui::InputText(fmt::format("##{:X}", item.Id).c_str(), &text,
                                          ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_AutoSelectAll);
    ImGui::PopStyleVar();
    const bool deactivated = ImGui::IsItemDeactivated();
    const bool escape = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), true);
    if (entered || deactivated) {
        // An untouched or blank text keeps the name: a commit of the same text must not turn
        // "Box" into "Box (1)".
        const bool blank = text.find_first_not_of(" \t") == std::string::npos;
        // Enter and a click elsewhere both commit the text, while leaving the field with Escape
        // drops it.
        if (!(deactivated && escape) && !blank && text != item.Name) Registry::Rename(&item, Registry::GetUniqueName(text));
        // Both values are reset together, so that the next rename asks for focus again.
        OutlinerRenameFocus = false;
        mRenamingId = 0;
    }
    ImGui::PopItemWidth();
}

// Turns the payload's bytes back into items, in payload order: 24 bytes give three ids. An id that
// no longer has an item is skipped, so the result may be shorter or empty.
std::vector<SceneItem*> ItemList::mDroppedItems(const ImGuiPayload& payload) {
    std::vector<SceneItem*> items;
    const std::size_t count = std::size_t(payload.DataSize) / sizeof(std::uint64_t);
    for (std::size_t i = 0; i < count; ++i) {
        std::uint64_t id = 0;
        // Copied rather than read through a cast pointer, since the payload buffer need not be
        // aligned for 64-bit values.
        std::memcpy(&id, static_cast<const char*>(payload.Data) + i * sizeof(id), sizeof(id));
        if (SceneItem* item = Registry::FindSceneItem(id)) items.push_back(item);
    }
    return items;
}

void ItemList::mDrawRowDropTarget(SceneItem& item, const ImVec2& rowMin) {
    if (!ImGui::BeginDragDropTarget()) return;
    // The first flag returns the payload already while it hovers, which the preview needs; the
    // second turns off ImGui's own frame, as mHighlight marks the zone.
    const ImGuiDragDropFlags flags = ImGuiDragDropFlags_AcceptBeforeDelivery | ImGuiDragDropFlags_AcceptNoDrawDefaultRect;
    if (const ImGuiPayload* payload = ImGui::AcceptDragDropPayload("Item", flags)) {
        mDropPayload = payload;
        OutlinerDropPreview = payload->Preview;
        if (payload->Preview) {
            mHighlight(rowMin, ImVec2{rowMin.x + mRowSize.x, rowMin.y + mRowSize.y});
            mDropText = fmt::format("Set \"{}\" as parent for {} Item{}", item.Name, Registry::Selection.size(), Suffix());
        }
        if (payload->Delivery) {
            // Opens the new parent, so that the dropped items are visible, and the raised version
            // makes the next frame rebuild the rows.
            Registry::Expanded.insert(item.Id);
            ++Registry::HierarchyVersion;
            for (SceneItem* dropped : mDroppedItems(*payload)) Registry::Reparent(dropped, &item);
            mDropPayload = nullptr;
        }
    }
    ImGui::EndDragDropTarget();
}

// Adds thin drop zones along the top and bottom of the row, for moving items beside it instead of
// into it. In a row 24 high, the top 6 mean "before" and the bottom 6 "after"; in between, the
// row's own target makes the item a child.
void ItemList::mDrawEdgeDropTargets(SceneItem& item, const ImVec2& rowStart) {
    const ImGuiDragDropFlags flags = ImGuiDragDropFlags_AcceptBeforeDelivery | ImGuiDragDropFlags_AcceptNoDrawDefaultRect;
    const ImVec2 size{ImGui::GetContentRegionAvail().x, 0.25f * mRowSize.y};
    AbstractItem* parent = item.GetParent();
    // Without a parent there are no siblings to be placed among.
    if (!parent) return;
    for (const bool lower : {false, true}) {
        ImGui::SetCursorPos(ImVec2{rowStart.x, rowStart.y + (lower ? 0.75f * mRowSize.y : 0.0f)});
        const ImVec2 min = ImGui::GetCursorScreenPos();
        ImGui::InvisibleButton(fmt::format("{}##{:X}", lower ? "LowerEdge" : "UpperEdge", item.Id).c_str(), size);
        if (!ImGui::BeginDragDropTarget()) continue;
        if (const ImGuiPayload* payload = ImGui::AcceptDragDropPayload("Item", flags)) {
            mDropPayload = payload;
            OutlinerDropPreview = payload->Preview;
            if (payload->Preview) {
                mHighlight(min, ImVec2{min.x + size.x, min.y + size.y});
                mDropText = fmt::format("Move {} Item{} {} \"{}\"", Registry::Selection.size(), Suffix(),
                                        lower ? "after" : "before", item.Name);
            }
            if (payload->Delivery) {
                std::vector<SceneItem*> dropped = mDroppedItems(*payload);
                // Dropping A and B after R handles B first, giving R B, and then A, giving R A B.
                // Before R the normal order works: A R, then A B R.
                if (lower) std::reverse(dropped.begin(), dropped.end());
                for (SceneItem* moved : dropped) {
                    // The row itself may be part of the dragged selection and cannot be placed
                    // next to itself.
                    if (moved == &item) continue;
                    // An item that did not end up under this parent is passed over, and the rest
                    // are still moved.
                    if (!Registry::Reparent(moved, parent) || moved->GetParent() != parent) continue;
                    // Each moved item becomes the row's next sibling in turn, so they end in order.
                    parent->MoveChildBefore(moved, lower ? item.GetNextSibling() : &item);
                    // A move among siblings changes neither count in mRowsNeedRebuild, so only the
                    // version reveals it.
                    ++Registry::HierarchyVersion;
                }
                mDropPayload = nullptr;
            }
        }
        ImGui::EndDragDropTarget();
    }
    // With no zone showing a preview, the text just gives the number of items, such as "2 Items".
    if (!OutlinerDropPreview) mDropText = fmt::format("{} Item{}", Registry::Selection.size(), Suffix());
}

}  // namespace Plastivox
