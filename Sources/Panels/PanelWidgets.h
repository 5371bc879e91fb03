// PanelWidgets.h: small drawing helpers the panels share: disabled groups, entries that wait for
// a part of the program that is not there, and full-width buttons.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

namespace Plastivox {

// Between Begin and End every widget is drawn at half opacity and takes no input.
class DisabledGroup {
public:
    explicit DisabledGroup(bool disabled) : mDisabled{disabled} {
        if (!mDisabled) return;
        ImGui::PushItemFlag(ImGuiItemFlags_Disabled, true);
        ImGui::PushStyleVar(ImGuiStyleVar_Alpha, ImGui::GetStyle().Alpha * 0.5f);
    }
    ~DisabledGroup() {
        if (!mDisabled) return;
        ImGui::PopStyleVar();
        ImGui::PopItemFlag();
    }
    DisabledGroup(const DisabledGroup&) = delete;
    DisabledGroup& operator=(const DisabledGroup&) = delete;

private:
    bool mDisabled;
};

// Shows why the last (disabled) widget can't be used yet.
inline void MissingTooltip(const char* reason) {
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) ImGui::SetTooltip("%s", reason);
}

// A button as wide as the content region.
inline bool WideButton(const char* label) { return ImGui::Button(label, ImVec2{ImGui::GetContentRegionAvail().x, 0.0f}); }

}  // namespace Plastivox
