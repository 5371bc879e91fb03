// Keyframing.h: CreateKeyframe, DeleteKeyframe, ReplaceKeyframe and
// HasKeyframeAtCurrentFrame, the key operations that the tools, panels and editor call, and the
// AutoKey switch that tells them when to re-key.
#pragma once

#include "Animation/AutoKey.h"
#include "Animation/TrackKey.h"
#include "Items/Attribute.h"

namespace Plastivox {

// Each reads CurrentFrame once (the forms without a frame) and does nothing for an attribute
// without a track: none of them adds an entry to AnimationTracks. No changed flag is raised, no
// item queued and FrameChanged is not raised.

// Puts a key holding a copy of the attribute's current value, both modes Smooth, at the frame,
// unless a key is there already (that key stays as it is).
void CreateKeyframe(Attribute& attribute);
void CreateKeyframe(Attribute& attribute, int frame);
// Erases and destroys the key at the frame, if any; the track stays, also without keys.
void DeleteKeyframe(Attribute& attribute);
void DeleteKeyframe(Attribute& attribute, int frame);
// DeleteKeyframe then CreateKeyframe at one frame: the key there takes the current value and
// modes Smooth/Smooth. What an edit with AutoKey on does to an attribute that has a track.
void ReplaceKeyframe(Attribute& attribute);
void ReplaceKeyframe(Attribute& attribute, int frame);
// Whether the track under the key holds a key at the frame; false when there is no track.
bool HasKeyframeAtCurrentFrame(const TrackKey& key);
bool HasKeyframeAtCurrentFrame(const TrackKey& key, int frame);

}  // namespace Plastivox
