// UserMessages.h: UserMessages, errors and warnings the user must see: written to the standard
// error stream at once and shown in the window until dismissed.
#pragma once

#include <string>
#include <vector>

namespace Plastivox {

class UserMessages {
public:
    // Prints the message (one line) to stderr and keeps it for the window.
    static void Report(const std::string& message);
    static const std::vector<std::string>& Pending() { return mPending; }
    static void Clear() { mPending.clear(); }
    // Draws the "Messages" window while any message is pending; its button dismisses them.
    // Inside an ImGui frame.
    static void Draw();

private:
    static inline std::vector<std::string> mPending;
};

}  // namespace Plastivox
