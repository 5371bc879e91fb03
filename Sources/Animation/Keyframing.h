// Keyframing.h: CreateKeyframe, DeleteKeyframe and HasKeyframeAtCurrentFrame, the key edits of
// the tools and panels, and the AutoKey switch.
#pragma once

#include "Animation/AnimationTracks.h"
#include "Items/Attribute.h"

namespace Plastivox {

// While on, edits of attributes that already have an animation track replace the track's key at
// the current frame. On at start; the playback panel flips it.
inline bool AutoKey = true;

// Puts a key holding a copy of the attribute's current value (both sides Smooth) at the current
// frame into the attribute's track, replacing a key there. Nothing when it has no track.
void CreateKeyframe(Attribute& record);
// Removes the attribute's key at the current frame, if there is one.
void DeleteKeyframe(Attribute& record);
// Whether that track has a key at the current frame (false when there is no such track).
bool HasKeyframeAtCurrentFrame(const TrackKey& key);

}  // namespace Plastivox
