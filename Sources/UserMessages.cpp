/*
 * Collects messages and shows them in one ImGui window. Report needs no ImGui frame, so start-up
 * code can call it before the first Draw; a message dismissed with OK appears again if it is
 * reported again.
 */
#include "UserMessages.h"

#include <cstdio>

#include <fmt/format.h>
#include <imgui.h>

namespace Plastivox {

void UserMessages::Report(const std::string& message) {
    fmt::print(stderr, "{}\n", message);
    std::fflush(stderr);
    // A repeated message (the same failure every frame) is shown once.
    for (const std::string& pending : mPending)
        if (pending == message) return;
    mPending.push_back(message);
}

void UserMessages::Draw() {
    if (mPending.empty()) return;
    const ImGuiIO& io = ImGui::GetIO();
    ImGui::SetNextWindowPos(ImVec2{io.DisplaySize.x * 0.5f, io.DisplaySize.y * 0.5f}, ImGuiCond_Appearing,
                            ImVec2{0.5f, 0.5f});
    ImGui::SetNextWindowSizeConstraints(ImVec2{360.0f, 0.0f}, ImVec2{io.DisplaySize.x, io.DisplaySize.y});
    if (ImGui::Begin("Messages", nullptr, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoCollapse)) {
        // Passed through "%s" so that a percent sign in a message, say in a path, is not read as a
        // format.
        for (const std::string& message : mPending) ImGui::TextWrapped("%s", message.c_str());
        if (ImGui::Button("OK")) mPending.clear();
    }
    // ImGui requires End even when Begin returned false.
    ImGui::End();
}

}  // namespace Plastivox
