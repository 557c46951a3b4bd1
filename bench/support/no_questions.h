#pragma once

#include "platform/toolkit/msg_box.h"

#include <cstdio>
#include <cstdlib>

namespace bench {

// A benchmark runs unattended: a message box would wait for ever for an answer nobody gives, and
// whatever it asks means the benchmark is not measuring what it says. The program stops at once
// with the box's title and text instead.
inline void failOnMessageBoxes() {
    talven::toolkit::setMsgBoxResponder([](const talven::toolkit::MsgBoxRequest& request) -> int {
        std::fprintf(stderr, "benchmark stopped by a message box \"%s\": %s\n",
                     qUtf8Printable(request.title), qUtf8Printable(request.prompt));
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(3);
    });
}

} // namespace bench
