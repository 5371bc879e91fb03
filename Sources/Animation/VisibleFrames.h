// VisibleFrames.h: StartVisibleFrame and EndVisibleFrame, the part of the frame range that the
// animation editor shows.
#pragma once

namespace Plastivox {

// The first and last frame shown by the ruler and the dope sheet; they start as the clock's
// StartFrame and EndFrame and outlive every editor. GUI thread only. Writers go through the
// rules of FrameRanges, which keep them at least MinVisibleWidth frames apart.
inline int StartVisibleFrame = 0;
inline int EndVisibleFrame = 120;

}  // namespace Plastivox
