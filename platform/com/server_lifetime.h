#pragma once

namespace talven::com {

// What keeps the library in use: its live objects and the locks hosts took on its class
// factory.
void objectCreated();
void objectDestroyed();
void lockServer(bool lock);
long liveObjects();
bool serverInUse();

} // namespace talven::com
