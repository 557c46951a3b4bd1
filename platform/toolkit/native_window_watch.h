#pragma once

namespace talven::toolkit {

// From the first call on, a top-level window whose native window is destroyed by someone else (a
// window manager, another X client) is destroyed on the toolkit's side too, exactly as by
// QWindow::destroy(), so the window's widget hears that it is gone and a later showing makes a new
// native window instead of mapping the dead one.
void watchNativeWindowDestruction();

} // namespace talven::toolkit
