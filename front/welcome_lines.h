#pragma once

#include <array>

#include "build_settings.h"

namespace front {

// The lines the memo shows until the first click, free of any toolkit;
// several end in a space. The last one is the contact address the build was
// configured with.
inline constexpr std::array<const char*, 19> WelcomeLineTexts{
    "Welcome to Brelwick's Pellorin.",
    "This little tool will bring you your runaways ",
    "back.",
    "",
    "How to get them back:",
    "- Make sure the runaway is back in your ",
    "\"Adopted Petz\" folder.",
    "- Make a BACKUP of the runaway. It ",
    "might happen that the pet file gets ",
    "corrupted. You can rescue a runaway ",
    "but not a corrupted pet!",
    "- Close Petz.",
    "- Click on \"Get runaway back\" and ",
    "choose your pet.",
    "- Open Petz and the pet should be there ",
    "again!",
    "",
    "If you have any problems email me at ",
    PELLORIN_CONTACT,
};

}  // namespace front
