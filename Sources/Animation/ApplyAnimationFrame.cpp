#include "Animation/ApplyAnimationFrame.h"

#include <vector>

#include "Animation/AnimationPlayerController.h"
#include "Animation/AnimationTracks.h"
#include "Animation/FrameDependentItems.h"
#include "Animation/KeyNeighbours.h"
#include "Core/Parallel.h"

namespace Plastivox {

void ApplyAnimationFrame() {
    AnimationPlayerController& player = GetAnimationPlayerController();
    if (!player.TakeFrameChanged()) return;
    SetFrameDependentItemsDirty();
    // One frame for every track: a frame the clock reaches meanwhile raises the flag again.
    const float frame = static_cast<float>(player.GetCurrentFrame());
    const int whole = TruncateFrame(frame);
    // The key lookups only read the key maps, and on long tracks they are chains of cache misses:
    // they run for all tracks at once, then the writes follow in evaluation order.
    const auto& tracks = AnimationTracks.values_container();
    std::vector<KeyNeighbours> chosen(tracks.size());
    ParallelForRange(0, tracks.size(), [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i != end; ++i)
            if (tracks[i].second->ChoosesKeysAlone()) tracks[i].second->ChooseKeysAt(whole, chosen[i]);
    });
    for (std::size_t i = 0; i != tracks.size(); ++i) tracks[i].second->EvaluateChosen(frame, chosen[i]);
}

}  // namespace Plastivox
