/*
 * Holds the program's one clock in a function-local static, whose construction is thread-safe.
 */
#include "Animation/AnimationPlayerController.h"

namespace Plastivox {

AnimationPlayerController& GetAnimationPlayerController() {
    static AnimationPlayerController controller;
    return controller;
}

}  // namespace Plastivox
