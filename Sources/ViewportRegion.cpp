#include "ViewportRegion.h"

#include <imgui.h>

#include "Viewport.h"

namespace Plastivox {

void ViewportRegion::operator()(const char* id, const Vector2& size) {
    if (ImGui::BeginChild(id, ImVec2{size.x, size.y}, true, ImGuiWindowFlags_NoScrollbar) && mViewport) {
        const ImVec2 available = ImGui::GetContentRegionAvail();
        const ImVec2 origin = ImGui::GetCursorScreenPos();
        const ImTextureID texture = reinterpret_cast<ImTextureID>(std::uintptr_t(mViewport->mOutputTexture.Id()));
        ImGui::GetWindowDrawList()->AddImage(texture, ImVec2{origin.x, origin.y + available.y},
                                             ImVec2{origin.x + available.x, origin.y}, ImVec2{0.0f, 0.0f},
                                             ImVec2{mImageScale.x, mImageScale.y});
    }
    ImGui::EndChild();
}

}  // namespace Plastivox
