/*
 * Edits and queries the keys of the track found under an attribute's TrackKey. The forms without a
 * frame pass the clock's current frame on to the others. The track builds a new key from its
 * attribute, and mKeys then owns it under its frame.
 */
#include "Animation/Keyframing.h"

#include "Animation/AnimationPlayerController.h"
#include "Animation/AnimationTracks.h"

namespace Plastivox {

namespace {
int CurrentFrame() { return GetAnimationPlayerController().GetCurrentFrame(); }
}  // namespace

void CreateKeyframe(Attribute& attribute) { CreateKeyframe(attribute, CurrentFrame()); }

void CreateKeyframe(Attribute& attribute, int frame) {
    AbstractAnimationTrack* track = FindAnimationTrack(TrackKeyOf(attribute));
    if (!track || track->mKeys.contains(frame)) return;
    // A null key is not stored, since ChooseKeys dereferences the keys it visits.
    if (std::unique_ptr<AbstractKeyframe> key = track->NewKeyFromAttribute()) track->mKeys.emplace(frame, std::move(key));
}

void DeleteKeyframe(Attribute& attribute) { DeleteKeyframe(attribute, CurrentFrame()); }

void DeleteKeyframe(Attribute& attribute, int frame) {
    if (AbstractAnimationTrack* track = FindAnimationTrack(TrackKeyOf(attribute))) track->mKeys.erase(frame);
}

void ReplaceKeyframe(Attribute& attribute) { ReplaceKeyframe(attribute, CurrentFrame()); }

void ReplaceKeyframe(Attribute& attribute, int frame) {
    AbstractAnimationTrack* track = FindAnimationTrack(TrackKeyOf(attribute));
    if (!track) return;
    // Built before the map is touched, so the old key is destroyed only once its replacement
    // exists.
    std::unique_ptr<AbstractKeyframe> key = track->NewKeyFromAttribute();
    if (!key) return;  // the old key stays rather than leaving the frame without one
    track->mKeys.insert_or_assign(frame, std::move(key));
}

bool HasKeyframeAtCurrentFrame(const TrackKey& key) { return HasKeyframeAtCurrentFrame(key, CurrentFrame()); }

bool HasKeyframeAtCurrentFrame(const TrackKey& key, int frame) {
    const AbstractAnimationTrack* track = FindAnimationTrack(key);
    return track && track->mKeys.contains(frame);
}

}  // namespace Plastivox
