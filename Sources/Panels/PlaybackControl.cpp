/*
 * Draws a fixed-size window with one row of six icon buttons that act on the shared animation
 * player and on the AutoKey switch. Each frame it measures the button side, sizes the window to
 * fit, then draws the buttons and applies clicks at once. Buttons that move the current frame also
 * set the player's frame-changed flag.
 */
#include "Panels/PlaybackControl.h"

#include <fmt/format.h>
#include <imgui.h>

#include "Animation/AnimationPlayerController.h"
#include "Animation/AutoKey.h"
#include "Animation/TogglePlayback.h"
#include "IconTable.h"
#include "UiFontSet.h"

namespace Plastivox {

namespace {

bool IconButton(char32_t glyph, ImGuiID windowId, float side) {
    // The six buttons share windowId, so the glyph in front of it is what keeps their ids apart.
    const std::string label = fmt::format("{}##{:X}", IconTable::Utf8(glyph), windowId);
    return ImGui::Button(label.c_str(), ImVec2{side, side});
}

}  // namespace

void PlaybackControl::Draw() {
    AnimationPlayerController& player = GetAnimationPlayerController();
    // The side comes from the 34 icon font when it is loaded, although the glyphs are drawn with
    // the 17 one, which leaves a margin around them.
    float side = ImGui::GetFrameHeight();
    if (UiFonts.IconSolid34) {
        ImGui::PushFont(UiFonts.IconSolid34);
        side = ImGui::GetFrameHeight();
        ImGui::PopFont();
    }
    const ImGuiStyle& style = ImGui::GetStyle();
    // Six buttons have five gaps, so one spacing is taken off again: side 40, padding 8 and
    // spacing 8 give 16 + 48 * 6 - 8 = 296.
    ImGui::SetNextWindowSize(ImVec2{2.0f * style.WindowPadding.x + (side + style.ItemSpacing.x) * 6.0f - style.ItemSpacing.x,
                                    side + ImGui::GetFrameHeight() + 2.0f * style.WindowPadding.y},
                             ImGuiCond_Always);
    const ImGuiID windowId = ImGui::GetID("Animation Playback Control");
    if (ImGui::Begin("Animation Playback Control", nullptr, ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoScrollbar)) {
        if (UiFonts.IconSolid17) ImGui::PushFont(UiFonts.IconSolid17);

        if (IconButton(U'\uF049', windowId, side)) {
            player.SetCurrentFrame(player.GetStartFrame());
            player.SetFrameChanged(true);
        }
        ImGui::SameLine();
        if (IconButton(U'\uF048', windowId, side)) {
            player.SetCurrentFrame(player.GetCurrentFrame() - 1);
            player.SetFrameChanged(true);
            // Stepping back from the start frame is undone here: with start 1, frame 1 goes to 0
            // and returns to 1. The next-frame button clamps to the end frame likewise.
            if (player.GetCurrentFrame() < player.GetStartFrame()) {
                player.SetCurrentFrame(player.GetStartFrame());
                player.SetFrameChanged(true);
            }
        }
        ImGui::SameLine();
        const bool clicked = IconButton(player.GetPlaying() ? U'\uF04C' : U'\uF04B', windowId, side);
        // Space works only while no widget is active, so typing a space into a field does not
        // toggle playback. Key repeat is on, so holding the key toggles again and again.
        if (clicked || (!ImGui::IsAnyItemActive() && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Space), true))) {
            TogglePlayback();
        }
        ImGui::SameLine();
        if (IconButton(U'\uF051', windowId, side)) {
            player.SetCurrentFrame(player.GetCurrentFrame() + 1);
            player.SetFrameChanged(true);
            if (player.GetCurrentFrame() > player.GetEndFrame()) {
                player.SetCurrentFrame(player.GetEndFrame());
                player.SetFrameChanged(true);
            }
        }
        ImGui::SameLine();
        if (IconButton(U'\uF050', windowId, side)) {
            player.SetCurrentFrame(player.GetEndFrame());
            player.SetFrameChanged(true);
        }
        ImGui::SameLine();
        // The click below may flip AutoKey between the push and the pop. Testing this copy both
        // times keeps ImGui's colour stack balanced.
        const bool autoKey = AutoKey;
        if (autoKey) ImGui::PushStyleColor(ImGuiCol_Button, style.Colors[ImGuiCol_ButtonActive]);
        if (IconButton(U'\uF084', windowId, side)) AutoKey = !AutoKey;
        if (autoKey) ImGui::PopStyleColor();

        if (UiFonts.IconSolid17) ImGui::PopFont();
    }
    // End is due even when Begin returned false, so it stands outside the block.
    ImGui::End();
}

}  // namespace Plastivox
