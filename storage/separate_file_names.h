#pragma once

namespace talven {

// Throws a host error when the diagram object's FrontBack and Side name the same stored image
// now: a host changed them while the window was open, and a save under either name would put
// one view's drawing over the other's.
void requireSeparateFileNames();

} // namespace talven
